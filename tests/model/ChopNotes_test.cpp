/*
 * Checks how a chopped note is cut into pieces, first for playback and then as a permanent edit.
 * expandNotes and expandNotesForPlayback turn a list of notes into pieces with negative ids
 * derived from the source note, and the second reuses the caller's buffer so that steady blocks
 * need no allocation. makeChopSliceNote, extractLaneSegment and fillSliceLanes are tested alone as
 * the steps that build one slice. bakeChop works on a NoteSequence and replaces the note with its
 * pieces under new ids in one publication. Times in a note's curves and cuts are fractions from 0
 * to 1, which the tests convert to beats by hand.
 */
#include "model/ChopNotes.h"
#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"
#include "model/NoteSequence.h"
#include "support/AllocationGuard.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace
{
    PitchPoint pt (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    // A 4-beat note at beat 8 cut into four even slices with a 0.1 gap.
    NoteData choppedNote (int id = 7)
    {
        NoteData n;
        n.id = id;
        n.noteNumber = 62;
        n.startBeat = 8.0;
        n.lengthBeats = 4.0;
        n.velocity = 100;
        n.chopOn = true;
        // The gap is the silent share at the end of a slice. Five cut positions bound four slices
        // of one beat each, so slice k starts at beat 8 + k and sounds for 0.9 beats.
        n.chop.gap = 0.1;
        n.chop.cutPositions = {0.0, 0.25, 0.5, 0.75, 1.0};
        return n;
    }

    NoteData plainNote (int id, double start)
    {
        NoteData n;
        n.id = id;
        n.startBeat = start;
        n.noteNumber = 50 + id;
        n.pitchPoints = {pt (0, 0), pt (1, 2)};
        return n;
    }

    NoteData choppedWithSlices (int id, int slices)
    {
        NoteData n = choppedNote (id);
        n.chop.cutPositions.clear();
        // A note with n slices needs n + 1 positions, hence the <=. slices is also the divisor, so
        // it must be at least 1.
        for (int i = 0; i <= slices; ++i)
            n.chop.cutPositions.push_back (static_cast<double> (i) / slices);
        return n;
    }

    PitchLfo vibrato (double start, double end, double cycles)
    {
        PitchLfo lfo;
        lfo.startTime = start;
        lfo.endTime = end;
        lfo.cycles = cycles;
        lfo.depth = 1.0;
        lfo.shapePoints = {pt (0.0, 0.0), pt (0.25, 1.0), pt (0.5, 0.0), pt (0.75, -1.0), pt (1.0, 0.0)};
        // This comes last because the generator reads the times, cycles, depth and shape set
        // above.
        lfo.generatedPoints = generatePitchLfoPoints (lfo);
        return lfo;
    }

    std::vector<NoteData> notesOf (NoteSequence& seq)
    {
        return seq.getNotes();
    }
} // namespace

// ---- Expansion ----

TEST (ChopExpansion, EvenSlicesOverTheWholeNote)
{
    const auto out = expandNotes ({choppedNote()});
    ASSERT_EQ (out.size(), 4u);
    std::set<int> ids;
    for (std::size_t k = 0; k < out.size(); ++k)
    {
        // Pieces come out in time order, so the index k doubles as the slice number in the id. The
        // id alone must lead back to note 7, since the negative value replaces the note's own id.
        EXPECT_DOUBLE_EQ (out[k].startBeat, 8.0 + static_cast<double> (k)) << k;
        EXPECT_NEAR (out[k].lengthBeats, 0.9, 1e-12) << k;
        EXPECT_EQ (out[k].noteNumber, 62);
        EXPECT_EQ (out[k].velocity, 100);
        EXPECT_FALSE (out[k].chopOn);
        EXPECT_LT (out[k].id, 0);
        EXPECT_EQ (out[k].id, chopSliceId (7, static_cast<int> (k)));
        EXPECT_EQ (chopSourceNoteId (out[k].id), 7);
        ids.insert (out[k].id);
    }
    EXPECT_EQ (ids.size(), 4u);
}

TEST (ChopExpansion, LeadInAndTailAroundTheRange)
{
    struct Case
    {
        const char* name;
        double rangeStart, rangeEnd;
        bool leadIn, tail;
        double sliceLength;
    };
    const Case cases[] = {
        {"middle half", 0.25, 0.75, true, true, 0.45},
        {"thresholds keep both out", 0.0008, 0.9995, false, false, 0.9 * 0.25 * (0.9995 - 0.0008) * 4.0},
        {"tail only", 0.0, 0.9, false, true, 0.9 * 0.25 * 0.9 * 4.0},
        {"lead-in only", 0.5, 1.0, true, false, 0.9 * 0.25 * 0.5 * 4.0},
    };
    // Cut positions are fractions of the range, not of the note. For the middle half, the range
    // spans 2 beats, so each slice gets 0.5 and sounds for 0.45, and slice 1 starts at 8 + (0.25 +
    // 0.125) x 4 = 9.5. The lead-in fills beats 8 to 9 and the tail 11 to 12, both without a gap.
    // A remainder of 0.0008 or 0.0005 of the note is too short to make a piece.
    for (const auto& c : cases)
    {
        auto n = choppedNote();
        n.chop.rangeStart = c.rangeStart;
        n.chop.rangeEnd = c.rangeEnd;
        const auto out = expandNotes ({n});
        ASSERT_EQ (out.size(), 4u + (c.leadIn ? 1u : 0u) + (c.tail ? 1u : 0u)) << c.name;

        std::size_t first = 0;
        if (c.leadIn)
        {
            EXPECT_EQ (out[0].id, chopLeadInId (7)) << c.name;
            EXPECT_DOUBLE_EQ (out[0].startBeat, 8.0) << c.name;
            EXPECT_NEAR (out[0].lengthBeats, c.rangeStart * 4.0, 1e-12) << c.name;
            first = 1;
        }
        const double span = c.rangeEnd - c.rangeStart;
        for (std::size_t k = 0; k < 4; ++k)
        {
            const auto& s = out[first + k];
            EXPECT_NEAR (s.startBeat, 8.0 + (c.rangeStart + span * 0.25 * static_cast<double> (k)) * 4.0, 1e-12)
                << c.name << " slice " << k;
            EXPECT_NEAR (s.lengthBeats, c.sliceLength, 1e-12) << c.name << " slice " << k;
        }
        if (c.tail)
        {
            const auto& t = out.back();
            EXPECT_EQ (t.id, chopTailId (7)) << c.name;
            EXPECT_NEAR (t.startBeat, 8.0 + c.rangeEnd * 4.0, 1e-12) << c.name;
            EXPECT_NEAR (t.lengthBeats, (1.0 - c.rangeEnd) * 4.0, 1e-12) << c.name;
        }
    }
}

TEST (ChopExpansion, GapAndGapCurve)
{
    {
        auto n = choppedNote();
        n.chop.gap = 1.0;
        EXPECT_TRUE (expandNotes ({n}).empty()) << "a full gap silences every slice";
    }
    {
        auto n = choppedNote();
        n.chop.gapPoints = {pt (0, 0.0), pt (1, 1.0)};
        const auto out = expandNotes ({n});
        ASSERT_EQ (out.size(), 4u);
        // These are the middles of the four slices, where the gap curve is read. The curve scales
        // the plain gap: at 0.125 it gives 0.1 x 0.125 = 0.0125, so the first slice sounds for
        // 0.9875 beats.
        const double positions[] = {0.125, 0.375, 0.625, 0.875};
        for (std::size_t k = 0; k < 4; ++k)
        {
            const double gap = 0.1 * positions[k];
            EXPECT_NEAR (effectiveChopGap (n.chop, positions[k]), gap, 1e-12);
            EXPECT_NEAR (out[k].lengthBeats, (1.0 - gap) * 0.25 * 4.0, 1e-12) << k;
        }
    }
    {
        // A curve needs two points to count. If the single point were applied, the gap would be
        // 0.15.
        ChopSettings c;
        c.gap = 0.3;
        c.gapPoints = {pt (0, 0.5)};
        EXPECT_DOUBLE_EQ (effectiveChopGap (c, 0.2), 0.3) << "one gap point leaves the plain gap";
    }
}

TEST (ChopExpansion, VelocityCurveScalesSlices)
{
    struct Case
    {
        std::vector<PitchPoint> velocity;
        int expected[4];
    };
    const Case cases[] = {
        {{pt (0, 0.0), pt (1, 1.0)}, {13, 38, 63, 88}},
        {{pt (0, 0.0), pt (1, 0.0)}, {1, 1, 1, 1}},
        {{pt (0, 2.0)}, {100, 100, 100, 100}},
        {{}, {100, 100, 100, 100}},
    };
    // The curve is read at the middle of each slice and multiplies the velocity of 100: 0.125
    // gives 12.5, rounded up to 13. A curve of zeros still leaves velocity 1, so the slice stays a
    // sounding note. A single point is ignored, even with a value of 2.0.
    for (const auto& c : cases)
    {
        auto n = choppedNote();
        n.chop.velocityPoints = c.velocity;
        const auto out = expandNotes ({n});
        ASSERT_EQ (out.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ (out[k].velocity, c.expected[k]) << "slice " << k;
    }
}

TEST (ChopExpansion, NotesThatPlayWhole)
{
    auto oneCut = choppedNote (3);
    oneCut.chop.cutPositions = {0.5};
    auto ranged = choppedNote (4);
    ranged.chop.cutPositions.clear();
    ranged.chop.mode = 1;
    ranged.chop.sliceRanges = {{0.0, 0.5}, {0.5, 1.0}};
    const std::vector<NoteData> input{plainNote (1, 0.0), oneCut, plainNote (2, 4.0), ranged};

    // The stale notes show that the call overwrites old contents and cuts the buffer down to size.
    // Three notes pass through whole and the ranged one gives two slices, in input order, which
    // makes five.
    std::vector<NoteData> out (20, plainNote (99, 99.0)); // longer than needed before
    expandNotesForPlayback (input, out);
    ASSERT_EQ (out.size(), 5u);
    EXPECT_EQ (out[0], input[0]);
    EXPECT_EQ (out[1], input[1]) << "one cut position: played as the unchanged note";
    EXPECT_EQ (out[2], input[2]);
    EXPECT_EQ (out[3].id, chopSliceId (4, 0)) << "explicit ranges cut without any cut positions";
    EXPECT_NEAR (out[4].startBeat, 8.0 + 2.0, 1e-12);
}

TEST (ChopExpansion, PitchOfSlices)
{
    struct Case
    {
        const char* name;
        std::vector<PitchPoint> pitch;
        bool withLfo;
        bool followCurve;
        bool expectSampled;
    };
    std::vector<PitchPoint> bent{pt (0, 0), pt (1, 4)};
    bent[0].handleOutX = 0.3;
    bent[0].handleOutY = 3.0;
    const Case cases[] = {
        {"straight ramp", {pt (0, 0), pt (1, 12)}, false, true, false},
        {"bent curve", bent, false, true, true},
        {"bent curve without follow", bent, false, false, false},
        {"vibrato", {}, true, true, true},
    };
    // A slice gets sampled pitch only when two points cannot carry it: with an LFO, or with a bent
    // curve while followCurve is on. With followCurve off, the bend is replaced by a straight line
    // between the curve's values at the slice's ends.
    for (const auto& c : cases)
    {
        auto n = choppedNote();
        n.pitchPoints = c.pitch;
        if (c.withLfo)
            n.pitchLfos = {vibrato (0.0, 1.0, 6.0)};
        n.chop.followCurve = c.followCurve;
        const auto out = expandNotes ({n});
        ASSERT_EQ (out.size(), 4u) << c.name;
        for (std::size_t k = 0; k < 4; ++k)
        {
            const auto& s = out[k];
            // The pitch of a slice covers only its sounding part, so the end is 0.9 of the slice
            // width and not the next cut. Point times are relative to that part, and the check
            // below maps them back to fractions of the note.
            const double a = 0.25 * static_cast<double> (k), e = a + 0.9 * 0.25;
            if (c.expectSampled)
            {
                EXPECT_GE (s.pitchPoints.size(), 9u) << c.name;
                EXPECT_LE (s.pitchPoints.size(), kMaxExpandedPitchPoints) << c.name;
            }
            else
            {
                EXPECT_EQ (s.pitchPoints.size(), 2u) << c.name;
            }
            for (const auto& p : s.pitchPoints)
            {
                EXPECT_NEAR (p.value, n.pitchOffsetAtFraction (a + p.time * (e - a)), 1e-12) << c.name;
                EXPECT_FALSE (p.hasHandles());
            }
            EXPECT_TRUE (s.pitchLfos.empty()) << "the LFO is baked into the sampled pitch";
        }
    }
}

TEST (ChopExpansion, LanesAreCutToTheSlice)
{
    auto n = choppedNote();
    n.pressurePoints = {pt (0, 0.0), pt (0.3, 1.0), pt (1, 0.0)};
    n.pressureEdited = true;
    const auto out = expandNotes ({n});
    ASSERT_EQ (out.size(), 4u);

    // The slice keeps the inner point at 0.3, re-timed to 0.05 / 0.225, about 0.222, and gains a
    // point at each end with the interpolated value: about 0.833 at the start and 0.75 at the end.
    const auto& s = out[1]; // fractions 0.25 .. 0.475
    const double t0 = 0.25, t1 = 0.475;
    auto linear = [] (double t) { return t <= 0.3 ? t / 0.3 : 1.0 - (t - 0.3) / 0.7; };
    ASSERT_EQ (s.pressurePoints.size(), 3u);
    EXPECT_NEAR (s.pressurePoints[0].value, linear (t0), 1e-12);
    EXPECT_NEAR (s.pressurePoints[1].time, (0.3 - t0) / (t1 - t0), 1e-12);
    EXPECT_NEAR (s.pressurePoints[1].value, 1.0, 1e-12);
    EXPECT_NEAR (s.pressurePoints[2].time, 1.0, 1e-12);
    EXPECT_NEAR (s.pressurePoints[2].value, linear (t1), 1e-12);
    EXPECT_TRUE (s.pressureEdited);
    EXPECT_TRUE (s.slidePoints.empty()) << "an empty lane stays empty";
}

// ---- Derived ids ----

TEST (ChopIds, StayUniqueAndNegativeWithManySlicesAndLargeIds)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> notes; // id, slices
    };
    const Case cases[] = {
        {"neighbours with more than 100 slices", {{1, 300}, {2, 300}, {3, 120}}},
        {"slices beyond the stable block", {{5, 700}, {6, 700}}},
        {"ids near the top of the range", {{INT_MAX, 40}, {INT_MAX - 1, 40}, {kMaxStableChopNoteId, 40}}},
        {"ids that are not note ids", {{0, 20}, {-4, 20}, {10, 600}}},
    };
    for (const auto& c : cases)
    {
        std::vector<NoteData> input;
        for (const auto& [id, slices] : c.notes)
        {
            auto n = choppedWithSlices (id, slices);
            n.chop.gap = 0.0;
            n.chop.rangeStart = 0.1; // with lead-in and tail
            n.chop.rangeEnd = 0.9;
            // The length keeps even thin slices well above the point where they would be dropped:
            // 700 slices over 0.8 of 400 beats are about 0.457 beats each. The expected count of
            // slices + 2 relies on that.
            n.lengthBeats = 400.0;
            input.push_back (n);
        }
        const auto out = expandNotes (input);
        std::set<int> ids;
        std::size_t expected = 0;
        for (const auto& [id, slices] : c.notes)
            expected += static_cast<std::size_t> (slices) + 2;
        ASSERT_EQ (out.size(), expected) << c.name;
        for (const auto& n : out)
        {
            EXPECT_LT (n.id, 0) << c.name;
            ids.insert (n.id);
        }
        EXPECT_EQ (ids.size(), out.size()) << c.name << ": derived ids collide";
    }
}

