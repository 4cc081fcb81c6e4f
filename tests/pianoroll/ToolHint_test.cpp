/*
 * Tests the hint bubble at two levels. A table feeds hand-made Inputs to toolhint::textsFor and
 * compares the texts, then three tests move and press on a 1000 x 600 RollRig and read what that
 * leaves in mouse.toolHint. In the rig tests liveModifiers and pointerOver are lambdas, so the
 * keys held are those the test names and not the real keyboard's. They are set before the mouse
 * event whose texts are checked, and rig.advance moves time on between paints.
 */
#include "RollRig.h"

#include "pianoroll/mouse/ToolHint.h"

#include <gtest/gtest.h>

using rollrig::RollRig;
using namespace quillotone;

// The modifier hint bubble beside the pointer: which texts when, after how long, and where.
namespace
{
    // The same bits as JUCE's shift, ctrl and alt modifier flags, so a mask built from them can be
    // combined with leftButtonModifier in the cut test.
    constexpr int shiftKey = 1, ctrlKey = 2, altKey = 4;

    toolhint::Inputs overEmptyGrid (int mods, int tool = 0)
    {
        toolhint::Inputs in;
        in.modifiers = mods;
        in.tool = tool;
        // Binding code 0 goes with Ctrl here and 1 with Alt further down; the label is the word
        // the expected texts begin with.
        in.bindingCode = 0;
        in.bindingLabel = "Ctrl";
        in.inNoteArea = true;
        return in;
    }
} // namespace

