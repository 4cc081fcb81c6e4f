// The quick repeat of the chop as tables: slices, gaps, the speed, velocity and gap envelopes, the
// head and tail around a point range, and a speed envelope that cuts nothing.

#include "transforms/QuickChop.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
PitchPoint pt (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// The channel and the pressure point are set so that a test can see whether the slices drop them.
NoteData twoBeats (int velocity = 100)
{
    NoteData n;
    n.noteNumber = 62;
    n.startBeat = 0.0;
    n.lengthBeats = 2.0;
    n.velocity = velocity;
    n.outputChannel = 5;
    n.pressurePoints = { pt (0.0, 0.3) };
    return n;
}
} // namespace

TEST (QuickChop, FourSlicesWithTheGapAndTheSourceVelocity)
{
    // The fields are, in order, the slice count, the gap as a share of each slice, then the speed,
    // velocity and gap envelopes. An empty envelope leaves its quantity unshaped.
    const QuickChop c { 4, 0.1, {}, {}, {} };
    // The last two arguments are the range to chop, as fractions of the note. Two beats in four
    // slices give 0.5 beat each, and the gap takes a tenth off the end, leaving 0.45.
    const auto out = quickChopNote (twoBeats(), c, 0.0, 1.0);
    ASSERT_EQ (out.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (out[i].startBeat, 0.5 * (double) i, 1e-9);
        EXPECT_NEAR (out[i].lengthBeats, 0.45, 1e-9);
        EXPECT_EQ (out[i].velocity, 100);
        EXPECT_EQ (out[i].noteNumber, 62);
        EXPECT_EQ (out[i].outputChannel, 0) << "the channel is not carried";
        EXPECT_TRUE (out[i].pressurePoints.empty()) << "nor the lanes";
        EXPECT_FALSE (out[i].chopOn);
    }
}

TEST (QuickChop, EnvelopesShapeTheSlices)
{
    {
        SCOPED_TRACE ("speed rising 0.5 -> 2.0: the slices shrink");
        const QuickChop c { 6, 0.0, { pt (0.0, 0.5), pt (1.0, 2.0) }, {}, {} };
        const auto out = quickChopNote (twoBeats(), c, 0.0, 1.0);
        ASSERT_EQ (out.size(), 6u);
        for (size_t i = 1; i < out.size(); ++i)
            EXPECT_LT (out[i].lengthBeats, out[i - 1].lengthBeats) << i;
        // With no gap, the last slice must end exactly where the source note does, however
        // unevenly the speed divides it.
        EXPECT_NEAR (out.back().startBeat + out.back().lengthBeats, 2.0, 1e-6);
    }
    {
        SCOPED_TRACE ("a one-point velocity envelope at 0.5 halves the velocity, never below 1");
        const QuickChop c { 2, 0.1, {}, { pt (0.5, 0.5) }, {} };
        for (const auto& n : quickChopNote (twoBeats (100), c, 0.0, 1.0))
            EXPECT_EQ (n.velocity, 50);
        // Half of velocity 1 would fall below 1, so the floor applies; a MIDI note-on with
        // velocity 0 counts as a note-off.
        for (const auto& n : quickChopNote (twoBeats (1), c, 0.0, 1.0))
            EXPECT_EQ (n.velocity, 1);
    }
    {
        SCOPED_TRACE ("a one-point gap envelope is ignored; two points scale the gap");
        // Slices are one beat long, so the plain gap of 0.5 leaves 0.5. Had the single point at 0
        // been used, the gap would vanish and the length would be 1.0. This differs from the
        // velocity envelope, where one point does count.
        const QuickChop one { 2, 0.5, {}, {}, { pt (0.5, 0.0) } };
        for (const auto& n : quickChopNote (twoBeats(), one, 0.0, 1.0))
            EXPECT_NEAR (n.lengthBeats, 0.5, 1e-9);
        const QuickChop two { 2, 0.5, {}, {}, { pt (0.0, 0.0), pt (1.0, 0.0) } };
        for (const auto& n : quickChopNote (twoBeats(), two, 0.0, 1.0))
            EXPECT_NEAR (n.lengthBeats, 1.0, 1e-9);
    }
    {
        SCOPED_TRACE ("a speed envelope that sums to nothing cuts nothing");
        // Zero at both ends with no interior between them (interior speeds are at least 0.05).
        const QuickChop c { 4, 0.1, { pt (0.0, 0.0), pt (0.00005, 0.0) }, {}, {} };
        // No boundaries means an empty result, not the source note returned in one piece, so a
        // caller must be ready for an empty list.
        EXPECT_TRUE (chopSliceBoundaries (c).empty());
        EXPECT_TRUE (quickChopNote (twoBeats(), c, 0.0, 1.0).empty());
    }
}

TEST (QuickChop, HeadAndTailAroundAPointRange)
{
    NoteData n = twoBeats();
    n.pitchPoints = { pt (0.0, 0.0), pt (0.25, 1.0), pt (0.5, 2.0), pt (0.75, 1.0), pt (1.0, 0.0) };
    const QuickChop c { 2, 0.0, {}, {}, {} };
    // On two beats the range 0.25 to 0.75 covers beats 0.5 to 1.5. The output, in time order, is
    // the head, two slices of half a beat and the tail, which makes four notes.
    const auto out = quickChopNote (n, c, 0.25, 0.75);
    ASSERT_EQ (out.size(), 4u);
    EXPECT_NEAR (out[0].startBeat, 0.0, 1e-9);
    EXPECT_NEAR (out[0].lengthBeats, 0.5, 1e-9);
    EXPECT_NEAR (out[1].startBeat, 0.5, 1e-9);
    EXPECT_NEAR (out[2].startBeat, 1.0, 1e-9);
    EXPECT_NEAR (out[3].startBeat, 1.5, 1e-9);
    EXPECT_NEAR (out[3].lengthBeats, 0.5, 1e-9);
    // The first slice (0.25..0.5) runs 1 -> 2 semitones; the tail 1 -> 0.
    ASSERT_GE (out[1].pitchPoints.size(), 2u);
    EXPECT_NEAR (out[1].pitchPoints.front().value, 1.0, 1e-9);
    EXPECT_NEAR (out[1].pitchPoints.back().value, 2.0, 1e-9);
    EXPECT_NEAR (out[3].pitchPoints.front().value, 1.0, 1e-9);
    EXPECT_NEAR (out[3].pitchPoints.back().value, 0.0, 1e-9);

    // The tail, or the head in the next check, would have no length here, so it is left out rather
    // than returned as an empty note: two slices plus one remaining piece.
    EXPECT_EQ (quickChopNote (n, c, 0.25, 1.0).size(), 3u) << "a range to the end: no tail";
    EXPECT_EQ (quickChopNote (n, c, 0.0, 0.75).size(), 3u) << "a range from the start: no head";
}