TEST (ChopIds, StableIdsDoNotDependOnOtherNotes)
{
    // The ids of note 5 must be the same in the same order, whether it is expanded alone or behind
    // another chopped note. Otherwise an edit to one note would rename the pieces of another
    // between two expansions.
    const auto alone = expandNotes ({choppedWithSlices (5, 200)});
    const auto withOthers = expandNotes ({choppedWithSlices (9, 300), plainNote (1, 0.0), choppedWithSlices (5, 200)});
    std::vector<int> aloneIds, laterIds;
    for (const auto& n : alone)
        aloneIds.push_back (n.id);
    for (const auto& n : withOthers)
        if (chopSourceNoteId (n.id) == 5)
            laterIds.push_back (n.id);
    EXPECT_EQ (aloneIds, laterIds);
    for (int id : aloneIds)
        EXPECT_EQ (chopSourceNoteId (id), 5);
    // 0 means that the id is not a derived one. This holds for plain note ids and also for small
    // negative values such as -3, so the sign alone does not mark a piece.
    EXPECT_EQ (chopSourceNoteId (5), 0);
    EXPECT_EQ (chopSourceNoteId (-3), 0);
}

// ---- Allocation on the audio thread ----

namespace
{
    std::vector<NoteData> mixedSnapshot()
    {
        std::vector<NoteData> notes;
        // Each chopped note gives a lead-in, four slices and a tail, and each plain note passes
        // through, so the output holds 20 x 6 + 20 = 140 notes. The handle on the middle pitch
        // point bends only the second half of the curve.
        for (int i = 0; i < 20; ++i)
        {
            auto n = choppedNote (i + 1);
            n.startBeat = i * 4.0;
            n.chop.rangeStart = 0.1;
            n.chop.rangeEnd = 0.8;
            n.pitchPoints = {pt (0, 0), pt (0.5, 3), pt (1, 0)};
            n.pitchPoints[1].handleOutX = 0.1;
            n.pitchPoints[1].handleOutY = 1.0;
            n.pressurePoints = {pt (0, 0.2), pt (0.6, 0.9), pt (1, 0.4)};
            n.panPoints = {pt (0, 0.5), pt (1, 0.5)};
            n.chop.velocityPoints = {pt (0, 0.3), pt (1, 1.0)};
            notes.push_back (n);

            auto p = plainNote (100 + i, i * 4.0 + 1.0);
            p.pitchLfos = {vibrato (0.2, 0.9, 3.0)};
            notes.push_back (p);
        }
        return notes;
    }
} // namespace

