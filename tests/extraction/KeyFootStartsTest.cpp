// A key the frames took up well before it sounded (its harmonics still on the floor at the placed
// start, then climbing steeply) starts where it rises, and the note before keeps its end; a start
// placed at its attack, a slow swell that began at its placed start, and a key that was sounding
// already stay where they were.

#include "extraction/KeyFootStarts.h"
#include "JobOnSamples.h"
#include "SyntheticAudio.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr double kTempo = 120.0; // half a second a beat

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        startNotesPlacedAheadOfTheirKeyWhereItRises (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo,
                                                     0.0, 0.04);
        return notes;
    }
} // namespace

TEST (KeyFootStarts, AKeyTakenUpBeforeItSoundsStartsWhereItRises)
{
    struct Case
    {
        const char* what;
        int first, second;
        double firstUpSec, firstFadeSec; // the first key goes up here, fading over firstFadeSec
        double firstEndSec, placedSec;   // where the frames ended the first note and started the second
    };
    const Case cases[] = {
        // Legato: the first key still sounds at full level when the second comes in at 0.6 s.
        {"a step up under the last key", 64, 67, 0.6, 0.05, 0.52, 0.52},
        {"a leap down under the last key", 71, 62, 0.6, 0.05, 0.51, 0.51},
        // Detached: the first key has faded into a short rest, the second taken up in it.
        {"after a short rest", 64, 69, 0.45, 0.01, 0.46, 0.53},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addSwellingKey (samples, c.first, 0.1, c.firstUpSec, 0.01, c.firstFadeSec);
        synth::addSwellingKey (samples, c.second, 0.6, 1.3, 0.01, 0.05);
        const auto notes = afterThePass (
            samples, {jobtest::noteAt (c.first, 0.1, c.firstEndSec), jobtest::noteAt (c.second, c.placedSec, 1.3)});
        ASSERT_EQ (notes.size(), 2u);
        // Within the scoring's onset tolerance of the key-down (the window's leading edge reads
        // the rise a little ahead of it), and later than placed.
        EXPECT_NEAR (jobtest::startSec (notes[1]), 0.6, 0.05) << jobtest::describe (notes);
        EXPECT_GT (jobtest::startSec (notes[1]), c.placedSec + 0.02);
        EXPECT_NEAR (jobtest::endSec (notes[1]), 1.3, 1e-9);
        EXPECT_NEAR (jobtest::startSec (notes[0]), 0.1, 1e-9);
        EXPECT_NEAR (jobtest::endSec (notes[0]), c.firstEndSec, 1e-9);
        EXPECT_EQ (notes[0].midiNote, c.first);
        EXPECT_EQ (notes[1].midiNote, c.second);
    }
}

TEST (KeyFootStarts, StartsAtTheAttackSlowSwellsAndKeysSoundingAlreadyStay)
{
    struct Case
    {
        const char* what;
        double secondOnSec, secondSwellSec; // the second key (67) comes in here, swelling this long
        double heldLevel;                   // it sounds under the first key from 0.1 s at this level (0: not)
        double placedSec;
    };
    const Case cases[] = {
        // The key's attack, where the frames put it.
        {"an attack placed right", 0.6, 0.01, 0.0, 0.6},
        // A slow swell that begins at its placed start: its climb has no floor after the start.
        {"a swell from its start", 0.6, 0.3, 0.0, 0.6},
        // The second key sounding under the first all along barely climbs at its key-down.
        {"a key sounding already", 0.6, 0.01, 0.4, 0.52},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addSwellingKey (samples, 64, 0.1, 0.6, 0.01, 0.05);
        synth::addSwellingKey (samples, 67, c.secondOnSec, 1.3, c.secondSwellSec, 0.05);
        if (c.heldLevel > 0.0)
            synth::addSwellingKey (samples, 67, 0.1, 0.6, 0.01, 0.05, c.heldLevel);
        const auto notes =
            afterThePass (samples, {jobtest::noteAt (64, 0.1, c.placedSec), jobtest::noteAt (67, c.placedSec, 1.3)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (jobtest::startSec (notes[1]), c.placedSec, 1e-9) << jobtest::describe (notes);
        EXPECT_NEAR (jobtest::endSec (notes[0]), c.placedSec, 1e-9);
    }
}

TEST (KeyFootStarts, AStartAtALevelStepStaysAndAShortNoteKeepsItsLength)
{
    // A start at an attack in the level stays, though the key's own harmonics rise only later:
    // here a low thump under the last key where the frames placed the next.
    {
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addSwellingKey (samples, 64, 0.1, 0.6, 0.01, 0.05);
        synth::addSwellingKey (samples, 67, 0.6, 1.3, 0.01, 0.05);
        for (auto i = (size_t)(0.52 * kRate); i < (size_t)(0.62 * kRate); ++i)
        {
            const double t = (double)i / kRate - 0.52;
            samples[i] += (float)(0.5 * std::exp (-t / 0.02) * std::sin (kTwoPi * 60.0 * t));
        }
        const auto notes =
            afterThePass (samples, {jobtest::noteAt (64, 0.1, 0.52), jobtest::noteAt (67, 0.52, 1.3)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (jobtest::startSec (notes[1]), 0.52, 1e-9) << jobtest::describe (notes);
    }
    // A note too short to leave its shortest length after the rise stays as it is.
    {
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        synth::addSwellingKey (samples, 64, 0.1, 0.6, 0.01, 0.05);
        synth::addSwellingKey (samples, 67, 0.6, 0.66, 0.01, 0.01);
        const auto notes =
            afterThePass (samples, {jobtest::noteAt (64, 0.1, 0.52), jobtest::noteAt (67, 0.52, 0.62)});
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR (jobtest::startSec (notes[1]), 0.52, 1e-9) << jobtest::describe (notes);
    }
}
