// Tuning snap on the offscreen roll: the degree walk on an equal-division grid, which notes and
// points an operation retunes, and the real gestures (a note dragged, a pitch point dragged, a
// note drawn) landing on the tuning in force within the edit's one undo step.

#include "pianoroll/RollRig.h"
#include "pianoroll/tuning/TuningSnap.h"
#include "transforms/TuningCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;
using MK = juce::ModifierKeys;

namespace
{
    // Nineteen uneven steps: odd degrees 7 cents sharp of the plain grid, so a snapped note is
    // told apart from one left on the grid.
    TuningPreset unevenNineteen (bool rootDependent)
    {
        std::vector<double> cents;
        for (int i = 0; i < 19; ++i)
            cents.push_back (i * 1200.0 / 19.0 + (i % 2 == 1 ? 7.0 : 0.0));
        auto t = makeScaleTuning ("Uneven 19", "Custom", cents, 1200.0, rootDependent);
        t.builtIn = false;
        return t;
    }

    int catalogueIndex (const juce::String& name)
    {
        const auto catalogue = buildTuningCatalogue();
        for (size_t i = 0; i < catalogue.size(); ++i)
            if (catalogue[i].name == name)
                return (int) i;
        return -1;
    }

    double offsetOf (const NoteData& n) { return n.pitchPoints.empty() ? 0.0 : n.pitchPoints.front().value; }

    struct TuningSnap : ::testing::Test
    {
        rollrig::RollRig rig {1000, 800};
        RollState& state = rig->getState();

        NoteData note (int id) { return *rig.sequence.findNote (id); }
        // Rows around 62 in the middle of the grid, away from the autoscroll edges.
        void centreOnRow62()
        {
            rig.view().scrollY = 127.0f - 62.0f - 0.5f * (float) (rig.view().getNoteArea()[3] / rig.view().getRowHeight());
        }
        void useTuning (const TuningPreset& t, int divisions)
        {
            state.tuningSnapOn = true;
            state.activeTuning = t;
            state.hasActiveTuning = true;
            rig.view().edoDivisions = divisions;
        }
        // The offset the degree walk gives a flat note: its nearest grid degree d, walked from root
        // degree r through the steps.
        static double walkedOffset (const std::vector<double>& steps, int n, double base, int d, int r)
        {
            const int k = d - r;
            const int q = (int) std::floor ((double) k / n);
            return 12.0 / n * r + 60.0 + 12.0 * q + steps[(size_t) (k - q * n)] / 100.0 - base;
        }
    };
} // namespace

TEST_F (TuningSnap, AFlatNoteOnNineteenStepsMovesToItsDegreeAndASecondRunWritesNothing)
{
    const auto tuning = unevenNineteen (false);
    useTuning (tuning, 19);
    const int id = rig.addNote (62, 1.0, 1.0);
    applyTuningSnapToNotes (*rig, {id});

    // 62 is nearest degree 3 (61.89); degree 3 is one of the sharp ones.
    const auto n = note (id);
    ASSERT_EQ (n.pitchPoints.size(), 2u) << "a note without points gets two";
    EXPECT_EQ (n.noteNumber, 62);
    const double expected = walkedOffset (tuning.scaleCents, 19, 62.0, 3, 0);
    EXPECT_NEAR (expected, 60.0 + (3 * 1200.0 / 19.0 + 7.0) / 100.0 - 62.0, 1e-12);
    for (const auto& p : n.pitchPoints)
        EXPECT_NEAR (p.value, expected, 1e-9);

    const auto version = rig.sequence.getVersion();
    applyTuningSnapToNotes (*rig, {id});
    EXPECT_EQ (rig.sequence.getVersion(), version) << "a snapped note is left alone";
}

TEST_F (TuningSnap, BentNotesAreLeftAsDrawnAndSnapOffChangesNothing)
{
    useTuning (unevenNineteen (false), 19);
    const int bent = rig.addNote (62, 1.0, 1.0);
    rig.sequence.setPitchPoints (bent, {PitchPoint {0.0, 0.0}, PitchPoint {0.5, 0.7}, PitchPoint {1.0, -0.3}});
    const int flat = rig.addNote (66, 1.0, 1.0);
    rig->resyncFromSequence();
    auto version = rig.sequence.getVersion();
    applyTuningSnapToNotes (*rig, {bent});
    EXPECT_EQ (rig.sequence.getVersion(), version) << "three different values, no point named";

    state.tuningSnapOn = false;
    version = rig.sequence.getVersion();
    applyTuningSnapToNotes (*rig, {bent, flat});
    applyTuningSnapToNote (*rig, flat);
    applyTuningSnapInRange (*rig, 0.0, 10.0, {});
    snapPitchPointsToTuning (*rig, {{bent, 1}});
    snapPitchPointAtTime (*rig, bent, 0.5);
    EXPECT_EQ (rig.sequence.getVersion(), version) << "snap off";
    EXPECT_TRUE (note (flat).pitchPoints.empty());

    // The named point of the bent note snaps on its own; the others stay.
    state.tuningSnapOn = true;
    snapPitchPointsToTuning (*rig, {{bent, 1}});
    const auto n = note (bent);
    EXPECT_NEAR (n.pitchPoints[0].value, 0.0, 1e-12);
    EXPECT_NEAR (n.pitchPoints[2].value, -0.3, 1e-12);
    EXPECT_NE (n.pitchPoints[1].value, 0.7);
    // 62.7 on the plain walk from C: nearest of the steps, here degree 4 at 4·1200/19 cents.
    EXPECT_NEAR (n.pitchPoints[1].value, 60.0 + (4 * 1200.0 / 19.0) / 100.0 - 62.0, 1e-9);
}

