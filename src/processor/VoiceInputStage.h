#pragma once

#include "processor/VoiceBusReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class VoiceEngine;

namespace quillotone
{
    // The input recorder as the audio block sees it: whether voice capture runs, where the block's
    // voice audio goes, and the beat positions that place takes on the timeline.
    class VoiceCaptureTarget : public VoiceInputSink
    {
    public:
        // Audio thread.
        virtual bool isCapturing() const noexcept = 0;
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
} // namespace quillotone
