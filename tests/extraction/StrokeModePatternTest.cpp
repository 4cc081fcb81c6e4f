// A line of struck bars whose lowest mode sounds far under its upper modes: notes read at an upper
// mode, or at a common period of two, take the key the line's other strokes show; the notes read
// right keep their key, and a harmonic voice's line keeps every read.

#include "extraction/StrokeModePattern.h"

#include "StruckStrokes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = struck::kRate;
    constexpr double kTempo = struck::kTempo;
    constexpr double kStepSec = 0.25;
    const int kKeys[] = {72, 74, 76, 77, 79, 76, 74, 72, 71, 74};

    // The bars' keys struck kStepSec apart, their upper modes dying first.
    struck::Line lineOf (const std::vector<std::pair<double, double>>& partials, const std::vector<double>& shifts)
    {
        return struck::lineOf (kKeys, kStepSec, partials, shifts, 0.6, true);
    }
} // namespace

TEST (StrokeModePattern, StrokesReadAtTheirUpperModesTakeTheKeyTheLinesPatternShows)
{
    // A glockenspiel-like bar: its lowest mode some 20 dB under the two upper ones, near 5.3 and
    // 8.6 times it, which a harmonic reading takes for the fifth and eighth harmonics of a pitch a
    // semitone above the key.
    const std::vector<std::pair<double, double>> bar = {{1.0, 0.03}, {5.3, 0.3}, {8.57, 0.28}};
    std::vector<double> shifts (std::size (kKeys), 0.0);
    shifts[2] = 12.0 * std::log2 (5.3 / 5.0); // the common period of the two upper modes
    shifts[5] = 12.0 * std::log2 (5.3);       // the 5.3 mode itself
    shifts[7] = 12.0 * std::log2 (5.3 / 2.0); // an octave under it
    auto line = lineOf (bar, shifts);
    keyStrokesByTheirVoicesModePattern (line.notes, line.samples.data(), (int64_t)line.samples.size(), kRate, kTempo, 0.0);
    struck::expectEveryStrokeAtItsKey (line.notes, kKeys, kStepSec);
}

TEST (StrokeModePattern, AHarmonicVoicesLineKeepsItsReads)
{
    // A plucked harmonic tone: the same line, the same misreads; its partials are the key's
    // harmonics, so no pattern of modes tells another key.
    const std::vector<std::pair<double, double>> tone = {{1.0, 0.3}, {2.0, 0.2}, {3.0, 0.12}, {4.0, 0.08}, {5.0, 0.05}};
    std::vector<double> shifts (std::size (kKeys), 0.0);
    shifts[2] = 1.0;
    shifts[5] = 12.0;
    shifts[7] = -12.0;
    auto line = lineOf (tone, shifts);
    keyStrokesByTheirVoicesModePattern (line.notes, line.samples.data(), (int64_t)line.samples.size(), kRate, kTempo, 0.0);
    ASSERT_EQ (line.notes.size(), std::size (kKeys));
    for (size_t i = 0; i < std::size (kKeys); ++i)
        EXPECT_EQ (line.notes[i].midiNote, (int)std::lround (kKeys[i] + shifts[i])) << i;
}

TEST (StrokeModePattern, BellStrokesReadOffTheirStrikeNoteTakeItWhereOnlyTheirWeakerPartialIsNoHarmonic)
{
    // A tubular bell: its strike note silent, its second, slightly flat third and fourth partials
    // the strongest (each near a harmonic), its fifth stretched to some 5.22 times the strike note.
    const std::vector<std::pair<double, double>> bell = {{2.0, 0.08}, {2.98, 0.3}, {4.0, 0.3}, {5.22, 0.17}};
    std::vector<double> shifts (std::size (kKeys), 0.0);
    shifts[3] = 12.0;                          // read at its second partial
    shifts[6] = 24.0;                          // read at its fourth partial
    auto line = lineOf (bell, shifts);
    keyStrokesByTheirVoicesModePattern (line.notes, line.samples.data(), (int64_t)line.samples.size(), kRate, kTempo, 0.0);
    ASSERT_EQ (line.notes.size(), std::size (kKeys));
    for (size_t i = 0; i < std::size (kKeys); ++i)
        EXPECT_EQ (line.notes[i].midiNote, kKeys[i]) << i;
}

TEST (StrokeModePattern, BarStrokesReadNearlyAnOctaveUnderTheirKeyTakeIt)
{
    // A celesta-like bar: its fundamental the strongest, its second mode some 2.7 times it and a
    // faint high one. A stroke read under the ring of the one before, or at a common period of its
    // modes, can lie most of an octave or a whole octave under its key; the pattern still names
    // the key the risen partials fill.
    const std::vector<std::pair<double, double>> bar = {{1.0, 0.3}, {2.7, 0.15}, {8.4, 0.07}};
    std::vector<double> shifts (std::size (kKeys), 0.0);
    shifts[2] = -12.0 * std::log2 (1.75); // some ten semitones under
    shifts[5] = -9.0;
    shifts[8] = -12.0;                    // a whole octave under
    auto line = lineOf (bar, shifts);
    keyStrokesByTheirVoicesModePattern (line.notes, line.samples.data(), (int64_t)line.samples.size(), kRate, kTempo, 0.0);
    ASSERT_EQ (line.notes.size(), std::size (kKeys));
    for (size_t i = 0; i < std::size (kKeys); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (line.notes[i].midiNote, kKeys[i]);
        EXPECT_LT (std::abs (line.notes[i].centsOffset), 50.0);
    }
}
