#pragma once

#include "processor/voicebus/VoiceBusReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

class VoiceEngine;

namespace quillotone
{
    // The input recorder as the audio block sees it: whether it takes voice input now, where the block's
    // voice audio goes, and the beat positions that place takes on the timeline.
    class VoiceCaptureTarget : public VoiceInputSink
    {
    public:
        // Audio thread.
        virtual bool acceptsVoiceInput() const noexcept = 0;
        virtual void pushTimelinePosition (double beat) noexcept = 0;
    };

    // The audio block's voice input: each block, while the recorder captures, the processor's
    // "Voice Sidechain" input or the voice bus feeds it (VoiceBusReader decides which); later in the
    // block the recorder and the voice engine get the block's transport.
    class VoiceInputStage
    {
    public:
        static constexpr int maxSidechainBuses = 8;

        // Message thread. Attaches (or, with null, detaches) the recorder. Taken under the processor
        // lock, so the audio block is never in the middle of feeding the one being replaced.
        void setCaptureTarget (VoiceCaptureTarget* target, juce::CriticalSection& processorLock) noexcept;
        VoiceCaptureTarget* getCaptureTarget() const noexcept { return capture.load(); }

        // Audio thread, before the block's zero-length check. Feeds the recorder from the
        // processor's enabled input buses or the voice bus. The processor lock is only tried: a bus
        // switch or a recorder change holds it, and then this block's voice input is skipped, so the
        // bus's view is never read while it is remapped. Returns the source used (0 when skipped).
        int feed (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& block, VoiceBusReader& reader,
                  double sampleRate, juce::AudioBuffer<float>& voiceBuffer,
                  juce::CriticalSection& processorLock) noexcept;

        // Audio thread, once the block's transport is known (the processor lock is held). The
        // recorder's time line gets the block's beat (the internal position when the block does not
        // play) while it captures; the voice engine gets tempo, block position and the effective
        // playing flag (the stop tail included).
        void noteTransport (VoiceEngine& engine, double tempo, double blockBeat, bool plays, bool effectivePlaying,
                            double internalPosition) noexcept;

    private:
        std::atomic<VoiceCaptureTarget*> capture{nullptr};
    };

    // The two decimated signals the editor compares to notice an audio feedback loop: the block's
    // output (channel 0) and the voice-bus input, both averaged over groups of 16 samples into rings
    // of 4096 entries that share one index. Written on the audio thread; the editor reads entries
    // below the index it loads.
    class FeedbackRings
    {
    public:
        static constexpr int size = 4096;
        static constexpr int groupLength = 16;

        // Audio thread, after the meters: adds the block's channel 0; each full group also takes the
        // voice accumulator's average (0 when no bus samples arrived since the last group).
        void addBlock (const juce::AudioBuffer<float>& block, int numSamples, VoiceBusReader& reader) noexcept;

        // Entries written so far (free-running; the entry of count n is at (n - 1) & (size - 1)).
        std::uint32_t getWriteCount() const noexcept { return written.load (std::memory_order_acquire); }
        float getOutput (std::uint32_t entry) const noexcept { return output[entry & (size - 1)].load(); }
        float getInput (std::uint32_t entry) const noexcept { return input[entry & (size - 1)].load(); }

    private:
        std::array<std::atomic<float>, size> output{}, input{};
        std::atomic<std::uint32_t> written{0};
        double groupSum = 0.0;
        int groupCount = 0;
    };
} // namespace quillotone
