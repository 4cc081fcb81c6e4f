// Chords spread into strums: the chord tolerance, each direction on a C-E-G triad and on two chords
// a beat apart, notes already strummed, Maintain with an amount longer than a note, and the random
// order's seed.

#include "transforms/Strum.h"

#include <gtest/gtest.h>

#include <map>

using namespace quillotone;

namespace
{
// Fields not set here keep NoteData's own defaults. The caller picks the id, so a note can be
// found again after strumming.
NoteData note (int id, int number, double start, double length = 1.0)
{
    NoteData n;
    n.id = id;
    n.noteNumber = number;
    n.startBeat = start;
    n.lengthBeats = length;
    return n;
}

// Looks results up by id, so no test depends on the order strumNotes returns. On a map that isn't
// const, out[id] makes a default entry for a missing id, so a lost note reads as a default one
// unless the size is checked first.
std::map<int, StrummedNote> byId (const std::vector<StrummedNote>& v)
{
    std::map<int, StrummedNote> m;
    for (const auto& s : v)
        m[s.id] = s;
    return m;
}

std::set<int> idsOf (const std::vector<NoteData>& notes)
{
    std::set<int> ids;
    for (const auto& n : notes)
        ids.insert (n.id);
    return ids;
}

PitchPoint point (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}
} // namespace

TEST (Strum, ToleranceFromTheMedianGap)
{
    // The sorted gaps are 0, 0, 0, 0, 1. A median of 0 takes the upper limit 0.18, not the lower
    // limit 0.02 that 3.5 x 0 would be raised to.
    EXPECT_DOUBLE_EQ (strumChordTolerance ({ 0.0, 0.0, 0.0, 1.0, 1.0, 1.0 }), 0.18) << "median gap 0";
    // The 0.98 gap between the two chords is one of five, so the median stays 0.01.
    EXPECT_DOUBLE_EQ (strumChordTolerance ({ 0.0, 0.01, 0.02, 1.0, 1.01, 1.02 }), 0.035) << "3.5 x 0.01";
    // 3.5 x 0.002 = 0.007 is raised to 0.02; in the next check 3.5 x 0.5 = 1.75 is cut to 0.18.
    EXPECT_DOUBLE_EQ (strumChordTolerance ({ 0.0, 0.002, 0.004 }), 0.02) << "never below 0.02";
    EXPECT_DOUBLE_EQ (strumChordTolerance ({ 0.0, 0.5, 1.0 }), 0.18) << "never above 0.18";
}

TEST (Strum, EachDirectionOnATriad)
{
    // Given out of pitch order: C E G as G C E.
    const std::vector<NoteData> triad { note (1, 67, 2.0), note (2, 60, 2.0), note (3, 64, 2.0) };
    struct Row
    {
        // 0 runs from the lowest note up and 1 from the highest down; 2, used further on, is
        // random.
        int direction;
        double c, e, g; // offsets of C, E, G
    } rows[] = { { 0, 0.0, 0.125, 0.25 }, { 1, 0.25, 0.125, 0.0 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.direction);
        StrumSettings s;
        s.amountBeats = 0.25;
        s.direction = row.direction;
        s.maintainEnds = false;
        // A curve value v delays a note by (1 + v) of the amount. This straight line reads -0.5 at
        // the middle note, so E moves by 0.5 x 0.25 = 0.125.
        s.curve = { point (0.0, -1.0), point (1.0, 0.0) };
        auto out = byId (strumNotes (triad, idsOf (triad), s));
        ASSERT_EQ (out.size(), 3u);
        EXPECT_DOUBLE_EQ (out[2].startBeat, 2.0 + row.c);
        EXPECT_DOUBLE_EQ (out[3].startBeat, 2.0 + row.e);
        EXPECT_DOUBLE_EQ (out[1].startBeat, 2.0 + row.g);
        EXPECT_DOUBLE_EQ (out[1].lengthBeats, 1.0) << "Extend keeps the lengths";
        // Without a curve the same even spread.
        s.curve.clear();
        const auto plain = byId (strumNotes (triad, idsOf (triad), s));
        EXPECT_DOUBLE_EQ (plain.at (3).startBeat, 2.0 + row.e);
    }
    // Random: every offset within the amount, the same seed the same order, another seed another.
    StrumSettings r;
    r.direction = 2;
    r.amountBeats = 0.5;
    r.seed = 7;
    const auto a = byId (strumNotes (triad, idsOf (triad), r));
    const auto b = byId (strumNotes (triad, idsOf (triad), r));
    ASSERT_EQ (a.size(), 3u);
    bool moved = false;
    for (const auto& [id, n] : a)
    {
        EXPECT_GE (n.startBeat, 2.0);
        EXPECT_LT (n.startBeat, 2.5);
        EXPECT_DOUBLE_EQ (b.at (id).startBeat, n.startBeat);
        moved = moved || n.startBeat > 2.0;
    }
    // Offsets of 0 would pass the range checks above, so at least one note must have moved.
    EXPECT_TRUE (moved);
    bool differs = false;
    // Another seed may by chance give the same result on three notes, so up to four are tried and
    // one difference is enough.
    for (std::uint32_t seed = 8; seed < 12 && !differs; ++seed)
    {
        r.seed = seed;
        const auto c = byId (strumNotes (triad, idsOf (triad), r));
        for (const auto& [id, n] : c)
            differs = differs || n.startBeat != a.at (id).startBeat;
    }
    EXPECT_TRUE (differs);
}

