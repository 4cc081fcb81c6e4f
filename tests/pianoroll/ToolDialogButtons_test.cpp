// The tool dialogs' button row as GlowButtons: colours, styles and the lit primary, a click on one
// doing what the control does, an empty callback leaving it inert, a disabled control dimmed.

#include "ToolDialogSuite.h"

#include "pianoroll/dialogs/ChopDialog.h"
#include "pianoroll/dialogs/StrumDialog.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace quillotone;
using toolsuite::DialogSketch;

namespace
{
// A click on a button as the framework gives it: press and release inside it.
void clickOn (rollrig::RollRig& rig, GlowButton& b)
{
    // The centre is taken in the button's own coordinates, converted to the roll's because mouseAt
    // works there, and the event is then mapped back to the button. Both handlers get the same
    // event, so the release falls inside the button and counts as a click.
    const auto centre = b.getLocalBounds().getCentre().toFloat();
    const auto e = rig.mouseAt (rig->getLocalPoint (&b, centre), juce::ModifierKeys::leftButtonModifier).getEventRelativeTo (&b);
    b.mouseDown (e);
    b.mouseUp (e);
}
} // namespace

TEST (ToolDialogButtons, TheRowIsGlowButtonsInTheirColoursAndStylesOverTheRowsPlaces)
{
    // One expected button. The label is also the key for the lookup, since getGlowButton and
    // findControl are both asked by it.
    struct Row
    {
        const char* label;
        juce::uint32 accent;
        int style;
        bool lit;
    };
    {
        SCOPED_TRACE ("strum");
        DialogSketch s;
        s.rig->openStrumDialog();
        auto* d = s.rig->getStrumDialog();
        ASSERT_NE (d, nullptr);
        for (const auto& row : { Row { "Apply", 0xFF22C55Eu, 1, true }, Row { "Cancel", 0xFFEF4444u, 2, false } })
        {
            SCOPED_TRACE (row.label);
            auto* b = d->getGlowButton (row.label);
            ASSERT_NE (b, nullptr);
            EXPECT_EQ (b->getParentComponent(), d);
            EXPECT_TRUE (b->isVisible());
            EXPECT_EQ (b->getAccent(), row.accent);
            EXPECT_EQ (b->style, row.style);
            EXPECT_EQ (b->isLit(), row.lit);
            // The button and the row's control are looked up separately under the same label, so
            // this ties the visible button to the place the dialog's layout gives that control.
            // The control's rectangle is rounded first because component bounds are whole pixels.
            EXPECT_EQ (b->getBounds(), d->findControl (row.label).toNearestInt()) << "over the row's place";
        }
        s.rig.savePng (s.rig.paint(), "strum-buttons.png");
        d->pressButton ("Cancel");
        // Closing is not finished when pressButton returns, so the test waits for the roll to
        // report no dialog before the sketch goes out of scope.
        ASSERT_TRUE (testenv::waitFor ([&] { return s.rig->getStrumDialog() == nullptr; }));
    }
    {
        SCOPED_TRACE ("chop");
        DialogSketch s;
        s.rig->openChopDialog();
        auto* d = s.rig->getChopDialog();
        ASSERT_NE (d, nullptr);
        for (const auto& row : { Row { "Save", 0xFF22C55Eu, 1, true }, Row { "Bake", 0xFFF59E0Bu, 3, false },
                                 Row { "Cancel", 0xFFEF4444u, 2, false } })
        {
            SCOPED_TRACE (row.label);
            auto* b = d->getGlowButton (row.label);
            ASSERT_NE (b, nullptr);
            EXPECT_EQ (b->getAccent(), row.accent);
            EXPECT_EQ (b->style, row.style);
        }
        d->pressButton ("Cancel");
        ASSERT_TRUE (testenv::waitFor ([&] { return s.rig->getChopDialog() == nullptr; }));
    }
}

TEST (ToolDialogButtons, AClickAppliesOrCancelsAndAnEmptyCallbackLeavesItsButtonInert)
{
    {
        SCOPED_TRACE ("Apply by its button: one undo step");
        DialogSketch s;
        // Read before the dialog opens, so the later depth + 1 covers opening, preview and Apply
        // together: a preview that recorded a step of its own would make it depth + 2.
        const int depth = s.undoDepth();
        s.rig->openStrumDialog();
        auto* d = s.rig->getStrumDialog();
        ASSERT_NE (d, nullptr);
        // The amount is written straight into the field, without a control, so onPreview has to be
        // called by hand for the notes to follow it.
        d->amountBeats = 0.25;
        d->onPreview();
        clickOn (s.rig, *d->getGlowButton ("Apply"));
        EXPECT_TRUE (testenv::waitFor ([&] { return s.rig->getStrumDialog() == nullptr; }));
        EXPECT_EQ (s.undoDepth(), depth + 1);
    }
    {
        SCOPED_TRACE ("Cancel by its button, and an empty onApply");
        DialogSketch s;
        const auto before = s.serialised();
        const int depth = s.undoDepth();
        s.rig->openStrumDialog();
        auto* d = s.rig->getStrumDialog();
        ASSERT_NE (d, nullptr);
        d->amountBeats = 0.5;
        d->onPreview();
        // Emptied only after the preview, so the notes are already changed when Apply is clicked.
        // The click must neither close the dialog nor add an undo step, and Cancel must still be
        // able to take the 0.5 beat preview back.
        d->onApply = nullptr;
        clickOn (s.rig, *d->getGlowButton ("Apply"));
        EXPECT_EQ (s.rig->getStrumDialog(), d) << "nothing to call: still open";
        EXPECT_EQ (s.undoDepth(), depth);
        clickOn (s.rig, *d->getGlowButton ("Cancel"));
        EXPECT_TRUE (testenv::waitFor ([&] { return s.rig->getStrumDialog() == nullptr; }));
        EXPECT_EQ (s.serialised(), before);
        EXPECT_EQ (s.undoDepth(), depth);
    }
}
