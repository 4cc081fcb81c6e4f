/*
 * Turns MIDI messages into host queue events along one of two paths, chosen by outputOpen. While
 * it is closed, messages go straight through pushMidi; while it is open, convert gives each note
 * an id and remembers the channel's bend, pressure, brightness and pan for later notes.
 * addOutboundEvents handles switches and resets before it reads the block, because notes sounding
 * under the old state have to be ended first. Note-offs take their id from the tracker, so it must
 * match what was sent.
 */
#include "processor/playengine/ClapNoteEvents.h"

#include "processor/ProcessorIdentity.h"

#include <algorithm>
#include <limits>

namespace quillotone
{
    namespace
    {
        constexpr double maxTuning = 120.0;

        double clampTuning (double semitones) noexcept
        {
            return std::clamp (semitones, -maxTuning, maxTuning);
        }
    } // namespace

    // Ids run from 0 to the largest int32 and then start at 0 again. A plain increment would
    // overflow, and negative ids must not occur because -1 is CLAP's wildcard.
    std::int32_t ClapNoteConverter::takeNoteId() noexcept
    {
        const auto id = nextNoteId;
        nextNoteId = id == std::numeric_limits<std::int32_t>::max() ? 0 : id + 1;
        return id;
    }

    // Bends are kept in semitones, so in the MPE layout they simply add: 24 on a member channel
    // and 2 on channel 0 give 26. Channel 0 is left out so that its own bend is not counted twice.
    double ClapNoteConverter::tuningFor (int channel) const noexcept
    {
        double t = state[(size_t)channel].bend;
        if (isMpeLayout() && channel != 0)
            t += state[0].bend;
        return clampTuning (t);
    }

    void ClapNoteConverter::sendTuningToHeld (clap::OutputEventQueue& q, std::uint32_t time, int channel) noexcept
    {
        sendClapChannelExpression (tracker, q, time, channel, clap::tuning, tuningFor (channel));
    }

    void ClapNoteConverter::pushMidi (clap::OutputEventQueue& q, std::uint32_t time, const std::uint8_t* data,
                                      int size) noexcept
    {
        // The event has room for three bytes, so one-byte realtime messages and longer sysex are
        // dropped here.
        if (size != 2 && size != 3)
            return;
        clap::MidiEvent e;
        e.header.size = sizeof (clap::MidiEvent);
        e.header.time = time;
        e.header.type = clap::midi;
        e.data[0] = data[0];
        e.data[1] = data[1];
        e.data[2] = size == 3 ? data[2] : 0;
        q.tryPush (e.header);
    }

    void ClapNoteConverter::addOutboundEvents (clap::OutputEventQueue& queue, const juce::MidiBuffer& midi,
                                               int sampleOffset, bool clapNoteOutputOn, bool suspended,
                                               const ClapConversionSettings& newSettings) noexcept
    {
        // A negative offset would become a huge time when cast to unsigned, so it is held at 0.
        const auto offsetTime = (std::uint32_t)std::max (sampleOffset, 0);

        if (clapNoteOutputOn && !outputOpen.load())
        {
            // The host may still hold notes it got as MIDI before the switch.
            for (int ch = 0; ch < 16; ++ch)
            {
                const std::uint8_t allOff[3] = {(std::uint8_t) (0xB0 | ch), 123, 0};
                pushMidi (queue, offsetTime, allOff, 3);
            }
            outputOpen.store (true);
        }
        else if (!clapNoteOutputOn && outputOpen.load())
        {
            releaseAllClapNotes (tracker, queue, offsetTime);
            outputOpen.store (false);
        }

        // The exchange stands first so that a request is used up even while the output is closed,
        // instead of staying pending until a later switch.
        if (resetRequested.exchange (false) && outputOpen.load())
            releaseAllClapNotes (tracker, queue, offsetTime);

        if (!outputOpen.load())
        {
            for (const auto m : midi)
                pushMidi (queue, (std::uint32_t)std::max (m.samplePosition + sampleOffset, 0), m.data, m.numBytes);
            return;
        }

        // Comes after the switch and reset handling, so those still end held notes while
        // suspended; only this block's messages are dropped.
        if (suspended)
            return;

        // isManager and tuningFor read this copy, so it must be in place before the first message
        // is converted.
        settings = newSettings;
        std::uint64_t noteOns = 0;
        for (const auto m : midi)
        {
            if (m.numBytes >= 3 && (m.data[0] & 0xF0) == 0x90 && m.data[2] > 0)
                ++noteOns;
            convert (queue, (std::uint32_t)std::max (m.samplePosition + sampleOffset, 0), m.data, m.numBytes);
        }
        noteOnCount.fetch_add (noteOns, std::memory_order_relaxed);
    }

