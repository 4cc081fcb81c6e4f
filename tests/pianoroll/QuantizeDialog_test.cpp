// The painted Quantize dialog: its fresh settings and rings, the pills and knobs under synthesized
// presses at two interface scales, its keys and tooltips, moving the card, and the roll's side of
// it (detected divisions shown, Q and Shift+Q, nothing selected, the drag ghosts, one snapshot per
// preview). The generators' footer of the shared frame is looked at here too.

#include "ToolDialogSuite.h"

#include "pianoroll/dialogs/QuantizeDialog.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "settings/ToolCatalog.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
using MK = juce::ModifierKeys;

// Both component arguments are c, so p and down are in c's own pixels. dragged does two jobs: it
// sets the was-dragged flag and makes down the press position. With dragged false, down is ignored
// and the press counts as made at p.
juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> p, MK mods = MK::leftButtonModifier, bool dragged = false,
                          juce::Point<float> down = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             dragged ? down : p, now, 1, dragged);
}

// A press at a logical point of the dialog (the dialog's own pixels are logical x scale).
void click (QuantizeDialog& d, juce::Point<float> logical)
{
    // Hit rectangles are logical but mouse events are in component pixels: at 0.75 a logical (100,
    // 40) is pressed at (75, 30). Unscaled, the point could miss its control.
    const auto p = logical * d.getScale();
    d.mouseDown (eventOn (d, p));
    d.mouseUp (eventOn (d, p, {}));
}

// How many pixels inside r (logical) are near the accent.
int accentPixels (const juce::Image& image, juce::Rectangle<float> r, float scale)
{
    const auto accent = juce::Colour (PianoColors::accent());
    const auto box = (r * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    int n = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // The channel differences are summed: 15 off in each gives 45 and counts, 20 off in
            // each gives 60 and does not.
            if (std::abs (c.getRed() - accent.getRed()) + std::abs (c.getGreen() - accent.getGreen())
                    + std::abs (c.getBlue() - accent.getBlue()) < 60)
                ++n;
        }
    return n;
}

// Paints straight into a transparent image of the dialog's size. The picture holds the settings of
// that moment, so a test that changes them has to paint again.
juce::Image paintOf (QuantizeDialog& d)
{
    juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
    juce::Graphics g (image);
    d.paint (g);
    return image;
}

struct ScaleGuard
{
    explicit ScaleGuard (int percent)
    {
        auto& s = AppSettings::instance();
        before = s.uiScale;
        beforePlugin = s.uiScalePlugin;
        s.uiScale = s.uiScalePlugin = percent;
    }
    ~ScaleGuard()
    {
        auto& s = AppSettings::instance();
        s.uiScale = before;
        s.uiScalePlugin = beforePlugin;
    }
    int before = 100, beforePlugin = 100;
};
} // namespace

// Only the scale is set before the checks, so the values are the constructor's. Accent pixels tell
// the pill states apart: a chosen pill is filled (over 400), a ringed one is outlined (over 40 but
// under half a fill) and a plain one stays below 5.
TEST (QuantizeDialogPanel, AFreshDialogShowsItsDefaultsAndRingsTheSixteenth)
{
    QuantizeDialog d;
    d.setScale (1.0f);
    EXPECT_TRUE (d.settings.inferStartDivision);
    EXPECT_TRUE (d.settings.inferEndDivision);
    EXPECT_EQ (d.settings.tupletMode, 0);
    EXPECT_FLOAT_EQ (d.settings.startStrength, 0.8f);
    EXPECT_FLOAT_EQ (d.settings.endStrength, 0.0f);
    EXPECT_FALSE (d.settings.anchorEnd);
    EXPECT_FALSE (d.settings.anchorMidpoint);
    const auto image = paintOf (d);
    const auto& h = d.getHits();
    // Index 0 of a division row is Auto; 1 to 4 are 1/4, 1/8, 1/16 and 1/32.
    const int autoFill = accentPixels (image, h.startGrid[0], 1.0f);
    const int ring = accentPixels (image, h.startGrid[3], 1.0f);
    EXPECT_GT (autoFill, 400) << "Auto is the chosen pill";
    EXPECT_GT (ring, 40) << "1/16 carries the ring";
    EXPECT_LT (ring, autoFill / 2) << "a ring, not a fill";
    EXPECT_LT (accentPixels (image, h.startGrid[2], 1.0f), 5) << "1/8 is plain";
    EXPECT_GT (accentPixels (image, h.tuplet[0], 1.0f), 400) << "\"Str\"";
    EXPECT_GT (accentPixels (image, h.anchor[0], 1.0f), 400) << "\"None\"";
    EXPECT_EQ (d.getWidth(), 568);
    EXPECT_EQ (d.getHeight(), 300);
}

