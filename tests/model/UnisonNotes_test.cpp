// The unison builder against its table: offsets spread evenly, the offsets written into the voices'
// pitch lanes through the depth envelope, one copy for fewer than two voices or a detune below
// 0.0001, the note's own points kept, and anchored pitch LFOs carried onto the shifted curves.

#include "model/UnisonNotes.h"

#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
// Starts from a default point, so fields other than time and value keep their defaults and whole
// points can be compared with those the builder makes.
PitchPoint pt (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// The id and stack group are deliberately not 0, so a test can see whether the builder resets
// them. The note has no pitch points, which makes the builder create the whole lane.
NoteData plainNote()
{
    NoteData n;
    n.id = 17;
    n.noteNumber = 60;
    n.startBeat = 2.0;
    n.lengthBeats = 1.5;
    n.velocity = 90;
    n.stackGroup = 4;
    return n;
}

// Depth 1 from start to end, so each voice gets its offset in full.
const std::vector<PitchPoint> flatEnvelope { pt (0.0, 1.0), pt (1.0, 1.0) };
} // namespace

TEST (UnisonNotes, OffsetsForEveryVoiceCount)
{
    EXPECT_TRUE (unisonOffsets (1, 2.0).empty());
    for (int n = 2; n <= 9; ++n)
    {
        const auto o = unisonOffsets (n, 2.0);
        ASSERT_EQ ((int) o.size(), n);
        EXPECT_DOUBLE_EQ (o.front(), -2.0) << n;
        EXPECT_DOUBLE_EQ (o.back(), 2.0) << n;
        const double step = 4.0 / (n - 1);
        for (int i = 1; i < n; ++i)
            EXPECT_NEAR (o[(size_t) i] - o[(size_t) i - 1], step, 1e-12) << n << " voices, gap " << i;
        // Compared with exact equality on purpose. An odd count has a middle voice that must be
        // precisely 0, not a rounding error away from it, while an even count has no middle voice.
        const bool hasZero = std::any_of (o.begin(), o.end(), [] (double v) { return v == 0.0; });
        EXPECT_EQ (hasZero, n % 2 == 1) << n;
    }
    const auto four = unisonOffsets (4, 2.0);
    EXPECT_NEAR (four[1], -0.667, 0.001);
    EXPECT_NEAR (four[2], 0.667, 0.001);
}

TEST (UnisonNotes, ThreeVoicesOnAPlainNote)
{
    const auto source = plainNote();
    const auto three = buildUnisonNotes (source, 3, 2.0, flatEnvelope);
    ASSERT_EQ (three.size(), 3u);
    const double lanes[] = { -2.0, 0.0, 2.0 };
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& v = three[i];
        EXPECT_EQ (v.id, 0) << "the inserting code gives the ids";
        EXPECT_EQ (v.stackGroup, 0);
        EXPECT_EQ (v.pitchPoints, (std::vector<PitchPoint> { pt (0.0, lanes[i]), pt (1.0, lanes[i]) })) << i;
        // Puts back the three fields that are meant to differ and then compares the whole note, so
        // an unexpected change to another field fails the test without being listed here.
        auto rest = v;
        rest.pitchPoints = source.pitchPoints;
        rest.id = source.id;
        rest.stackGroup = source.stackGroup;
        EXPECT_EQ (rest, source) << "nothing else of the note changes";
    }
    // Without an envelope the offset-0 voice still gets the base lane.
    const auto bare = buildUnisonNotes (source, 3, 2.0, {});
    EXPECT_EQ (bare[1].pitchPoints, (std::vector<PitchPoint> { pt (0.0, 0.0), pt (1.0, 0.0) }));
}

