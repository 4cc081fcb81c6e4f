#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The few CLAP event records the processor writes to a host, laid out as the CLAP ABI defines them,
// and the queue they are pushed to. The wrapper library is not available on this platform, so the
// processor talks to this small interface; a wrapper adapts the host's clap_output_events to it.
namespace quillotone::clap
{
    constexpr std::uint16_t coreEventSpace = 0;

    enum EventType : std::uint16_t
    {
        noteOn = 0,
        noteOff = 1,
        noteExpression = 4,
        midi = 10,
    };

    enum ExpressionId : std::int32_t
    {
        pan = 1,
        tuning = 2,
        brightness = 5,
        pressure = 6,
    };

    struct EventHeader
    {
        std::uint32_t size = 0;
        std::uint32_t time = 0;
        std::uint16_t spaceId = coreEventSpace;
        std::uint16_t type = 0;
        std::uint32_t flags = 0;
    };

    struct NoteEvent
    {
        EventHeader header;
        std::int32_t noteId = -1;
        std::int16_t portIndex = 0;
        std::int16_t channel = 0;
        std::int16_t key = 0;
        double velocity = 0.0;
    };

    struct NoteExpressionEvent
    {
        EventHeader header;
        std::int32_t expressionId = 0;
        std::int32_t noteId = -1;
        std::int16_t portIndex = 0;
        std::int16_t channel = 0;
        std::int16_t key = 0;
        double value = 0.0;
    };

    struct MidiEvent
    {
        EventHeader header;
        std::uint16_t portIndex = 0;
        std::uint8_t data[3]{};
    };

    static_assert (sizeof (EventHeader) == 16);
    static_assert (sizeof (NoteEvent) == 40);
    static_assert (sizeof (NoteExpressionEvent) == 40);
    static_assert (sizeof (MidiEvent) == 24);

    // The host's output queue. tryPush copies the event (header.size bytes) and returns false when the
    // host refused it; the processor never retries, the event is then lost like a full MIDI buffer.
    class OutputEventQueue
    {
    public:
        virtual ~OutputEventQueue() = default;
        virtual bool tryPush (const EventHeader& event) noexcept = 0;
    };

    // Notes the writer handed to the host and has not ended yet, per CLAP channel 0..15.
    struct HeldNote
    {
        std::int32_t noteId = -1;
        std::int16_t key = 0;
    };

    struct ChannelNotes
    {
        static constexpr int capacity = 16;
        std::array<HeldNote, capacity> notes{};
        int count = 0;

        // Index of the first held note with this key, or -1.
        int find (int key) const noexcept
        {
            for (int i = 0; i < count; ++i)
                if (notes[(size_t)i].key == key)
                    return i;
            return -1;
        }
        // Keeps the order of the others (index 0 stays the oldest).
        void removeAt (int index) noexcept
        {
            for (int i = index; i + 1 < count; ++i)
                notes[(size_t)i] = notes[(size_t)(i + 1)];
            --count;
        }
    };

    struct NoteTracker
    {
        static constexpr int numChannels = 16;
        std::array<ChannelNotes, numChannels> channels{};
    };
} // namespace quillotone::clap
