#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillotone
{
    // Writes a block's outgoing MIDI into the host's buffer without ever growing it: what does not
    // fit the room the host reserved waits, in order, and leaves at the start of the next block.
    // A host buffer with no room at all (one nobody reserved) is filled as it is.
    class HostMidiWriter
    {
    public:
        // Message thread (prepareToPlay): room for what may wait between blocks.
        void prepare (int carryBytes);
        void reset() noexcept;

        // Audio thread: replaces the host's events with the waiting ones and then `events`, as far as
        // the host's storage reaches. No allocation once prepared.
        void write (juce::MidiBuffer& host, const juce::MidiBuffer& events) noexcept;

        int waitingEvents() const noexcept { return carry.getNumEvents(); }
        // Events that found no room even in the waiting buffer (it was full) and were dropped.
        int droppedEvents() const noexcept { return dropped; }

        // The bytes a MIDI buffer can hold without growing.
        static size_t storageOf (const juce::MidiBuffer& buffer) noexcept;

    private:
        static size_t bytesOf (int numBytes) noexcept { return sizeof (juce::int32) + sizeof (juce::uint16) + (size_t)numBytes; }
        void keep (juce::MidiBuffer& into, const juce::uint8* data, int size) noexcept;

        juce::MidiBuffer carry, next;
        int dropped = 0;
    };
} // namespace quillotone