TEST (QuantizeDialogPanel, DetectedDivisionsRingTheirPill)
{
    // detected counts steps per beat and pill is an index into the row. 1, 2, 4 and 8 have pills
    // of their own; 3, 6 and 0 have none and end on the last one, 1/32.
    struct Row
    {
        int detected, pill;
    } rows[] = { { 1, 1 }, { 2, 2 }, { 4, 3 }, { 8, 4 }, { 3, 4 }, { 6, 4 }, { 0, 4 } };
    for (const auto& row : rows)
        EXPECT_EQ (QuantizeDialog::ringedPill (row.detected), row.pill) << row.detected;
    QuantizeDialog d;
    d.setScale (1.0f);
    // Set by hand, as no roll is behind this dialog. While Auto is on the ring comes from this
    // number and not from endDivisions.
    d.shownEndDivisions = 8;
    const auto image = paintOf (d);
    EXPECT_GT (accentPixels (image, d.getHits().endGrid[4], 1.0f), 40) << "8 rings 1/32";
    EXPECT_LT (accentPixels (image, d.getHits().endGrid[3], 1.0f), 5);
    d.settings.inferEndDivision = false;
    d.settings.endDivisions = 2;
    const auto fixed = paintOf (d);
    EXPECT_LT (accentPixels (fixed, d.getHits().endGrid[4], 1.0f), 5) << "no ring without Auto";
    EXPECT_GT (accentPixels (fixed, d.getHits().endGrid[2], 1.0f), 400) << "1/8 chosen";
}

