// The tuning record's maths as tables: cents per key in each of the four modes, the reference
// shift, scale snapping and its tie rule, snapping pitches (equal divisions through their octave),
// grid steps, and damaged records (no divisions, non-finite values) giving finite, neutral answers.

#include "transforms/TuningCatalogue.h"
#include "transforms/Tunings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillotone;

namespace
{
// Five-limit just intonation from its ratios, as the catalogue builds it: cent offsets following the key.
TuningPreset fiveLimitMajor()
{
    TuningPreset t;
    t.name = "5-Limit Major";
    t.category = "Just Intonation";
    const double ratios[12] = { 1.0, 16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3, 45.0 / 32, 3.0 / 2, 8.0 / 5, 5.0 / 3, 16.0 / 9, 15.0 / 8 };
    // Stores the deviation from equal temperament and not the interval itself: 5/4 is 386.314
    // cents, so degree 4 gets -13.686.
    for (int i = 0; i < 12; ++i)
        t.centOffsets.push_back (1200.0 * std::log2 (ratios[i]) - 100.0 * i);
    return t;
}

// The count is taken before the vector is moved away. rootDependent stays at its default of true,
// so a caller that wants a scale fixed on C clears it afterwards.
TuningPreset scale (std::vector<double> cents, double period = 1200.0)
{
    TuningPreset t;
    t.numIntervals = (int) cents.size();
    t.scaleCents = std::move (cents);
    t.periodCents = period;
    return t;
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();
} // namespace

TEST (Tunings, DefaultRecord)
{
    const TuningPreset t;
    EXPECT_TRUE (t.rootDependent);
    EXPECT_TRUE (t.builtIn);
    EXPECT_EQ (t.numIntervals, 12);
    EXPECT_EQ (t.kbmMiddleNote, -1);
    EXPECT_EQ (t.periodCents, 1200.0);
    EXPECT_TRUE (t.category.isEmpty() && t.sourcePath.isEmpty() && t.kbmName.isEmpty());
    // Exactly zero even away from 440 Hz: a plain record does not take the reference shift that
    // the just tuning below does.
    for (const double hz : { 440.0, 442.0, 415.3 })
        for (int key = 0; key < 128; ++key)
            ASSERT_EQ (tuningCentsForNote (t, key, key % 12, hz), 0.0) << key << " at " << hz;
    // The result is in semitones relative to the key: 61.4 goes to 61, which is 1 above 60.
    EXPECT_EQ (snapPitchToTuning (t, 60, 61.4, 0, 440.0), 1.0);
    EXPECT_TRUE (tuningStepCents (t, 12).empty());
}

TEST (Tunings, CentsForNoteTable)
{
    const auto just = fiveLimitMajor();
    auto justFromC = just;
    justFromC.rootDependent = false;
    const auto nineteen = makeEdoTuning (19);
    const auto slendro = [] { auto t = scale ({ 0, 231, 474, 717, 955 }); t.rootDependent = false; return t; }();
    auto halfPeriod = scale ({ 0.0, 200.0 }, 0.5);
    TuningPreset table;
    table.keyboardCents.assign (128, 0.0);
    table.keyboardCents[64] = -13.686;

    struct Row
    {
        const char* name;
        const TuningPreset& t;
        int key, root;
        double hz, cents, tolerance;
    };
    // About 7.85 cents, the shift of the whole tuning when the reference is 442 Hz.
    const double shift442 = 1200.0 * std::log2 (442.0 / 440.0);
    // Two rows traced: in 19 divisions C# is 100 / 63.158 = 1.58 steps, rounded to 2, so 126.3 -
    // 100 = 26.3 cents. Slendro key 59 lies at 1100 within the octave, 145 from 955 but 100 from
    // the next root, so it rises by 100. A table of cents per key ignores both root and reference,
    // and a key beyond its end uses the last entry.
    const Row rows[] = {
        { "just E over C", just, 64, 0, 440.0, -13.686, 1e-3 },
        { "just F# over D", just, 66, 2, 440.0, -13.686, 1e-3 },
        { "just root", just, 62, 2, 440.0, 0.0, 1e-9 },
        { "just E at 442", just, 64, 0, 442.0, -13.686 + shift442, 1e-3 },
        { "just shift alone at 442", just, 60, 0, 442.0, 7.85, 5e-3 },
        { "440.005 is 440", just, 60, 0, 440.005, 0.0, 0.0 },
        { "from C ignores the root", justFromC, 66, 2, 440.0, 1200.0 * std::log2 (45.0 / 32) - 600.0, 1e-9 },
        { "19 C#", nineteen, 61, 0, 440.0, std::round (100.0 / (1200.0 / 19)) * (1200.0 / 19) - 100.0, 1e-9 },
        { "19 C# is 26.3", nineteen, 61, 5, 440.0, 26.3, 0.05 },
        { "19 D, octave down", nineteen, 50, 0, 440.0, 3 * 1200.0 / 19 - 200.0, 1e-9 },
        { "slendro key 62 snaps to 231", slendro, 62, 7, 440.0, 31.0, 1e-9 },
        { "slendro key 59 goes up to the root", slendro, 59, 0, 440.0, 100.0, 1e-9 },
        { "period 0.5 repeats at 1200", halfPeriod, 74, 0, 440.0, 0.0, 1e-9 },
        { "period 0.5, key 73: the first of two", halfPeriod, 73, 0, 440.0, -100.0, 1e-9 },
        { "key table", table, 64, 0, 442.0, -13.686, 1e-12 },
        { "key table clamps", table, 300, 0, 440.0, 0.0, 0.0 },
    };
    for (const auto& r : rows)
        EXPECT_NEAR (tuningCentsForNote (r.t, r.key, r.root, r.hz), r.cents, r.tolerance) << r.name;

    // A period as small as 0.5 is treated as 1200, so both records must agree on every key.
    auto fullPeriod = halfPeriod;
    fullPeriod.periodCents = 1200.0;
    for (int key = 0; key < 128; ++key)
        ASSERT_EQ (tuningCentsForNote (halfPeriod, key, 0, 440.0), tuningCentsForNote (fullPeriod, key, 0, 440.0)) << key;

    EXPECT_EQ (tuningReferenceOffsetSemitones (just, 440.01), 0.0) << "inclusive tolerance";
    EXPECT_NEAR (tuningReferenceOffsetSemitones (just, 440.02), 12.0 * std::log2 (440.02 / 440.0), 1e-12);
    EXPECT_EQ (tuningReferenceOffsetSemitones (table, 442.0), 0.0);
    auto mapped = just;
    mapped.kbmMiddleNote = 62;
    mapped.kbmShiftCents = 25.0;
    // The shift of a keyboard map replaces the one from the reference frequency: 25 cents are 0.25
    // semitones, with nothing added for 442 Hz.
    EXPECT_EQ (tuningReferenceOffsetSemitones (mapped, 442.0), 0.25);
    // The root comes from the map's middle note if there is one, else from 60 plus the pitch
    // class. -1 wraps to 11 and gives 71, while a tuning that does not follow the root stays at
    // 60.
    EXPECT_EQ (tuningRootNote (mapped, 5), 62);
    EXPECT_EQ (tuningRootNote (just, -1), 71);
    EXPECT_EQ (tuningRootNote (slendro, 5), 60);
}

TEST (Tunings, SnapCentsTieGoesToTheFirst)
{
    const auto t = scale ({ 0.0, 500.0 });
    struct Row
    {
        double in, out;
    };
    // The root of the next period takes part as well. 850 is 350 away from both 500 and 1200 and
    // goes to 500, the earlier one; -350 is the same tie one period lower and gives -700.
    for (const auto& r : { Row { 750, 500 }, Row { 1000, 1200 }, Row { -650, -700 }, Row { 850, 500 }, Row { 1200, 1200 },
                           Row { 1e-10, 0 }, Row { -350, -700 } })
        EXPECT_EQ (snapCentsToTuning (t, r.in), r.out) << r.in;
    // Two degrees a hair apart: the earlier one stays unless the later is nearer by more than 1e-9.
    const auto close = scale ({ 0.0, 300.0, 300.0 + 5e-10 });
    // The second degree is nearer by 3e-10, which is below the 1e-9 needed to displace the first.
    EXPECT_EQ (snapCentsToTuning (close, 300.0 + 4e-10), 300.0);
    // Without scale degrees the input comes back unchanged.
    EXPECT_EQ (snapCentsToTuning (TuningPreset {}, 123.4), 123.4);
}

TEST (Tunings, SnapPitchTable)
{
    const auto just = fiveLimitMajor();
    const auto nineteen = makeEdoTuning (19);
    const auto slendro = [] { auto t = scale ({ 0, 231, 474, 717, 955 }); t.rootDependent = false; return t; }();
    TuningPreset table;
    // Keys 64 and 65 are bent apart, so the nearest sounding key must be found from the table and
    // not by rounding the pitch.
    for (int k = 0; k < 128; ++k)
        table.keyboardCents.push_back (k == 64 ? -40.0 : (k == 65 ? 40.0 : 0.0));
    const double step = 1200.0 / 19 / 100.0;
    struct Row
    {
        const char* name;
        const TuningPreset& t;
        int key;
        double pitch;
        int root;
        // The function returns an offset from the key, so adding the key gives a pitch that should
        // not depend on it: 71.5 ends at 71.368 from key 72 as from key 71.
        double hz, tuned; // result + key
        double tolerance;
    };
    // In 19 divisions, 71.95 is 11.95 / 0.6316 = 18.9 steps above 60 and rounds to 19, the next
    // octave. At -0.4 the distance is 0.63 of a step, so it goes down one; at -0.3 it is 0.47 and
    // stays on 0. With 442 Hz the shift is taken off before snapping and put back afterwards.
    const Row rows[] = {
        { "19: next octave's degree 0", nineteen, 72, 71.95, 0, 440.0, 72.0, 1e-9 },
        { "19: degree 18", nineteen, 72, 71.5, 0, 440.0, 60.0 + 18 * step, 1e-9 },
        { "19: degree 18 from key 71", nineteen, 71, 71.5, 0, 440.0, 71.368, 1e-3 },
        { "19: below C", nineteen, 59, 59.9, 0, 440.0, 60.0, 1e-9 },
        { "19: negative octave", nineteen, 0, -0.4, 0, 440.0, -step, 1e-9 },
        { "19: nearer 0 than the step below", nineteen, 0, -0.3, 0, 440.0, 0.0, 1e-9 },
        { "19 at 442 shifts", nineteen, 72, 71.95 + 0.0785, 0, 442.0, 72.0 + 12.0 * std::log2 (442.0 / 440.0), 1e-9 },
        { "just E", just, 64, 63.7, 0, 440.0, 64.0 - 0.13686, 1e-4 },
        { "just rounds half away", just, 60, 64.5, 0, 440.0, 65.0 - 0.01955, 1e-4 },
        { "slendro", slendro, 62, 62.5, 0, 440.0, 62.31, 1e-9 },
        { "key table: 64 sounds at 63.6", table, 64, 63.7, 0, 440.0, 63.6, 1e-12 },
        { "key table: 64.0 is nearest 63.6", table, 64, 64.0, 0, 440.0, 63.6, 1e-12 },
    };
    for (const auto& r : rows)
        EXPECT_NEAR (snapPitchToTuning (r.t, r.key, r.pitch, r.root, r.hz) + r.key, r.tuned, r.tolerance) << r.name;
}

TEST (Tunings, StepCents)
{
    const auto nineteen = makeEdoTuning (19);
    const auto steps = tuningStepCents (nineteen, 19);
    ASSERT_EQ (steps.size(), 19u);
    EXPECT_NEAR (steps[1], 63.158, 1e-3);
    EXPECT_EQ (steps[0], 0.0);
    EXPECT_TRUE (tuningHasStepCount (nineteen, 19));
    EXPECT_TRUE (tuningStepCents (nineteen, 12).empty());
    EXPECT_FALSE (tuningHasStepCount (nineteen, 12));

    const auto just = fiveLimitMajor();
    const auto twelve = tuningStepCents (just, 12);
    ASSERT_EQ (twelve.size(), 12u);
    // Steps are measured from the root, so the offset is added to its key: 400 - 13.686.
    EXPECT_NEAR (twelve[4], 386.314, 1e-3);
    EXPECT_TRUE (tuningStepCents (just, 1).empty());

    auto table = just;
    table.keyboardCents.assign (128, 0.0);
    // The count 12 works for the same record without a table, so it is the table that leaves no
    // step grid.
    for (const int n : { 2, 12, 19 })
        EXPECT_TRUE (tuningStepCents (table, n).empty()) << n;

    EXPECT_EQ (tuningStepCents (scale ({ 0, 400, 800 }), 3), (std::vector<double> { 0, 400, 800 }));
    // A period 0.02 cents off the octave is already enough to refuse the grid.
    EXPECT_TRUE (tuningStepCents (scale ({ 0, 400, 800 }, 1200.02), 3).empty());
    EXPECT_TRUE (tuningStepCents (scale ({ 0, 400, 800 }), 4).empty());
}

TEST (Tunings, DamagedRecordsAreFiniteAndNeutral)
{
    auto noDivisions = fiveLimitMajor();
    noDivisions.numIntervals = 0;
    auto noDivisionsFromC = noDivisions;
    noDivisionsFromC.rootDependent = false;
    auto negativeDivisions = noDivisionsFromC;
    negativeDivisions.numIntervals = -5;
    auto nanOffsets = fiveLimitMajor();
    for (auto& c : nanOffsets.centOffsets)
        c = notANumber;
    auto nanScale = scale ({ 0.0, notANumber, infinite });
    nanScale.periodCents = notANumber;
    auto nanMap = fiveLimitMajor();
    nanMap.kbmMiddleNote = 60;
    nanMap.kbmShiftCents = notANumber;
    TuningPreset nanTable;
    nanTable.keyboardCents.assign (128, notANumber);

    struct Row
    {
        const char* name;
        const TuningPreset& t;
        // NaN here means that no particular value is expected, only a finite one.
        double centsAt440; // expected for every key at 440 Hz
    };
    const Row rows[] = {
        { "no divisions", noDivisions, 0.0 },         { "no divisions from C", noDivisionsFromC, 0.0 },
        { "negative divisions", negativeDivisions, 0.0 }, { "NaN offsets", nanOffsets, 0.0 },
        { "NaN shift", nanMap, std::numeric_limits<double>::quiet_NaN() }, { "NaN table", nanTable, 0.0 },
        { "NaN scale", nanScale, std::numeric_limits<double>::quiet_NaN() },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        // The reference is damaged too: not a number, infinite, negative and zero each have to
        // leave the shift finite.
        for (const double hz : { 440.0, 442.0, notANumber, infinite, -1.0, 0.0 })
        {
            EXPECT_TRUE (std::isfinite (tuningReferenceOffsetSemitones (r.t, hz))) << hz;
            for (int key = 0; key < 128; key += 7)
            {
                const double c = tuningCentsForNote (r.t, key, 3, hz);
                ASSERT_TRUE (std::isfinite (c)) << key << " at " << hz;
                if (!std::isnan (r.centsAt440) && hz == 440.0)
                {
                    EXPECT_EQ (c, r.centsAt440) << key;
                }
                // Just below the key, halfway to the next one, and more than an octave above.
                for (const double pitch : { key - 0.4, key + 0.5, key + 13.2 })
                    ASSERT_TRUE (std::isfinite (snapPitchToTuning (r.t, key, pitch, 3, hz))) << key << " " << pitch;
            }
            EXPECT_TRUE (std::isfinite (snapPitchToTuning (r.t, 60, notANumber, 3, hz)));
            EXPECT_TRUE (std::isfinite (snapPitchToTuning (r.t, 60, infinite, 3, hz)));
        }
        // A record without usable divisions snaps to the nearest key.
        if (r.t.numIntervals < 1)
        {
            EXPECT_EQ (snapPitchToTuning (r.t, 60, 62.6, 0, 440.0), 3.0);
        }
    }
    EXPECT_TRUE (std::isfinite (snapCentsToTuning (nanScale, 450.0)));
    // 1150 is 50 below the next root, which exists only because the unusable period falls back to
    // 1200.
    EXPECT_EQ (snapCentsToTuning (nanScale, 1150.0), 1200.0) << "a NaN period counts as 1200, NaN degrees as 0";
}

TEST (Tunings, FrequencyAndNames)
{
    EXPECT_DOUBLE_EQ (frequencyToMidiPitch (440.0, 440.0), 69.0);
    EXPECT_NEAR (frequencyToMidiPitch (261.6256, 440.0), 60.0, 1e-4);
    EXPECT_DOUBLE_EQ (frequencyToMidiPitch (884.0, 442.0), 81.0);
    // A frequency or a reference that is not positive has no logarithm to take, so -1 marks the
    // absence of a pitch.
    EXPECT_EQ (frequencyToMidiPitch (0.0, 440.0), -1.0);
    EXPECT_EQ (frequencyToMidiPitch (440.0, -2.0), -1.0);
    struct Row
    {
        int key;
        const char* name;
    };
    // The octave number is the key divided by 12, with no offset: 127 is 10 * 12 + 7, hence G10,
    // and key 60 is C5.
    for (const auto& r : { Row { 60, "C5" }, Row { 69, "A5" }, Row { 0, "C0" }, Row { 127, "G10" }, Row { 13, "C#1" } })
        EXPECT_EQ (noteNameWithOctave (r.key), r.name);
    // Pitch classes wrap in both directions: -1 becomes 11 and 22 becomes 10.
    EXPECT_EQ (sharpPitchClassName (-1), "B");
    EXPECT_EQ (sharpPitchClassName (22), "A#");
}
