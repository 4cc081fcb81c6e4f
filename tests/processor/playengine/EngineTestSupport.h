#pragma once

#include "processor/playengine/PlayEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <concepts>
#include <cstdint>
#include <ostream>
#include <vector>

// Helpers for reading the play engine's output as plain event lists and for building notes.
namespace enginetest
{
    struct Ev
    {
        int sample = 0;
        std::vector<std::uint8_t> bytes;

        bool operator== (const Ev&) const = default;
    };

    void PrintTo (const Ev& e, std::ostream* os);

    using Events = std::vector<Ev>;

    Events eventsOf (const juce::MidiBuffer& buffer);

    // Channels are MIDI channels 1..16.
    Ev noteOn (int channel, int note, int velocity, int sample);
    Ev noteOff (int channel, int note, int velocity, int sample);
    Ev cc (int channel, int number, int value, int sample);
    Ev bend (int channel, int value, int sample);
    Ev pressure (int channel, int value, int sample);

    // The events whose status is one of the given kinds (0x80, 0x90, 0xB0, 0xD0, 0xE0).
    Events only (const Events& events, std::initializer_list<int> kinds);
    // Events on one channel.
    Events onChannel (const Events& events, int channel);
    // Everything except the engine's configuration traffic (controllers 100, 101, 6, 38 and the manager's
    // centre bend at sample 0 of a configuring call).
    Events withoutConfiguration (const Events& events);

    NoteData makeNote (int id, int noteNumber, double start, double length, int velocity = 100);

    // An engine driven in fixed-size calls over a note list, collecting each call's events.
    struct Driver
    {
        quillotone::PlayEngine engine;
        std::vector<NoteData> notes;
        juce::MidiBuffer buffer;

        Driver() { buffer.ensureSize (1 << 16); }

        Events call (double startBeat, double endBeat, int numSamples, bool playing = true)
        {
            buffer.clear();
            engine.renderPlaybackEvents (buffer, notes, startBeat, endBeat, numSamples, playing);
            return eventsOf (buffer);
        }
    };
} // namespace enginetest

// Table rows print as their names in test output.
template <typename Case>
requires requires (const Case& c)
{
    {
        c.name
        } -> std::convertible_to<const char*>;
}
void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}
