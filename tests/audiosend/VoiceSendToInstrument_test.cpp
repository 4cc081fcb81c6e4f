// The Audio Send and the instrument in one process, meeting only through a real voice bus: what a
// track sends is what the instrument's input recorder receives.

#include "audiosend/VoiceSendProcessor.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "processor/voicebus/VoiceBusTestSupport.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace quillotone;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int n = 256;
    constexpr int blocks = 12;

    // The input recorder's side: keeps every sample it is fed, in order, in room made beforehand.
    struct CapturingRecorder : VoiceCaptureTarget
    {
        CapturingRecorder() { samples.reserve (blocks * n); }
        bool acceptsVoiceInput() const noexcept override { return true; }
        void pushTimelinePosition (double) noexcept override {}
        void feedVoiceInput (const float* const* channels, int numChannels, int numSamples) noexcept override
        {
            channelCounts += numChannels == 1 ? 0 : 1;
            for (int i = 0; i < numSamples && samples.size() < samples.capacity(); ++i)
                samples.push_back (channels[0][i]);
        }
        void skipVoiceInput (int count) noexcept override { skipped += count; }

        std::vector<float> samples;
        int channelCounts = 0, skipped = 0;
    };

    // Points every endpoint made in this test at segments of its own, for the instrument too.
    struct ScopedPrefixForEndpoints
    {
        explicit ScopedPrefixForEndpoints (const std::string& prefix)
        {
            if (const char* old = std::getenv ("QUILLOTONE_VOICE_BUS_PREFIX"))
                previous = old;
            ::setenv ("QUILLOTONE_VOICE_BUS_PREFIX", prefix.c_str(), 1);
        }
        ~ScopedPrefixForEndpoints() { ::setenv ("QUILLOTONE_VOICE_BUS_PREFIX", previous.c_str(), 1); }
        std::string previous;
    };

    struct SendToInstrumentTest : ::testing::Test
    {
        midiiotest::ScopedBusNames names{"SendToInstrument"};
        ScopedPrefixForEndpoints prefix{names.prefix};
        QuillotoneAudioProcessor instrument;
        VoiceSendProcessor send;
        CapturingRecorder recorder;

        void TearDown() override { instrument.setVoiceCaptureTarget (nullptr); }
    };

    TEST_F (SendToInstrumentTest, SineAtMinusSixDecibelsArrivesSampleForSample)
    {
        instrument.setRequestedInstrumentKind (instrumentKindNone);
        instrument.prepareToPlay (rate, n);
        instrument.setVoiceCaptureTarget (&recorder);
        ASSERT_EQ (instrument.getVoiceBusReader().getBus().getBusIndex(), 0) << "the instrument reads bus A";

        send.prepareToPlay (rate, n);
        send.setGainDb (-6.0f);
        const double gain = std::pow (10.0, -6.0 / 20.0);

        std::vector<float> sentMix;
        juce::AudioBuffer<float> track (2, n), instrumentBuffer (2, n);
        juce::MidiBuffer midi;
        long allocations = 0;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < n; ++i)
            {
                const int t = b * n + i;
                const float s = 0.5f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t / rate);
                track.setSample (0, i, s);
                track.setSample (1, i, s);
                sentMix.push_back (s);
            }
            instrumentBuffer.clear();
            testenv::ScopedAllocationGuard guard;
            send.processBlock (track, midi);
            instrument.processBlock (instrumentBuffer, midi);
            allocations += guard.allocations();
        }
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (instrument.getVoiceBusReader().getSource(), VoiceBusReader::sourceVoiceBus);
        EXPECT_EQ (recorder.channelCounts, 0) << "the bus feeds one channel";
        EXPECT_EQ (recorder.skipped, 0);

        // The reader starts at the newest audio, so the recording begins some blocks in; from there
        // every sample follows in order at the Send's gain.
        const auto& got = recorder.samples;
        ASSERT_GE (got.size(), (size_t)((blocks - 2) * n));
        const size_t offset = sentMix.size() - got.size();
        EXPECT_EQ (offset % n, 0u);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR (got[i], gain * sentMix[offset + i], 1e-6) << "sample " << i;
        float largest = 0.0f;
        for (auto s : got)
            largest = std::max (largest, std::abs (s));
        EXPECT_NEAR (largest, 0.5 * gain, 1e-3) << "a 440 Hz sine at its full swing";
    }
} // namespace
