// The active scan layer's audio monitor played by the audio block: placement, rate conversion
// against sox's resampler, the "audio only" switch, and no allocation on the way.

#include "processor/QuillotoneAudioProcessor.h"

#include "audiofiles/SafeAudioFormats.h"
#include "support/AllocationGuard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
    // At 120 BPM a beat lasts half a second, which is 24000 samples at this rate. The sample
    // positions expected below are counted from that.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    juce::File tempFile (const juce::String& name)
    {
        return juce::File (testenv::tempFolder().string()).getChildFile (name);
    }

    // True only if the program started, ended within 60 seconds and returned 0, so a machine
    // without sox fails the ASSERT_TRUE around the call instead of comparing against nothing.
    bool run (const juce::StringArray& args)
    {
        juce::ChildProcess p;
        return p.start (args, 0) && p.waitForProcessToFinish (60000) && p.getExitCode() == 0;
    }

    // Reads the first channel of the whole file as floats. A file that no registered format can
    // open gives an empty vector, which the caller has to catch by checking the size.
    std::vector<float> decode (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        quillotone::registerSafeFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> b (1, (int)reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, false);
        return {b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples()};
    }

    struct ScanMonitorBlockTest : ::testing::Test
    {
        QuillotoneAudioProcessor processor;
        juce::AudioBuffer<float> buffer{2, blockSize};
        juce::MidiBuffer midi;
        // Summed over all blocks of a test and checked in TearDown, so it is still reported when
        // an ASSERT ends the test body early.
        long allocations = 0;

        void SetUp() override
        {
            processor.setRequestedInstrumentKind (0);
            processor.prepareToPlay (rate, blockSize);
        }
        void TearDown() override { EXPECT_EQ (allocations, 0) << "the audio block allocated"; }
        void block()
        {
            midi.clear();
            // Opened after the MIDI buffer is cleared and read right after processBlock, so only
            // the audio block's own allocations count.
            testenv::ScopedAllocationGuard guard;
            processor.processBlock (buffer, midi);
            allocations += guard.allocations();
        }

        // A layer added the way the roll adds one, loaded to its end.
        std::shared_ptr<SpectralAnalyzer> addLayer (const juce::File& file, double offsetBeats = 0.0)
        {
            auto analyser = std::make_shared<SpectralAnalyzer>();
            analyser->fields.audioOffsetBeats = offsetBeats;
            auto& layer = processor.scanLayers.appendLayer ({}, analyser, 0, file.getFullPathName(), false);
            // Selecting the new layer makes it the one the monitor plays; a second call in the
            // same test thereby replaces the first layer as the active one.
            processor.scanLayers.selectLayer ((int)layer.id);
            analyser->startSourceLoad (file.getFullPathName(), 120.0, 0.0);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (60);
            // The load runs in the background, so this polls for up to 60 seconds. A timeout is
            // not reported here: callers that depend on the result check getSampleCount().
            while (analyser->isLoadingSource() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            return analyser;
        }

        // Seeks, starts the transport and returns the left channel, blocks * 512 samples long. The
        // transport is left running, and a later call simply seeks again.
        std::vector<float> play (double fromBeat, int blocks)
        {
            processor.setInternalPosition (fromBeat);
            processor.startInternalTransport();
            std::vector<float> out;
            for (int b = 0; b < blocks; ++b)
            {
                buffer.clear();
                block();
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
                // The mono source must reach both channels alike; one sample per block is
                // compared.
                EXPECT_EQ (buffer.getSample (0, 100), buffer.getSample (1, 100));
            }
            return out;
        }
    };
} // namespace