TEST (QuantizeDialogPanel, PillsAndKnobsAtTwoScales)
{
    // The same logical steps must give the same settings at both scales. Mixing up logical units
    // and pixels would go unnoticed at 1.0 but not at 0.75.
    for (const float scale : { 1.0f, 0.75f })
    {
        SCOPED_TRACE (scale);
        QuantizeDialog d;
        d.setScale (scale);
        std::vector<QuantizeSettings> previews;
        d.onPreview = [&] (const QuantizeSettings& q) { previews.push_back (q); };
        const auto& h = d.getHits();
        // A whole click on a pill sends one preview, not one for the press and another for the
        // release. 1/8 is stored as 2 steps a beat.
        click (d, h.startGrid[2].getCentre());
        ASSERT_EQ (previews.size(), 1u);
        EXPECT_FALSE (previews.back().inferStartDivision) << "\"1/8\" clears Auto";
        EXPECT_EQ (previews.back().startDivisions, 2);
        click (d, h.startGrid[0].getCentre());
        EXPECT_TRUE (previews.back().inferStartDivision) << "Auto restores detection";
        EXPECT_EQ (previews.back().startDivisions, 2) << "the division is kept for later";
        click (d, h.endGrid[4].getCentre());
        EXPECT_FALSE (previews.back().inferEndDivision);
        EXPECT_EQ (previews.back().endDivisions, 8);
        click (d, h.tuplet[1].getCentre());
        EXPECT_EQ (previews.back().tupletMode, 1);
        // Three pills share two flags: None is both false, and the other two set one flag each.
        // Choosing one has to clear its rival, or both anchors would be on at once.
        click (d, h.anchor[1].getCentre());
        EXPECT_TRUE (previews.back().anchorMidpoint);
        EXPECT_FALSE (previews.back().anchorEnd);
        click (d, h.anchor[2].getCentre());
        EXPECT_FALSE (previews.back().anchorMidpoint);
        EXPECT_TRUE (previews.back().anchorEnd);
        const auto count = previews.size();

        // The START knob from 0 %: 125 logical pixels up reach 100 % and it stops there.
        d.settings.startStrength = 0.0f;
        const auto press = h.startKnob.getCentre() * scale;
        d.mouseDown (eventOn (d, press));
        EXPECT_EQ (previews.size(), count) << "a press on a knob changes nothing yet";
        // logicalUp is counted from the press, not from the previous call: 62.5 of 125 gives 0.5,
        // then 125 gives 1.0 and not 1.5. 220 would be 1.76 and is held at 1. At scale 0.75 the
        // 62.5 become 46.875 pixels, and the minus is needed because y grows downwards.
        const auto dragTo = [&] (float logicalUp)
        {
            d.mouseDrag (eventOn (d, press.translated (0.0f, -logicalUp * scale), MK::leftButtonModifier, true, press));
        };
        dragTo (62.5f);
        EXPECT_NEAR (d.settings.startStrength, 0.5f, 0.01f);
        dragTo (125.0f);
        EXPECT_NEAR (d.settings.startStrength, 1.0f, 1e-4f);
        dragTo (220.0f);
        EXPECT_FLOAT_EQ (d.settings.startStrength, 1.0f);
        EXPECT_FLOAT_EQ (previews.back().startStrength, 1.0f);
        d.mouseUp (eventOn (d, press, {}));
        // 0 means that no knob is held. If the release did not reset it, later drags could go on
        // turning START.
        EXPECT_EQ (d.getDraggedKnob(), 0);
        // The END knob's rectangle is grown by 8 pixels: a press just outside it still takes it.
        const auto edge = juce::Point<float> (h.endKnob.getRight() + 6.0f, h.endKnob.getCentreY()) * scale;
        d.mouseDown (eventOn (d, edge));
        EXPECT_EQ (d.getDraggedKnob(), 2);
        d.mouseDrag (eventOn (d, edge.translated (0.0f, -25.0f * scale), MK::leftButtonModifier, true, edge));
        // END starts at its fresh 0, so 25 of the 125 pixels of travel give 0.2.
        EXPECT_NEAR (d.settings.endStrength, 0.2f, 0.01f);
        d.mouseUp (eventOn (d, edge, {}));
    }
}

// Sends clicks and keys first with the callbacks unset, then with counters. The first pass would
// break if the dialog called a callback without checking that one is assigned.
TEST (QuantizeDialogPanel, ButtonsKeysAndEmptyCallbacks)
{
    QuantizeDialog d;
    d.setScale (1.0f);
    const auto& h = d.getHits();
    // Nothing assigned: every button and key is inert, Esc and Enter are still taken.
    click (d, h.apply.getCentre());
    click (d, h.cancel.getCentre());
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    int applied = 0, cancelled = 0;
    d.onApply = [&] { ++applied; };
    d.onCancel = [&] { ++cancelled; };
    click (d, h.apply.getCentre());
    EXPECT_EQ (applied, 1);
    click (d, h.cancel.getCentre());
    click (d, h.close.getCentre());
    EXPECT_EQ (cancelled, 2);
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (applied, 2);
    EXPECT_EQ (cancelled, 3);
    // A false return leaves the key to other components. Modifiers are part of the match, so
    // Shift+Esc does not count as Esc.
    EXPECT_FALSE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, MK::shiftModifier, 0)));
    EXPECT_FALSE (d.keyPressed (juce::KeyPress ('z', MK::ctrlModifier, 0)));
    EXPECT_FALSE (d.keyPressed (juce::KeyPress ('q', 0, 'q'))) << "Q is the roll's";
    // Still 2 applied and 3 cancelled: the refused keys must not have reached either callback.
    EXPECT_EQ (applied + cancelled, 5);
}