TEST (ToolHint, TheTextsFollowTheToolTheKeysAndWhatIsUnderThePointer)
{
    struct Case
    {
        const char* name;
        toolhint::Inputs in;
        const char* line1;
        const char* line2;
        bool warning, immediate;
    };
    auto onNote = overEmptyGrid (ctrlKey);
    onNote.overNote = true;
    // Starts from default Inputs and not from overEmptyGrid: the cut texts need just cutLineActive
    // and the modifiers to be set.
    auto cutPlain = toolhint::Inputs{};
    cutPlain.cutLineActive = true;
    auto cutCtrl = cutPlain;
    // Mask 3, both keys down. Over the empty grid this pair gives no text; during a cut it gives
    // the text for Ctrl.
    cutCtrl.modifiers = ctrlKey | shiftKey;
    auto cutShift = cutPlain;
    cutShift.modifiers = shiftKey;
    auto altBinding = overEmptyGrid (altKey);
    altBinding.bindingCode = 1;
    altBinding.bindingLabel = "Alt";
    auto modal = overEmptyGrid (ctrlKey);
    modal.blocked = true;
    const Case cases[] = {
        {"Ctrl over empty grid, Pencil", overEmptyGrid (ctrlKey), "Ctrl + drag: select notes", "Ctrl + right-drag: select points", false, false},
        {"the Point tool too", overEmptyGrid (ctrlKey, 1), "Ctrl + drag: select notes", "Ctrl + right-drag: select points", false, false},
        {"over a note: nothing", onNote, "", "", false, false},
        {"Ctrl + Shift: nothing", overEmptyGrid (ctrlKey | shiftKey), "", "", false, false},
        {"Ctrl + Alt: nothing", overEmptyGrid (ctrlKey | altKey), "", "", false, false},
        {"no key: nothing", overEmptyGrid (0), "", "", false, false},
        {"the Cut tool: nothing", overEmptyGrid (ctrlKey, 3), "", "", false, false},
        {"a modal open: nothing", modal, "", "", false, false},
        {"an Alt binding with Alt alone", altBinding, "Alt + drag: select notes", "Alt + right-drag: select points", false, false},
        {"a cut without keys", cutPlain, "Ctrl at release: delete after", "Shift at release: delete before", false, true},
        {"a cut with Ctrl (winning)", cutCtrl, "Release: delete the part after the cut", "", true, true},
        {"a cut with Shift", cutShift, "Release: delete the part before the cut", "", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto t = toolhint::textsFor (c.in);
        EXPECT_EQ (t.line1, c.line1);
        EXPECT_EQ (t.line2, c.line2);
        EXPECT_EQ (t.warning, c.warning);
        // With empty texts there is nothing to show, so whether it would show at once is left
        // open.
        if (t.line1.isNotEmpty())
        {
            EXPECT_EQ (t.immediate, c.immediate);
        }
    }
}

TEST (ToolHint, TheBubbleShowsAfter450MillisecondsBesideThePointerAndGoesWithAPress)
{
    RollRig rig (1000, 600);
    auto& mouse = rig->getMouse();
    int mods = ctrlKey;
    // mods is captured by reference: assigning to it later changes the keys the roll sees without
    // setting the hook again.
    mouse.liveModifiers = [&mods] { return mods; };
    mouse.pointerOver = [] { return true; };
    const auto p = rig.at (3.0, 71);
    rig->mouseMove (rig.mouseAt (p));
    ASSERT_EQ (mouse.toolHint.line1, "Ctrl + drag: select notes");
    EXPECT_EQ (mouse.toolHint.anchor, p);

    const auto metrics = toolhint::metricsFor (1.0f, 1000, 600);
    const auto box = toolhint::bounds (mouse.toolHint, metrics);
    EXPECT_FLOAT_EQ (box.getX(), p.x + 24.0f);
    EXPECT_FLOAT_EQ (box.getY(), p.y - 2.0f);
    const auto inside = box.getCentre();
    // The pixel at the middle of the coming bubble, taken while it is still hidden, is the
    // reference for both sides of the delay.
    const auto before = rig.paint().getPixelAt ((int) inside.x, (int) inside.y);
    // 449 ms and then 1 ms more land exactly on 450, so the delay counts as over at 450 itself.
    rig.advance (449);
    EXPECT_EQ (rig.paint().getPixelAt ((int) inside.x, (int) inside.y), before) << "not yet at 449 ms";
    EXPECT_FALSE (mouse.toolHint.painted);
    rig.advance (1);
    const auto shown = rig.paint();
    EXPECT_TRUE (mouse.toolHint.painted);
    EXPECT_NE (shown.getPixelAt ((int) box.getX() + 3, (int) inside.y), before);
    rig.savePng (shown, "tool-hint-ctrl.png");

    // Near the right edge it goes to the pointer's left.
    const juce::Point<float> edge (990.0f, p.y);
    // At x 990 only 10 px of the 1000 are left, less than the 24 px offset, so the box has no room
    // on the right.
    rig->mouseMove (rig.mouseAt (edge));
    EXPECT_LT (toolhint::bounds (mouse.toolHint, metrics).getRight(), edge.x);

    // Shift joins Ctrl: the poll sees it and the bubble goes.
    mods = ctrlKey | shiftKey;
    toolhint::Inputs in = overEmptyGrid (mods);
    // The poll is called directly, without a mouse move. It returns true for the change, and the
    // hint state it was handed loses its text.
    EXPECT_TRUE (toolhint::pollTick (mouse.toolHint, in, true, metrics, {}));
    EXPECT_TRUE (mouse.toolHint.line1.isEmpty());

    // A press clears it at once.
    mods = ctrlKey;
    // The hint has to be back before the press, or the empty text after the press would prove
    // nothing.
    rig->mouseMove (rig.mouseAt (p));
    ASSERT_TRUE (mouse.toolHint.line1.isNotEmpty());
    rig.press (p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (mouse.toolHint.line1.isEmpty());
    rig.release (p);
}

TEST (ToolHint, DuringACutCtrlTurnsTheBubbleRedAtOnce)
{
    RollRig rig (1000, 600);
    auto& mouse = rig->getMouse();
    int mods = 0;
    mouse.liveModifiers = [&mods] { return mods; };
    mouse.pointerOver = [] { return true; };
    rig.key (juce::KeyPress ('c'));
    // After the c key this press and drag draw a cut line, from row 72 down to row 70 at beat 2.
    rig.press (rig.at (2.0, 72));
    rig.dragTo (rig.at (2.0, 70));
    EXPECT_EQ (mouse.toolHint.line1, "Ctrl at release: delete after");
    // The mask holds the left button as well as Ctrl, as it would in the middle of a drag; the
    // text must still be the one for Ctrl.
    mods = ctrlKey | juce::ModifierKeys::leftButtonModifier;
    rig.dragTo (rig.at (2.0, 69));
    EXPECT_EQ (mouse.toolHint.line1, "Release: delete the part after the cut");
    EXPECT_TRUE (mouse.toolHint.warning);
    const auto image = rig.paint(); // no wait for the cut texts
    EXPECT_TRUE (mouse.toolHint.painted);
    rig.savePng (image, "tool-hint-cut-ctrl.png");
    const auto b = toolhint::bounds (mouse.toolHint, toolhint::metricsFor (1.0f, 1000, 600));
    // The sample lies 1 px under the box's top edge at its middle, and is compared with a
    // tolerance of 60 instead of for equality.
    EXPECT_TRUE (rollrig::nearColour (image.getPixelAt ((int) b.getCentreX(), (int) std::round (b.getY() + 1.0f)), juce::Colour (0xFF7F1D1D), 60))
        << "the red outline";
    rig.release (rig.at (2.0, 69));
}

TEST (ToolHint, LeavingTheRollClearsTheBubble)
{
    RollRig rig (1000, 600);
    auto& mouse = rig->getMouse();
    mouse.liveModifiers = [] { return ctrlKey; };
    mouse.pointerOver = [] { return true; };
    rig->mouseMove (rig.mouseAt (rig.at (3.0, 71)));
    ASSERT_TRUE (mouse.toolHint.line1.isNotEmpty());
    rig->mouseExit (rig.mouseAt (rig.at (3.0, 71)));
    EXPECT_TRUE (mouse.toolHint.line1.isEmpty());
    // The same exit also drops the sweep's remembered last point.
    EXPECT_FALSE (mouse.decorations.sweepLastPointValid);
}
