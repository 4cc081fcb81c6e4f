/*
 * Rewrites the engine's member-channel messages onto a chosen range of output channels and
 * remembers the assignment from block to block. processBlock is the entry point: it resets the
 * receiver when the option or range changes, then hands the block to map. There a first pass picks
 * output channels for starting notes and a second rewrites the messages into scratch, which is
 * swapped with the caller's buffer. channelMap, noteCount, rangeSent and rotation persist between
 * blocks, and init clears them to their starting layout.
 */
#include "processor/playengine/MultiChannelMapper.h"

#include "processor/playengine/PlayEngine.h"

#include <algorithm>

namespace quillotone
{
    namespace
    {
        // Room for a dense block of expression messages; a MIDI event takes at most 16 bytes here.
        constexpr int reservedBytes = 128 * 1024;

        // In MIDI a note-on with velocity 0 is a note-off. It has to count as one here, or
        // noteCount would go up on a release and the channel would look busy from then on.
        bool isNoteOff (const std::uint8_t* d, int n) noexcept
        {
            const int type = d[0] & 0xF0;
            return type == 0x80 || (type == 0x90 && n >= 3 && d[2] == 0);
        }
        bool isNoteOn (const std::uint8_t* d, int n) noexcept
        {
            return (d[0] & 0xF0) == 0x90 && n >= 3 && d[2] > 0;
        }
        bool isController (const std::uint8_t* d, int n, int number) noexcept
        {
            return (d[0] & 0xF0) == 0xB0 && n >= 3 && d[1] == number;
        }
    } // namespace

    // Both buffers get the same capacity because the swaps in map and processBlock trade their
    // storage with the caller's.
    MultiChannelMapper::MultiChannelMapper()
    {
        scratch.ensureSize (reservedBytes);
        resetBuffer.ensureSize (reservedBytes);
        init (1, 8);
    }

    // Forces the range into 1..15, with hi no lower than lo, so n is at least 1 and the modulo is
    // valid. The arrays are indexed by channel number from 1, hence 17 entries. With a range of
    // 1..8, inputs 2 to 9 map to 1 to 8, and input 10 wraps to 1 again.
    void MultiChannelMapper::init (int newLo, int newHi) noexcept
    {
        lo = std::clamp (newLo, 1, 15);
        hi = newHi < lo ? lo : std::min (newHi, 15);
        rotation = 0;
        channelMap[0] = 0;
        channelMap[1] = 1;
        channelMap[16] = 16;
        const int n = hi - lo + 1;
        for (int k = 2; k <= 15; ++k)
            channelMap[(size_t)k] = lo + ((k - 2) % n);
        rangeSent.fill (0);
        noteCount.fill (0);
    }

    void MultiChannelMapper::mapBlock (juce::MidiBuffer& io, std::span<const NoteData> notes, int bendRange,
                                       const MemberChannelPool& pool) noexcept
    {
        map (io, notes.data(), notes.size(), bendRange, &pool);
    }

    void MultiChannelMapper::mapBlock (juce::MidiBuffer& io, std::span<const NoteData> notes, int bendRange,
                                       const PlayEngine& engine) noexcept
    {
        map (io, notes.data(), notes.size(), bendRange, &engine.getPool());
    }

    void MultiChannelMapper::mapBlockWithoutNotes (juce::MidiBuffer& io, int bendRange) noexcept
    {
        map (io, nullptr, 0, bendRange, nullptr);
    }

