// Degrees and roots on the equal-division pitch grid as tables (retuned notes told from moved ones,
// the lowest sounding note's degree, the root of one note's pitch point), and the MTS-ESP
// fingerprint through the fake client.

#include "pianoroll/core/GridSnap.h"
#include "support/FakeMtsClient.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
// Spreads the points evenly over times 0 to 1, their values being offsets in semitones. A single
// point is put at time 0, as the division would otherwise be by zero.
NoteData note (int id, int key, double start, double length, std::vector<double> points = {}, double micro = 0.0)
{
    NoteData n;
    n.id = id;
    n.noteNumber = key;
    n.microPitch = micro;
    n.startBeat = start;
    n.lengthBeats = length;
    for (size_t i = 0; i < points.size(); ++i)
    {
        PitchPoint p;
        p.time = points.size() == 1 ? 0.0 : (double) i / (double) (points.size() - 1);
        p.value = points[i];
        n.pitchPoints.push_back (p);
    }
    return n;
}

// Each offset is the distance in cents of a just ratio from its equal-tempered key: 5/4 is about
// 386.31 cents, less 400 for key 4 gives -13.69.
TuningPreset fiveLimitMajor()
{
    TuningPreset t;
    const double ratios[12] = { 1.0, 16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3, 45.0 / 32, 3.0 / 2, 8.0 / 5, 5.0 / 3, 16.0 / 9, 15.0 / 8 };
    for (int i = 0; i < 12; ++i)
        t.centOffsets.push_back (1200.0 * std::log2 (ratios[i]) - 100.0 * i);
    return t;
}

} // namespace

TEST (EdoGrid, DegreeOfPitchClassAndDegreePitch)
{
    struct Row
    {
        int n, pc, degree;
    };
    // The degree is pc * n / 12 rounded, then wrapped into 0 to n - 1. For 19 steps pitch class 6
    // gives 9.5 and rounds up to 10, for 24 steps -1 gives -2 and wraps to 22, and for 5 steps 11
    // gives 4.58, rounds to 5 and wraps to 0.
    for (const auto& r : { Row { 19, 6, 10 }, Row { 19, 1, 2 }, Row { 12, 7, 7 }, Row { 24, -1, 22 }, Row { 31, 11, 28 },
                           Row { 5, 11, 0 } })
        EXPECT_EQ (edoDegreeOfPitchClass ({ r.n, 60.0 }, r.pc), r.degree) << r.n << " " << r.pc;

    const std::vector<double> seven { 0.0, 203.910, 386.314, 498.045, 701.955, 884.359, 1088.269 };
    struct PitchRow
    {
        int d, root;
        double shift, pitch;
    };
    // The step table is read from the root: degree 3 on root 2 is the root's plain grid pitch plus
    // table entry 1, 203.910 cents. Degree -1 takes the last entry an octave down, and degree 7 is
    // the first entry an octave up.
    for (const auto& r : { PitchRow { 0, 0, 0.0, 60.0 }, PitchRow { 4, 0, 0.0, 67.01955 }, PitchRow { 7, 0, 0.0, 72.0 },
                           PitchRow { -1, 0, 0.0, 48.0 + 10.88269 }, PitchRow { 3, 2, 0.0, 60.0 + 2 * 12.0 / 7 + 2.03910 },
                           PitchRow { 0, 0, 0.25, 60.25 } })
        EXPECT_NEAR (edoDegreePitch (seven, { 7, 60.0 }, r.d, r.root, r.shift), r.pitch, 1e-9) << r.d << " " << r.root;
}

TEST (EdoGrid, NoteDegreesTellRetunedFromMoved)
{
    const PitchGrid g19 { 19, 60.0 };
    const double s = 12.0 / 19;
    // Five steps far from the plain five-step grid (2.4 semitones apart): degree 1 sounds at 61.
    TuningPreset five;
    five.scaleCents = { 0.0, 100.0, 200.0, 300.0, 400.0 };
    five.numIntervals = 5;
    five.rootDependent = false;
    const PitchGrid g5 { 5, 60.0 };
    const auto steps5 = tuningStepCents (five, 5);
    ASSERT_EQ (steps5.size(), 5u);
    const TuningPreset plain;
    struct Row
    {
        const char* name;
        NoteData n;
        // Held by reference, as is the tuning, so the step lists and presets are named locals that
        // outlive the table.
        const std::vector<double>& steps;
        PitchGrid grid;
        const TuningPreset& t;
        double shift;
        int degree;
    };
    const std::vector<double> none;
    // Without steps the sounding pitch decides once a note has moved: 61.9 is 1.9 / 0.632 = 3.01
    // steps above 60, degree 3. With steps, key 63 lies nearest degree 1 of the five-step grid (3
    // / 2.4 = 1.25), and its bend to 61 lands on that degree's 100 cents, so it stays 1. The same
    // 61 read without steps is 1 / 2.4 = 0.42, degree 0.
    const Row rows[] = {
        { "on the plain grid", note (1, 60, 0, 1, { 2 * s }), none, g19, plain, 0.0, 2 },
        { "a small bend keeps the base", note (1, 61, 0, 1, { 0.2 }), none, g19, plain, 0.0, 2 },
        { "the shift alone keeps the base", note (1, 61, 0, 1, { 0.7 }), none, g19, plain, 0.7, 2 },
        { "moved without steps", note (1, 60, 0, 1, { 1.9 }), none, g19, plain, 0.0, 3 },
        { "retuned onto its own step", note (1, 63, 0, 1, { -2.0 }), steps5, g5, five, 0.0, 1 },
        { "the same bend without steps counts as moved", note (1, 63, 0, 1, { -2.0 }), none, g5, five, 0.0, 0 },
        { "moved off its step", note (1, 63, 0, 1, { -2.9 }), steps5, g5, five, 0.0, 0 },
    };
    for (const auto& r : rows)
        EXPECT_EQ (noteEdoDegree (r.n, r.steps, r.grid, r.t, r.shift), r.degree) << r.name;

    // The offset to the plain grid of the note's degree.
    EXPECT_NEAR (edoGridOffsetOfNote (note (1, 61, 0, 1, { 0.2 }), g19, 0.0, nullptr), 2 * s - 1.0, 1e-12);
    // The micro-pitch counts towards the note's place, unlike the bend above: 0.3 is 0.475 of a
    // step, which rounds to degree 0 and leaves an offset of -0.3.
    EXPECT_NEAR (edoGridOffsetOfNote (note (1, 60, 0, 1, {}, 0.3), g19, 0.0, nullptr), 0.0 - 0.3 + s * std::llround (0.3 / s), 1e-12);
}

