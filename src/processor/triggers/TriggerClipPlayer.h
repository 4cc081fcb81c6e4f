#pragma once

#include "model/NoteData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <span>

namespace quillotone
{
    struct TriggerClipVoice
    {
        bool active = false;
        int noteNumber = -1;
        double start = 0.0;
        double end = 0.0;
    };

    // Plays the playlist's trigger-clip notes as plain note-ons and note-offs on channel 14 into the
    // block's incoming MIDI, so that each one launches its cue as a played key would. Audio thread only;
    // fixed storage.
    class TriggerClipPlayer
    {
    public:
        static constexpr int numVoices = 16;
        static constexpr int channel = 14;

        struct Block
        {
            bool playing = false;
            double blockStartBeat = 0.0;
            double blockLength = 0.0; // beats
            int numSamples = 0;
        };

        // Writes this block's events into midi. startOffsets (128, by note number) receives, for every
        // note started here, how many beats into the note the block starts (0 unless chased).
        void renderBlock (const Block& block, std::span<const NoteData> notes, juce::MidiBuffer& midi,
                          std::array<double, 128>& startOffsets) noexcept;

        // Back to the constructed state without sending anything (outside trigger playback).
        void clear() noexcept;
        bool anyVoiceActive() const noexcept;
        const TriggerClipVoice& getVoice (int i) const noexcept { return voices[(size_t)i]; }

    private:
        int sampleOf (double beat) const noexcept;
        void noteOff (juce::MidiBuffer& midi, TriggerClipVoice& v, int sample) noexcept;
        void releaseDue (juce::MidiBuffer& midi, double blockEnd) noexcept;

        std::array<TriggerClipVoice, numVoices> voices{};
        std::array<bool, numVoices> startedThisCall{};
        std::array<int, numVoices> candidates{};
        bool hasPosition = false;
        double lastEnd = 0.0;
        Block current;
    };
} // namespace quillotone
