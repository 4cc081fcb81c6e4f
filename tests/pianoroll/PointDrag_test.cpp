/*
 * Exercises the arithmetic of dragging one pitch point on a three-point note. A drag's t is a
 * fraction of the note as it stands at that moment, so moving an end changes what the next t
 * means. The tests therefore run as ordered steps on one sequence and reread the note after each
 * write.
 */
#include "pianoroll/mouse/drags/PointDrag.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // A note at 60 from beat 1 for 2 beats with points at t 0, 0.5 and 1.
    struct PointDragRig : ::testing::Test
    {
        NoteSequence seq;
        int id = -1;

        void SetUp() override
        {
            id = seq.addNote (60, 1.0, 2.0);
            seq.setPitchPoints (id, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}});
        }
        NoteData note() { return *seq.findNote (id); }
        drag::PointDragResult drag (int index, double t, double w, bool alt = false, bool ctrl = false)
        {
            return drag::applySinglePointDrag (seq, note(), index, t, w, alt, ctrl);
        }
    };
} // namespace

TEST (PointDrag, ValuesStayPlayableAndWithinTheBendRange)
{
    // A value cut by the bend range counts as limited, one cut by the playable notes 0 to 127 does
    // not: note 120 asked for +10 gets 7, as 120 + 7 = 127, yet limited stays false.
    struct
    {
        int note;
        double v;
        int range;
        double w;
        bool limited;
    } cases[] = {{60, 50, 48, 48, true}, {60, 47.5, 48, 47.5, false}, {60, -50, 48, -48, true},
                 {120, 10, 48, 7, false}, {5, -9, 48, -5, false},     {60, 3, 1, 1, true}};
    for (const auto& c : cases)
    {
        const auto r = drag::limitPointValue (c.note, c.v, c.range);
        EXPECT_DOUBLE_EQ (r.value, c.w) << c.note << " " << c.v;
        EXPECT_EQ (r.limited, c.limited) << c.note << " " << c.v;
    }
    EXPECT_EQ (drag::maxBendHint (48, "C5"), "Max bend reached: +/-48 st from C5 - drag the note's body to move the whole note");
}

TEST_F (PointDragRig, TheLastPointCarriesTheEndButNeverPassesTheOneBefore)
{
    // 1.5 of 2 beats past the start is beat 4, so the length becomes 3. The middle point stays at
    // beat 2, now (2 - 1) / 3 of the note.
    drag (2, 1.5, 3.0);
    auto n = note();
    EXPECT_DOUBLE_EQ (n.startBeat, 1.0);
    EXPECT_DOUBLE_EQ (n.lengthBeats, 3.0);
    ASSERT_EQ (n.pitchPoints.size(), 3u);
    EXPECT_NEAR (n.pitchPoints[1].time, 1.0 / 3.0, 1e-9) << "the middle point keeps its beat";
    EXPECT_DOUBLE_EQ (n.pitchPoints[2].time, 1.0);
    EXPECT_DOUBLE_EQ (n.pitchPoints[2].value, 3.0);

    drag (2, 0.05, 0.0); // far left of the middle point (now at beat 2)
    n = note();
    EXPECT_GT (n.endBeat(), 2.0);
    // The end is held 1/128 beat after the middle point, and the length counts from beat 1.
    EXPECT_NEAR (n.lengthBeats, 1.0 + 1.0 / 128.0, 1e-9);
    EXPECT_EQ (n.pitchPoints.size(), 3u);
}

TEST_F (PointDragRig, TheFirstPointCarriesTheStartAndTheRowFollows)
{
    drag (0, -0.25, 0.0);
    auto n = note();
    EXPECT_DOUBLE_EQ (n.startBeat, 0.5);
    EXPECT_DOUBLE_EQ (n.endBeat(), 3.0) << "the end stays";

    // The note is 2.5 beats long by now, so -5.0 asks for beat 0.5 - 12.5 = -12.
    drag (0, -5.0, 0.0);
    n = note();
    EXPECT_DOUBLE_EQ (n.startBeat, 0.0) << "never before beat 0";
    EXPECT_DOUBLE_EQ (n.endBeat(), 3.0);

    // Whole semitones go into the note number and the rest stays in the point: 2.3 becomes 60 + 2
    // and a bend of 0.3.
    const auto r = drag (0, 0.0, 2.3);
    n = note();
    EXPECT_EQ (r.noteNumberChange, 2);
    EXPECT_EQ (n.noteNumber, 62);
    EXPECT_NEAR (n.pitchPoints[0].value, 0.3, 1e-9);

    const auto withCtrl = drag (0, 0.0, 2.3, false, true);
    EXPECT_EQ (withCtrl.noteNumberChange, 0);
    EXPECT_EQ (note().noteNumber, 62);
}

TEST_F (PointDragRig, MiddlePointsStopShortOfNeighboursUnlessAlt)
{
    auto r = drag (1, 1.2, 1.0);
    EXPECT_EQ (r.index, 1);
    EXPECT_NEAR (note().pitchPoints[1].time, 1.0 - 0.0001, 1e-12);

    seq.setPitchPoints (id, {{0.0, 0.0}, {0.3, 1.0}, {0.6, 2.0}, {1.0, 0.0}});
    r = drag (1, 0.8, 1.5, true);
    EXPECT_EQ (r.index, 2) << "with Alt it passes its neighbour and keeps being dragged";
    EXPECT_DOUBLE_EQ (note().pitchPoints[2].value, 1.5);
    EXPECT_EQ (drag (7, 0.5, 0.0).index, 7) << "an index out of range writes nothing";
}