TEST (EdoGrid, RootDegreeOfTheLowestSoundingNote)
{
    const PitchGrid g19 { 19, 60.0 };
    const double s = 12.0 / 19;
    std::vector<NoteData> notes {
        note (1, 64, 0.0, 2.0),                 // E: degree 6 (6.33)
        note (2, 55, 1.0, 2.0),                 // G below: degree -8 -> class 11
        note (3, 50, 3.0, 1.0, { 0.0, 2.0 }),   // D bending up to E over its span
    };
    // The expected values add 19 and take the remainder again because % keeps the sign in C++: -8
    // % 19 is -8, and the second round makes it 11. At beat 3 with atEnd set, the D that starts
    // there must not count, or as the lowest note it would give 3.
    struct Row
    {
        const char* name;
        double beat;
        int ownId;
        bool atEnd;
        int expected;
    } rows[] = {
        { "E alone", 0.5, -1, false, 6 },
        { "G under E", 1.5, -1, false, ((-8 % 19) + 19) % 19 },
        { "G ends at 3, D starts", 3.0, -1, false, ((int) std::llround ((50.0 - 60.0) / s) % 19 + 19) % 19 },
        { "at the end G still counts", 3.0, -1, true, ((-8 % 19) + 19) % 19 },
        { "the bend halfway", 3.5, -1, false, ((int) std::llround ((51.0 - 60.0) / s) % 19 + 19) % 19 },
        { "nothing sounds", 9.0, -1, false, 0 },
    };
    for (const auto& r : rows)
        EXPECT_EQ (edoRootDegreeAt (notes, r.beat, g19, r.ownId, 0.0, nullptr, r.atEnd), r.expected) << r.name;
    const std::vector<NoteData> alone { note (1, 64, 0.0, 2.0) };
    EXPECT_EQ (edoRootDegreeAt (alone, 2.0, g19, 1, 0.0, nullptr, false), 6) << "the own note counts through its end";
    EXPECT_EQ (edoRootDegreeAt (alone, 2.0, g19, -1, 0.0, nullptr, false), 0) << "another note ends before it";

    // The root of one note's pitch point.
    auto just = fiveLimitMajor();
    // The context keeps pointers, so the later change to just.rootDependent is seen without
    // setting it again.
    EdoRootContext c;
    c.tuning = &just;
    c.grid = g19;
    c.notes = &notes;
    c.note = &notes[0];
    EXPECT_EQ (edoRootDegreeForBeat (c, 1.5), ((-8 % 19) + 19) % 19) << "G sounds under E";
    EXPECT_EQ (edoRootDegreeForBeat (c, 0.5), -1) << "no other note covers the beat";
    // The override is a pitch class and not a degree: 6 * 19 / 12 = 9.5 rounds to 10.
    c.rootOverride = 6;
    EXPECT_EQ (edoRootDegreeForBeat (c, 0.5), 10);
    // The override of 6 is still set here, and a tuning that does not follow the root gives 0 all
    // the same.
    just.rootDependent = false;
    EXPECT_EQ (edoRootDegreeForBeat (c, 1.5), 0) << "a tuning counting from C";
}

TEST (EdoGrid, MtsFingerprint)
{
    EXPECT_EQ (mtsTuningFingerprint (nullptr), 0.0);
    testenv::FakeMtsClient fake;
    EXPECT_EQ (mtsTuningFingerprint (&fake), 0.0) << "all zero";
    fake.retuning[60] = 0.25;
    const double one = mtsTuningFingerprint (&fake);
    EXPECT_NE (one, 0.0);
    // Repeats the fold in the same order of operations, since the comparison below is exact. The
    // weight k + 1 and the growing total make the result depend on which key is retuned, not just
    // by how much.
    double expected = 0.0;
    for (int k = 0; k < 128; ++k)
        expected = (k + 1) * fake.retuning[(size_t) k] + expected * 1.000001;
    EXPECT_EQ (one, expected);
    fake.retuning[61] = 0.25;
    EXPECT_NE (mtsTuningFingerprint (&fake), one) << "another retuned key";
    // The retuned keys stay in place, so the zero comes from the flag alone. The master is
    // connected again before the library flag is cleared, to test each on its own.
    fake.masterConnected = false;
    EXPECT_EQ (mtsTuningFingerprint (&fake), 0.0) << "no master";
    fake.masterConnected = true;
    fake.libraryLoaded = false;
    EXPECT_EQ (mtsTuningFingerprint (&fake), 0.0) << "library not loaded";
}