TEST_F (TuningSnap, AKeyRootFixesEveryRootAndNeighboursStayWhileTheBassMovesThem)
{
    const auto tuning = unevenNineteen (true);
    useTuning (tuning, 19);
    const int low = rig.addNote (55, 0.0, 4.0);  // G below, sounding under the other
    const int high = rig.addNote (64, 1.0, 1.0);

    // Root from the key, G: G's degree on 19 steps is 11.
    state.tuningRootSource = 1;
    state.scaleRoot = 7;
    applyTuningSnapToNotes (*rig, {high});
    const double gRoot = walkedOffset (tuning.scaleCents, 19, 64.0, (int) std::lround (4 * 19 / 12.0), 11);
    EXPECT_NEAR (offsetOf (note (high)), gRoot, 1e-9);
    EXPECT_TRUE (note (low).pitchPoints.empty()) << "a fixed root keeps the neighbour as it is";

    // With the bass as root the neighbour the edit overlaps is retuned too.
    state.tuningRootSource = 0;
    applyTuningSnapToNotes (*rig, {high});
    EXPECT_FALSE (note (low).pitchPoints.empty());
}

TEST_F (TuningSnap, AKeyboardMapRootsTheWalkOnItsMiddleNoteWhateverTheKey)
{
    auto tuning = unevenNineteen (true);
    tuning.kbmMiddleNote = 62;
    useTuning (tuning, 19);
    state.tuningRootSource = 1;
    const int id = rig.addNote (67, 1.0, 1.0);
    const int r = (int) std::llround (2.0 / (12.0 / 19.0));
    ASSERT_EQ (r, 3);
    const double expected = walkedOffset (tuning.scaleCents, 19, 67.0, (int) std::lround (7 * 19 / 12.0), r);
    for (const int key : {0, 5, 9})
    {
        state.scaleRoot = key;
        rig.sequence.setPitchPoints (id, {});
        rig->resyncFromSequence();
        applyTuningSnapToNotes (*rig, {id});
        EXPECT_NEAR (offsetOf (note (id)), expected, 1e-9) << "key " << key;
    }
}

TEST (TuningSnapSteps, EquallyNearDegreesGoToTheLowerPeriodThenTheLowerStep)
{
    struct Row
    {
        std::vector<double> steps;
        double cents, expected;
    };
    const Row rows[] = {
        {{0.0, 600.0}, 300.0, 0.0},     // two steps of one period: the lower step
        {{0.0, 600.0}, 900.0, 600.0},   // 600 and 1200 (the next period): the lower period
        {{0.0, 600.0}, -300.0, -600.0}, // across zero
        {{0.0, 400.0, 700.0}, 690.0, 700.0},
    };
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ (nearestTuningStepCents (row.steps, row.cents), row.expected) << row.cents;
}

TEST_F (TuningSnap, ANoteDraggedTwoRowsTakesItsNewKeysOffsetAndOneUndoRestoresBoth)
{
    const int index = catalogueIndex ("5-Limit Major");
    ASSERT_GE (index, 0);
    state.tuningSnapOn = true;
    state.tuningId = index;
    state.tuningRootSource = 1;
    state.scaleRoot = 0;
    rig->loadSelectedTuning();
    ASSERT_TRUE (state.hasActiveTuning);
    const auto& tuning = state.activeTuning;

    // A plain D (on its own key, no curve: a press on it moves it) dragged up two rows to E.
    centreOnRow62();
    const int id = rig.addNote (62, 3.0, 1.0);
    rig->resyncFromSequence();
    rig.paint();
    const auto from = rig.at (3.5, 62);
    rig.dragGesture (from, from.translated (0.0f, -2.0f * rig.view().getRowHeight()), 4);
    const auto moved = note (id);
    ASSERT_EQ (moved.noteNumber, 64);
    const double onE = tuningCentsForNote (tuning, 64, 0, 440.0) / 100.0;
    EXPECT_NEAR (onE, -0.1369, 1e-4) << "5/4 against the tempered third";
    ASSERT_FALSE (moved.pitchPoints.empty());
    for (const auto& p : moved.pitchPoints)
        EXPECT_NEAR (p.value, onE, 1e-6);

    ASSERT_TRUE (rig.key (juce::KeyPress ('z', MK::ctrlModifier, 0)));
    const auto undone = note (id);
    EXPECT_EQ (undone.noteNumber, 62);
    EXPECT_TRUE (undone.pitchPoints.empty()) << "the move and its retune are one step";
}

