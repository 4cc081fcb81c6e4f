#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace quillotone
{
    // Expression values the block sent with a precise value, so that the recorder can take the
    // precise value back instead of the one rounded into the 7- or 14-bit message. Fixed size; the
    // audio block empties it once per block. Audio thread only.
    class SentExpressionTable
    {
    public:
        static constexpr int capacity = 512;
        enum Type : int
        {
            none = -1,
            pitchBend = 0,
            channelPressure = 1,
            slide = 2, // controller 74
            pan = 3    // controller 10
        };

        SentExpressionTable() noexcept { clear(); }

        // Ignores every message that is not a bend, channel pressure, CC 74 or CC 10, and anything
        // beyond the capacity.
        void record (const juce::MidiMessage& message, float preciseValue) noexcept;
        // The precise value of the first unconsumed entry of that type and channel whose value lies
        // within tolerance of value, which is consumed; NaN when there is none.
        double take (int type, int channel, int value, int tolerance) noexcept;
        void clear() noexcept;
        int size() const noexcept { return count; }

        // The type and 7/14-bit value a message would be recorded with; type -1 for anything else.
        static std::pair<int, int> classify (const juce::MidiMessage& message) noexcept;

    private:
        struct Entry
        {
            int type = none;
            int channel = 0;
            int value = 0;
            float precise = 0.0f;
        };
        std::array<Entry, capacity> entries{};
        int count = 0;
    };

    // One slot per MIDI note number holding the routing the block chose for a held note, or -1.
    class HeldNoteTable
    {
    public:
        HeldNoteTable() noexcept { clearHeldNotes(); }

        void clearHeldNotes() noexcept;
        bool anyHeldNote() const noexcept { return count > 0; }
        void holdNote (int note, int value) noexcept;
        bool releaseHeldNote (int note) noexcept;
        int valueOf (int note) const noexcept { return note >= 0 && note < 128 ? slots[(size_t)note] : -1; }
        int heldCount() const noexcept { return count; }

    private:
        std::array<int, 128> slots{};
        int count = 0;
    };

    // A set of (channel, note) pairs, 16 channels by 128 notes, for notes the block holds on behalf of
    // played input; fixed storage.
    class ChannelNoteSet
    {
    public:
        void set (int channel, int note) noexcept;
        // False when the pair was not set.
        bool clear (int channel, int note) noexcept;
        // Clears the note on every channel.
        void clearNoteOnAllChannels (int note) noexcept;
        bool contains (int channel, int note) const noexcept;
        void clearAll() noexcept { bits = {}; }
        bool empty() const noexcept;
        // Calls fn (channel, note) for every entry, channel 1 first.
        template <typename Fn> void forEach (Fn&& fn) const noexcept
        {
            for (int ch = 1; ch <= 16; ++ch)
                for (int n = 0; n < 128; ++n)
                    if (contains (ch, n))
                        fn (ch, n);
        }

    private:
        static bool valid (int channel, int note) noexcept
        {
            return channel >= 1 && channel <= 16 && note >= 0 && note < 128;
        }
        std::array<uint64_t, 32> bits{}; // (channel - 1) * 2 + note / 64
    };


    // Tags carried in a note id: the low 20 bits of a, three kind bits b and the rest c.
    constexpr int packEventTag (int a, int b, int c) noexcept
    {
        return (int)(((uint32_t)a & 0xFFFFFu) | ((((uint32_t)c * 8u) | ((uint32_t)b & 7u)) << 20));
    }
    constexpr int eventTagKind (int tag) noexcept
    {
        return (int)(((uint32_t)tag >> 20) & 7u);
    }
} // namespace quillotone