TEST (ChopExpansionAllocation, SteadyBlocksDoNotAllocate)
{
    const auto input = mixedSnapshot();
    std::vector<NoteData> out;
    expandNotesForPlayback (input, out); // the first block sizes the buffer
    const auto first = out;
    EXPECT_NO_ALLOCATION (expandNotesForPlayback (input, out));
    EXPECT_EQ (out, first);
}

TEST (ChopExpansionAllocation, PreparedBufferTakesEditsWithoutAllocating)
{
    auto input = mixedSnapshot();
    std::vector<NoteData> out;
    prepareExpansionBuffer (input, out);

    // Edits that change gaps, velocities and the amount of sampled pitch, but add no pieces.
    for (auto& n : input)
    {
        if (!n.chopOn)
            continue;
        n.chop.gap = 0.3;
        n.chop.velocityPoints = {pt (0, 1.0), pt (1, 0.2)};
        n.pitchPoints[1].handleOutY = -2.0;
        n.pitchPoints[0].handleOutX = 0.05; // bends the first half too: its slices now get sampled
        n.pitchPoints[0].handleOutY = 0.5;
        n.chop.followCurve = true;
        n.noteNumber += 1;
    }
    // These two lists prove that the edit is a real test of the buffer. The piece count must stay
    // the same, while index 1, the first slice behind the lead-in, goes from a straight stretch to
    // a sampled one. Without that growth, the check for allocations would pass for a buffer sized
    // too tightly.
    const auto before = expandNotes (mixedSnapshot());
    const auto after = expandNotes (input);
    ASSERT_EQ (before.size(), after.size());
    ASSERT_LT (before[1].pitchPoints.size(), after[1].pitchPoints.size()) << "the edit must need more samples";

    EXPECT_NO_ALLOCATION (expandNotesForPlayback (input, out));
    EXPECT_EQ (out, after) << "reused storage must not change the result";
}

