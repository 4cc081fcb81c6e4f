/*
 * Decides which channel a new note gets and keeps the bookkeeping that the choice rests on. Two
 * counters serve as clocks: releases and note starts are numbered from them, so the smallest
 * number marks the oldest. allocate only picks a channel, and startNote must follow to mark it
 * busy. Starting or releasing a single note leaves activeCount alone, while the bulk operations
 * update it themselves.
 */
#include "processor/playengine/MemberChannelPool.h"

#include "processor/playengine/EngineMidi.h"

namespace quillotone
{
    template <typename Out> int MemberChannelPool::allocate (Out& out, int sample) noexcept
    {
        // The free channel released longest ago, searched from the rotation point so that ties (all
        // zero after a reset) go round the channels in order.
        int chosen = -1;
        for (int k = 0; k < numChannels; ++k)
        {
            const int index = (rotation + k) % numChannels;
            const auto& c = channels[(size_t)index];
            // The strict comparison keeps the first of equal channels: after a reset with rotation
            // at 0, index 0 is taken, then 1, and so on.
            if (!c.active && (chosen < 0 || c.releaseSeq < channels[(size_t)chosen].releaseSeq))
                chosen = index;
        }

        if (chosen >= 0)
        {
            rotation = (chosen + 1) % numChannels;
            return chosen;
        }

        // All busy: the oldest note started before this call. Notes started in this call are safe, so a
        // burst of more than 14 simultaneous starts drops the extra notes rather than cutting its own.
        int victim = -1;
        for (int index = 0; index < numChannels; ++index)
        {
            const auto& c = channels[(size_t)index];
            // beginCall sets the threshold one above the counter. If 20 notes had started by then,
            // it is 21: number 20 can be stolen, number 21 cannot.
            if (c.noteOnSeq < stealThreshold && (victim < 0 || c.noteOnSeq < channels[(size_t)victim].noteOnSeq))
                victim = index;
        }

        if (victim < 0)
            return -1;

        release (out, victim, sample, 0);
        rotation = (victim + 1) % numChannels;
        return victim;
    }

    // Counting up before storing makes the first release number 1, so channels not used since a
    // reset, still at 0, are preferred.
    void MemberChannelPool::markReleased (int index) noexcept
    {
        auto& c = channels[(size_t)index];
        c.active = false;
        c.noteId = -1;
        ++releaseCounter;
        c.releaseSeq = releaseCounter;
    }

    // Does not check that the channel is active. The velocity is clamped because the MIDI writer
    // masks it to seven bits, which would turn 128 into 0.
    template <typename Out> void MemberChannelPool::release (Out& out, int index, int sample, int velocity) noexcept
    {
        auto& c = channels[(size_t)index];
        enginemidi::noteOff (out, nibbleOf (index), c.noteNumber, enginemidi::clampInt (velocity, 0, 127), sample);
        markReleased (index);
    }

    std::uint64_t MemberChannelPool::startNote (int index, int noteId, int noteNumber, double start,
                                                double end) noexcept
    {
        auto& c = channels[(size_t)index];
        c.active = true;
        c.noteId = noteId;
        c.noteNumber = noteNumber;
        c.start = start;
        c.end = end;
        ++noteOnCounter;
        c.noteOnSeq = noteOnCounter;
        return noteOnCounter;
    }

    template <typename Out> void MemberChannelPool::releaseAll (Out& out, int sample) noexcept
    {
        for (int index = 0; index < numChannels; ++index)
            if (channels[(size_t)index].active)
                release (out, index, sample, 0);
        activeCount.exchange (0);
    }

    // The note-offs must go out before reset wipes the note numbers. They are placed at sample 0
    // and skip markReleased, whose results would be wiped too.
    template <typename Out> void MemberChannelPool::resetWithNoteOffs (Out& out) noexcept
    {
        for (int index = 0; index < numChannels; ++index)
        {
            const auto& c = channels[(size_t)index];
            if (c.active)
                enginemidi::noteOff (out, nibbleOf (index), c.noteNumber, 0, 0);
        }
        reset();
    }

    // Writes no MIDI, so notes still sounding must be ended beforehand. The counters stay, since
    // restarting them below stealThreshold would make new notes stealable until the next
    // beginCall.
    void MemberChannelPool::reset() noexcept
    {
        for (auto& c : channels)
            c = MemberChannel{};
        rotation = 0;
        activeCount.exchange (0);
    }

    template <typename Out> int MemberChannelPool::releaseTriggerSlot (Out& out, int sample, int slot) noexcept
    {
        int released = 0;
        for (int index = 0; index < numChannels; ++index)
        {
            const auto& c = channels[(size_t)index];
            // Bits 20 to 22 of the id hold the slot: 0x300005 gives 3. An idle channel's -1 would
            // read as slot 7, hence the active test.
            if (c.active && ((c.noteId >> 20) & 7) == slot)
            {
                release (out, index, sample, 0);
                ++released;
            }
        }
        // Works from the stored count, which may lag behind the channels, so the result is kept
        // from going below 0.
        const int remaining = activeCount.load() - released;
        activeCount.exchange (remaining > 0 ? remaining : 0);
        return released;
    }

    int MemberChannelPool::countActive() const noexcept
    {
        int n = 0;
        for (const auto& c : channels)
            n += c.active ? 1 : 0;
        return n;
    }

    int MemberChannelPool::findActive (int noteId) const noexcept
    {
        for (int index = 0; index < numChannels; ++index)
            if (channels[(size_t)index].active && channels[(size_t)index].noteId == noteId)
                return index;
        return -1;
    }

    // The two kinds of output the pool writes to.
    template int MemberChannelPool::allocate (juce::MidiBuffer&, int) noexcept;
    // The templates are defined in this source file, so another output type needs its own
    // instantiations here to link.
    template int MemberChannelPool::allocate (enginemidi::EngineEvents&, int) noexcept;
    template void MemberChannelPool::release (juce::MidiBuffer&, int, int, int) noexcept;
    template void MemberChannelPool::release (enginemidi::EngineEvents&, int, int, int) noexcept;
    template void MemberChannelPool::releaseAll (juce::MidiBuffer&, int) noexcept;
    template void MemberChannelPool::releaseAll (enginemidi::EngineEvents&, int) noexcept;
    template void MemberChannelPool::resetWithNoteOffs (juce::MidiBuffer&) noexcept;
    template void MemberChannelPool::resetWithNoteOffs (enginemidi::EngineEvents&) noexcept;
    template int MemberChannelPool::releaseTriggerSlot (juce::MidiBuffer&, int, int) noexcept;
    template int MemberChannelPool::releaseTriggerSlot (enginemidi::EngineEvents&, int, int) noexcept;
} // namespace quillotone