TEST_F (TuningSnap, APencilNoteIsDrawnInTune)
{
    state.tuningSnapOn = true;
    state.tuningId = catalogueIndex ("5-Limit Major");
    state.tuningRootSource = 1;
    state.scaleRoot = 0;
    rig->loadSelectedTuning();
    ASSERT_TRUE (state.hasActiveTuning);
    centreOnRow62();
    rig.paint();
    const auto p = rig.at (3.1, 64);
    rig.press (p);
    rig.release (p);
    const auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].noteNumber, 64);
    EXPECT_NEAR (offsetOf (notes[0]), tuningCentsForNote (state.activeTuning, 64, 0, 440.0) / 100.0, 1e-6);
    ASSERT_TRUE (rig.key (juce::KeyPress ('z', MK::ctrlModifier, 0)));
    EXPECT_EQ (rig.sequence.getNoteCount(), 0) << "the drawing and its retune undo together";
}

TEST_F (TuningSnap, APitchPointDragSnapsOnEveryStepAndAMarkerDragDoesNot)
{
    state.tuningSnapOn = true;
    state.tuningId = catalogueIndex ("5-Limit Major");
    state.tuningRootSource = 1;
    state.scaleRoot = 0;
    rig->loadSelectedTuning();
    ASSERT_TRUE (state.hasActiveTuning);
    state.currentTool = 1; // the Point tool
    centreOnRow62();
    const int id = rig.addNote (60, 3.0, 2.0);
    rig.sequence.setPitchPoints (id, {PitchPoint {0.0, 0.0}, PitchPoint {0.5, 0.0}, PitchPoint {1.0, 0.0}});
    rig->resyncFromSequence();
    rig.paint();

    // The middle point, dragged up to E's row: on each step it sits on the tuned E.
    const double tunedE = 4.0 + tuningCentsForNote (state.activeTuning, 64, 0, 440.0) / 100.0;
    const auto from = rig.at (4.0, 60);
    const float row = rig.view().getRowHeight();
    rig.press (from);
    rig.dragTo (from.translated (0.0f, -2.0f * row));
    rig.dragTo (from.translated (0.0f, -4.0f * row));
    ASSERT_EQ (note (id).pitchPoints.size(), 3u);
    EXPECT_NEAR (note (id).pitchPoints[1].value, tunedE, 1e-6) << "while dragging";
    rig.release (from.translated (0.0f, -4.0f * row));
    EXPECT_NEAR (note (id).pitchPoints[1].value, tunedE, 1e-6) << "at release";
    EXPECT_NEAR (note (id).pitchPoints[0].value, 0.0, 1e-12);

    // A marker moves in time only: nothing snaps while its flag is set.
    rig.sequence.movePitchPoint (id, 1, 0.5, 3.4);
    rig->resyncFromSequence();
    rig->getState().selection.primaryNoteId = id;
    auto& g = rig->getMouse().gestures;
    g.pointIndex = 1;
    g.lfoAnchorPointDrag = true;
    snapDraggedPitchPoints (*rig);
    EXPECT_NEAR (note (id).pitchPoints[1].value, 3.4, 1e-12);
    g.lfoAnchorPointDrag = false;
    snapDraggedPitchPoints (*rig);
    EXPECT_NEAR (note (id).pitchPoints[1].value, 3.0 + tuningCentsForNote (state.activeTuning, 63, 0, 440.0) / 100.0, 1e-6)
        << "the same call without the flag snaps to the nearest key's tuned pitch";
}

TEST_F (TuningSnap, ATransposedNoteTakesItsNewKeysOffsetInTheKeysOneUndoStep)
{
    state.tuningSnapOn = true;
    state.tuningId = catalogueIndex ("5-Limit Major");
    state.tuningRootSource = 1;
    state.scaleRoot = 0;
    rig->loadSelectedTuning();
    ASSERT_TRUE (state.hasActiveTuning);
    const int id = rig.addNote (63, 1.0, 1.0);
    rig->resyncFromSequence();
    state.selection.noteIds = {id};
    state.selection.primaryNoteId = id;
    rig.paint();

    ASSERT_TRUE (rig.key (juce::KeyPress (juce::KeyPress::upKey, MK::shiftModifier, 0)));
    const auto up = note (id);
    ASSERT_EQ (up.noteNumber, 64);
    ASSERT_FALSE (up.pitchPoints.empty());
    for (const auto& p : up.pitchPoints)
        EXPECT_NEAR (p.value, tuningCentsForNote (state.activeTuning, 64, 0, 440.0) / 100.0, 1e-6);

    ASSERT_TRUE (rig.key (juce::KeyPress ('z', MK::ctrlModifier, 0)));
    EXPECT_EQ (note (id).noteNumber, 63);
    EXPECT_TRUE (note (id).pitchPoints.empty()) << "the transpose and its retune are one step";
}
