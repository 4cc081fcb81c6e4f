#pragma once

#include "model/NoteData.h"
#include "processor/playengine/MemberChannelPool.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <span>

namespace quillotone
{
    class PlayEngine;

    // Moves the play engine's member-channel output (channels 2..15) into a user range lo..hi, one
    // note per output channel while the range has room, or onto a note's own output channel. Each
    // output channel gets a pitch-bend-range setting before its first note. Audio thread only; the
    // buffers are reserved up front so a block never allocates.
    class MultiChannelMapper
    {
    public:
        MultiChannelMapper();

        void init (int lo, int hi) noexcept;

        // Rewrites io in place. notes are the notes the engine played this block; the pool's member
        // channels give the note id behind each input channel.
        void mapBlock (juce::MidiBuffer& io, std::span<const NoteData> notes, int bendRange,
                       const MemberChannelPool& pool) noexcept;
        void mapBlock (juce::MidiBuffer& io, std::span<const NoteData> notes, int bendRange,
                       const PlayEngine& engine) noexcept;
        // For the stop branch's note-offs: no note's own output channel is consulted.
        void mapBlockWithoutNotes (juce::MidiBuffer& io, int bendRange) noexcept;

        // The block processing's use, every block after the engine: maps while active and, when the
        // option or the range changed, puts All Notes Off and a centred bend on channels 1..15 first.
        void processBlock (juce::MidiBuffer& io, bool active, int lo, int hi, std::span<const NoteData> notes,
                           int bendRange, const MemberChannelPool& pool) noexcept;

        int getLo() const noexcept { return lo; }
        int getHi() const noexcept { return hi; }
        int getRotation() const noexcept { return rotation; }
        int outputChannelFor (int inputChannel) const noexcept { return channelMap[(size_t)inputChannel]; }
        bool rangeWasSent (int outputChannel) const noexcept { return rangeSent[(size_t)outputChannel] != 0; }
        int notesSounding (int outputChannel) const noexcept { return noteCount[(size_t)outputChannel]; }

    private:
        void map (juce::MidiBuffer& io, const NoteData* notes, std::size_t numNotes, int bendRange,
                  const MemberChannelPool* pool) noexcept;
        int ownOutputChannel (int inputChannel, const NoteData* notes, std::size_t numNotes,
                              const MemberChannelPool* pool) const noexcept;
        void addRangeSetting (int channel, int value, int sample) noexcept;

        int lo = 1;
        int hi = 8;
        int rotation = 0;
        std::array<int, 17> channelMap{};
        std::array<std::uint8_t, 17> rangeSent{};
        std::array<int, 17> noteCount{};
        juce::MidiBuffer scratch;
        juce::MidiBuffer resetBuffer;

        bool appliedEnabled = false;
        int appliedLo = 1;
        int appliedHi = 8;
    };
} // namespace quillotone
