// Unlinking smart copies from their link badge: which notes a click offers, the question, both
// answers, and the groups left behind.
#include "pianoroll/RollRig.h"
#include "dialogs/ConfirmDialog.h"
#include "pianoroll/mouse/SmartCopyUnlink.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Clicks the link badge beside a note and follows the question through to the sequence. The
    // fixture puts three notes into one group and leaves a fourth unlinked; the tests click with
    // clickBadge(), answer through the dialog's onResult and read the outcome with group(). Two
    // rules run through the expectations: an answer of yes is a single undo step, and a group
    // never keeps just one member.
    struct LinkedRoll : ::testing::Test
    {
        rollrig::RollRig rig;
        int a = -1, b = -1, c = -1, loose = -1;

        void SetUp() override
        {
            a = rig.addNote (84, 1.0, 1.0);
            b = rig.addNote (86, 3.0, 1.0);
            c = rig.addNote (88, 5.0, 1.0);
            loose = rig.addNote (91, 7.0, 1.0);
            for (int id : {a, b, c})
                rig.sequence.editNote (id, [] (NoteData& n) { n.stackGroup = 7; });
            rig->resyncFromSequence();
            rig.paint();
        }
        // Reads the sequence, not the roll's copy. An unknown id gives -99, which cannot be
        // mistaken for 0 (unlinked) or 7 (the fixture's group).
        int group (int id)
        {
            for (const auto& n : rig.sequence.getNotes())
                if (n.id == id)
                    return n.stackGroup;
            return -99;
        }
        // The badge sits 14 px left of the note's start, in the note's row. Worked out from the
        // current view, so it follows a change of zoom.
        juce::Point<float> badgeOf (int id)
        {
            for (const auto& n : rig->getLocalNotes())
                if (n.id == id)
                    return {rig->getView().beatToX (n.startBeat) - 14.0f, rig.at (n.startBeat, n.noteNumber).y};
            return {};
        }
        ConfirmDialog* clickBadge (int id, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            rig.press (badgeOf (id), mods);
            rig.release (badgeOf (id));
            return rig->getConfirmDialog();
        }
    };
} // namespace

TEST_F (LinkedRoll, TheBadgeOfAnUnselectedNoteOffersThatNoteAlone)
{
    rig->getState().selection.noteIds = {b, c};
    auto* dialog = clickBadge (a);
    EXPECT_EQ (rig->getMouse().gestures.lastTaker, 41);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), "Unlink Smart Copies");
    EXPECT_EQ (dialog->getMessage(), "1 note will break free and become independent.");
    EXPECT_EQ (dialog->getConfirmText(), "Unlink");
    EXPECT_EQ (dialog->getCancelText(), "Cancel");
    EXPECT_EQ (dialog->getBounds(), rig->getLocalBounds());
    // Read with the question already open, so the step counted below is the answer's alone.
    const int depth = rig.sequence.getUndoDepth();
    dialog->onResult (true);
    EXPECT_EQ (group (a), 0);
    EXPECT_EQ (group (b), 7) << "one of three out: two stay linked";
    EXPECT_EQ (group (c), 7);
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_EQ (rig->getConfirmDialog(), nullptr);
    rig.sequence.undo();
    EXPECT_EQ (group (a), 7) << "one step brings it back";
}

TEST_F (LinkedRoll, TheBadgeOfASelectedNoteOffersEverySelectedSmartCopyAndTheCurrentOne)
{
    rig->getState().selection.noteIds = {a, loose};
    rig->getState().selection.primaryNoteId = c;
    auto* dialog = clickBadge (a);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getMessage(), "2 notes will break free and become independent.") << "the plain note is not counted";
    // The arguments are the notes, the selection, the current note and the clicked one. The
    // unlinked note drops out and the current one joins, leaving a and c.
    EXPECT_EQ (smartcopy::unlinkCandidates (rig->getLocalNotes(), {a, loose}, c, a), (std::vector<int> {a, c}));

    // Cancel changes nothing.
    const int depth = rig.sequence.getUndoDepth();
    dialog->onResult (false);
    EXPECT_EQ (group (a), 7);
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth);
    EXPECT_EQ (rig->getConfirmDialog(), nullptr);

    // Yes: a and c out, and b, now alone in its group, with them.
    dialog = clickBadge (a);
    ASSERT_NE (dialog, nullptr);
    dialog->onResult (true);
    EXPECT_EQ (group (a), 0);
    EXPECT_EQ (group (b), 0);
    EXPECT_EQ (group (c), 0);
}

TEST_F (LinkedRoll, UnlinkingOneOfTwoFreesBoth)
{
    // Taking c out first leaves a group of two, so freeing b would strand a.
    rig.sequence.editNote (c, [] (NoteData& n) { n.stackGroup = 0; });
    EXPECT_TRUE (smartcopy::unlinkNotes (rig.sequence, {b}));
    EXPECT_EQ (group (a), 0);
    EXPECT_EQ (group (b), 0);
    // By now a is unlinked, and 12345 is no note's id.
    EXPECT_FALSE (smartcopy::unlinkNotes (rig.sequence, {a, 12345})) << "nothing linked: no step";
}

TEST_F (LinkedRoll, ModifiersAndLowZoomLeaveTheBadgeAlone)
{
    for (const auto mods : {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier})
    {
        SCOPED_TRACE (mods);
        // The left button stays in the flags; without it the press would not be a left click at
        // all, whatever the modifier.
        EXPECT_EQ (clickBadge (a, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | mods)), nullptr);
        EXPECT_NE (rig->getMouse().gestures.lastTaker, 41);
    }
    // Zoomed out below 8 px per beat the badge cannot be hit.
    auto& view = rig->getView();
    view.zoomX = 0.05f;
    // Guards the test itself: if the zoom were held at a larger value, the check below would prove
    // nothing.
    ASSERT_LT (view.getPixelsPerBeat(), 8.0f);
    rig.paint();
    EXPECT_EQ (clickBadge (a), nullptr);
}