// ---- Slice notes of a bake ----

TEST (ChopSliceNote, ShortOrSilentIntervalsMakeNothing)
{
    const NoteData source = choppedNote();
    struct Case
    {
        double a, b, g;
    };
    // The values are start, end and gap. The first interval is only 0.002 beats long, the second
    // is all gap, and the third keeps 0.002 of 1.6 beats, which is 0.0032 beats. The length after
    // the gap is what counts.
    for (const auto& c : {Case{0.2, 0.2005, 0.0}, Case{0.2, 0.6, 1.0}, Case{0.2, 0.6, 0.998}})
    {
        std::vector<NoteData> out;
        makeChopSliceNote (source, source.chop, c.a, c.b, c.g, out);
        EXPECT_TRUE (out.empty()) << c.a << ".." << c.b << " gap " << c.g;
    }
}

TEST (ChopSliceNote, PlacesAndScalesTheSlice)
{
    NoteData source = choppedNote();
    source.startBeat = 4.0;
    source.lengthBeats = 2.0;
    source.customColours = true;
    source.colourA = 0xFF123456;
    source.stackGroup = 5;
    source.opacity = 0.5f;
    source.chop.velocityPoints = {pt (0, 1.0), pt (1, 0.0)};

    std::vector<NoteData> out;
    // The slice starts at 4 + 0.25 x 2 = 4.5 and lasts 0.5 x 0.8 = 0.4 beats. The velocity curve
    // is read at the middle, 0.375, where it is 0.625. Colours carry over, while stack group and
    // opacity do not follow the source.
    makeChopSliceNote (source, source.chop, 0.25, 0.5, 0.2, out);
    ASSERT_EQ (out.size(), 1u);
    const auto& s = out[0];
    EXPECT_DOUBLE_EQ (s.startBeat, 4.5);
    EXPECT_NEAR (s.lengthBeats, 0.4, 1e-12);
    EXPECT_EQ (s.velocity, 63) << "100 x 0.625, half rounded away from zero";
    EXPECT_TRUE (s.customColours);
    EXPECT_EQ (s.colourA, 0xFF123456u);
    EXPECT_EQ (s.stackGroup, 0);
    EXPECT_FLOAT_EQ (s.opacity, 1.0f);
    EXPECT_FALSE (s.chopOn);

    source.chop.velocityPoints = {pt (0, 0.0), pt (1, 0.0)};
    // Emptied so that the size check counts only the second call.
    out.clear();
    makeChopSliceNote (source, source.chop, 0.25, 0.5, 0.2, out);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].velocity, 1);
}

