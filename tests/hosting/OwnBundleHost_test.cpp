// The program's own VST3 bundle as a host sees it: the framework's VST3 hosting loads the built
// bundle, the test sets a sketch as the host's saved state and renders offline, as a host bouncing
// a track does, with no message-loop turn between the state call and the render.

#include "HostState.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    // The sketch as our processor saves it: one note at beat 0.
    juce::MemoryBlock sketchWithNote (int noteNumber, double lengthBeats)
    {
        QuillotoneAudioProcessor source;
        source.getLiveSequence().addNote (noteNumber, 0.0, lengthBeats);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        return state;
    }

    double goertzelPower (const float* x, int n, double frequency)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * frequency / rate;
        const double coeff = 2.0 * std::cos (w);
        double s1 = 0.0, s2 = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double s = x[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        return s1 * s1 + s2 * s2 - coeff * s1 * s2;
    }

    // The lowest strong partial: the lowest frequency whose power is at least a tenth of the
    // strongest one in 40 Hz .. 4 kHz, refined to 0.25 Hz around its peak.
    double fundamentalOf (const float* x, int n)
    {
        std::vector<double> power;
        double strongest = 0.0;
        for (double f = 40.0; f <= 4000.0; f += 2.0)
        {
            power.push_back (goertzelPower (x, n, f));
            strongest = std::max (strongest, power.back());
        }
        for (size_t i = 0; i < power.size(); ++i)
            if (power[i] >= 0.1 * strongest)
            {
                // Climb to the local peak, then refine.
                while (i + 1 < power.size() && power[i + 1] > power[i])
                    ++i;
                const double coarse = 40.0 + 2.0 * (double)i;
                double best = coarse, bestPower = 0.0;
                for (double f = coarse - 2.0; f <= coarse + 2.0; f += 0.25)
                    if (const double p = goertzelPower (x, n, f); p > bestPower)
                    {
                        bestPower = p;
                        best = f;
                    }
                return best;
            }
        return 0.0;
    }

    TEST (OwnBundleHost, AnOfflineRenderAfterTheStateCallPlaysTheNoteFromTheStart)
    {
        const auto described = hoststate::describeBundle (juce::File (QUILLOTONE_OWN_VST3));
        ASSERT_TRUE (described.has_value()) << QUILLOTONE_OWN_VST3;
        EXPECT_TRUE (described->isInstrument);
        juce::VST3PluginFormat format;
        juce::String error;
        auto plugin = format.createInstanceFromDescription (*described, rate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;

        testenv::FakePlayHead head;
        head.present = true;
        head.playing = true;
        plugin->setPlayHead (&head);
        plugin->setNonRealtime (true);
        plugin->enableAllBuses();
        plugin->prepareToPlay (rate, blockSize);

        // A4 held for four beats, two seconds at the host's 120 BPM.
        const int note = 69;
        const auto state = hoststate::asHostState (sketchWithNote (note, 4.0));
        plugin->setStateInformation (state.getData(), (int)state.getSize());

        const int total = (int)(2.0 * rate);
        juce::AudioBuffer<float> rendered (1, total);
        rendered.clear();
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin->getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        int firstNoteOn = -1;
        for (int start = 0; start < total; start += blockSize)
        {
            const int n = juce::jmin (blockSize, total - start);
            buffer.clear();
            midi.clear();
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
            plugin->processBlock (view, midi);
            for (const auto meta : midi)
                if (firstNoteOn < 0 && meta.getMessage().isNoteOn() && meta.getMessage().getNoteNumber() == note)
                    firstNoteOn = start + meta.samplePosition;
            rendered.copyFrom (0, start, view, 0, 0, n);
            head.ppq += n / rate * head.bpm / 60.0;
        }
        plugin->releaseResources();
        plugin->setPlayHead (nullptr);

        EXPECT_GE (firstNoteOn, 0) << "the note leaves on the MIDI output";
        EXPECT_LT (firstNoteOn, blockSize) << "in the first block";

        // It sounds from the first block (an attack may start quietly, so within two).
        EXPECT_GT (rendered.getMagnitude (0, 0, 2 * blockSize), 1.0e-4f);
        EXPECT_GT (rendered.getRMSLevel (0, (int)(0.5 * rate), (int)rate), 1.0e-3f) << "and keeps sounding";

        const auto* x = rendered.getReadPointer (0, (int)(0.25 * rate));
        const double expected = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        EXPECT_NEAR (fundamentalOf (x, (int)rate), expected, expected * 0.005) << "the note's fundamental";
    }
} // namespace