TEST (Strum, TwoChordsABeatApartAreStrummedEachOnItsOwn)
{
    const std::vector<NoteData> notes { note (1, 60, 0.0), note (2, 64, 0.0), note (3, 67, 0.0),
                                        note (4, 62, 1.0), note (5, 65, 1.0), note (6, 69, 1.0) };
    StrumSettings s;
    s.amountBeats = 0.2;
    s.maintainEnds = true;
    // The gaps 0, 0, 1, 0, 0 have median 0, which gives a tolerance of 0.18; the one-beat gap is
    // wider and splits the chords.
    auto out = byId (strumNotes (notes, idsOf (notes), s));
    ASSERT_EQ (out.size(), 6u);
    EXPECT_DOUBLE_EQ (out[1].startBeat, 0.0);
    EXPECT_DOUBLE_EQ (out[3].startBeat, 0.2);
    EXPECT_DOUBLE_EQ (out[4].startBeat, 1.0) << "the second chord starts from its own first note";
    EXPECT_DOUBLE_EQ (out[6].startBeat, 1.2);
    // Note 6 starts at 1.2, so its length goes from 1.0 to 0.8.
    EXPECT_DOUBLE_EQ (out[6].startBeat + out[6].lengthBeats, 2.0) << "Maintain: the end stays";
}

TEST (Strum, AlreadyStrummedNotesStayOneChord)
{
    // 0.01 beat per step: tolerance 0.035, so the three stay one chord and the next three another.
    const std::vector<NoteData> notes { note (1, 60, 0.0), note (2, 64, 0.01), note (3, 67, 0.02),
                                        note (4, 60, 0.5), note (5, 64, 0.51), note (6, 67, 0.52) };
    StrumSettings s;
    s.amountBeats = 0.1;
    s.maintainEnds = false;
    auto out = byId (strumNotes (notes, idsOf (notes), s));
    // The offset is added to the note's own start, not to the chord's first, so the 0.02 it
    // already had is kept.
    EXPECT_DOUBLE_EQ (out[3].startBeat, 0.02 + 0.1);
    EXPECT_DOUBLE_EQ (out[4].startBeat, 0.5) << "the lowest of the second chord";
    EXPECT_DOUBLE_EQ (out[6].startBeat, 0.52 + 0.1);
}

TEST (Strum, MaintainKeepsAThirtySecondAndNothingMovesWithoutAChord)
{
    const std::vector<NoteData> notes { note (1, 60, 0.0, 0.1), note (2, 64, 0.0, 0.1) };
    // maintainEnds and direction stay at their defaults; the values below need Maintain on and the
    // lowest note first.
    StrumSettings s;
    s.amountBeats = 0.5;
    auto out = byId (strumNotes (notes, idsOf (notes), s));
    EXPECT_DOUBLE_EQ (out[2].startBeat, 0.5);
    // Keeping the old end at 0.1 would leave 0.1 - 0.5 = -0.4 beats, so the floor of 1/32 applies.
    EXPECT_DOUBLE_EQ (out[2].lengthBeats, 1.0 / 32.0) << "ends later than before, still 1/32 long";
    EXPECT_DOUBLE_EQ (out[1].lengthBeats, 0.1);

    // With nothing to spread, the result is empty rather than a copy of the notes.
    EXPECT_TRUE (strumNotes (notes, { 1 }, s).empty()) << "one note";
    EXPECT_TRUE (strumNotes (notes, {}, s).empty());
    s.amountBeats = 0.0009;
    EXPECT_TRUE (strumNotes (notes, idsOf (notes), s).empty()) << "below 0.001 beat";
    // Two notes a beat apart are two one-note chords.
    s.amountBeats = 0.5;
    const std::vector<NoteData> apart { note (1, 60, 0.0), note (2, 64, 1.0) };
    EXPECT_TRUE (strumNotes (apart, idsOf (apart), s).empty());
}

TEST (Strum, TheTimingCurveShapesTheSpread)
{
    std::vector<NoteData> chord;
    // Ids follow the pitch, so the note with id k sits at t = (k - 1) / 4 on the curve.
    for (int i = 0; i < 5; ++i)
        chord.push_back (note (i + 1, 60 + i, 0.0));
    StrumSettings s;
    s.amountBeats = 1.0;
    s.maintainEnds = false;
    s.curve = { point (0.0, -1.0), point (0.5, -0.75), point (0.8, -0.35), point (1.0, 0.0) }; // slow start
    auto out = byId (strumNotes (chord, idsOf (chord), s));
    EXPECT_DOUBLE_EQ (out[3].startBeat, 0.25) << "t 0.5 reads -0.75";
    EXPECT_NEAR (out[2].startBeat, 0.125, 1e-12) << "half way to the 0.5 point";
    EXPECT_DOUBLE_EQ (out[5].startBeat, 1.0);
    // Note 3 reads 0.6, and 1 + 0.6 = 1.6 is held at 1, so it moves by the whole beat.
    s.curve = { point (0.0, -1.0), point (0.5, 0.6), point (1.0, 0.0) }; // above 0: the full amount
    out = byId (strumNotes (chord, idsOf (chord), s));
    EXPECT_DOUBLE_EQ (out[3].startBeat, 1.0);
}
