#pragma once

#include "processor/voicebus/VoiceBus.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace quillotone
{
    // The Audio Send effect: leaves the track's audio as it is and writes a mono copy, trimmed by a
    // gain, into one of the eight voice buses for the instrument to read.
    class VoiceSendProcessor : public juce::AudioProcessor
    {
    public:
        // The knob's range; a loaded gain is held to it.
        static constexpr float minGainDb = -12.0f;
        static constexpr float maxGainDb = 24.0f;

        // The prefix names the bus segments; tests pass their own.
        explicit VoiceSendProcessor (std::string busNamePrefix = defaultVoiceBusNamePrefix());
        ~VoiceSendProcessor() override;

        const juce::String getName() const override { return "Quillotone Audio Send"; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        bool isMidiEffect() const override { return false; }
        double getTailLengthSeconds() const override { return 0.0; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        bool hasEditor() const override { return true; }
        juce::AudioProcessorEditor* createEditor() override;

        void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
        void releaseResources() override {}
        bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
        using juce::AudioProcessor::processBlock;

        void getStateInformation (juce::MemoryBlock& destination) override;
        void setStateInformation (const void* data, int sizeInBytes) override;

        // Any thread but the audio thread. Clamps to 0..7; reopens the bus unless that one is
        // already open. Processing is suspended meanwhile, so no block writes into a view that is
        // being unmapped.
        void setBus (int index);
        int getBusIndex() const noexcept { return busIndex.load(); }

        bool isEnabled() const noexcept { return enabled.load(); }
        void setEnabled (bool on) noexcept { enabled.exchange (on); }
        float getGainDb() const noexcept { return gainDb.load(); }
        void setGainDb (float db) noexcept { gainDb.exchange (db); }
        // The largest absolute sample of the last metered block, after the gain.
        float getPeak() const noexcept { return peak.load(); }
        int getConflictCount() const noexcept { return bus.getConflictCount(); }
        double getPreparedSampleRate() const noexcept { return sampleRate; }

        // What the editor polls of the shared header, read under the endpoint lock after the
        // mismatch recovery has had its turn (nowMs is the caller's millisecond clock).
        struct BusReading
        {
            bool mapped = false;
            bool mismatched = false;
            std::uint64_t readerHeartbeat = 0;
            double writerSampleRate = 0.0;
        };
        BusReading pollBus (double nowMs);

        // The endpoint, for tests and diagnostics; its mapping changes under setBus.
        const VoiceBus& getEndpoint() const noexcept { return bus; }

    private:
        std::atomic<bool> enabled{true};
        std::atomic<float> gainDb{0.0f};
        VoiceBus bus;
        std::atomic<int> busIndex{0};
        double sampleRate = 44100.0;
        juce::AudioBuffer<float> scratch;
        std::atomic<float> peak{0.0f};
        // Bus switches and the mismatch recovery both remap the one endpoint; hosts may load a
        // state on another thread while the editor's timer runs. Never taken by the audio thread.
        std::mutex endpointMutex;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceSendProcessor)
    };

    // The gain a loaded state asks for: a value that is not finite loads as 0 dB, any other is held
    // to the knob's range.
    float sanitiseLoadedGainDb (double db) noexcept;
} // namespace quillotone
