/*
 * Turns the play engine's MIDI output into lists of plain events that tests can compare with ==,
 * and builds the notes that go in. A buffer is copied into such a list, the filters narrow it
 * without changing its order, and the small builders make the expected events in the same byte
 * layout. When a comparison fails, PrintTo shows each event's sample and its bytes in hex.
 */
#include "EngineTestSupport.h"

#include <iomanip>

namespace enginetest
{
    void PrintTo (const Ev& e, std::ostream* os)
    {
        *os << "{" << e.sample << ":";
        // Decimal is restored after each byte, or the next number on the stream, such as a
        // following event's sample, would print in hex.
        for (auto b : e.bytes)
            *os << " " << std::hex << std::setw (2) << std::setfill ('0') << (int)b << std::dec;
        *os << "}";
    }

    Events eventsOf (const juce::MidiBuffer& buffer)
    {
        Events list;
        // The bytes are copied because meta.data points into the buffer, which Driver::call clears
        // and fills again.
        for (const auto meta : buffer)
            list.push_back ({meta.samplePosition, std::vector<std::uint8_t> (meta.data, meta.data + meta.numBytes)});
        return list;
    }

    static Ev three (int status, int channel, int a, int b, int sample)
    {
        return {sample, {(std::uint8_t) (status | (channel - 1)), (std::uint8_t)a, (std::uint8_t)b}};
    }

    Ev noteOn (int channel, int note, int velocity, int sample)
    {
        return three (0x90, channel, note, velocity, sample);
    }
    Ev noteOff (int channel, int note, int velocity, int sample)
    {
        return three (0x80, channel, note, velocity, sample);
    }
    Ev cc (int channel, int number, int value, int sample)
    {
        return three (0xB0, channel, number, value, sample);
    }
    Ev bend (int channel, int value, int sample)
    {
        // A bend has 14 bits, the low seven sent first: 8875 is 69 x 128 + 43, so the bytes are 43
        // and 69.
        return three (0xE0, channel, value & 0x7F, (value >> 7) & 0x7F, sample);
    }
    Ev pressure (int channel, int value, int sample)
    {
        return {sample, {(std::uint8_t) (0xD0 | (channel - 1)), (std::uint8_t)value}};
    }

    Events only (const Events& events, std::initializer_list<int> kinds)
    {
        Events kept;
        for (const auto& e : events)
            for (int k : kinds)
                if ((e.bytes[0] & 0xF0) == k)
                    kept.push_back (e);
        return kept;
    }

    Events onChannel (const Events& events, int channel)
    {
        Events kept;
        for (const auto& e : events)
            if ((e.bytes[0] & 0x0F) == channel - 1)
                kept.push_back (e);
        return kept;
    }

    Events withoutConfiguration (const Events& events)
    {
        Events kept;
        // Set by a configuration controller and cleared by the centre bend, so a centre bend
        // without controllers before it is kept.
        bool configuring = false;
        for (const auto& e : events)
        {
            const int kind = e.bytes[0] & 0xF0;
            const bool rpn =
                kind == 0xB0 && (e.bytes[1] == 100 || e.bytes[1] == 101 || e.bytes[1] == 6 || e.bytes[1] == 38);
            configuring = configuring || rpn;
            if (rpn)
                continue;
            // The manager's centre bend closes the configuration block.
            if (configuring && e.sample == 0 && e.bytes[0] == 0xE0 && e.bytes[1] == 0 && e.bytes[2] == 64)
            {
                configuring = false;
                continue;
            }
            kept.push_back (e);
        }
        return kept;
    }

    NoteData makeNote (int id, int noteNumber, double start, double length, int velocity)
    {
        NoteData n;
        n.id = id;
        n.noteNumber = noteNumber;
        n.startBeat = start;
        n.lengthBeats = length;
        n.velocity = velocity;
        return n;
    }
} // namespace enginetest