TEST_F (ScanMonitorBlockTest, A44kLayerPlaysIn48kBlocksAsSoxResamplesIt)
{
    const auto in = tempFile ("in44.wav");
    const auto ref = tempFile ("ref48.wav");
    ASSERT_TRUE (run ({"sox", "-n", "-r", "44100", "-c", "1", "-b", "24", in.getFullPathName(), "synth", "3", "sine",
                       "440", "gain", "-3"}));
    ASSERT_TRUE (run ({"sox", in.getFullPathName(), "-b", "24", ref.getFullPathName(), "rate", "-v", "48000"}));
    const auto expected = decode (ref);
    // The comparison below reads expected up to index 97599 (200 * 512 - 4800 - 1), so this bound
    // also keeps it inside the vector.
    ASSERT_GT (expected.size(), 100000u);

    auto analyser = addLayer (in);
    // The count is at the file's own 44.1 kHz, so the conversion to 48 kHz is left to playback,
    // which is what this test measures.
    ASSERT_EQ (analyser->getSampleCount(), 3 * 44100);
    EXPECT_FLOAT_EQ (analyser->monitorGain.load(), 0.5f);
    const auto out = play (0.0, 200); // 2.1 s at 120 BPM: beat = 2 x seconds
    double signal = 0.0, error = 0.0;
    // Leaves out 0.1 s at each end, so that edge effects of the two resamplers don't count as
    // error.
    for (size_t i = 4800; i < out.size() - 4800; ++i)
    {
        // The reference is scaled by the monitor gain of 0.5 checked above.
        const double want = expected[i] * 0.5;
        signal += want * want;
        error += (out[i] - want) * (out[i] - want);
    }
    // 40 dB means the error holds at most 1/10000 of the signal's energy. The floor of 1e-30
    // avoids a division by zero on an exact match.
    const double snr = 10.0 * std::log10 (signal / std::max (error, 1e-30));
    EXPECT_GE (snr, 40.0);
    std::cout << "monitor against sox: " << snr << " dB\n";

    // Not audible: nothing.
    analyser->monitorAudible = false;
    const auto muted = play (0.0, 4);
    for (float v : muted)
        ASSERT_EQ (v, 0.0f);
}

TEST_F (ScanMonitorBlockTest, NothingBeforeTheSourceBeginsAndAudioOnlyKeepsInstrumentsForAnEmptyLayer)
{
    const auto in = tempFile ("dc.wav");
    ASSERT_TRUE (
        run ({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", in.getFullPathName(), "synth", "2", "sine", "300"}));
    addLayer (in, 1.0); // the source starts at beat 1, half a second in
    const auto out = play (0.0, 60);
    // Beat 1 at 120 BPM. The 60 blocks give 30720 samples, enough to reach the window searched
    // below.
    const int firstSound = 24000;
    for (int i = 0; i < firstSound - 1; ++i)
        ASSERT_EQ (out[(size_t)i], 0.0f) << i;
    float loudest = 0.0f;
    // 1900 samples hold almost twelve periods of the 300 Hz tone (160 samples each), so a peak is
    // certain to fall inside.
    for (int i = firstSound + 100; i < firstSound + 2000; ++i)
        loudest = std::max (loudest, std::abs (out[(size_t)i]));
    // The tone is written close to full scale and the monitor halves it, so the peak should lie
    // near 0.5.
    EXPECT_GT (loudest, 0.4f);

    // A voice trigger sound stands in for the instruments.
    juce::AudioBuffer<float> sound (1, 40 * blockSize);
    // A constant level, 40 blocks long, outlasts the four blocks played, so the trigger would show
    // in any sample it reached.
    juce::FloatVectorOperations::fill (sound.getWritePointer (0), 0.5f, sound.getNumSamples());
    processor.getVoiceTriggerSamples().setSlotSample (8, sound);

    // "Audio only" silences the instruments while the layer has samples...
    processor.scanMonitorOnly = true;
    processor.getVoiceTriggerSamples().requestPad (8);
    auto only = play (0.0, 4);
    for (float v : only)
        ASSERT_EQ (v, 0.0f); // before beat 1 the layer adds nothing, and the trigger is silenced

    // ... but an empty layer leaves them audible.
    const auto empty = tempFile ("empty.wav");
    // Text under a .wav name can't be decoded: the load ends with no samples, but the layer is
    // still added and selected.
    empty.replaceWithText ("not audio");
    auto silentAnalyser = addLayer (empty);
    ASSERT_EQ (silentAnalyser->getSampleCount(), 0);
    // Requested again so that the sound starts afresh for this run.
    processor.getVoiceTriggerSamples().requestPad (8);
    only = play (0.0, 4);
    EXPECT_GT (std::abs (only[10]), 0.4f);
}
