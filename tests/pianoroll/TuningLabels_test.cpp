/*
 * Pins how cents turn into ratio, cents and degree labels. The plain conversions come first, then
 * the label found for a pitch from a TuningPreset, a key root and a reference, and last the same
 * lookup on a grid with a given number of steps. Each test builds its own presets, with
 * justOffsets() supplying the kind that stores offsets from the semitones, so no state passes
 * between tests.
 */
#include "pianoroll/core/TuningLabels.h"
#include "pianoroll/tuning/KeyTuning.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
juce::String utf8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

// Five-limit just intonation as cent offsets on the semitones, following the key.
TuningPreset justOffsets()
{
    TuningPreset t;
    t.rootDependent = true;
    const double ratios[12] = { 1.0, 16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3, 45.0 / 32, 3.0 / 2, 8.0 / 5, 5.0 / 3, 9.0 / 5, 15.0 / 8 };
    // Entry 4 is 1200 * log2 (5/4) - 400 = 386.31 - 400 = -13.69 cents, the flat E that the degree
    // test plays as 64.0 - 0.1369.
    for (int i = 0; i < 12; ++i)
        t.centOffsets.push_back (1200.0 * std::log2 (ratios[i]) - i * 100.0);
    return t;
}
} // namespace

TEST (TuningLabels, JustRatiosAndCents)
{
    EXPECT_EQ (nearestJustRatioLabel (386.31), "5/4");
    EXPECT_EQ (exactJustRatioLabel (386.31), "5/4");
    EXPECT_EQ (nearestJustRatioLabel (386.3), "5/4");
    // A true 5/4 is 386.3137 cents: 386.31 lies 0.004 away and passes as exact, 386.3 lies 0.014
    // away and is merely nearest.
    EXPECT_EQ (exactJustRatioLabel (386.3), "");
    EXPECT_EQ (nearestJustRatioLabel (400.0), "");
    EXPECT_EQ (exactJustRatioLabel (1200.0), "1/1");
    EXPECT_EQ (exactJustRatioLabel (1199.995), "1/1");
    EXPECT_EQ (nearestJustRatioLabel (-1200.0 + 701.955), "3/2"); // reduced into the octave
    EXPECT_NEAR (ratioTextToCents ("3/2"), 701.955, 1e-3);
    EXPECT_NEAR (ratioTextToCents ("2"), 1200.0, 1e-9);
    EXPECT_EQ (ratioTextToCents ("0/4"), 0.0);
    EXPECT_EQ (ratioTextToCents ("abc"), 0.0);
    EXPECT_EQ (formatCentsLabel (13.686), utf8 ("+13.69\xc2\xa2"));
    // A value that rounds to zero loses its minus sign.
    EXPECT_EQ (formatCentsLabel (-0.004), utf8 ("0.00\xc2\xa2"));
    EXPECT_EQ (formatCentsLabel (-5.0), utf8 ("-5.00\xc2\xa2"));
}

TEST (TuningLabels, DegreesOfAnOffsetTuningAndOfADegreeTuning)
{
    const auto just = justOffsets();
    EXPECT_TRUE (tuningHasDegreeLabels (just));
    // E in C, tuned 13.69 cents flat: its ratio, and nothing at the equal-tempered E.
    EXPECT_EQ (tuningDegreeLabel (just, 64.0 - 0.1369, 0, 440.0, 0.5), "5/4");
    EXPECT_EQ (tuningDegreeLabel (just, 64.0, 0, 440.0, 0.5), "");
    // In D the same ratio sits on F#.
    EXPECT_EQ (tuningDegreeLabel (just, 66.0 - 0.1369, 2, 440.0, 0.5), "5/4");

    TuningPreset degrees;
    degrees.scaleCents = { 0.0, 203.91, 386.31, 498.04, 701.96, 884.36, 1088.27 };
    EXPECT_TRUE (tuningHasDegreeLabels (degrees));
    EXPECT_EQ (tuningDegreeLabel (degrees, 60.0 + 7.0196, 0, 440.0, 0.5), "3/2");
    EXPECT_EQ (tuningDegreeLabel (degrees, 61.0, 0, 440.0, 0.5), "");
    degrees.degreeNames = { "Sa", "Re", "Ga", "Ma", "Pa", "Dha", "Ni" };
    EXPECT_EQ (tuningDegreeLabel (degrees, 60.0 + 7.0196 + 12.0, 0, 440.0, 0.5), "Pa");
    degrees.degreeNames = { "Sa", "Re" }; // a list of the wrong size blocks every label
    EXPECT_EQ (tuningDegreeLabel (degrees, 60.0 + 7.0196, 0, 440.0, 0.5), "");

    auto full = justOffsets();
    // The 128 per-key cents take precedence although centOffsets is still filled, and they yield
    // no label.
    full.keyboardCents.assign (128, 0.0);
    EXPECT_EQ (tuningDegreeLabel (full, 64.0 - 0.1369, 0, 440.0, 0.5), "");
}

TEST (TuningLabels, DegreesOnAnEqualDivisionGrid)
{
    // 1190 is 10 cents from the octave and 390 from 800, and the octave comes back as 1200, not
    // folded to 0.
    EXPECT_DOUBLE_EQ (nearestDegreeCents ({ 0.0, 400.0, 800.0 }, 1190.0), 1200.0);
    EXPECT_DOUBLE_EQ (nearestDegreeCents ({}, 500.0), 0.0);
    TuningPreset t;
    t.rootDependent = false; // counts from C
    t.kbmMiddleNote = 62;
    // Note 62 is two semitones above C, and 2 * 24 / 12 = 4 steps.
    EXPECT_EQ (tuningReferenceStep (t, { 24, 60.0 }, 0), 4);
    t.kbmMiddleNote = -1;
    EXPECT_EQ (tuningReferenceStep (t, { 24, 60.0 }, 5), 0);
    t.rootDependent = true;
    // A root of 23 wraps within 19 steps: 23 - 19 = 4.
    EXPECT_EQ (tuningReferenceStep (t, { 19, 60.0 }, 23), 4);

    TuningPreset seven;
    seven.scaleCents = { 0.0, 203.910, 386.314, 498.045, 701.955, 884.359, 1088.269 };
    EXPECT_EQ (tuningDegreeLabelOnGrid (seven, { 7, 60.0 }, 60.0 + 7.01955, 0, 440.0, 0.5), "3/2");
    EXPECT_EQ (tuningDegreeLabelOnGrid (seven, { 8, 60.0 }, 60.0 + 7.01955, 0, 440.0, 0.5), ""); // no 8 steps
}