TEST (QuantizeDialogPanel, TooltipsByPlace)
{
    QuantizeDialog d;
    d.setScale (1.0f);
    const auto& h = d.getHits();
    // At scale 1 logical units and pixels are the same, so the points need no scaling. The START
    // knob row lies 6 pixels left of the knob's rectangle and checks that the margin around it
    // answers too. The last row is bare card and gives an empty string.
    struct Row
    {
        juce::Point<float> at;
        const char* tip;
    } rows[] = {
        { h.close.getCentre(), "Close and restore everything (Esc)" },
        { h.cancel.getCentre(), "Close and restore everything (Esc)" },
        { h.apply.getCentre(), "Commit as one undo step (Enter)" },
        { h.startGrid[0].getCentre(), "One division inferred for all starts - the coarsest that explains them. The ringed pill shows what it picked." },
        { h.endGrid[0].getCentre(), "One division inferred for all ends - the coarsest that explains them. The ringed pill shows what it picked." },
        { h.startGrid[3].getCentre(), "Pull note starts to 1/16 gridlines" },
        { h.endGrid[1].getCentre(), "Pull note ends to 1/4 gridlines" },
        { h.tuplet[0].getCentre(), "Straight subdivisions only" },
        { h.tuplet[1].getCentre(), "Triplet subdivisions only" },
        { { h.startKnob.getX() - 6.0f, h.startKnob.getY() }, "Moves the whole note toward the grid by its start. A note that scoops into its pitch anchors on the arrival. 100% lands exactly on the line." },
        { h.anchor[0].getCentre(), "Anchor nothing: the whole note slides to the grid, keeping the length it was played with." },
        { { 300.0f, 170.0f }, "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (d.tooltipAt (row.at), juce::String (row.tip)) << row.at.toString();
}

TEST (QuantizeDialogPanel, APressOnTheCardMovesItWithinTheRoll)
{
    // The limits on moving need a parent with a size. It is declared before the dialog and so
    // destroyed after it; addAndMakeVisible does not take ownership.
    juce::Component parent;
    parent.setSize (1000, 600);
    QuantizeDialog d;
    d.setScale (1.0f);
    parent.addAndMakeVisible (d);
    d.setTopLeftPosition (200, 200);
    const juce::Point<float> empty (400.0f, 170.0f); // right of the knobs, above the buttons
    d.mouseDown (eventOn (d, empty));
    ASSERT_TRUE (d.isMoving());
    d.mouseDrag (eventOn (d, empty.translated (30.0f, -40.0f), MK::leftButtonModifier, true, empty));
    EXPECT_EQ (d.getPosition(), juce::Point<int> (230, 160));
    // Far past the left edge: 60 pixels of the card stay on screen.
    d.mouseDrag (eventOn (d, empty.translated (-2000.0f, 0.0f), MK::leftButtonModifier, true, empty));
    // The card is 568 wide, so its left edge stops at -508 instead of following the pointer
    // further out.
    EXPECT_EQ (d.getRight(), 60);
    d.mouseUp (eventOn (d, empty, {}));
    EXPECT_FALSE (d.isMoving());
}

//==================================================================================================
TEST (QuantizeDialogOnRoll, OpeningShowsTheDivisionsDetectionChose)
{
    toolsuite::DialogSketch s;
    // Starts on a 1/32 grid only: detection needs 8 steps a beat.
    for (const int id : s.ids)
        s.rig.sequence.removeNote (id);
    std::set<int> ids;
    for (const double start : { 0.125, 0.375, 0.625, 1.125, 1.875 })
        ids.insert (s.rig.addNote (64, start, 0.125));
    // The sequence was edited directly, so the roll has to catch up before the new ids are
    // selected.
    s.rig->resyncFromSequence();
    s.select (ids);
    s.rig->openQuantizeDialog();
    auto* d = s.rig->getQuantizeDialog();
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->shownStartDivisions, 8);
    EXPECT_EQ (QuantizeDialog::ringedPill (d->shownStartDivisions), 4);
    d->pressButton ("Cancel");
    // The dialog may outlive the button press for a moment, hence the wait. d must not be used
    // afterwards.
    EXPECT_TRUE (testenv::waitFor ([&] { return s.rig->getQuantizeDialog() == nullptr; }));
}

TEST (QuantizeDialogOnRoll, NothingSelectedOpensNothingAndGhostsShowOnlyWhileOpen)
{
    toolsuite::DialogSketch s;
    auto& overlays = s.rig->getNotePass().overlays;
    s.select ({});
    // The primary note is kept apart from the set of ids, so it is cleared as well and nothing is
    // left to quantize.
    s.rig->getState().selection.primaryNoteId = -1;
    EXPECT_TRUE (s.rig.key (juce::KeyPress ('q', MK::shiftModifier, 'Q')));
    s.rig->openQuantizeDialog();
    EXPECT_EQ (s.rig->getQuantizeDialog(), nullptr);
    EXPECT_FALSE (overlays.quantizeOpen);

    s.select ({ s.ids[0], s.ids[1] });
    s.rig.key (juce::KeyPress ('q', MK::shiftModifier, 'Q'));
    ASSERT_NE (s.rig->getQuantizeDialog(), nullptr);
    EXPECT_TRUE (overlays.quantizeOpen);
    ASSERT_EQ (overlays.quantizeKept.size(), 2u) << "the notes as they were, drawn as ghosts";
    EXPECT_DOUBLE_EQ (overlays.quantizeKept[0].startBeat, 0.27);
    s.rig->getQuantizeDialog()->pressButton ("Apply");
    // Checked without waiting: the ghosts have to go with the press of Apply, even if the dialog
    // component itself goes later.
    EXPECT_FALSE (overlays.quantizeOpen);
    EXPECT_TRUE (overlays.quantizeKept.empty());
}

TEST (QuantizeDialogOnRoll, QAfterApplyRepeatsOnANewSelectionAndShiftQIsPreFilled)
{
    toolsuite::DialogSketch s;
    s.select ({ s.ids[0], s.ids[1] });
    s.rig->openQuantizeDialog();
    auto* d = s.rig->getQuantizeDialog();
    ASSERT_NE (d, nullptr);
    // h refers into the dialog, so it is good only while that dialog lives. After Return below, d
    // has to be fetched again before it is used.
    const auto& h = d->getHits();
    click (*d, h.startGrid[3].getCentre()); // 1/16
    click (*d, h.endGrid[4].getCentre());   // 1/32 ends (END at 0 %: they stay)
    // Writing the field does not tell the roll, so the preview is sent by hand on the next line.
    d->settings.startStrength = 1.0f;
    d->onPreview (d->settings);
    // Copied before Return, since the dialog takes its settings with it.
    const auto applied = d->settings;
    EXPECT_TRUE (d->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (testenv::waitFor ([&] { return s.rig->getQuantizeDialog() == nullptr; }));

    s.select ({ s.ids[2], s.ids[3] });
    const int depth = s.undoDepth();
    // Q alone repeats the applied settings without a dialog, here on two notes the first run did
    // not touch. Both move in one undo step.
    s.rig.key (juce::KeyPress ('q', 0, 'q'));
    EXPECT_EQ (s.rig->getQuantizeDialog(), nullptr);
    EXPECT_EQ (s.undoDepth(), depth + 1);
    // 4 steps a beat at full strength: 1.23 x 4 = 4.92, rounded to 5, gives 1.25.
    EXPECT_DOUBLE_EQ (s.rig.sequence.findNote (s.ids[2])->startBeat, 1.25);
    EXPECT_DOUBLE_EQ (s.rig.sequence.findNote (s.ids[3])->startBeat, 1.75);
    EXPECT_TRUE (s.rig.key (juce::KeyPress ('z', MK::ctrlModifier, 0)));
    EXPECT_DOUBLE_EQ (s.rig.sequence.findNote (s.ids[2])->startBeat, 1.23) << "one step";

    // Values the dialog does not show: the next opening resets them.
    s.rig->getState().lastQuantizeSettings.swing = 0.3f;
    s.rig->getState().lastQuantizeSettings.humanizeOn = true;
    s.rig->getState().lastQuantizeSettings.timingOn = false;
    s.rig.key (juce::KeyPress ('q', MK::shiftModifier, 'Q'));
    d = s.rig->getQuantizeDialog();
    ASSERT_NE (d, nullptr);
    EXPECT_FALSE (d->settings.inferStartDivision);
    EXPECT_EQ (d->settings.startDivisions, applied.startDivisions);
    EXPECT_FALSE (d->settings.inferEndDivision);
    EXPECT_EQ (d->settings.endDivisions, 8);
    EXPECT_FLOAT_EQ (d->settings.startStrength, 1.0f);
    EXPECT_TRUE (d->settings.timingOn);
    EXPECT_FLOAT_EQ (d->settings.swing, 0.0f);
    EXPECT_FALSE (d->settings.humanizeOn);
    d->pressButton ("Cancel");
}

TEST (QuantizeDialogOnRoll, APreviewOfTwoHundredNotesPublishesOneSnapshot)
{
    rollrig::RollRig rig;
    std::set<int> ids;
    for (int i = 0; i < 200; ++i)
        ids.insert (rig.addNote (48 + i % 24, 0.07 + 0.5 * i, 0.3));
    rig->resyncFromSequence();
    rig->getState().selection.noteIds = ids;
    rig->openQuantizeDialog();
    auto* d = rig->getQuantizeDialog();
    ASSERT_NE (d, nullptr);
    for (const float strength : { 1.0f, 0.5f })
    {
        d->settings.inferStartDivision = false;
        d->settings.startStrength = strength;
        // Read just before the preview, since opening the dialog or the previous round may have
        // raised it. One step for 200 notes means that the edits are published together; note by
        // note the version would climb once per edit.
        const auto version = rig.sequence.getVersion();
        d->onPreview (d->settings);
        EXPECT_EQ (rig.sequence.getVersion(), version + 1);
    }
    d->pressButton ("Cancel");
}

TEST (ToolDialogFrame, TheFooterFollowsTheToolsBinding)
{
    struct StrumLike : ToolDialog
    {
        StrumLike() : ToolDialog ("Strum", 480, 430) {}
        std::vector<Control> controls() override { return {}; }
        int footerToolId() const override { return 10; }
    };
    auto& catalog = ToolCatalog::instance();
    // The catalog is shared by the whole test program, so the binding is saved here and put back
    // below. The checks in between are EXPECTs, which carry on after a failure, so the restoring
    // line is still reached.
    const auto before = catalog.getTool (10).key;
    StrumLike d;
    juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
    {
        juce::Graphics g (image);
        d.paint (g);
    }
    EXPECT_EQ (d.getPaintedFooter(), "Quick Apply: G   Settings: Ctrl+G");
    catalog.setToolKey (10, 'h');
    {
        juce::Graphics g (image);
        d.paint (g);
    }
    // Paint records the text, so the new key appears after the second paint. It is set in lower
    // case and shown in upper case.
    EXPECT_EQ (d.getPaintedFooter(), "Quick Apply: H   Settings: Ctrl+H");
    catalog.setToolKey (10, (juce::juce_wchar) before);
    // This leaves 1000 - 480 - 500 = 20 pixels on the right and 600 - 430 - 100 = 70 below. A 400
    // x 300 roll is smaller than the card, and the position stops at (10, 30) instead of going
    // negative.
    EXPECT_EQ (ToolDialog::cornerPlacement (1000, 600, 480, 430), juce::Point<int> (500, 100));
    EXPECT_EQ (ToolDialog::cornerPlacement (400, 300, 480, 430), juce::Point<int> (10, 30));
}
