// The custom pitch division prompt over the roll: what each way of closing it delivers, what the
// roll does with the number, one result only, and how the panel is laid out and painted.

#include "pianoroll/RollRig.h"
#include "pianoroll/dialogs/PitchDivisionDialog.h"
#include "pianoroll/menus/CanvasMenu.h"
#include "pianoroll/menus/NoteMenu.h"
#include "support/PostedCalls.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
// Runs the dialog's posted close and what that posts in turn.
void pumpMessages() { ASSERT_TRUE (testenv::runPostedCalls (2)); }

// Looks through the roll's direct children and returns the first pitch division dialog, or null. A
// closed dialog leaves the roll before it is deleted, so null here means closed, not gone from
// memory.
PitchDivisionDialog* openDialogOf (PianoRollEditor& roll)
{
    for (auto* c : roll.getChildren())
        if (auto* d = dynamic_cast<PitchDivisionDialog*> (c))
            return d;
    return nullptr;
}

// Builds a left-button event at p, in c's own coordinates, as a single click without a drag. The
// press position is p as well, so a mouseUp made with it is a release on the same spot.
juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> p)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false };
}

// Calls the button's handlers directly with a press and a release at its centre. No hit test or
// visibility check comes between, which is what lets a test click a button of a dialog that has
// already closed.
void click (GlowButton& b)
{
    const auto centre = b.getLocalBounds().getCentre().toFloat();
    b.mouseDown (eventOn (b, centre));
    b.mouseUp (eventOn (b, centre));
}
} // namespace

TEST (PitchDivisionDialog, EveryWayOfClosingDeliversOneResultAndTheRollUsesOnly2To128)
{
    struct Case
    {
        const char* name;
        const char* typed;
        int close; // 0 Return in the entry, 1 Apply, 2 Cancel, 3 Escape in the entry, 4 press outside, 5 Return on the dialog
        int delivered, divisionAfter;
    };
    // The dialog hands over whatever number was typed and leaves the range check to the roll, so 1
    // and 200 are delivered yet the division stays 12. An empty entry gives 0, while cancelling
    // gives -1 whatever was typed.
    const Case cases[] = {
        { "7 and Return", "7", 0, 7, 7 },
        { "19 and Apply", "19", 1, 19, 19 },
        { "128 is the largest", "128", 1, 128, 128 },
        { "2 is the smallest", "2", 0, 2, 2 },
        { "1 is refused", "1", 1, 1, 12 },
        { "200 is refused", "200", 0, 200, 12 },
        { "empty gives 0", "", 1, 0, 12 },
        { "Cancel", "31", 2, -1, 12 },
        { "Escape", "24", 3, -1, 12 },
        { "a press outside the panel", "41", 4, -1, 12 },
        { "Return reaching the dialog", "53", 5, 53, 53 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rollrig::RollRig rig;
        rig->setSize (1000, 600);
        rig.shownMenus.clear();
        auto target = menus::menuTargetOf (*rig);
        menus::handleCanvasMenuResult (target, menus::canvasPitchCustom);
        auto* dialog = openDialogOf (*rig);
        ASSERT_NE (dialog, nullptr) << "Custom... opens the dialog over the roll";
        EXPECT_EQ (dialog->getBounds(), rig->getLocalBounds());
        EXPECT_TRUE (dialog->isVisible());
        EXPECT_EQ (rig->getChildren().getLast(), dialog) << "on top of the roll's other children";
        EXPECT_EQ (dialog->getEntry().getText(), "12") << "it starts on the current division";

        int results = 0, last = -100;
        // The roll's own handler is copied out before onResult is replaced and is then called from
        // the replacement. That way the test counts deliveries and the roll still applies the
        // number, which the division check below depends on.
        auto handler = dialog->onResult;
        dialog->onResult = [&, handler] (int v) {
            ++results;
            last = v;
            handler (v);
        };
        // Turns null when the component is deleted. The raw dialog pointer would dangle then, so
        // checks after the messages are pumped go through this one.
        juce::Component::SafePointer<juce::Component> alive (dialog);
        dialog->getEntry().setText (c.typed);
        // The entry hands Return and Escape on through a posted message.
        const bool throughEntry = c.close == 0 || c.close == 3;
        switch (c.close)
        {
            case 0: dialog->getEntry().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); break;
            case 1: click (dialog->getApplyButton()); break;
            case 2: click (dialog->getCancelButton()); break;
            case 3: dialog->getEntry().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case 4: dialog->mouseDown (eventOn (*dialog, { 3.0f, 3.0f })); break;
            default: EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey))); break;
        }
        // Return and Escape in the entry take effect only once this has run, and the same pump may
        // also carry out the posted deletion. The checks on a closed but living dialog are
        // therefore made only for the other ways of closing.
        if (throughEntry)
            pumpMessages();
        EXPECT_EQ (results, 1);
        EXPECT_EQ (last, c.delivered);
        // Outside EDO mode the roll counts as plain twelve, so the stored edoDivisions is read
        // only when the mode is on.
        EXPECT_EQ (rig.view().isEdoMode() ? rig.view().edoDivisions : 12, c.divisionAfter);
        EXPECT_EQ (openDialogOf (*rig), nullptr) << "it left the roll";
        if (!throughEntry)
        {
            ASSERT_NE (alive.getComponent(), nullptr) << "deleted only by the posted message";
            EXPECT_FALSE (alive->isVisible());
            // A second trigger (Return followed by a click, say) delivers nothing more.
            dialog->finish (9);
            click (dialog->getApplyButton());
            EXPECT_EQ (results, 1);
        }
        // For the direct ways of closing, this is the pump that deletes the dialog. It has to run
        // before the case ends, because the replaced onResult holds results and last by reference.
        pumpMessages();
        EXPECT_EQ (alive.getComponent(), nullptr);
        EXPECT_EQ (results, 1);
    }
}

