#pragma once

#include "processor/voicebus/VoiceBus.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace quillotone
{
    // Where the voice input goes: the input recorder's feed, seen from the audio block.
    class VoiceInputSink
    {
    public:
        virtual ~VoiceInputSink() = default;
        // Audio thread. The channels of one block, as a microphone would deliver them.
        virtual void feedVoiceInput (const float* const* channels, int numChannels, int numSamples) noexcept = 0;
        // Audio thread. Samples the latency cap threw away: counted as skipped and as elapsed
        // recorder time, so the recorder's clock keeps pace with real time.
        virtual void skipVoiceInput (int numSamples) noexcept = 0;
    };

    // One of the processor's input buses for one block.
    struct VoiceSidechainBus
    {
        const float* const* channels = nullptr;
        int numChannels = 0;
        bool enabled = false;
    };

    // The processor's voice input: its voice-bus endpoint and the per-block choice between the
    // "Voice Sidechain" input and the voice bus. The audio block calls feedBlock while the input
    // recorder captures; the message thread switches buses through setBusIndex.
    class VoiceBusReader
    {
    public:
        enum Source
        {
            sourceNone = 0,
            sourceSidechain = 1,
            sourceVoiceBus = 2
        };

        explicit VoiceBusReader (std::string namePrefix = defaultVoiceBusNamePrefix()) : bus (std::move (namePrefix)) {}

        VoiceBus& getBus() noexcept { return bus; }
        const VoiceBus& getBus() const noexcept { return bus; }

        // Message thread. Switching closes and reopens the mapping, so it happens under the
        // processor lock: the audio block only tries that lock and gives a silent block meanwhile,
        // so it never reads a view that is being unmapped. Returns whether a bus is open.
        bool setBusIndex (int index, juce::CriticalSection& processorLock);
        int getBusIndex() const noexcept { return chosenIndex.load(); }
        bool isSwitchingBus() const noexcept { return switching.load() != 0; }
        // Opens the given bus (the sketch's "voiceBus") when none is open: prepareToPlay in the
        // plug-in builds, under the processor lock that prepareToPlay already holds.
        bool openBusIfClosed (int index);

        // Audio thread, once per block while the input recorder captures. voiceBuffer is the
        // processor's mono voice buffer (sized in prepareToPlay). Returns the source used.
        int feedBlock (const VoiceSidechainBus* sidechainBuses, int numBuses, int numSamples, double sampleRate,
                       float* voiceBuffer, int voiceBufferCapacity, VoiceInputSink& sink) noexcept;

        // Published for the voice settings panel.
        int getSource() const noexcept { return source.load(); }
        bool isSidechainPresent() const noexcept { return sidechainPresent.load() != 0; }
        bool isBusLive() const noexcept { return busLive.load() != 0; }

        // The voice accumulator: signed bus samples summed since the audio block last took it (the
        // input half of the feedback detection). Audio thread.
        double takeVoiceAccumulatorAverage() noexcept;

    private:
        void feedSilentFallback (const VoiceSidechainBus* fallback, int numSamples, VoiceInputSink& sink) noexcept;

        VoiceBus bus;
        std::atomic<int> chosenIndex{0};
        std::atomic<std::uint8_t> switching{0};

        // Audio-thread state, living as long as the processor.
        int busLiveCountdown = 0;
        std::uint64_t lastWriterCount = 0;
        int sidechainHold = 0;
        bool busStarted = false;
        double accumulatorSum = 0.0;
        std::int64_t accumulatorCount = 0;

        std::atomic<int> source{sourceNone};
        std::atomic<std::uint8_t> sidechainPresent{0}, busLive{0};
    };
} // namespace quillotone
