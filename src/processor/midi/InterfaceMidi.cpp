/*
 * Turns short raw messages from the interface into events at sample 0 of the block's stream, and
 * lists beside it the ones that must not leave. routeUntimed picks the channel and hands each
 * message to routeOne, which decides with the forwarded bits whether it leaves; routeTimed writes
 * straight to the stream and leaves those bits alone. removeInterfaceOnly later subtracts the list
 * from the stream, which depends on both having received their events in the same order.
 * noteEngineExpression fills the per-channel tables that routeUntimed reads back ahead of a
 * note-on. Tables and bit sets last from block to block and have no lock.
 */
#include "processor/midi/InterfaceMidi.h"

#include <cstring>

namespace quillotone
{
    namespace
    {
        bool isAllOff (const juce::MidiMessage& m) noexcept
        {
            // 120 is all sound off and 123 is all notes off; any other controller leaves the held
            // and forwarded notes alone.
            return m.isController() && (m.getControllerNumber() == 120 || m.getControllerNumber() == 123);
        }

        juce::MidiMessage onChannel (const juce::MidiMessage& m, int channel) noexcept
        {
            auto copy = m;
            copy.setChannel (channel);
            return copy;
        }
    } // namespace

    void InterfaceMidiRouter::resetExpression() noexcept
    {
        // -1 lies outside the 7- and 14-bit ranges, so a stored 0 still counts as a value that was
        // sent.
        pressure.fill (-1);
        slide.fill (-1);
        pan.fill (-1);
        bend.fill (-1);
    }

    void InterfaceMidiRouter::trackHeld (const juce::MidiMessage& m) noexcept
    {
        // Callers pass the message as it arrived: after the move to its target channel it would no
        // longer match here.
        if (m.getChannel() != previewChannel)
            return;
        // JUCE reports a note-on with velocity 0 as a note-off, so it clears the bit.
        if (m.isNoteOn())
            put (held, m.getNoteNumber(), true);
        else if (m.isNoteOff())
            put (held, m.getNoteNumber(), false);
        else if (isAllOff (m))
            held = {};
    }

    void InterfaceMidiRouter::routeOne (const juce::MidiMessage& m, bool send, juce::MidiBuffer& stream,
                                        juce::MidiBuffer& interfaceOnly) noexcept
    {
        stream.addEvent (m, 0);
        bool leaves = send;
        if (m.isNoteOn())
        {
            // With sending off, a bit set by an earlier note-on stays, so the note-off of that
            // earlier note can still go out.
            if (send)
                put (forwarded, m.getNoteNumber(), true);
        }
        else if (m.isNoteOff())
        {
            // A note that went out takes its note-off with it, whatever the routing is now; a note
            // that stayed inside never sends a lone note-off, even once the routing lets MIDI out.
            leaves = test (forwarded, m.getNoteNumber());
            put (forwarded, m.getNoteNumber(), false);
        }
        else if (isAllOff (m))
        {
            // Goes out even with sending off while a forwarded note may still sound outside; after
            // that no note-off is owed.
            leaves = send || any (forwarded);
            if (leaves)
                forwarded = {};
        }
        // Added right after the same event went into the stream, which keeps the two buffers in
        // the order removeInterfaceOnly walks them.
        if (!leaves)
            interfaceOnly.addEvent (m, 0);
    }