TEST (PitchDivisionDialog, PressesInsideThePanelAndOtherKeysKeepItOpen)
{
    rollrig::RollRig rig;
    auto* dialog = openPitchDivisionDialog (*rig);
    int results = 0;
    dialog->onResult = [&] (int) { ++results; };
    const auto panel = dialog->getLayout().panel;
    // The panel's left and top edges are inside it; its right and bottom edges are outside.
    dialog->mouseDown (eventOn (*dialog, panel.getTopLeft()));
    dialog->mouseDown (eventOn (*dialog, panel.getCentre()));
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress ('a'))) << "every key stays with the dialog";
    // Escape closes only when pressed without modifiers: with Shift held the key is swallowed and
    // nothing is delivered.
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (results, 0);
    EXPECT_EQ (openDialogOf (*rig), dialog);
    // An x equal to getRight() is already outside, so this press closes the dialog and gives the
    // single result.
    dialog->mouseDown (eventOn (*dialog, { panel.getRight(), panel.getCentreY() }));
    EXPECT_EQ (results, 1);
    pumpMessages();
}

TEST (PitchDivisionDialog, AResultAfterTheRollWentChangesNothing)
{
    juce::Component::SafePointer<juce::Component> alive;
    {
        rollrig::RollRig rig;
        auto* dialog = openPitchDivisionDialog (*rig);
        alive = dialog;
        dialog->getEntry().setText ("17");
        // Destroying the roll does not delete the dialog, since a JUCE parent lets go of its
        // children without deleting them. The dialog must cope with finishing afterwards and still
        // post its own deletion.
        rig.roll.reset();
        ASSERT_NE (alive.getComponent(), nullptr);
        dialog->finish (dialog->getEnteredDivisions()); // the handler finds no roll
    }
    pumpMessages();
    EXPECT_EQ (alive.getComponent(), nullptr);
}

TEST (PitchDivisionDialog, ReadsTheEntryAsALeadingDecimal)
{
    // Leading blanks and one sign are accepted, reading stops at the first character that is no
    // digit, and text without a leading number gives 0. So "12x" is read as 12 and "-" as 0.
    const std::pair<const char*, int> cases[] = { { "42", 42 }, { "  42", 42 }, { "+5", 5 }, { "-3", -3 }, { "12x", 12 },
                                                  { "abc", 0 }, { "", 0 }, { "-", 0 }, { "007", 7 } };
    PitchDivisionDialog dialog (12);
    for (const auto& [text, value] : cases)
    {
        dialog.getEntry().setText (text);
        EXPECT_EQ (dialog.getEnteredDivisions(), value) << text;
    }
    // Typing is held to three digits.
    dialog.getEntry().setText ({});
    dialog.getEntry().insertTextAtCaret ("1a2345");
    EXPECT_EQ (dialog.getEntry().getText(), "123");
}

