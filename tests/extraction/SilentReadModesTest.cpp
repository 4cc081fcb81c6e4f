// A note read at a pitch whose own partial and third harmonic are silent, over a bar's strong
// fundamental a fourth or so under it (the common period of the bar's upper modes), moves to that
// fundamental; a tone whose weak fundamental still sounds, and a bell's strike note whose third
// partial sounds, keep their reads however strongly a partial under them sounds.

#include "JobOnSamples.h"
#include "SyntheticAudio.h"
#include "extraction/SilentReadModes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0, kTempo = 120.0, kFrom = 0.3, kTo = 0.8;

    // Partials as pure tones of their own, at semitones from the key, with their amplitudes.
    std::vector<float> partials (const std::vector<std::pair<double, double>>& semitonesAndAmplitudes, double key)
    {
        std::vector<synth::Tone> tones;
        for (const auto& [semitones, amplitude] : semitonesAndAmplitudes)
            tones.push_back (synth::toneOf (key + semitones, kFrom, kTo - kFrom, amplitude, 0.005, {}));
        return synth::render (tones, kTo + 0.3, kRate, 1e-4);
    }

    ExtractedNote movedNote (const std::vector<float>& samples, int read)
    {
        std::vector<ExtractedNote> notes{jobtest::noteAt (read, kFrom, kTo)};
        moveReadsWithoutAPartialOfTheirOwnToTheBarUnderThem (notes, samples.data(), (int64_t)samples.size(), kRate,
                                                             kTempo, 0.0);
        EXPECT_EQ (notes.size(), 1u);
        EXPECT_NEAR (notes[0].startBeat, kFrom * 2.0, 1e-9);
        EXPECT_NEAR (notes[0].lengthBeats, (kTo - kFrom) * 2.0, 1e-9);
        return notes[0];
    }

    // A glockenspiel-like bar at key 80: its modes at 1, 2.76 and 6.9 times the fundamental, the
    // highest the loudest.
    const double kSecondMode = 12.0 * std::log2 (2.76), kThirdMode = 12.0 * std::log2 (6.9);
} // namespace

TEST (SilentReadModes, AReadOffABarsUpperModesMovesToItsFundamental)
{
    const auto bar = partials ({{0.0, 0.4}, {kSecondMode, 0.3}, {kThirdMode, 1.0}}, 80.0);
    // The common period of the upper modes: near 2 and 5 times a pitch 1.38 times the fundamental.
    const auto note = movedNote (bar, 86);
    EXPECT_EQ (note.midiNote, 80);
    EXPECT_NEAR (note.centsOffset, 0.0, 10.0);
}

TEST (SilentReadModes, AToneWhoseWeakFundamentalSoundsKeepsItsRead)
{
    // Its fundamental a twenty-fifth of its loudest partial and its third a tenth (the odd
    // partials weak, as in a tone with a weak first partial), over a neighbour's ring a fifth under.
    auto tone = partials ({{0.0, 0.02}, {12.0, 0.5}, {12.0 * std::log2 (3.0), 0.05}, {24.0, 0.2}}, 86.0);
    const auto ring = partials ({{0.0, 0.2}}, 80.0);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] += ring[i];
    const auto note = movedNote (tone, 86);
    EXPECT_EQ (note.midiNote, 86);
    EXPECT_NEAR (note.centsOffset, 0.0, 1e-9);
}

TEST (SilentReadModes, ABellsStrikeNoteWhoseThirdSoundsKeepsItsRead)
{
    // A strike note that does not sound itself: its second, third and fourth partials do, over a
    // partial a fourth or so under it.
    const auto bell = partials ({{-6.0, 0.3}, {12.0, 0.6}, {12.0 * std::log2 (3.0), 0.5}, {24.0, 1.0}}, 74.0);
    const auto note = movedNote (bell, 74);
    EXPECT_EQ (note.midiNote, 74);
    EXPECT_NEAR (note.centsOffset, 0.0, 1e-9);
}
