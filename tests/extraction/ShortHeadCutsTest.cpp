// A chorused voice's held note read as a short head and the same key's body just after it joins
// into one note; a repeat of the key whose new attack brings another spectrum in, a body after a
// rest, a head too long to be one, and a neighbouring key's note straight after keep both notes. A
// body of the head's key whose level does not climb out of the cut joins too, though its spectrum
// changed; played again, a key up, or read after a gap, it stays apart.

#include "extraction/ShortHeadCuts.h"
#include "JobOnSamples.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillotone::extract;
using namespace jobtest;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;
    constexpr int kKey = 60;
    constexpr int kPartials = 8;

    double hzOf (double midi)
    {
        return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0);
    }

    // Two layers a few cents apart of partials 1/h over [from, to) with 20 ms ramps at both ends:
    // the layers beat, as a pad's or an ensemble's do. A struck note's partials over the second
    // start loud and fall to the held level over its first quarter second, a fresh attack's brightness.
    void addChorusedVoice (std::vector<float>& samples, double from, double to, int key, bool struck, int seed)
    {
        juce::Random random (seed);
        double phase[2][kPartials];
        for (auto& layer : phase)
            for (auto& p : layer)
                p = kTwoPi * random.nextDouble();
        const double f = hzOf (key);
        const auto first = (size_t)(from * kRate), last = std::min (samples.size(), (size_t)(to * kRate));
        for (size_t i = first; i < last; ++i)
        {
            const double t = (double)i / kRate - from;
            const double envelope = std::min ({1.0, t / 0.02, (to - from - t) / 0.02});
            double v = 0.0;
            for (int h = 1; h <= kPartials; ++h)
            {
                const double bright = struck && h >= 3 ? 30.0 * std::exp (-t / 0.1) : 0.0;
                const double a = (1.0 / h) * (1.0 + bright);
                for (int layer = 0; layer < 2; ++layer)
                    v += a * std::sin (kTwoPi * f * h * (layer == 0 ? 1.0 : 1.0015) * t + phase[layer][h - 1]);
            }
            samples[i] += (float)(0.05 * envelope * v);
        }
    }

    std::vector<ExtractedNote> afterThePass (const std::vector<float>& samples, std::vector<ExtractedNote> notes)
    {
        joinShortHeadsToTheSameSoundRightAfterThem (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        return notes;
    }
} // namespace

