/*
 * Sends right presses through the real roll in a rig and checks what they lead to: a pending
 * click, a menu, an erase or a cleared selection. Press and release are tested apart, because a
 * plain note waits for the release while a ghosted note or a selection of two opens its menu at
 * the press. The outcome is read from the gesture state, the selection, the menus the rig has
 * collected and the sequence's notes and undo depth. That menu list keeps growing within a test,
 * so an unchanged size means that no further menu opened.
 */
#include "pianoroll/RollRig.h"

#include "pianoroll/menus/MenuEntries.h"
#include "pianoroll/mouse/RollPointer.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    const auto rightButton = juce::ModifierKeys::rightButtonModifier;

    // A rig with two notes, a on pitch 60 over beats 1 to 2 and b on pitch 64 over beats 3 to 4.
    // The click mode lives in the process-wide settings, so the destructor sets it back to 0 for
    // the tests that follow.
    struct RightRoll
    {
        explicit RightRoll (int mode = 0)
        {
            AppSettings::instance().rightClickMode = mode;
            a = rig.addNote (60, 1.0, 1.0);
            b = rig.addNote (64, 3.0, 1.0);
            rig->resyncFromSequence();
            rig->getMenus().isShowing = [] { return true; };
        }
        ~RightRoll() { AppSettings::instance().rightClickMode = 0; }

        MouseGestures& gestures() { return rig->getMouse().gestures; }
        std::set<int>& selection() { return rig->getState().selection.noteIds; }
        // Needs at least one shown menu, as back() on an empty list is undefined; the tests assert
        // the size first.
        juce::String firstItem()
        {
            const auto entries = menus::readPopupMenu (rig.shownMenus.back().menu);
            return entries.empty() ? juce::String() : entries.front().text;
        }
        // The time that passes between press and release decides in mode 1 whether the click
        // erases or opens the menu.
        void rightClick (juce::Point<float> p, int heldMs)
        {
            rig.press (p, rightButton);
            rig.advance (heldMs);
            rig.release (p);
        }

        rollrig::RollRig rig;
        int a = -1, b = -1;
    };
} // namespace

TEST (RightPress, ANoteIsLeftPendingAndItsReleaseOpensTheNoteMenu)
{
    RightRoll roll;
    const auto on = roll.rig.at (1.5, 60);
    roll.rig.press (on, rightButton);
    EXPECT_EQ (roll.gestures().lastTaker, 43);
    EXPECT_TRUE (roll.gestures().right.noteClick.active);
    EXPECT_TRUE (roll.rig.shownMenus.empty());
    // The press alone already selects the note, before any menu is there.
    EXPECT_EQ (roll.selection(), (std::set<int> {roll.a}));
    roll.rig.advance (300);
    roll.rig.release (on);
    ASSERT_EQ (roll.rig.shownMenus.size(), 1u);
    EXPECT_EQ (roll.firstItem(), "Delete 1 note");
    EXPECT_FALSE (roll.gestures().right.noteClick.active);
    roll.rig.chooseMenuItem (70);
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 2); // no processor: solo changes nothing
    roll.rig.chooseMenuItem (1);
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 1);
}

TEST (RightPress, QuickEraseModeDeletesOnAShortClickAndOpensTheMenuOnAHold)
{
    RightRoll roll (1);
    const int depth = roll.rig.sequence.getUndoDepth();
    // 300 ms counts as a hold and 100 ms, further down, as a short click, so the limit lies
    // between the two.
    roll.rightClick (roll.rig.at (3.5, 64), 300);
    EXPECT_EQ (roll.rig.shownMenus.size(), 1u);
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 2);
    roll.rightClick (roll.rig.at (1.5, 60), 100);
    EXPECT_EQ (roll.rig.shownMenus.size(), 1u);
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 1);
    EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_EQ (roll.rig->getMenus().pops.images.size(), 1u);
    // The id of a deleted note must not stay in the selection, where later actions would look for
    // a note that is gone.
    EXPECT_EQ (roll.selection().count (roll.a), 0u);
}

TEST (RightPress, InsideATwoNoteSelectionTheMenuOpensForTheSelection)
{
    RightRoll roll;
    roll.selection() = {roll.a, roll.b};
    // Empty grid between the two notes, inside their box.
    roll.rig.press (roll.rig.at (2.5, 62), rightButton);
    // The menu is up before the release. The press at beat 2.5, pitch 62 is inside the box from
    // beat 1 to 4 and pitch 60 to 64.
    ASSERT_EQ (roll.rig.shownMenus.size(), 1u);
    EXPECT_EQ (roll.firstItem(), "Delete 2 notes");
    roll.rig.release (roll.rig.at (2.5, 62));
    EXPECT_EQ (roll.rig.shownMenus.size(), 1u);
    roll.rig.chooseMenuItem (1);
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 0);
    // Outside the box the selection goes instead.
    RightRoll other;
    other.selection() = {other.a, other.b};
    other.rig.press (other.rig.at (8.0, 62), rightButton);
    EXPECT_TRUE (other.rig.shownMenus.empty());
    EXPECT_TRUE (other.selection().empty());
}