TEST (PitchDivisionDialog, LaysOutAndPaintsTheCentredPanelOverTheDimmedRoll)
{
    rollrig::RollRig rig;
    rig.addNote (72, 1.0, 2.0);
    rig.tick();
    const auto before = rig.paint(); // the roll alone
    auto* dialog = openPitchDivisionDialog (*rig);
    const auto l = dialog->getLayout();
    const float s = l.scale;
    EXPECT_GE (l.panel.getWidth(), 380.0f * s);
    EXPECT_NEAR (l.panel.getCentreX(), 500.0f, 0.5f);
    // The panel sits a little above the middle, with 45 % of the free height over it. A panel 200
    // high in this roll would start at (600 - 200) * 0.45 = 180, leaving 220 below.
    EXPECT_NEAR (l.panel.getY(), (600.0f - l.panel.getHeight()) * 0.45f, 0.01f);
    EXPECT_NEAR (l.panel.getHeight(), l.buttonY + l.buttonH + 16.0f * s, 0.01f);
    const auto entry = dialog->getEntry().getBounds();
    EXPECT_EQ (entry.getX(), juce::roundToInt (l.panel.getX() + l.pad));
    EXPECT_EQ (entry.getY(), juce::roundToInt (l.panel.getY() + l.entryY));
    const auto cancel = dialog->getCancelButton().getBounds(), apply = dialog->getApplyButton().getBounds();
    EXPECT_NEAR ((float) cancel.getRight(), l.panel.getRight() - l.pad, 1.0f);
    EXPECT_NEAR ((float) (cancel.getX() - apply.getRight()), 8.0f * s, 1.0f);
    EXPECT_EQ (cancel.getY(), apply.getY());
    EXPECT_GE ((float) apply.getWidth(), 96.0f * s - 1.0f);
    EXPECT_TRUE (dialog->getApplyButton().isLit()) << "Apply is always drawn lit";
    EXPECT_FALSE (dialog->getCancelButton().isLit());

    // The roll resizing takes the dialog along.
    rig->setSize (900, 500);
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 0, 900, 500));
    // Back to the first size: the layout l and the picture before were both taken at 1000 by 600
    // and are compared with what is painted next.
    rig->setSize (1000, 600);

    // Painted: the roll outside the panel dimmed, the hint red only for a value outside 2..128.
    const auto countRed = [&] (const juce::Image& image) {
        const auto hint = juce::Rectangle<float> (l.panel.getX() + l.pad, l.panel.getY() + l.hintY, l.panel.getWidth() - 2 * l.pad, l.hintH).toNearestInt();
        int red = 0;
        for (int y = hint.getY(); y < hint.getBottom(); ++y)
            for (int x = hint.getX(); x < hint.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Each pixel adds 1 when it is strongly red and weak in both other channels, so
                // white or grey text does not count.
                red += c.getRed() > 150 && c.getGreen() < 110 && c.getBlue() < 110;
            }
        return red;
    };
    const auto paintWithDialog = [&] {
        juce::Image image (juce::Image::ARGB, 1000, 600, true);
        juce::Graphics g (image);
        rig->paintEntireComponent (g, true);
        return image;
    };
    const auto inRange = paintWithDialog();
    rig.savePng (inRange, "pitch-division-12.png");
    dialog->getEntry().setText ("200");
    const auto outOfRange = paintWithDialog();
    rig.savePng (outOfRange, "pitch-division-200.png");
    EXPECT_EQ (countRed (inRange), 0);
    EXPECT_GT (countRed (outOfRange), 20);
    const juce::Point<int> outside (40, 40);
    EXPECT_LT (inRange.getPixelAt (outside.x, outside.y).getBrightness(), before.getPixelAt (outside.x, outside.y).getBrightness() + 0.001f);
    // Outside the panel every pixel is the roll's under the dim.
    for (auto p : { juce::Point<int> (100, 300), juce::Point<int> (900, 550), rig.at (2.0, 72.0).toInt() })
    {
        if (l.panel.contains (p.toFloat()))
            continue;
        // The colour's alpha is 0xB8, 184 of 255, so about 28 % of the roll shows through: a red
        // channel of 200 becomes roughly 200 * 0.28 + 6 * 0.72 = 60. The tolerance of 3 takes up
        // rounding.
        const auto expected = before.getPixelAt (p.x, p.y).overlaidWith (juce::Colour (0xB8060A12u));
        EXPECT_TRUE (rollrig::nearColour (inRange.getPixelAt (p.x, p.y), expected, 3)) << p.toString();
    }
    dialog->finish (-1);
    pumpMessages();
}