TEST (ChopSliceNote, LaneSegments)
{
    NoteData source = choppedNote();
    source.pressurePoints = {pt (0, 0.0), pt (0.3, 0.6), pt (0.4, 0.8), pt (1, 1.0)};
    source.slideEdited = true;
    source.releaseVelocity = 20;

    // Copy method: inner points re-timed, exact end values.
    auto copied = extractLaneSegment (source, source.pressurePoints, 0, 0.2, 0.5);
    // Two inner points plus one at each end. Times are rescaled to the segment, so 0.3 becomes 0.1
    // / 0.3, about 0.333.
    ASSERT_EQ (copied.size(), 4u);
    EXPECT_NEAR (copied[0].value, evaluateUnitCurve (source.pressurePoints, 0.2), 1e-12);
    EXPECT_NEAR (copied[1].time, (0.3 - 0.2) / 0.3, 1e-12);
    EXPECT_NEAR (copied[2].time, (0.4 - 0.2) / 0.3, 1e-12);
    EXPECT_NEAR (copied[3].value, evaluateUnitCurve (source.pressurePoints, 0.5), 1e-12);

    // A handle makes it sampled, between 12 and 160 intervals.
    source.pressurePoints[1].handleOutX = 0.05;
    source.pressurePoints[1].handleOutY = 0.1;
    // The handle bends the stretch from 0.3 to 0.4. The first window lies before it and still gets
    // at least 13 points, so one handle in the lane is enough to switch sampling on. Each count is
    // one more than the number of intervals.
    for (const auto& [t0, t1] : {std::pair{0.2, 0.21}, std::pair{0.0, 1.0}, std::pair{0.1, 0.6}})
    {
        const auto sampled = extractLaneSegment (source, source.pressurePoints, 0, t0, t1);
        ASSERT_GE (sampled.size(), 13u);
        ASSERT_LE (sampled.size(), 161u);
        for (const auto& p : sampled)
            EXPECT_NEAR (p.value, evaluateUnitCurve (source.pressurePoints, t0 + p.time * (t1 - t0)), 1e-12);
    }

    // Lanes of a slice: empty source lanes stay empty, flags and release velocity copied.
    NoteData slice;
    fillSliceLanes (source, slice, 0.2, 0.5);
    EXPECT_FALSE (slice.pressurePoints.empty());
    EXPECT_TRUE (slice.slidePoints.empty());
    EXPECT_TRUE (slice.slideEdited);
    EXPECT_EQ (slice.releaseVelocity, 20);
}

