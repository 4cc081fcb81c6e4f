// Notes whose attack is a noisy burst and whose tone only follows it, in the gaps between the
// notes the frames found: a fast run of slapped bass notes comes back a note an attack at each
// note's key; bursts with no tone after them, and clicks over a tone that rings on, add nothing.

#include "extraction/AttackTones.h"

#include "StruckStrokes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = struck::kRate;
    constexpr double kTempo = struck::kTempo;
    constexpr double kTwoPi = 6.283185307179586;

    double sec (double beats) { return beats * 60.0 / kTempo; }

    // A burst of white noise at onset, burstSec long, falling away from amplitude.
    void addBurst (std::vector<float>& samples, double onset, double burstSec, double amplitude, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> u (-1.0, 1.0);
        for (auto i = (size_t)(onset * kRate); i < samples.size() && (double)i / kRate < onset + burstSec; ++i)
        {
            const double t = (double)i / kRate - onset;
            samples[i] += (float)(amplitude * (1.0 - t / burstSec) * u (rng));
        }
    }

    // Room noise under everything, 60 dB under full scale.
    void addRoomNoise (std::vector<float>& samples)
    {
        std::mt19937 rng (99);
        std::uniform_real_distribution<double> u (-1.0, 1.0);
        for (auto& x : samples)
            x += (float)(0.001 * u (rng));
    }

    // A slapped string: a noise burst, then a harmonic tone (partials 1/h) that starts a third of a
    // semitone sharp and settles, decaying over decaySec, ending at offset.
    void addSlap (std::vector<float>& samples, double key, double onset, double offset, unsigned seed)
    {
        addBurst (samples, onset, 0.015, 0.5, seed);
        const double hz = struck::hzOf (key);
        double phase = 0.0;
        for (auto i = (size_t)(onset * kRate); i < samples.size() && (double)i / kRate < offset; ++i)
        {
            const double t = (double)i / kRate - onset;
            const double f = hz * std::pow (2.0, (1.0 / 3.0) * std::exp (-t / 0.02) / 12.0);
            phase += kTwoPi * f / kRate;
            const double envelope = std::min (1.0, t / 0.004) * std::exp (-t / 0.15) * std::min (1.0, (offset - (double)i / kRate) / 0.001);
            double v = 0.0;
            for (int h = 1; h <= 8; ++h)
                v += std::sin (h * phase) / h;
            samples[i] += (float)(0.25 * envelope * v);
        }
    }
} // namespace

// Five slapped bass notes 90 ms apart, each ringing until the next, between a note the frames
// found (ended early) and another: each comes back as a note at its settled key (not the sharp
// start), from within 30 ms of its attack and ending by the next; the notes found stay.
TEST (AttackTones, EachSlappedNoteOfARunInAGapBecomesANoteAtItsKey)
{
    const double keys[] = {50, 48, 47, 45, 48};
    std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
    // The first note rings on to the run, past where the frames ended it.
    addSlap (samples, 43, 0.3, 0.5, 1);
    for (size_t k = 0; k < std::size (keys); ++k)
        addSlap (samples, keys[k], 0.5 + 0.09 * (double)k, k + 1 < std::size (keys) ? 0.5 + 0.09 * (double)(k + 1) : 1.0, 2 + (unsigned)k);
    addSlap (samples, 49, 1.0, 1.4, 9);
    addRoomNoise (samples);
    std::vector<ExtractedNote> notes{struck::noteAt (0.3, 0.45, 43), struck::noteAt (1.0, 1.4, 49)};
    addNotesWhoseToneFollowsANoisyAttack (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);

    ASSERT_EQ (notes.size(), std::size (keys) + 2);
    EXPECT_EQ (notes.front().midiNote, 43);
    EXPECT_NEAR (sec (notes.front().startBeat), 0.3, 1e-9);
    EXPECT_EQ (notes.back().midiNote, 49);
    for (size_t k = 0; k < std::size (keys); ++k)
    {
        SCOPED_TRACE (k);
        const auto& n = notes[k + 1];
        EXPECT_EQ (n.midiNote, (int)keys[k]);
        EXPECT_NEAR (sec (n.startBeat), 0.5 + 0.09 * (double)k, 0.03);
        EXPECT_GE (sec (n.lengthBeats), 0.04);
        EXPECT_LE (sec (n.startBeat + n.lengthBeats), k + 1 < std::size (keys) ? 0.5 + 0.09 * (double)(k + 1) + 0.02 : 1.0);
    }
}

