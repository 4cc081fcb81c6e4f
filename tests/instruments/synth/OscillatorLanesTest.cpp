// The chunked oscillators (unison voices as packed lanes) against the sample-by-sample oscillators
// they replace when cross modulation is off: for every shaper, plain and factory tables, one and
// sixteen unison voices, with a shape change half-way so the per-sample ramps are exercised too.

#include "instruments/synth/BuiltInSynth.h"
#include "support/AllocationGuard.h"

#include "SynthTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    struct Setup
    {
        int shape;
        int unison;
        // Affects the first oscillator only: a factory wavetable when true, a plain wave when
        // false. The second oscillator plays the same wave in both cases.
        bool factory;
    };

    // Both renders of a comparison go through here, so they differ only in the oscillator path.
    // The fixed voice seeds matter most: with different random starts the two outputs could not be
    // subtracted sample by sample.
    void configure (BuiltInSynth& s, const Setup& c)
    {
        if (c.factory)
        {
            s.loadFactoryWavetable (3, 0);
            s.setWavetablePosition (0.3, 0);
            s.setWavetableSpread (0.5, 0);
        }
        else
            s.setOscWave (1, 0);
        s.setOscWave (3, 1);
        s.setOscOn (true, 1);
        for (int osc = 0; osc < 2; ++osc)
        {
            s.setUnison (c.unison, osc);
            s.setDetune (25.0, osc);
            s.setOscShape (c.shape, 0.6, osc);
        }
        s.setFilterOn (true);
        s.setFilterCutoff (5000.0);
        s.setSustain (1.0);
        s.setVoiceSeeds (11);
        s.prepareToPlay (rate);
    }

    // One second of a held A3, the shape amount moved to 0.9 half-way through.
    std::vector<float> renderSecond (const Setup& c, bool perSample)
    {
        BuiltInSynth s;
        configure (s, c);
        s.setPerSampleOscillators (perSample);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        // 94 blocks of 512 run, 48128 samples in all, since the last block is rendered whole.
        // Block 47 therefore starts exactly half-way, at sample 24064.
        for (int b = 0; b * blockSize < (int)rate; ++b)
        {
            juce::MidiBuffer midi;
            // The cast selects JUCE's 0 to 127 velocity overload; the other one takes a float from
            // 0 to 1.
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (2, 57, (juce::uint8)100), 0);
            if (b == 47)
                for (int osc = 0; osc < 2; ++osc)
                    s.setOscShape (c.shape, 0.9, osc);
            buffer.clear();
            s.renderNextBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return out;
    }

    std::string describe (const Setup& c)
    {
        return "shape " + std::to_string (c.shape) + ", unison " + std::to_string (c.unison) +
               (c.factory ? ", factory table" : ", saw");
    }

    // Seven shapes, two unison counts and two table kinds make 28 setups, each rendered twice by
    // the tests that compare.
    std::vector<Setup> everySetup()
    {
        std::vector<Setup> all;
        for (int shape = 0; shape <= 6; ++shape)
            for (int unison : {1, 16})
                for (bool factory : {false, true})
                    all.push_back ({shape, unison, factory});
        return all;
    }
} // namespace

TEST (OscillatorLanes, EveryShaperMatchesTheSampleBySampleOscillatorWithin90Decibels)
{
    for (const auto& c : everySetup())
    {
        const auto reference = renderSecond (c, true);
        const auto chunked = renderSecond (c, false);
        ASSERT_EQ (reference.size(), chunked.size());
        double signal = 0.0, error = 0.0;
        for (size_t i = 0; i < reference.size(); ++i)
        {
            signal += (double)reference[i] * reference[i];
            const double d = (double)chunked[i] - reference[i];
            error += d * d;
        }
        // Also keeps the division below away from zero, and stops a pair of silent renders from
        // passing as a perfect match.
        ASSERT_GT (signal, 1.0) << describe (c) << ": the note sounds";
        // Error and signal are energies, hence the factor 10: -90 dB is a ratio of 1e-9. The added
        // 1e-30 keeps the logarithm finite at -300 dB when both renders are identical.
        EXPECT_LT (10.0 * std::log10 (error / signal + 1e-30), -90.0) << describe (c);
    }
}

TEST (OscillatorLanes, HeldNoteSpectrumMatchesTheReferenceInEveryAudiblePartial)
{
    // Note 57 is twelve semitones below 69, so f0 is 220 Hz and the loop below visits partials 1
    // to 90, the last at 19800 Hz.
    const double f0 = 440.0 * std::pow (2.0, (57 - 69) / 12.0);
    for (const auto& c : everySetup())
    {
        if (c.factory)
            continue;
        const auto reference = renderSecond (c, true);
        const auto chunked = renderSecond (c, false);
        // The steady second half, after the shape change has settled.
        const int n = 16384;
        // The last 16384 samples start at 31744, which is 7680 samples after the shape change.
        const float* r = reference.data() + reference.size() - n;
        const float* x = chunked.data() + chunked.size() - n;
        double strongest = 0.0;
        std::vector<double> ref, got;
        for (int h = 1; h * f0 < 20000.0; ++h)
        {
            ref.push_back (synthtest::amplitudeAt (r, n, rate, h * f0));
            got.push_back (synthtest::amplitudeAt (x, n, rate, h * f0));
            strongest = std::max (strongest, ref.back());
        }
        int checked = 0;
        for (size_t h = 0; h < ref.size(); ++h)
        {
            // Partials more than 60 dB below the strongest are too weak to compare. One of zero
            // gives minus infinity and is skipped as well, so the ratio below does not divide by
            // zero.
            if (20.0 * std::log10 (ref[h] / strongest) < -60.0)
                continue;
            ++checked;
            EXPECT_NEAR (20.0 * std::log10 (got[h] / ref[h]), 0.0, 1.0) << describe (c) << ", partial " << h + 1;
        }
        // Without this the test could pass with nearly all partials skipped.
        EXPECT_GT (checked, 3) << describe (c);
    }
}

TEST (OscillatorLanes, FullLoadWithEveryShaperRendersWithoutAllocating)
{
    for (int shape = 0; shape <= 6; ++shape)
    {
        BuiltInSynth s;
        configure (s, {shape, 16, false});
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer notes;
        // One note on each of 14 channels, from note 42 to note 81 in steps of three, each with
        // sixteen unison voices on both oscillators.
        for (int ch = 2; ch <= 15; ++ch)
            notes.addEvent (juce::MidiMessage::noteOn (ch, 36 + 3 * ch, (juce::uint8)100), 0);
        const juce::MidiBuffer none;
        // Created after the synth, the buffer and the MIDI events, whose own allocations must not
        // count. The first guarded block includes the note starts, the next eight the held notes.
        testenv::ScopedAllocationGuard guard;
        s.renderNextBlock (buffer, notes);
        for (int b = 0; b < 8; ++b)
            s.renderNextBlock (buffer, none);
        EXPECT_EQ (guard.allocations(), 0) << "shape " << shape;
        // Confirms that the load was real: a synth that dropped the notes would not allocate
        // either.
        EXPECT_GT (synthtest::rms (buffer.getReadPointer (0), blockSize), 1e-3) << "shape " << shape;
    }
}