TEST (ChopSliceNote, LaneLfoIsBakedIntoTheLane)
{
    NoteData source = choppedNote();
    ExprLfo lfo;
    lfo.lane = 2;
    lfo.startTime = 0.0;
    lfo.endTime = 1.0;
    lfo.cycles = 20.0;
    lfo.depth = 3.0;
    lfo.shapePoints = {pt (0.0, 0.0), pt (0.25, 1.0), pt (0.5, 0.0), pt (0.75, -1.0), pt (1.0, 0.0)};
    lfo.generatedPoints = generateExprLfoPoints (lfo, {pt (0, 0.5), pt (1, 0.5)});
    source.exprLfos = {lfo};

    // The 2 must match lfo.lane for the LFO to apply. The note's own pan lane was not filled in,
    // so the values come from the LFO's generated points, which were built around a level of 0.5.
    const auto pan = extractLaneSegment (source, source.panPoints, 2, 0.0, 1.0);
    ASSERT_GE (pan.size(), 13u);
    ASSERT_LE (pan.size(), 161u);
    EXPECT_EQ (pan.size(), 161u) << "a fast LFO is sampled up to the 160-interval cap";
    for (const auto& p : pan)
        EXPECT_NEAR (p.value, evaluateUnitCurve (lfo.generatedPoints, p.time), 1e-12);
}

