#include "pianoroll/RollRig.h"

#include <gtest/gtest.h>

// Note gestures on the one roll rig that depend on the roll's own view: moves over tuned (folded)
// rows, and Highlight's grab of the selection box handle.

using rollrig::RollRig;

namespace
{
    struct RollGestures : ::testing::Test
    {
        RollRig rig;

        NoteData note (int id) { return *rig.sequence.findNote (id); }
        void select (std::set<int> ids)
        {
            auto& s = rig->getState().selection;
            s.noteIds = ids;
            s.primaryNoteId = *ids.begin();
        }
        // Press at the row of `pressed` at the beat, drag `rows` rows up in four events, release.
        void dragRowsUp (double beat, int pressed, int rows, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            const auto from = rig.at (beat, pressed);
            const auto to = from.translated (0.0f, -(float) rows * rig.view().getRowHeight());
            rig.dragGesture (from, to, 4, mods);
        }
    };
} // namespace

TEST_F (RollGestures, OverTunedRowsNotesMoveRowByRowAndGroupsKeepTheirRows)
{
    rig.view().zoomY = 8.0f;
    rig.view().setFoldedRows ({60, 62, 64, 67, 69, 72});
    rig.view().scrollY = -4.0f; // two rows free above the top row and below the bottom one

    const struct
    {
        std::vector<int> notes; // the first is pressed
        int rows;
        std::vector<int> expected;
    } cases[] = {
        {{60}, 1, {62}},
        {{60}, 3, {67}},
        {{64}, -1, {62}},
        {{69}, 2, {72}},      // the pointer finds no row past the top one
        {{62}, -2, {60}},     // nor past the bottom one
        {{60, 64}, 1, {62, 67}},
        {{67, 72}, 1, {69, 73}}, // a note pushed past the top row goes on one note per row
        {{64, 69}, -2, {60, 64}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.notes) + " by " + std::to_string (c.rows));
        rig.sequence.clearNotes();
        std::vector<int> ids;
        for (size_t k = 0; k < c.notes.size(); ++k)
            ids.push_back (rig.addNote (c.notes[k], 2.0 + (double) k, 1.0));
        rig->resyncFromSequence();
        select ({ids.begin(), ids.end()});
        rig.paint();
        const auto p = rig.at (2.5, c.notes[0]);
        ASSERT_TRUE (rig->getView().getNoteArea()[1] < p.y && p.y < 500.0f) << "the pressed row is on screen";
        const int depth = rig.sequence.getUndoDepth();
        dragRowsUp (2.5, c.notes[0], c.rows);
        for (size_t k = 0; k < ids.size(); ++k)
        {
            EXPECT_EQ (note (ids[k]).noteNumber, c.expected[k]);
            EXPECT_DOUBLE_EQ (note (ids[k]).startBeat, 2.0 + (double) k) << "no time change";
        }
        EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
    }
    rig.savePng (rig.paint(), "tuned-rows-moved.png");

    // Ctrl (free pitch) leaves the rows to the semitones.
    rig.sequence.clearNotes();
    const int id = rig.addNote (60, 2.0, 1.0);
    rig->resyncFromSequence();
    select ({id});
    rig.paint();
    dragRowsUp (2.5, 60, 1, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR (note (id).exactPitch(), 62.0, 0.5) << "a free drag follows the pointer's pitch";
}

TEST_F (RollGestures, HighlightPressOnTheSelectionBoxCornerGrabsTheBoxNotANewBox)
{
    const int a = rig.addNote (60, 2.0, 1.0), b = rig.addNote (64, 3.0, 2.0);
    rig->resyncFromSequence();
    select ({a, b});
    rig->getState().currentTool = 2; // Highlight
    rig.savePng (rig.paint(), "highlight-selection.png");

    const auto& v = rig.view();
    const juce::Point<float> corner{v.beatToX (5.0), v.pitchToY (60) + 0.85f * v.getRowHeight()};
    rig.press (corner);
    const auto& g = rig->getMouse().gestures;
    EXPECT_TRUE (g.selectionBox.active);
    EXPECT_EQ (g.selectionBox.handle, 4);
    EXPECT_EQ (g.selectionBox.notes.size(), 2u);
    EXPECT_FALSE (g.boxActive);
    rig.release (corner);
    EXPECT_TRUE (rig->getState().selection.isSelected (a) && rig->getState().selection.isSelected (b));
    EXPECT_EQ (rig.sequence.getUndoDepth(), 0);

    // Well inside the box, off the notes: a box selection starts and clears the selection.
    const juce::Point<float> inside{v.beatToX (2.5), v.pitchToY (62) + 0.5f * v.getRowHeight()};
    rig.press (inside);
    EXPECT_FALSE (rig->getMouse().gestures.selectionBox.active);
    EXPECT_TRUE (rig->getMouse().gestures.boxActive);
    rig.release (inside);
}