    void ClapNoteConverter::convert (clap::OutputEventQueue& q, std::uint32_t time, const std::uint8_t* data,
                                     int size) noexcept
    {
        if (size <= 0)
            return;
        const int status = data[0];
        if (status >= 0xF0)
        {
            pushMidi (q, time, data, size);
            return;
        }
        if (status < 0x80 || size < 2)
            return;

        const int type = status & 0xF0;
        const int c = status & 0x0F;
        auto& rec = state[(size_t)c];
        auto& held = tracker.channels[(size_t)c];
        const int d1 = data[1];
        const int d2 = size >= 3 ? data[2] : 0;

        const bool noteOn = type == 0x90 && size >= 3 && d2 > 0;
        const bool noteOff = type == 0x80 || (type == 0x90 && size >= 3 && d2 == 0);

        if (noteOn)
        {
            // A repeated key first ends its earlier note, so a channel holds a key at most once
            // and a later note-off finds the right id.
            if (const int same = held.find (d1); same >= 0)
            {
                sendClapNoteEvent (q, clap::noteOff, time, held.notes[(size_t)same].noteId, c, d1, 0.0);
                held.removeAt (same);
            }
            // With 16 keys held, a 17th ends the oldest. The note-off is sent before removeAt,
            // which overwrites that entry.
            if (held.count == clap::ChannelNotes::capacity)
            {
                sendClapNoteEvent (q, clap::noteOff, time, held.notes[0].noteId, c, held.notes[0].key, 0.0);
                held.removeAt (0);
            }
            const auto id = takeNoteId();
            held.notes[(size_t)held.count++] = {id, (std::int16_t)d1};
            sendClapNoteEvent (q, clap::noteOn, time, id, c, d1, d2 / 127.0);
            // Expressions follow the note-on because they address its id. Tuning is sent every
            // time, even at 0; the other three only once the channel has received a value.
            sendClapNoteExpression (q, time, clap::tuning, id, c, d1, tuningFor (c));
            if (rec.pressureSeen)
                sendClapNoteExpression (q, time, clap::pressure, id, c, d1, rec.pressure);
            if (rec.brightnessSeen)
                sendClapNoteExpression (q, time, clap::brightness, id, c, d1, rec.brightness);
            if (rec.panSeen)
                sendClapNoteExpression (q, time, clap::pan, id, c, d1, rec.pan);
            return;
        }

        if (noteOff)
        {
            // No match means the note was never tracked or has already ended, for example to make
            // room for a 17th key; nothing is sent then.
            if (const int i = held.find (d1); i >= 0)
            {
                sendClapNoteEvent (q, clap::noteOff, time, held.notes[(size_t)i].noteId, c, d1, d2 / 127.0);
                held.removeAt (i);
            }
            return;
        }

        switch (type)
        {
            case 0xE0:
            {
                if (size < 3)
                    return;
                const double range = settings.outputMode == 1 ? settings.monoBendRange
                                     : isManager (c)          ? settings.managerBendRange
                                                              : settings.memberBendRange;
                // Low seven bits come first. With d1 = 0 and d2 = 96 the value is 12288, so (12288
                // - 8192) / 8192 = 0.5, which at a range of 48 is 24 semitones.
                const int value14 = d1 | (d2 << 7);
                rec.bend = (value14 - 8192) / 8192.0 * range;
                if (isManager (c))
                {
                    // Every member note's tuning includes the manager bend.
                    for (int ch = 0; ch < clap::NoteTracker::numChannels; ++ch)
                        sendTuningToHeld (q, time, ch);
                }
                else
                {
                    sendTuningToHeld (q, time, c);
                }
                return;
            }
            case 0xD0:
                // In the MPE layout channel 0 speaks for the whole zone, so its pressure stays a
                // MIDI message, as do its controllers 74 and 10 below.
                if (isManager (c))
                {
                    pushMidi (q, time, data, size);
                    return;
                }
                rec.pressure = d1 / 127.0;
                rec.pressureSeen = true;
                sendClapChannelExpression (tracker, q, time, c, clap::pressure, rec.pressure);
                return;
            case 0xA0:
                if (size < 3)
                    return;
                // Key pressure concerns one key, so it is not stored in rec and does not carry
                // over to later notes.
                for (int i = 0; i < held.count; ++i)
                    if (held.notes[(size_t)i].key == d1)
                        sendClapNoteExpression (q, time, clap::pressure, held.notes[(size_t)i].noteId, c, d1,
                                                d2 / 127.0);
                return;
            case 0xB0:
                if (size < 3)
                    return;
                switch (d1)
                {
                    case 98:
                    case 99:
                    case 100:
                    case 101:
                    case 6:
                    case 38:
                        return; // zone configuration and bend ranges mean nothing to a note-event host
                    case 120:
                    case 123:
                        releaseClapNotesOfChannel (tracker, q, time, c);
                        return;
                    case 121:
                        rec = ChannelState{};
                        return;
                    case 74:
                        if (isManager (c))
                            break;
                        rec.brightness = d2 / 127.0;
                        rec.brightnessSeen = true;
                        sendClapChannelExpression (tracker, q, time, c, clap::brightness, rec.brightness);
                        return;
                    case 10:
                        if (isManager (c))
                            break;
                        // Two slopes keep the centre exact: 64 gives 64 / 128 = 0.5 and 127 gives
                        // 0.5 + 63 / 126 = 1.0.
                        rec.pan = d2 <= 64 ? d2 * 0.0078125 : 0.5 + (d2 - 64) / 126.0;
                        rec.panSeen = true;
                        sendClapChannelExpression (tracker, q, time, c, clap::pan, rec.pan);
                        return;
                    default:
                        break;
                }
                pushMidi (q, time, data, size);
                return;
            // Program changes end up here, as does a 0x90 message without a velocity byte.
            default:
                pushMidi (q, time, data, size);
                return;
        }
    }
} // namespace quillotone