    void InterfaceMidiRouter::routeUntimed (const uint8_t* bytes, int size, const InterfaceRouting& routing,
                                            juce::MidiBuffer& stream, juce::MidiBuffer& interfaceOnly) noexcept
    {
        if (size < 1 || size > 3)
            return;
        const juce::MidiMessage original (bytes, size, 0.0);
        // System messages report channel 0 and so take the unchanged path at the end.
        if (routing.adaptChannel16 && original.getChannel() == previewChannel)
        {
            if (isAllOff (original))
            {
                // The message ends here: it reaches neither buffer, and the forwarded bits stay,
                // so later note-offs still follow their notes out.
                held = {};
                return;
            }
            if (routing.mpeOutput)
            {
                // A mapped channel of 5 gives 5; 0, or anything outside 1..16, gives 14.
                const int target =
                    routing.mappedChannel >= 1 && routing.mappedChannel <= 16 ? routing.mappedChannel : 14;
                if (original.isNoteOn() && routing.transportStopped)
                {
                    // The hosted synth gets the channel's last expression before the note starts.
                    if (const int v = lastPressure (target); v >= 0)
                        routeOne (juce::MidiMessage::channelPressureChange (target, v), routing.send, stream,
                                  interfaceOnly);
                    // A stored 0 is replayed, only -1 is skipped. Channels 1 and 16 are never
                    // filled, so a target there replays nothing.
                    if (const int v = lastSlide (target); v >= 0)
                        routeOne (juce::MidiMessage::controllerEvent (target, 74, v), routing.send, stream,
                                  interfaceOnly);
                    if (const int v = lastPan (target); v >= 0)
                        routeOne (juce::MidiMessage::controllerEvent (target, 10, v), routing.send, stream,
                                  interfaceOnly);
                }
                routeOne (onChannel (original, target), routing.send, stream, interfaceOnly);
            }
            else
            {
                // Without MPE all notes share channel 1, where one note's bend would detune the
                // others.
                if (original.isPitchWheel())
                    return;
                routeOne (onChannel (original, 1), routing.send, stream, interfaceOnly);
            }
            trackHeld (original);
            return;
        }
        routeOne (original, routing.send, stream, interfaceOnly);
        trackHeld (original);
    }

    void InterfaceMidiRouter::routeTimed (const uint8_t* bytes, int size, const InterfaceRouting& routing,
                                          juce::MidiBuffer& stream) noexcept
    {
        if (size < 1 || size > 3)
            return;
        const juce::MidiMessage original (bytes, size, 0.0);
        const bool ch16 = original.getChannel() == previewChannel;
        // Must come before the return below, so that adapted notes are tracked too.
        if (ch16 && (original.isNoteOn() || original.isNoteOff()))
            put (held, original.getNoteNumber(), original.isNoteOn());
        if (routing.adaptChannel16 && ch16)
        {
            // Timed messages get channel 15, apart from the untimed default of 14. On the shared
            // channel 1, bend and channel pressure would act on every note, so they are left out.
            if (routing.mpeOutput)
                stream.addEvent (onChannel (original, 15), 0);
            else if (!original.isPitchWheel() && !original.isChannelPressure())
                stream.addEvent (onChannel (original, 1), 0);
            return;
        }
        stream.addEvent (original, 0);
    }

    void InterfaceMidiRouter::noteEngineExpression (const juce::MidiBuffer& stream) noexcept
    {
        for (const auto meta : stream)
        {
            const auto* d = meta.data;
            // A channel message needs a status byte from 0x80 to 0xEF; system messages carry no
            // channel.
            if (meta.numBytes < 2 || (d[0] & 0xF0) < 0x80 || (d[0] & 0xF0) == 0xF0)
                continue;
            const int channel = (d[0] & 0x0F) + 1;
            if (channel < 2 || channel > 15)
                continue;
            switch (d[0] & 0xF0)
            {
                case 0xD0:
                    pressure[(size_t)channel] = d[1];
                    break;
                case 0xB0:
                    if (meta.numBytes >= 3 && d[1] == 74)
                        slide[(size_t)channel] = d[2];
                    else if (meta.numBytes >= 3 && d[1] == 10)
                        pan[(size_t)channel] = d[2];
                    break;
                case 0xE0:
                    // The low seven bits come first: data bytes 0 and 64 give 64 * 128 = 8192, the
                    // centre.
                    if (meta.numBytes >= 3)
                        bend[(size_t)channel] = d[1] | (d[2] << 7);
                    break;
                default:
                    break;
            }
        }
    }

    void InterfaceMidiRouter::removeInterfaceOnly (const juce::MidiBuffer& stream,
                                                   const juce::MidiBuffer& interfaceOnly,
                                                   juce::MidiBuffer& out) noexcept
    {
        auto cursor = interfaceOnly.begin();
        for (const auto meta : stream)
        {
            if (cursor != interfaceOnly.end() && meta.samplePosition == 0)
            {
                const auto other = *cursor;
                // Each list entry removes one stream event. With A, B, A in the stream and A in
                // the list, the first A goes and B and the second A stay.
                if (other.numBytes == meta.numBytes && std::memcmp (other.data, meta.data, (size_t)meta.numBytes) == 0)
                {
                    ++cursor;
                    continue;
                }
            }
            out.addEvent (meta.data, meta.numBytes, meta.samplePosition);
        }
    }
} // namespace quillotone
