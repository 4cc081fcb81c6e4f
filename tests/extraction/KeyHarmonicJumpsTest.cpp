// A plucked voice's soft note under the ring of the one before, with no click at its start: the
// ringing note is cut where the new key's own harmonics leap from the floor, and the part after
// takes that key. A ring alone, a ring whose partial beats, a new pluck at the ring's own octave,
// and a held voice's soft key under a loud one stay whole.

#include "extraction/KeyHarmonicJumps.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kTempo = 120.0; // half a second a beat
    constexpr double kTwoPi = 2.0 * juce::MathConstants<double>::pi;

    double hzOf (double midi) { return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0); }

    // A plucked string: harmonics 1/h loud, a 4 ms onset, the whole tone falling by e every
    // decaySec (0: held at its level) until endSec. beatHz adds a second partial that far above the
    // third harmonic, beating against it.
    void addPluck (std::vector<float>& samples, double midi, double atSec, double endSec, double amplitude,
                   double decaySec, double beatHz = 0.0)
    {
        const double f0 = hzOf (midi);
        const auto from = (size_t)(atSec * kRate), to = std::min (samples.size(), (size_t)(endSec * kRate));
        for (size_t i = from; i < to; ++i)
        {
            const double t = (double)(i - from) / kRate;
            const double envelope = amplitude * std::min (1.0, t / 0.004) * (decaySec > 0.0 ? std::exp (-t / decaySec) : 1.0)
                                    * std::min (1.0, (endSec - atSec - t) / 0.005);
            double s = 0.0;
            for (int h = 1; h <= 8 && h * f0 < 0.45 * kRate; ++h)
                s += std::sin (kTwoPi * h * f0 * t) / h;
            if (beatHz > 0.0)
                s += std::sin (kTwoPi * (3.0 * f0 + beatHz) * t) / 3.0;
            samples[i] += (float)(envelope * s);
        }
    }

    ExtractedNote noteAt (double fromSec, double toSec, int key)
    {
        ExtractedNote n;
        n.midiNote = key;
        n.startBeat = fromSec * kTempo / 60.0;
        n.lengthBeats = (toSec - fromSec) * kTempo / 60.0;
        return n;
    }

    double sec (double beats) { return beats * 60.0 / kTempo; }

    // Three plucks of the voice alone (keys 60, 62 and 64), each found as its own note, then the
    // ringing key 60 from 2.0 s found as one note to 2.8 s, a second key (if any) plucked under it.
    struct Take
    {
        std::vector<float> samples;
        std::vector<ExtractedNote> notes;
    };
    Take takeOf (double decaySec, int secondKey, double secondAt, double secondAmplitude, double beatHz)
    {
        Take take;
        take.samples.assign ((size_t)(3.2 * kRate), 0.0f);
        juce::Random random (7);
        for (auto& s : take.samples)
            s = 0.0005f * (random.nextFloat() * 2.0f - 1.0f);
        for (int j = 0; j < 3; ++j)
        {
            const double at = 0.2 + 0.6 * j;
            addPluck (take.samples, 60 + 2 * j, at, at + 0.55, 0.3, decaySec);
            take.notes.push_back (noteAt (at, at + 0.55, 60 + 2 * j));
        }
        addPluck (take.samples, 60, 2.0, 2.8, 0.3, decaySec, beatHz);
        if (secondKey > 0)
            addPluck (take.samples, secondKey, secondAt, 2.8, secondAmplitude, decaySec);
        take.notes.push_back (noteAt (2.0, 2.8, 60));
        return take;
    }
} // namespace

TEST (KeyHarmonicJumps, ASoftPluckUnderTheRingIsCutAtItsLeapAndTakesItsKey)
{
    struct Case
    {
        const char* what;
        double decaySec;
        int secondKey;
        double secondAt, secondAmplitude, beatHz;
        bool splits;
    };
    const Case cases[] = {
        {"a step up, a third as loud as the ring", 0.25, 62, 2.3, 0.03, 0.0, true},
        {"a semitone up, half as loud", 0.25, 61, 2.25, 0.055, 0.0, true},
        {"a whole step down, three quarters as loud", 0.25, 58, 2.4, 0.045, 0.0, true},
        // Guards: nothing new under the ring, the ring's own third harmonic beating, a pluck at
        // the ring's octave (its even harmonics), and a held voice's soft key under a loud one.
        {"the ring alone", 0.25, 0, 0.0, 0.0, 0.0, false},
        {"the ring's third harmonic beating", 0.25, 0, 0.0, 0.0, 7.0, false},
        {"a pluck at the ring's octave", 0.25, 72, 2.3, 0.03, 0.0, false},
        {"a held voice's soft key", 0.0, 62, 2.3, 0.1, 0.0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto take = takeOf (c.decaySec, c.secondKey, c.secondAt, c.secondAmplitude, c.beatHz);
        const auto before = take.notes;
        splitRingingNotesWhereAnotherKeysHarmonicsLeapIn (take.notes, take.samples.data(), (int64_t)take.samples.size(),
                                                          kRate, kTempo, 0.0, 0.05);
        // The voice's first three notes stand alone in every take.
        ASSERT_GE (take.notes.size(), before.size());
        for (size_t j = 0; j < 3; ++j)
        {
            EXPECT_EQ (take.notes[j].midiNote, before[j].midiNote);
            EXPECT_DOUBLE_EQ (take.notes[j].lengthBeats, before[j].lengthBeats);
        }
        if (!c.splits)
        {
            ASSERT_EQ (take.notes.size(), before.size());
            EXPECT_EQ (take.notes[3].midiNote, 60);
            EXPECT_DOUBLE_EQ (take.notes[3].startBeat, before[3].startBeat);
            EXPECT_DOUBLE_EQ (take.notes[3].lengthBeats, before[3].lengthBeats);
            continue;
        }
        ASSERT_EQ (take.notes.size(), before.size() + 1);
        const auto& ring = take.notes[3];
        const auto& pluck = take.notes[4];
        EXPECT_EQ (ring.midiNote, 60);
        EXPECT_NEAR (sec (ring.startBeat), 2.0, 1e-9);
        EXPECT_NEAR (sec (ring.startBeat + ring.lengthBeats), c.secondAt, 0.02);
        EXPECT_EQ (pluck.midiNote, c.secondKey);
        EXPECT_NEAR (sec (pluck.startBeat), sec (ring.startBeat + ring.lengthBeats), 1e-9);
        EXPECT_NEAR (sec (pluck.startBeat + pluck.lengthBeats), 2.8, 1e-9);
    }
}
