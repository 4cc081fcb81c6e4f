#include "model/LfoGeneration.h"
#include "model/NoteSequence.h"

#include <gtest/gtest.h>

// Cutting a note in two: each half keeps what sounded over its part, LFOs that span the cut too.

namespace
{
    // One cycle of a triangle.
    std::vector<PitchPoint> triangle() { return { PitchPoint { 0.0, 0.0 }, PitchPoint { 0.25, 1.0 }, PitchPoint { 0.75, -1.0 }, PitchPoint { 1.0, 0.0 } }; }

    PitchLfo pitchLfo (double start, double end, double cycles)
    {
        PitchLfo lfo;
        lfo.startTime = start;
        lfo.endTime = end;
        lfo.cycles = cycles;
        lfo.depth = 1.5;
        lfo.tied = false;
        lfo.shapePoints = triangle();
        lfo.depthPoints = { PitchPoint { 0.0, 0.2 }, PitchPoint { 1.0, 1.0 } };
        lfo.generatedPoints = generatePitchLfoPoints (lfo);
        return lfo;
    }

    std::vector<PitchPoint> flatPressure() { return { PitchPoint { 0.0, 0.6 }, PitchPoint { 1.0, 0.6 } }; }

    ExprLfo pressureLfo (double start, double end)
    {
        ExprLfo lfo;
        lfo.lane = 0;
        lfo.startTime = start;
        lfo.endTime = end;
        lfo.cycles = 4.0;
        lfo.depth = 2.0;
        lfo.tied = false;
        lfo.shapePoints = triangle();
        lfo.generatedPoints = generateExprLfoPoints (lfo, flatPressure());
        return lfo;
    }
} // namespace

TEST (NoteSplit, BothHalvesSoundAsTheWholeDidAcrossAnLfoThatSpansTheCut)
{
    NoteSequence sequence;
    const int id = sequence.addNote (60, 2.0, 4.0);
    sequence.editNote (id, [] (NoteData& n) {
        n.pitchPoints = { PitchPoint { 0.0, 0.0 }, PitchPoint { 1.0, 2.0 } };
        n.pitchLfos = { pitchLfo (0.05, 0.15, 1.0), pitchLfo (0.25, 0.85, 3.0) };
        n.pressurePoints = flatPressure();
        n.exprLfos = { pressureLfo (0.1, 0.9) };
    });
    const NoteData whole = *sequence.findNote (id);
    ASSERT_FALSE (whole.pitchLfos[1].generatedPoints.empty());
    ASSERT_FALSE (whole.exprLfos[0].generatedPoints.empty());

    // Beat 4.5 is 0.625 of the note: inside the long pitch LFO and the pressure LFO.
    const auto [leftId, rightId] = sequence.splitNoteAt (id, 4.5);
    ASSERT_GE (rightId, 0);
    const NoteData left = *sequence.findNote (leftId), right = *sequence.findNote (rightId);
    EXPECT_EQ (left.pitchLfos.size(), 2u) << "the short LFO and the first part of the long one";
    EXPECT_EQ (right.pitchLfos.size(), 1u);
    EXPECT_EQ (left.exprLfos.size(), 1u);
    EXPECT_EQ (right.exprLfos.size(), 1u);
    EXPECT_NEAR (left.pitchLfos.back().cycles + right.pitchLfos.front().cycles, 3.0, 1e-9) << "the rate stays";

    for (double beat = 2.0; beat <= 6.0; beat += 0.01)
    {
        const NoteData& side = beat < 4.5 ? left : right;
        EXPECT_NEAR (side.pitchOffsetAt (beat), whole.pitchOffsetAt (beat), 1e-6) << "pitch at beat " << beat;
        EXPECT_NEAR (side.pressureAt (beat), whole.pressureAt (beat), 1e-6) << "pressure at beat " << beat;
    }
}

TEST (NoteSplit, LfosWhollyOnOneSideStayThereAndACutAtAnEdgeDoesNothing)
{
    NoteSequence sequence;
    const int id = sequence.addNote (64, 0.0, 2.0);
    sequence.editNote (id, [] (NoteData& n) { n.pitchLfos = { pitchLfo (0.1, 0.4, 2.0), pitchLfo (0.6, 0.9, 2.0) }; });
    EXPECT_EQ (sequence.splitNoteAt (id, 0.0).second, -1);
    EXPECT_EQ (sequence.splitNoteAt (id, 2.0).second, -1);
    const auto [leftId, rightId] = sequence.splitNoteAt (id, 1.0);
    const NoteData left = *sequence.findNote (leftId), right = *sequence.findNote (rightId);
    ASSERT_EQ (left.pitchLfos.size(), 1u);
    ASSERT_EQ (right.pitchLfos.size(), 1u);
    EXPECT_NEAR (left.pitchLfos[0].startTime, 0.2, 1e-9);
    EXPECT_NEAR (left.pitchLfos[0].endTime, 0.8, 1e-9);
    EXPECT_NEAR (right.pitchLfos[0].startTime, 0.2, 1e-9);
    EXPECT_NEAR (right.pitchLfos[0].cycles, 2.0, 1e-9);
}