    // The requested limits are stored as given, not as init clamps them; comparing against clamped
    // values would make an out-of-range request look new in every block. While inactive, a changed
    // range is ignored.
    void MultiChannelMapper::processBlock (juce::MidiBuffer& io, bool active, int newLo, int newHi,
                                           std::span<const NoteData> notes, int bendRange,
                                           const MemberChannelPool& pool) noexcept
    {
        const bool unchanged = active == appliedEnabled && (!active || (newLo == appliedLo && newHi == appliedHi));
        if (unchanged)
        {
            if (active)
                mapBlock (io, notes, bendRange, pool);
            return;
        }

        // The receiver may hold notes on channels the new layout no longer uses.
        resetBuffer.clear();
        for (int ch = 1; ch <= 15; ++ch)
        {
            const std::uint8_t allOff[3] = {(std::uint8_t) (0xB0 | (ch - 1)), 123, 0};
            // Data bytes 0 and 64 form 64 * 128 = 8192, the centre of the bend.
            const std::uint8_t centre[3] = {(std::uint8_t) (0xE0 | (ch - 1)), 0, 64};
            resetBuffer.addEvent (allOff, 3, 0);
            resetBuffer.addEvent (centre, 3, 0);
        }
        if (active)
        {
            init (newLo, newHi);
            appliedLo = newLo;
            appliedHi = newHi;
            mapBlock (io, notes, bendRange, pool);
        }
        // Added after the resets, so events at sample 0 follow them. The resets themselves never
        // pass through map, which would move them to other channels.
        for (const auto m : io)
            resetBuffer.addEvent (m.data, m.numBytes, m.samplePosition);
        io.swapWith (resetBuffer);
        appliedEnabled = active;
    }

    // Follows input channel to pool index c - 2, then to note id, then to the note's wish. Returns
    // -1 when there is no pool, no active member, no matching note or a channel outside 1..15; map
    // then falls back on the rotation.
    int MultiChannelMapper::ownOutputChannel (int c, const NoteData* notes, std::size_t numNotes,
                                              const MemberChannelPool* pool) const noexcept
    {
        if (pool == nullptr || notes == nullptr)
            return -1;
        const auto& member = pool->channel (c - 2);
        if (!member.active)
            return -1;
        for (std::size_t i = 0; i < numNotes; ++i)
            if (notes[i].id == member.noteId)
                return notes[i].outputChannel >= 1 && notes[i].outputChannel <= 15 ? notes[i].outputChannel : -1;
        return -1;
    }

    void MultiChannelMapper::addRangeSetting (int channel, int value, int sample) noexcept
    {
        const auto st = (std::uint8_t) (0xB0 | (channel - 1));
        const std::uint8_t msgs[4][3] = {{st, 101, 0}, {st, 100, 0}, {st, 6, (std::uint8_t)value}, {st, 38, 0}};
        for (const auto& m : msgs)
            scratch.addEvent (m, 3, sample);
    }

