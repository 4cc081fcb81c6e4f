// The processor's own input recorder: started by prepareToPlay and fed by the audio block from
// the "Voice Sidechain" input or the voice bus, in the plug-ins and in the standalone program.

#include "processor/QuillotoneAudioProcessor.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quillotone;

namespace
{
    constexpr double rate = 48000.0;
    // Samples per block; at 48000 Hz one block lasts about 10.7 ms.
    constexpr int n = 512;

    // Polls about once a millisecond until the condition holds or the time is up. It asks once
    // more at the end, so a condition that came true during the last sleep still counts.
    bool waitFor (const std::function<bool()>& done, int ms = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)ms;
        while (!done() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (1);
        return done();
    }

    // The caller keeps the phase, so the sine runs on from one block to the next without a jump
    // that would disturb the pitch analysis.
    std::vector<float> tone (double hz, int count, double& phase)
    {
        std::vector<float> x ((size_t)count);
        for (auto& v : x)
        {
            v = 0.3f * (float)std::sin (phase);
            phase += 2.0 * juce::MathConstants<double>::pi * hz / rate;
        }
        return x;
    }

    // Stands in for the standalone program while it lives (the framework tells the two apart by
    // whether an application factory is set).
    struct AsStandalone
    {
        // The factory returns null because it is not there to build an application; what counts is
        // that it is set.
        AsStandalone() { juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; }; }
        ~AsStandalone() { juce::JUCEApplicationBase::createInstance = nullptr; }
    };

    TEST (ProcessorRecorder, SidechainBlocksFeedTheRecorderAfterPrepare)
    {
        QuillotoneAudioProcessor processor;
        processor.setRequestedInstrumentKind (instrumentKindNone);
        processor.enableAllBuses();
        processor.setVoiceAnalysisWanted (true);
        processor.prepareToPlay (rate, n);
        auto& recorder = processor.getInputRecorder();
        EXPECT_TRUE (recorder.isActive());
        EXPECT_TRUE (recorder.isAnalysisThreadRunning());
        EXPECT_DOUBLE_EQ (recorder.getSampleRate(), rate);

        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        double phase = 0.0;
        long allocations = 0;
        for (int b = 0; b < 100; ++b)
        {
            const auto x = tone (220.0, n, phase);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, x.data(), n);
            // The guard starts after tone() has allocated its vector and lives for one pass, so
            // its count covers processBlock alone and is added up outside.
            testenv::ScopedAllocationGuard guard;
            processor.processBlock (buffer, midi);
            allocations += guard.allocations();
        }
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (processor.getVoiceBusReader().getSource(), VoiceBusReader::sourceSidechain);
        EXPECT_EQ (recorder.hostSampleCount.load(), 100u * n);
        EXPECT_EQ (recorder.hostBeatMapCount.load(), 100u) << "every block's beat reaches the time line";
        // Analysis runs on its own thread and lags behind the blocks just fed, so the test waits
        // for its frames instead of reading the counter at once.
        ASSERT_TRUE (waitFor ([&] { return recorder.frameCounter.load() > 150; }));
        // 220 Hz is one octave below 440 Hz, which is note 69, so the expected note is 69 - 12 =
        // 57.
        EXPECT_NEAR (recorder.latestMidiNote.load(), 57.0f, 0.2f);

        // The voice switch off leaves the host feed but stops the analysis.
        processor.stopVoiceCapture();
        EXPECT_FALSE (recorder.isAnalysisThreadRunning());
        EXPECT_TRUE (recorder.acceptsVoiceInput());
        EXPECT_TRUE (processor.startVoiceCapture()) << "no standalone device: host-fed again";
        EXPECT_TRUE (recorder.isAnalysisThreadRunning());
        processor.setVoiceCaptureTarget (nullptr);
    }

    TEST (ProcessorRecorder, StandaloneReadsAVoiceBusThroughItsOwnVoiceBuffer)
    {
        // Declared before the processor, so the factory is set while the processor is built and is
        // cleared only after it has been destroyed.
        AsStandalone standalone;
        QuillotoneAudioProcessor processor;
        processor.setRequestedInstrumentKind (instrumentKindNone);
        processor.prepareToPlay (rate, n);
        EXPECT_EQ (processor.getVoiceBuffer().getNumSamples(), 4 * n) << "sized as the plug-ins size it";
        EXPECT_FALSE (processor.getVoiceBusReader().getBus().isOpen()) << "the standalone opens a bus only when chosen";
        processor.setVoiceBusIndex (2);

        // Uses the default prefix and not a test one, since the processor's reader opens bus 2
        // under that name and both must meet in the same segment.
        VoiceBus writer{defaultVoiceBusNamePrefix()};
        ASSERT_TRUE (writer.open (2));
        auto& recorder = processor.getInputRecorder();
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        double phase = 0.0;
        for (int b = 0; b < 8; ++b)
        {
            const auto x = tone (220.0, n, phase);
            writer.write (x.data(), n, rate);
            // The host input is silent, so whatever the recorder receives must have come over the
            // bus.
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
        EXPECT_EQ (processor.getVoiceBusReader().getSource(), VoiceBusReader::sourceVoiceBus);
        // Eight blocks are written but six are enough: the first block of a bus stretch is flushed
        // and not fed, and one more is allowed as slack.
        EXPECT_GE (recorder.hostSampleCount.load(), 6u * n) << "the bus audio reached the recorder";
        std::vector<float> recent (64);
        recorder.readRecentVoiceSamples (recent.data(), 64);
        float peak = 0.0f;
        for (float v : recent)
            peak = std::max (peak, std::abs (v));
        // 64 samples at 48000 Hz cover about 0.29 of a 220 Hz period. Wherever they fall, the
        // largest magnitude is about 0.24 or more of the tone's 0.3 peak, well above this bound.
        EXPECT_GT (peak, 0.1f);
        processor.setVoiceCaptureTarget (nullptr);
    }
} // namespace
