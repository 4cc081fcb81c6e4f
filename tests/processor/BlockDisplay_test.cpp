// What the audio block publishes for the interface: meters, scope rings, held notes
// and the tuner's frequencies.

#include "processor/QuillotoneAudioProcessor.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using quillotone::BlockDisplay;

    // Flat channels make the expected peak and each stored scope sample known in advance, so the
    // tests can compare against the arguments themselves.
    juce::AudioBuffer<float> constant (int samples, float left, float right)
    {
        juce::AudioBuffer<float> b (2, samples);
        juce::FloatVectorOperations::fill (b.getWritePointer (0), left, samples);
        juce::FloatVectorOperations::fill (b.getWritePointer (1), right, samples);
        return b;
    }

    TEST (BlockDisplay, MetersTakeEachChannelsPeak)
    {
        BlockDisplay d;
        auto a = constant (20, 0.5f, -0.7f);
        // One negative sample among +0.5 values: the left meter must read 0.9, which needs both a
        // scan of the whole channel and the absolute value. The first sample or a signed maximum
        // would give 0.5.
        a.setSample (0, 3, -0.9f);
        {
            EXPECT_NO_ALLOCATION (d.meter (a));
        }
        EXPECT_FLOAT_EQ (d.peakLeft(), 0.9f);
        EXPECT_FLOAT_EQ (d.peakRight(), 0.7f);
        EXPECT_FLOAT_EQ (d.peakOverall(), 0.9f);

        // A quieter block follows on the same object. The meters drop from 0.9 to 0.25 at once, so
        // they show the latest block and hold no earlier peak.
        d.meter (constant (28, 0.25f, 0.0f));
        EXPECT_FLOAT_EQ (d.peakLeft(), 0.25f);
        EXPECT_FLOAT_EQ (d.peakRight(), 0.0f);
        EXPECT_FLOAT_EQ (d.peakOverall(), 0.25f);
    }

    TEST (BlockDisplay, ScopeRingsWrapAndMarkEachBeatOnce)
    {
        BlockDisplay d;
        constexpr double rate = 48000.0, tempo = 120.0; // 24000 samples a beat
        struct Case
        {
            double position;
            bool playing;
            int markerOffset; // -1: no new marker
        };
        // The cases run in order on one object, because marking depends on what was marked before.
        // A block of 512 samples spans about 0.021 beat, so from 0.99 beat 1 lies 0.01 * 24000 =
        // 240 samples in and is marked, and the block at 1.0 must not mark it again. The stopped
        // block at 1.99 also reaches beat 2 but leaves it unmarked, so the last case can still
        // mark it at sample 100.
        const Case cases[] = {
            {0.75, true, -1},  // the next beat is 6000 samples away
            {0.99, true, 240}, // 0.01 beat ahead
            {1.0, true, -1},   // beat 1 again: already marked
            {1.99, false, -1}, // stopped: no markers
            {2.0 - 100.0 / 24000.0, true, 100},
        };
        uint32_t markers = 0;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.position);
            // Taken before the write, since writeScope moves the index on. Masking with size - 1
            // works as a modulo because the ring size, 16384, is a power of two.
            const int start = d.scopeIndex();
            auto block = constant (512, (float)c.position, -(float)c.position);
            {
                EXPECT_NO_ALLOCATION (d.writeScope (block, c.position, c.playing, tempo, rate));
            }
            EXPECT_EQ (d.scopeIndex(), (start + 512) & (BlockDisplay::scopeRingSize - 1));
            // Exact comparison is fine here: the ring must hold the very float the block was
            // filled with. The first left and last right sample are checked, so a short copy or
            // swapped channels would show.
            EXPECT_EQ (d.scopeRing (0)[(size_t)start], (float)c.position);
            EXPECT_EQ (d.scopeRing (1)[(size_t)((start + 511) & (BlockDisplay::scopeRingSize - 1))],
                       -(float)c.position);
            EXPECT_EQ (d.scopePlaying(), c.playing);
            // The position is published for the stopped block too, so the interface can show where
            // the transport rests.
            EXPECT_EQ (d.scopePosition(), c.position);
            if (c.markerOffset >= 0)
            {
                // The expected count goes up inside the macro, which is sound because gtest
                // evaluates each argument once.
                EXPECT_EQ (d.beatMarkerCount(), ++markers);
                EXPECT_EQ (d.beatMarkerIndex(), (start + c.markerOffset) & (BlockDisplay::scopeRingSize - 1));
            }
            else
                EXPECT_EQ (d.beatMarkerCount(), markers);
        }
        // 40 blocks of 512 wrap the 16384-sample ring.
        for (int i = 0; i < 40; ++i)
        {
            auto block = constant (512, 0.1f, 0.1f);
            d.writeScope (block, 0.0, false, tempo, rate);
        }
        // 45 blocks make 23040 samples, so the index has gone round once and stands at 23040 -
        // 16384 = 6656.
        EXPECT_EQ (d.scopeIndex(), (5 * 512 + 40 * 512) % BlockDisplay::scopeRingSize);
    }

    // Channel 2 gets 64 before 60 and must report 60: the first pitch is the lowest held number,
    // not the earliest one set. The mask uses bit channel - 1, so channels 2 and 5 give bits 1 and
    // 4.
    TEST (BlockDisplay, HeldNotesGiveEachChannelsFirstPitch)
    {
        BlockDisplay d;
        quillotone::ChannelNoteSet held;
        held.set (2, 64);
        held.set (2, 60);
        held.set (5, 70);
        // Seventeen entries let the MIDI channel, 1 to 16, index the array directly. Values are
        // fractions of the bend range: 0.5 of 48 semitones is +24, and -0.25 is -12.
        std::array<float, 17> bend{};
        bend[2] = 0.5f;
        bend[5] = -0.25f;
        d.publishHeldInput (held, bend, 48.0);
        EXPECT_EQ (d.heldChannelMask(), (1u << 1) | (1u << 4));
        EXPECT_FLOAT_EQ (d.heldChannelPitch (2), 60.0f + 24.0f);
        EXPECT_FLOAT_EQ (d.heldChannelPitch (5), 70.0f - 12.0f);
        // The bends are left in place, so the empty mask has to come from the notes alone.
        held.clearAll();
        d.publishHeldInput (held, bend, 48.0);
        EXPECT_EQ (d.heldChannelMask(), 0u);
    }

    // Channel 1 bends over the third argument of trackPitch, 12 semitones, and channel 3 over the
    // fourth, 48. Note 57 with the wheel half way up sounds at 57 + 6 = 63. Note 20 on channel 16
    // would be the lowest if it counted.
    TEST (BlockDisplay, TunerFollowsNotesAndBendsPerChannel)
    {
        BlockDisplay d;
        auto hz = [] (double note) { return (float)(440.0 * std::pow (2.0, (note - 69.0) / 12.0)); };
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::noteOn (3, 69, 0.8f), 0);
        m.addEvent (juce::MidiMessage::noteOn (1, 57, 0.8f), 1);
        m.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + 4096), 2); // half of channel 1's range
        m.addEvent (juce::MidiMessage::noteOn (16, 20, 0.8f), 3);       // channel 16 is not shown
        d.trackPitch (m, 0.0, 12.0, 48.0);
        // The wheel move came after both notes, so the last frequency is that of the bent channel
        // 1 at its new pitch, not that of a note as it was struck.
        EXPECT_NEAR (d.lastFrequency(), hz (63.0), 0.01);
        EXPECT_NEAR (d.lowestFrequency(), hz (63.0), 0.01);
        EXPECT_NEAR (d.highestFrequency(), 440.0f, 0.01);

        m.clear();
        // Note 69 is still held from the previous call, so notes must survive between blocks. The
        // bend takes it to 57, and the second argument, a shift in semitones, lifts it to 59. With
        // channel 1 released, lowest and highest are the same note.
        m.addEvent (juce::MidiMessage::pitchWheel (3, 8192 - 2048), 0); // a quarter of 48 down
        m.addEvent (juce::MidiMessage::noteOff (1, 57), 1);
        d.trackPitch (m, 2.0, 12.0, 48.0);
        EXPECT_NEAR (d.lowestFrequency(), hz (69.0 - 12.0 + 2.0), 0.01);
        EXPECT_NEAR (d.highestFrequency(), hz (69.0 - 12.0 + 2.0), 0.01);

        d.clearPitchRecords();
        // An empty buffer after the clear: with no note left the frequencies read 0 rather than
        // their last values.
        d.trackPitch ({}, 0.0, 12.0, 48.0);
        EXPECT_EQ (d.lowestFrequency(), 0.0f);
        EXPECT_EQ (d.highestFrequency(), 0.0f);
    }

    TEST (BlockDisplay, SynthOffsetTakesTheLowestSoundingOscillator)
    {
        struct Case
        {
            const char* name;
            // A plain function pointer is enough because the lambdas capture nothing.
            void (*edit) (SynthParams&);
            double expected;
        };
        const Case cases[] = {
            {"defaults", [] (SynthParams&) {}, 0.0},
            {"osc A down an octave", [] (SynthParams& p) { p.osc[0].octave = -1; }, -12.0},
            {"osc B off does not count",
             [] (SynthParams& p)
             {
                 p.osc[1].enabled = false;
                 p.osc[1].octave = -3;
             },
             0.0},
            {"osc B on and lower",
             [] (SynthParams& p)
             {
                 p.osc[1].enabled = true;
                 p.osc[1].semitone = -5;
                 p.osc[1].fine = -50.0;
             },
             -5.5},
            {"sub below both",
             [] (SynthParams& p)
             {
                 p.subOn = true;
                 p.subOctave = -2;
             },
             -24.0},
            {"none on, global shift and tuning",
             [] (SynthParams& p)
             {
                 p.osc[0].enabled = false;
                 p.osc[1].enabled = false;
                 p.octave = 1;
                 p.semitone = 2;
                 p.tuningA4 = 880.0;
             },
             12.0 + 2.0 + 12.0},
        };
        for (const auto& c : cases)
        {
            // Fresh parameters for each case, with osc B switched off before the edit, so it takes
            // part only where a case enables it.
            SynthParams p;
            p.osc[1].enabled = false;
            c.edit (p);
            // The offset is in semitones relative to A4 = 440 Hz. Osc B at -5 semitones and -50
            // cents gives -5.5. With no oscillator on, the oscillator part is 0 and the global
            // part remains: 12 for the octave, 2 semitones, and 12 more because 880 Hz is one
            // octave above 440.
            EXPECT_NEAR (BlockDisplay::synthPitchOffset (p), c.expected, 1e-9) << c.name;
        }
    }

    TEST (BlockDisplay, TheAudioBlockFillsTheScopeOnlyWhileOneIsOpen)
    {
        QuillotoneAudioProcessor p; // the built-in synthesizer plays what the host sends
        p.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // Room is reserved before the guard starts, so events added to this buffer during the
        // block need not make it grow.
        midi.ensureSize (4096);
        long allocations = 0;
        // Only processBlock runs under the guard. The requests and addEvent calls between blocks
        // are not counted, and the sum is checked once at the end.
        auto block = [&]
        {
            testenv::ScopedAllocationGuard guard;
            p.processBlock (buffer, midi);
            allocations += guard.allocations();
        };
        auto& d = p.getBlockDisplay();
        block();
        p.requestTestTone();
        block();
        EXPECT_NEAR (d.peakLeft(), 0.0f, 1e-9) << "the meters are read before the test tone is added";
        EXPECT_EQ (d.scopeIndex(), 0) << "no scope is open";

        d.setScopeActive (true);
        // No bend is sent on channel 4, so the tuner should show note 69 at exactly 440 Hz.
        midi.addEvent (juce::MidiMessage::noteOn (4, 69, 0.8f), 0);
        block();
        EXPECT_EQ (d.scopeIndex(), 512);
        EXPECT_NEAR (d.highestFrequency(), 440.0f, 0.01) << "the host buffer's notes reach the tuner";
        midi.clear();
        p.requestPanic();
        block();
        EXPECT_EQ (d.scopeIndex(), 512) << "the panic block ends before the scope";
        EXPECT_EQ (allocations, 0);
    }
} // namespace