TEST (UnisonNotes, NoDetuneOrOneVoiceGivesOneUnchangedCopy)
{
    const auto source = plainNote();
    // One case for each way out: a single voice, a detune below the threshold despite four voices,
    // and a voice count of 0, which still returns one note and not none.
    for (const auto& [voices, detune] : { std::pair { 1, 2.0 }, std::pair { 4, 0.00005 }, std::pair { 0, 1.0 } })
    {
        const auto one = buildUnisonNotes (source, voices, detune, flatEnvelope);
        ASSERT_EQ (one.size(), 1u);
        // Only the id is reset on this path. The stack group stays at 4, unlike in the detuned
        // voices, where it becomes 0.
        auto expected = source;
        expected.id = 0;
        EXPECT_EQ (one[0], expected) << voices << " voices at " << detune;
    }
}

// The lane keeps the points at 0, 0.3 and 1 and gains one at 0.6. The breakpoint at 0.304 is left
// out because it would almost coincide with the point at 0.3, which makes four points and not
// five.
TEST (UnisonNotes, ExistingPointsKeepTheirTimesAndBreakpointsStayClearOfThem)
{
    auto source = plainNote();
    source.pitchPoints = { pt (0.0, 1.0), pt (0.3, 2.0), pt (1.0, 0.0) };
    // Breakpoints at the ends, one 0.004 from a point, one free at 0.6.
    const std::vector<PitchPoint> envelope { pt (0.0, 1.0), pt (0.304, 0.5), pt (0.6, 0.25), pt (1.0, 1.0) };
    const auto voices = buildUnisonNotes (source, 2, 1.0, envelope);
    ASSERT_EQ (voices.size(), 2u);
    for (const auto& v : voices)
    {
        // Two voices at detune 1.0 have offsets -1 and +1. The first is recognised by its address,
        // so the loop variable has to be a reference.
        const double o = &v == &voices[0] ? -1.0 : 1.0;
        ASSERT_EQ (v.pitchPoints.size(), 4u);
        const double times[] = { 0.0, 0.3, 0.6, 1.0 };
        for (size_t i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ (v.pitchPoints[i].time, times[i]) << i;
        EXPECT_NEAR (v.pitchPoints[0].value, 1.0 + o, 1e-12);
        // The envelope is evaluated at the point's own time, so the breakpoint at 0.304 still
        // shapes this value although it gets no point.
        EXPECT_NEAR (v.pitchPoints[1].value, 2.0 + o * evaluatePitchPoints (envelope, 0.3), 1e-12);
        // An added point takes the note's own curve at that time plus a quarter of the offset, so
        // the original bend is preserved beneath the detune.
        EXPECT_NEAR (v.pitchPoints[2].value, evaluatePitchPoints (source.pitchPoints, 0.6) + 0.25 * o, 1e-12);
        EXPECT_NEAR (v.pitchPoints[3].value, o, 1e-12);
    }
}

TEST (UnisonNotes, EnvelopeShapesTheDetuneAndClamps)
{
    const auto source = plainNote();
    const auto meet = buildUnisonNotes (source, 3, 2.0, { pt (0.0, 1.0), pt (0.5, 0.0), pt (1.0, 1.0) });
    for (const auto& v : meet)
        EXPECT_NEAR (v.pitchOffsetAtFraction (0.5), 0.0, 1e-12) << "every voice meets the base pitch mid-note";
    EXPECT_NEAR (meet[2].pitchOffsetAtFraction (0.0), 2.0, 1e-12);

    // Depths are limited to the range 0 to 1. For the upper voice at offset 1, a depth of 3 counts
    // as 1 and a depth of -2 counts as 0.
    const auto wild = buildUnisonNotes (source, 2, 1.0, { pt (0.0, 3.0), pt (1.0, -2.0) });
    EXPECT_EQ (wild[1].pitchPoints, (std::vector<PitchPoint> { pt (0.0, 1.0), pt (1.0, 0.0) }));

    // The same limit for a note that already has points, where the shift is added to existing
    // values. The first and last points are checked because the breakpoint at 0.5 may add one
    // between them.
    auto bent = source;
    bent.pitchPoints = { pt (0.0, 0.0), pt (1.0, 0.0) };
    const auto clamped = buildUnisonNotes (bent, 2, 1.0, { pt (0.0, 5.0), pt (0.5, 5.0), pt (1.0, -4.0) });
    EXPECT_NEAR (clamped[1].pitchPoints.front().value, 1.0, 1e-12);
    EXPECT_NEAR (clamped[1].pitchPoints.back().value, 0.0, 1e-12);
}

// An anchor is an index into the pitch points, so points added before it make the old index wrong.
// With 0.1 and 0.5 added the times run 0, 0.1, 0.2, 0.5, 0.8, 1, and anchors 1 and 2 become 2 and
// 4.
TEST (UnisonNotes, AnchoredLfoStaysOnItsPointsInEveryVoice)
{
    auto source = plainNote();
    source.pitchPoints = { pt (0.0, 0.0), pt (0.2, 1.0), pt (0.8, 1.0), pt (1.0, 0.0) };
    PitchLfo lfo;
    lfo.startTime = 0.2;
    lfo.endTime = 0.8;
    lfo.startAnchor = 1;
    lfo.endAnchor = 2;
    lfo.startValue = lfo.endValue = 1.0;
    lfo.depth = 0.5;
    lfo.cycles = 3.0;
    // The shape starts and ends at 0, so at both ends of the span the curve adds nothing to the
    // lane. The check on the first generated point depends on this.
    lfo.shapePoints = { pt (0.0, 0.0), pt (0.25, 1.0), pt (0.75, -1.0), pt (1.0, 0.0) };
    // Comes last because it works from the fields set above.
    lfo.generatedPoints = generatePitchLfoPoints (lfo);
    ASSERT_FALSE (lfo.generatedPoints.empty());
    source.pitchLfos = { lfo };

    // A breakpoint at 0.5 lands inside the LFO's span and shifts the anchors' indices.
    const std::vector<PitchPoint> envelope { pt (0.0, 1.0), pt (0.1, 0.5), pt (0.5, 1.0), pt (1.0, 1.0) };
    const auto voices = buildUnisonNotes (source, 3, 2.0, envelope);
    for (const auto& v : voices)
    {
        ASSERT_EQ (v.pitchLfos.size(), 1u);
        const auto& l = v.pitchLfos[0];
        // Checked before the casts below, where a negative index would turn into a huge one.
        ASSERT_GE (l.startAnchor, 0);
        ASSERT_GE (l.endAnchor, 0);
        // Looks the point up through the index and compares its time, which holds however many
        // points were added before it.
        EXPECT_DOUBLE_EQ (v.pitchPoints[(size_t) l.startAnchor].time, 0.2);
        EXPECT_DOUBLE_EQ (v.pitchPoints[(size_t) l.endAnchor].time, 0.8);
        EXPECT_DOUBLE_EQ (l.startTime, 0.2);
        EXPECT_DOUBLE_EQ (l.endTime, 0.8);
        // The stored start value must move with the lane, otherwise the LFO would still describe
        // the unshifted note.
        EXPECT_NEAR (l.startValue, evaluatePitchPoints (v.pitchPoints, 0.2), 1e-12);
        ASSERT_FALSE (l.generatedPoints.empty());
        // The curve rides on the voice's lane: at the span's ends it sits on the shifted points.
        EXPECT_NEAR (l.generatedPoints.front().value, v.pitchPoints[(size_t) l.startAnchor].value, 1e-6);
    }
    // The note's own value cancels out between the outer voices. What remains is the distance
    // between offsets -2 and +2, which is 4, scaled by the envelope's depth at 0.2.
    EXPECT_NEAR (voices[2].pitchLfos[0].startValue - voices[0].pitchLfos[0].startValue,
                 4.0 * evaluatePitchPoints (envelope, 0.2), 1e-9);
}