TEST (RightPress, WithOneSelectedNoteAnEmptyPressClearsAndArmsTheErase)
{
    RightRoll roll;
    roll.selection() = {roll.a};
    // Beat 2.2 is just past the end of note a at 2.0. A single selected note gives no box to press
    // in, so this counts as empty grid.
    roll.rig.press (roll.rig.at (2.2, 62), rightButton);
    EXPECT_TRUE (roll.rig.shownMenus.empty());
    EXPECT_TRUE (roll.selection().empty());
    EXPECT_TRUE (roll.gestures().rightEraseArmed);
    EXPECT_TRUE (roll.gestures().right.clearedSelection);
    roll.rig.release (roll.rig.at (2.2, 62));
    EXPECT_FALSE (roll.gestures().rightEraseArmed);
    EXPECT_TRUE (roll.rig.shownMenus.empty());
}

TEST (RightPress, GhostedNotesBrushStrokesAndTheCutTool)
{
    RightRoll roll;
    roll.rig.sequence.setGhosted (roll.a, true);
    roll.rig->resyncFromSequence();
    roll.rig.press (roll.rig.at (1.5, 60), rightButton);
    // A ghosted note isn't left pending: its menu opens at the press.
    ASSERT_EQ (roll.rig.shownMenus.size(), 1u);
    EXPECT_EQ (menus::readPopupMenu (roll.rig.shownMenus.back().menu).size(), 2u);
    EXPECT_EQ (roll.firstItem(), "Unghost Note");
    roll.rig.release (roll.rig.at (1.5, 60));

    // During a brush stroke a right press changes nothing.
    roll.selection() = {roll.b};
    // The flag is set directly in place of drawing a stroke. The press below is on the selected
    // note b, where it would otherwise leave a click pending.
    roll.gestures().later.brushStrokeActive = true;
    roll.rig.press (roll.rig.at (3.5, 64), rightButton);
    EXPECT_FALSE (roll.gestures().right.noteClick.active);
    EXPECT_EQ (roll.selection(), (std::set<int> {roll.b}));
    // The one menu is still that of the ghosted note.
    EXPECT_EQ (roll.rig.shownMenus.size(), 1u);
    roll.gestures().later.brushStrokeActive = false;
    roll.rig.release (roll.rig.at (3.5, 64));

    // The Cut tool's right press clears every selection.
    roll.rig->getState().currentTool = static_cast<int> (RollTool::cut);
    roll.rig->getMouse().selectedPoints.insert ({roll.b, 0});
    // The press is on note b itself, yet the notes, the curve points and the primary note are all
    // let go.
    roll.rig.press (roll.rig.at (3.5, 64), rightButton);
    EXPECT_TRUE (roll.selection().empty());
    EXPECT_TRUE (roll.rig->getMouse().selectedPoints.empty());
    EXPECT_EQ (roll.rig->getState().selection.primaryNoteId, -1);
    roll.rig.release (roll.rig.at (3.5, 64));
    roll.rig->getState().currentTool = 0;
}

TEST (RightPress, OnALayerPointTheFirstStaysAndTheLaneRightDragArms)
{
    RightRoll roll;
    roll.rig.sequence.setPressurePoints (roll.a, {{0.0, 0.2}, {0.5, 0.6}, {1.0, 0.4}});
    roll.rig->resyncFromSequence();
    roll.rig->getState().curveLayer = 2;
    const auto& v = roll.rig.view();
    // Curve values are measured upward from the middle of the note's row, five rows for a value of
    // 1: 0.2 lies one row up and 0.6 three rows. The time is in beats from the note's start at
    // 1.0.
    const float base = v.pitchToY (60) + v.getRowHeight() * 0.5f;
    const auto pointAt = [&] (double t, double value)
    { return juce::Point<float> (v.beatToX (1.0 + t), base - v.getRowHeight() * 5.0f * (float) value); };

    const int depth = roll.rig.sequence.getUndoDepth();
    roll.rig.press (pointAt (0.0, 0.2), rightButton);
    EXPECT_EQ (roll.rig->getLocalNotes()[0].pressurePoints.size(), 3u);
    EXPECT_TRUE (roll.gestures().later.notePointStates[4]);
    EXPECT_FALSE (roll.gestures().later.notePointStates[5]);
    roll.rig.release (pointAt (0.0, 0.2));
    EXPECT_FALSE (roll.gestures().later.notePointStates[4]);

    // The middle point goes at the press, as one undo step. The depth was read before the first
    // press too, so that one is shown to have added no step.
    roll.rig.press (pointAt (0.5, 0.6), rightButton);
    EXPECT_EQ (roll.rig->getLocalNotes()[0].pressurePoints.size(), 2u);
    EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth + 1);
    roll.rig.release (pointAt (0.5, 0.6));
    EXPECT_TRUE (roll.rig.shownMenus.empty());
}