// ---- Baking ----

class ChopBake : public ::testing::Test
{
protected:
    // Tests must use the returned id, not the one in n, since several notes are added with the
    // same id.
    int add (const NoteData& n) { return seq.insertNote (n); }

    // googletest builds a new fixture for each test, so each one starts with its own sequence.
    NoteSequence seq;
};

TEST_F (ChopBake, ReplacesTheNoteWithItsPiecesAtTheEnd)
{
    const int before = add (plainNote (0, 0.0));
    auto chopped = choppedNote();
    chopped.chop.rangeStart = 0.25;
    chopped.chop.rangeEnd = 0.75;
    chopped.customColours = true;
    chopped.colourB = 0xFF00FF00;
    chopped.pitchLfos = {vibrato (0.0, 1.0, 4.0)};
    chopped.stackGroup = 3;
    const int id = add (chopped);
    const int after = add (plainNote (0, 20.0));
    // Taken before the bake, because the source note is gone afterwards and the pitch checks below
    // still need it.
    const auto sourceCopy = notesOf (seq)[1];
    const auto version = seq.getVersion();

    const auto ids = bakeChop (seq, id);
    EXPECT_EQ (seq.getVersion(), version + 1) << "one publication";

    const auto notes = notesOf (seq);
    ASSERT_EQ (notes.size(), 2u + 6u); // lead-in, 4 slices, tail
    EXPECT_EQ (notes[0].id, before);
    EXPECT_EQ (notes[1].id, after);
    ASSERT_EQ (ids.size(), 6u);
    // The smallest new id belongs to the first piece, the lead-in, and the loop counts up from
    // there.
    int expected = *ids.begin();
    EXPECT_GT (expected, after);
    for (std::size_t i = 2; i < notes.size(); ++i)
    {
        const auto& p = notes[i];
        EXPECT_EQ (p.id, expected++) << "consecutive ids in piece order";
        EXPECT_TRUE (ids.count (p.id));
        EXPECT_FALSE (p.chopOn);
        EXPECT_TRUE (p.pitchLfos.empty());
        EXPECT_EQ (p.stackGroup, 0);
        EXPECT_EQ (p.colourB, 0xFF00FF00u);
        // The LFO is baked into the pitch.
        const double t0 = (p.startBeat - sourceCopy.startBeat) / sourceCopy.lengthBeats;
        // t0 and w place a piece within the source note: the lead-in has 0 and 0.25. w comes from
        // the sounding length, so a slice's pitch is compared over the part without the gap.
        const double w = p.lengthBeats / sourceCopy.lengthBeats;
        ASSERT_GT (p.pitchPoints.size(), 2u);
        for (const auto& q : p.pitchPoints)
            EXPECT_NEAR (q.value, sourceCopy.pitchOffsetAtFraction (t0 + q.time * w), 1e-9);
    }
    EXPECT_DOUBLE_EQ (notes[2].startBeat, 8.0);
    EXPECT_NEAR (notes[2].lengthBeats, 1.0, 1e-12);
    EXPECT_NEAR (notes.back().startBeat, 11.0, 1e-12);
    EXPECT_NEAR (notes.back().lengthBeats, 1.0, 1e-12);
}

TEST_F (ChopBake, CasesThatChangeNothing)
{
    auto off = choppedNote();
    off.chopOn = false;
    auto oneCut = choppedNote();
    oneCut.chop.cutPositions = {0.4};
    oneCut.chop.rangeStart = 0.3; // a lead-in would be possible, but the bake stops first
    const int offId = add (off);
    const int oneCutId = add (oneCut);
    const auto notes = notesOf (seq);
    const auto version = seq.getVersion();

    // An unknown id counts as a case too. The equal version shows that no publication took place,
    // not even one with the same notes.
    for (int id : {offId, oneCutId, 12345})
    {
        EXPECT_TRUE (bakeChop (seq, id).empty()) << id;
        EXPECT_EQ (notesOf (seq), notes) << id;
        EXPECT_EQ (seq.getVersion(), version) << id;
    }
}