TEST (ShortHeadCuts, AShortHeadJoinsTheSameSoundRightAfterItAndNothingElseDoes)
{
    struct Row
    {
        const char* what;
        bool playedAgain;  // the body is a new struck note of its own (else the head's sound held on)
        double headEndSec; // the head is read from 0.1 s to here
        double bodyFromSec;
        int bodyKey;
        bool joins;
    };
    const Row rows[] = {
        {"a held note cut just after it opened", false, 0.2, 0.23, kKey, true},
        {"a held note cut with no gap", false, 0.2, 0.2, kKey, true},
        {"a repeat struck straight after a short note", true, 0.2, 0.23, kKey, false},
        {"a body read after a rest", false, 0.2, 0.3, kKey, false},
        {"a head too long to be one", false, 0.3, 0.33, kKey, false},
        {"a neighbouring key straight after", true, 0.2, 0.23, kKey + 2, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        std::vector<float> samples ((size_t)(1.5 * kRate), 0.0f);
        if (row.playedAgain)
        {
            addChorusedVoice (samples, 0.1, row.headEndSec, kKey, false, 1);
            addChorusedVoice (samples, row.bodyFromSec, 1.0, row.bodyKey, true, 2);
        }
        else
        {
            addChorusedVoice (samples, 0.1, 1.0, kKey, false, 1);
        }
        const auto notes =
            afterThePass (samples, {noteAt (kKey, 0.1, row.headEndSec), noteAt (row.bodyKey, row.bodyFromSec, 1.0)});
        ASSERT_EQ (notes.size(), row.joins ? 1u : 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-9);
        EXPECT_EQ (notes[0].midiNote, kKey);
        if (row.joins)
        {
            EXPECT_NEAR (endSec (notes[0]), 1.0, 1e-9);
        }
        else
        {
            EXPECT_NEAR (endSec (notes[0]), row.headEndSec, 1e-9);
            EXPECT_NEAR (startSec (notes[1]), row.bodyFromSec, 1e-9);
        }
    }
}

TEST (ShortHeadCuts, TheLikenessOfASoundHeldOnIsHighAndOfAnotherKeyLow)
{
    std::vector<float> held ((size_t)(1.0 * kRate), 0.0f), changed ((size_t)(1.0 * kRate), 0.0f);
    addChorusedVoice (held, 0.1, 0.9, kKey, false, 1);
    addChorusedVoice (changed, 0.1, 0.4, kKey, false, 1);
    addChorusedVoice (changed, 0.4, 0.9, kKey + 3, false, 2);
    const double same = spectrumLikeness (held.data(), (int64_t)held.size(), kRate, 0.3, 0.38, 0.42, 0.5);
    const double other = spectrumLikeness (changed.data(), (int64_t)changed.size(), kRate, 0.3, 0.38, 0.42, 0.5);
    EXPECT_GT (same, 0.8);
    EXPECT_LT (other, 0.3);
    // A span outside the samples has no spectrum to compare.
    EXPECT_LT (spectrumLikeness (held.data(), (int64_t)held.size(), kRate, 1.2, 1.3, 0.42, 0.5), 0.0);
}

namespace
{
    // A held voice of two beating layers whose colour turns at cutSec, over a few ms, from partials
    // 1/h to its 3rd and 4th partials alone at about the same power: the spectra on the two sides
    // of the cut part while the level runs on. Played again, the first colour falls over 20 ms to
    // cutSec into a release 20 dB down, and the second opens out of it at againSec.
    void addRecolouredVoice (std::vector<float>& samples, double from, double cutSec, double to, double headMidi,
                             double bodyMidi, bool playedAgain, double againSec)
    {
        const double bodyAmplitude = 0.87; // two partials at the power of the 1/h series
        for (size_t i = (size_t)(from * kRate); i < std::min (samples.size(), (size_t)(to * kRate)); ++i)
        {
            const double t = (double)i / kRate;
            double head = std::clamp ((cutSec - t) / 0.005, 0.0, 1.0);
            double body = 1.0 - head;
            if (playedAgain)
            {
                head = t < againSec ? std::max (0.1, std::clamp ((cutSec - t) / 0.02, 0.0, 1.0)) : 0.0;
                body = std::clamp ((t - againSec) / 0.02, 0.0, 1.0);
            }
            const double envelope = std::min ({1.0, (t - from) / 0.02, (to - t) / 0.02});
            double v = 0.0;
            for (int layer = 0; layer < 2; ++layer)
            {
                const double detune = layer == 0 ? 1.0 : 1.0015;
                for (int h = 1; h <= kPartials; ++h)
                    v += head * (1.0 / h) * std::sin (kTwoPi * hzOf (headMidi) * h * detune * t + h);
                for (int h = 3; h <= 4; ++h)
                    v += body * bodyAmplitude * std::sin (kTwoPi * hzOf (bodyMidi) * h * detune * t + 2 * h);
            }
            samples[i] += (float)(0.05 * envelope * v);
        }
    }
} // namespace

TEST (ShortHeadCuts, AHeadJoinsABodyOfItsKeyWhoseLevelDoesNotClimbThoughItsSpectrumChanged)
{
    struct Row
    {
        const char* what;
        bool playedAgain;
        double bodyFromSec;
        double headMidi, bodyMidi; // the reads (key and cents)
        bool joins;
    };
    const Row rows[] = {
        {"a held note recoloured across the cut", false, 0.23, 60.0, 60.0, true},
        {"the same, the head read flat and the body sharp of one key", false, 0.23, 59.65, 60.3, true},
        {"the recoloured key played again straight after a short note", true, 0.23, 60.0, 60.0, false},
        {"a recoloured body a key up", false, 0.23, 60.0, 61.0, false},
        {"a recoloured body read 0.1 s after the head ends", false, 0.3, 60.0, 60.0, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        std::vector<float> samples ((size_t)(1.5 * kRate), 0.0f);
        addRecolouredVoice (samples, 0.1, 0.2, 1.0, row.headMidi, row.bodyMidi, row.playedAgain, row.bodyFromSec);
        // The fixture's spectra part: the likeness alone would keep the pieces apart.
        ASSERT_LT (spectrumLikeness (samples.data(), (int64_t)samples.size(), kRate, 0.12, 0.2, row.bodyFromSec + 0.02,
                                     row.bodyFromSec + 0.1),
                   0.45);
        auto head = noteAt ((int)std::lround (row.headMidi), 0.1, 0.2);
        head.centsOffset = 100.0 * (row.headMidi - head.midiNote);
        auto body = noteAt ((int)std::lround (row.bodyMidi), row.bodyFromSec, 1.0);
        body.centsOffset = 100.0 * (row.bodyMidi - body.midiNote);
        const auto notes = afterThePass (samples, {head, body});
        ASSERT_EQ (notes.size(), row.joins ? 1u : 2u) << describe (notes);
        EXPECT_NEAR (startSec (notes[0]), 0.1, 1e-9);
        EXPECT_EQ (notes[0].midiNote, head.midiNote);
        if (row.joins)
        {
            EXPECT_NEAR (endSec (notes[0]), 1.0, 1e-9);
        }
        else
        {
            EXPECT_NEAR (endSec (notes[0]), 0.2, 1e-9);
            EXPECT_NEAR (startSec (notes[1]), row.bodyFromSec, 1e-9);
        }
    }
}