    // Needs two passes because a note's bend and expression come one sample before its note-on:
    // the rewrite must already know the new output channel when it meets them.
    void MultiChannelMapper::map (juce::MidiBuffer& io, const NoteData* notes, std::size_t numNotes, int bendRange,
                                  const MemberChannelPool* pool) noexcept
    {
        const int n = hi - lo + 1;
        std::array<int, 17> firstOn;
        firstOn.fill (-1);
        std::array<int, 17> newMap{};
        std::array<bool, 17> taken{};

        // Pass 1: an output channel for every input channel whose new note starts in this block.
        for (const auto m : io)
        {
            if (!isNoteOn (m.data, m.numBytes))
                continue;
            const int c = (m.data[0] & 0x0F) + 1;
            // Only the first note-on of an input channel picks an output; later ones in the same
            // block share it.
            if (c < 2 || c > 15 || firstOn[(size_t)c] >= 0)
                continue;
            firstOn[(size_t)c] = m.samplePosition;

            int o = ownOutputChannel (c, notes, numNotes, pool);
            if (o < 0)
            {
                for (int i = 0; i < n; ++i)
                {
                    // With range 1..8 and rotation 3 the search begins at channel 4. If that is
                    // busy, 5 is taken and rotation becomes 5, so the next search begins at 6. The
                    // counts are those from before this block, so a note that ends within it still
                    // blocks its channel.
                    const int candidate = lo + ((rotation + i) % n);
                    if (noteCount[(size_t)candidate] == 0 && !taken[(size_t)candidate])
                    {
                        o = candidate;
                        rotation = (rotation + i + 1) % n;
                        break;
                    }
                }
            }
            if (o < 0)
            {
                // The range is full: share, spreading the sharing by the rotation.
                o = lo + (rotation % n);
                rotation = (rotation + 1) % n;
            }
            newMap[(size_t)c] = o;
            // Marks channels taken by a note's own wish as well, so the rotation passes over them
            // for the inputs that follow.
            taken[(size_t)o] = true;
        }

        // Pass 2: rewrite.
        scratch.clear();
        std::array<bool, 17> begun{};
        int lastRangeSample = -1;
        int lastRangeValue = 0;

        for (const auto m : io)
        {
            const auto* d = m.data;
            const int size = m.numBytes;
            const int sample = m.samplePosition;
            // Messages without a channel have no channel nibble to rewrite and pass through as
            // they are.
            if (size <= 0 || d[0] < 0x80 || d[0] >= 0xF0)
            {
                scratch.addEvent (d, size, sample);
                continue;
            }
            const int c = (d[0] & 0x0F) + 1;
            if (c == 16)
            {
                scratch.addEvent (d, size, sample);
                continue;
            }
            if (c == 1)
            {
                // The engine's zone configuration and manager range are not for a multi-channel receiver.
                if (isController (d, size, 100) || isController (d, size, 101) || isController (d, size, 6) ||
                    isController (d, size, 38))
                    continue;
                scratch.addEvent (d, size, sample);
                continue;
            }

            const bool on = isNoteOn (d, size);
            const bool off = isNoteOff (d, size);
            bool toNew = false;
            // Splits one input channel between its old and new note. With the first note-on at
            // sample 100, pressure at 98 stays on the old output and pressure at 99 goes to the
            // new one; a note-off goes to the old output until the note-on has been met.
            if (const int first = firstOn[(size_t)c]; first >= 0)
            {
                const bool centredBend = (d[0] & 0xF0) == 0xE0 && size >= 3 && (d[1] | (d[2] << 7)) == 8192;
                if (on)
                {
                    toNew = true;
                    begun[(size_t)c] = true;
                }
                else if (!off)
                {
                    // The old note's bend reset at the new note's sample stays with the old note.
                    toNew = sample >= first - 1 && !(sample == first && !begun[(size_t)c] && centredBend);
                }
                else
                {
                    toNew = begun[(size_t)c];
                }
            }
            const int o = toNew ? newMap[(size_t)c] : channelMap[(size_t)c];

            if (isController (d, size, 6))
            {
                // The engine's own range setting has just been routed to this output. The value is
                // kept for the outputs that no input channel led to.
                rangeSent[(size_t)o] = 1;
                lastRangeSample = sample;
                lastRangeValue = d[2];
            }
            if (toNew && on && rangeSent[(size_t)o] == 0)
            {
                // Placed a sample ahead, so the receiver knows the range before the note sounds.
                addRangeSetting (o, std::clamp (bendRange, 0, 96), std::max (sample - 1, 0));
                rangeSent[(size_t)o] = 1;
            }

            std::uint8_t out[3] = {(std::uint8_t) ((d[0] & 0xF0) | (o - 1)), size > 1 ? d[1] : (std::uint8_t)0,
                                   size > 2 ? d[2] : (std::uint8_t)0};
            if (on)
                ++noteCount[(size_t)o];
            else if (off)
                noteCount[(size_t)o] = std::max (noteCount[(size_t)o] - 1, 0);
            scratch.addEvent (out, std::min (size, 3), sample);
        }

        // The engine resent its bend ranges: every output channel of the range gets the same.
        if (lastRangeSample >= 0)
            for (int o = lo; o <= hi; ++o)
                if (rangeSent[(size_t)o] == 0)
                {
                    addRangeSetting (o, lastRangeValue, lastRangeSample);
                    rangeSent[(size_t)o] = 1;
                }

        // Updated only after the rewrite, because the second pass still needs the old assignment
        // for the notes that are ending.
        for (int c = 2; c <= 15; ++c)
            if (firstOn[(size_t)c] >= 0)
                channelMap[(size_t)c] = newMap[(size_t)c];

        io.swapWith (scratch);
    }
} // namespace quillotone