TEST_F (ChopBake, SilentChopRemovesTheNote)
{
    auto n = choppedNote();
    n.chop.gap = 1.0;
    const int keep = add (plainNote (0, 0.0));
    const int id = add (n);
    // An empty result does not mean that nothing happened: here the note is removed although no
    // piece takes its place.
    EXPECT_TRUE (bakeChop (seq, id).empty());
    const auto notes = notesOf (seq);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].id, keep);
}

TEST_F (ChopBake, ExpansionAndBakeAgreeOnGapButNotOnVelocityPosition)
{
    auto n = choppedNote();
    n.chop.rangeStart = 0.5;
    n.chop.cutPositions = {0.0, 0.5, 1.0};
    n.chop.velocityPoints = {pt (0, 0.0), pt (1, 1.0)};
    n.chop.gapPoints = {pt (0, 0.2), pt (1, 1.0)};
    n.id = add (n);

    // Playback reads the velocity curve by position within the range, the bake by position within
    // the note. The first slice covers 0.5 to 0.75 of the note, so its middle is 0.25 of the
    // range, giving 25, but 0.625 of the note, giving 63. The lengths must agree, so both use the
    // same gap. Index 0 is the lead-in in both lists.
    const auto played = expandNotes ({n});
    ASSERT_EQ (played.size(), 3u); // lead-in and two slices
    EXPECT_EQ (played[1].velocity, 25);

    const auto ids = bakeChop (seq, n.id);
    const auto notes = notesOf (seq);
    ASSERT_EQ (notes.size(), 3u);
    ASSERT_EQ (ids.size(), 3u);
    EXPECT_EQ (notes[1].velocity, 63);
    EXPECT_NEAR (notes[1].lengthBeats, played[1].lengthBeats, 1e-12);
    EXPECT_NEAR (notes[2].lengthBeats, played[2].lengthBeats, 1e-12);
}

TEST_F (ChopBake, FastLfoGetsDenserSamples)
{
    struct Case
    {
        double cycles;
        std::size_t minPoints, maxPoints;
    };
    // One slice over the whole note: 128 samples normally, up to 1024 for a fast LFO.
    for (const auto& c : {Case{2.0, 129, 129}, Case{40.0, 641, 641}, Case{400.0, 1025, 1025}})
    {
        // A new sequence per case keeps the note count at one. The expected counts fit 16 samples
        // per cycle, held between 128 and 1024, plus the closing point: 40 cycles give 641, 2
        // cycles fall back to 129, and 400 would need 6400 and stop at 1025.
        NoteSequence s;
        auto n = choppedNote();
        n.chop.cutPositions = {0.0, 1.0};
        n.chop.gap = 0.0;
        n.pitchLfos = {vibrato (0.0, 1.0, c.cycles)};
        const int id = s.insertNote (n);
        ASSERT_EQ (bakeChop (s, id).size(), 1u);
        const auto notes = s.getNotes();
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_GE (notes[0].pitchPoints.size(), c.minPoints) << c.cycles;
        EXPECT_LE (notes[0].pitchPoints.size(), c.maxPoints) << c.cycles;
    }
}

TEST_F (ChopBake, NoteRemovedWhileBuildingIsNotBaked)
{
    const int id = add (choppedNote());
    const int other = add (plainNote (0, 30.0));
    // The callback runs after the bake has read the note and before it publishes. With the note
    // gone by then, the pieces are thrown away and the other note stays untouched.
    const auto ids = bakeChop (seq, id,
                               [this, id] { seq.removeNote (id); });
    EXPECT_TRUE (ids.empty());
    const auto notes = notesOf (seq);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].id, other);
}

TEST_F (ChopBake, NoteEditedWhileBuildingIsBakedAsEdited)
{
    const int id = add (choppedNote());
    int calls = 0;
    const auto ids = bakeChop (seq, id,
                               [this, id, &calls]
                               {
                                   // Only the first call edits the note. The bake notices the
                                   // change, builds the pieces again and calls back a second time,
                                   // when the note is left alone and the result can be published.
                                   // Pieces from the old cuts would number four.
                                   if (calls++ > 0)
                                       return;
                                   seq.editNote (id, [] (NoteData& n) { n.chop.cutPositions = {0.0, 0.5, 1.0}; });
                               });
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (ids.size(), 2u) << "the pieces come from the edited cuts";
    EXPECT_EQ (notesOf (seq).size(), 2u);
}