// Bursts of noise with no tone after them (key noise, a damped string's thump) in the gap start
// nothing; nor do clicks over a tone that rings on through the gap at its own level, nor the
// strokes of a bar, whose modes are no harmonic series (the struck passes read those).
TEST (AttackTones, BurstsWithoutAToneAndClicksOverARingAddNothing)
{
    {
        SCOPED_TRACE ("bursts alone");
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        addSlap (samples, 43, 0.1, 0.45, 1);
        for (int k = 0; k < 5; ++k)
            addBurst (samples, 0.5 + 0.09 * k, 0.03, 0.5, 20 + (unsigned)k);
        addSlap (samples, 49, 1.0, 1.4, 9);
        addRoomNoise (samples);
        std::vector<ExtractedNote> notes{struck::noteAt (0.1, 0.45, 43), struck::noteAt (1.0, 1.4, 49)};
        addNotesWhoseToneFollowsANoisyAttack (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        EXPECT_EQ (notes.size(), 2u);
    }
    {
        SCOPED_TRACE ("clicks over a ring");
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        addSlap (samples, 43, 0.1, 0.45, 1);
        // A steady tone from under the first note through the gap, louder than the clicks on it.
        const double hz = struck::hzOf (55);
        for (auto i = (size_t)(0.2 * kRate); i < (size_t)(0.98 * kRate); ++i)
        {
            const double t = (double)i / kRate;
            double v = 0.0;
            for (int h = 1; h <= 6; ++h)
                v += std::sin (kTwoPi * h * hz * t) / h;
            samples[i] += (float)(0.3 * v);
        }
        for (int k = 0; k < 5; ++k)
            addBurst (samples, 0.5 + 0.09 * k, 0.004, 0.15, 30 + (unsigned)k);
        addSlap (samples, 49, 1.0, 1.4, 9);
        addRoomNoise (samples);
        std::vector<ExtractedNote> notes{struck::noteAt (0.1, 0.45, 43), struck::noteAt (1.0, 1.4, 49)};
        addNotesWhoseToneFollowsANoisyAttack (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        EXPECT_EQ (notes.size(), 2u);
    }
    {
        SCOPED_TRACE ("a bar's strokes");
        std::vector<float> samples ((size_t)(1.6 * kRate), 0.0f);
        addSlap (samples, 43, 0.3, 0.5, 1);
        const std::vector<std::pair<double, double>> bar = {{1.0, 0.2}, {2.76, 0.12}, {5.4, 0.08}};
        const double keys[] = {64, 67, 71, 69, 74};
        for (size_t k = 0; k < std::size (keys); ++k)
        {
            addBurst (samples, 0.5 + 0.09 * (double)k, 0.01, 0.4, 40 + (unsigned)k);
            struck::addStroke (samples, keys[k], 0.5 + 0.09 * (double)k, bar, 0.3);
        }
        addSlap (samples, 49, 1.0, 1.4, 9);
        addRoomNoise (samples);
        std::vector<ExtractedNote> notes{struck::noteAt (0.3, 0.45, 43), struck::noteAt (1.0, 1.4, 49)};
        addNotesWhoseToneFollowsANoisyAttack (notes, samples.data(), (int64_t)samples.size(), kRate, kTempo, 0.0, 0.04);
        EXPECT_EQ (notes.size(), 2u);
    }
}
