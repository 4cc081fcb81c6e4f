/*
 * Fixed-size tables for notes and expression values, none of which allocates. SentExpressionTable
 * is an append-only list within a block: record adds entries, take uses them up by marking them,
 * and clear rewinds the count. HeldNoteTable and ChannelNoteSet are indexed directly by note, or
 * by channel and note, and ignore numbers out of range.
 */
#include "processor/midi/MidiBookkeeping.h"

#include <cmath>
#include <limits>

namespace quillotone
{
    std::pair<int, int> SentExpressionTable::classify (const juce::MidiMessage& m) noexcept
    {
        if (m.isPitchWheel())
            return {pitchBend, m.getPitchWheelValue()};
        if (m.isChannelPressure())
            return {channelPressure, m.getChannelPressureValue()};
        if (m.isController() && m.getControllerNumber() == 74)
            return {slide, m.getControllerValue()};
        if (m.isController() && m.getControllerNumber() == 10)
            return {pan, m.getControllerValue()};
        return {none, 0};
    }

    void SentExpressionTable::record (const juce::MidiMessage& message, float preciseValue) noexcept
    {
        const auto [type, value] = classify (message);
        if (type == none || count >= capacity)
            return;
        entries[(size_t)count++] = {type, message.getChannel(), value, preciseValue};
    }

    double SentExpressionTable::take (int type, int channel, int value, int tolerance) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            auto& e = entries[(size_t)i];
            // With a tolerance of 1, asking for 65 finds an entry recorded as 64; the oldest match
            // wins, not the closest.
            if (e.type == type && e.channel == channel && std::abs (e.value - value) <= tolerance)
            {
                // Marked rather than removed, so the order holds; the entry still takes up
                // capacity until clear.
                e.type = none;
                return (double)e.precise;
            }
        }
        // Every ordinary number could be a real value. The caller has to test with isnan, since
        // NaN compares equal to nothing.
        return std::numeric_limits<double>::quiet_NaN();
    }

    void SentExpressionTable::clear() noexcept
    {
        // Entries past the count are never read, so only the count needs resetting; a fresh table
        // still starts with every entry free.
        count = 0;
    }

    void HeldNoteTable::clearHeldNotes() noexcept
    {
        slots.fill (-1);
        count = 0;
    }

    void HeldNoteTable::holdNote (int note, int value) noexcept
    {
        if (note < 0 || note > 127)
            return;
        // Holding a note again replaces its value without counting it twice. -1 means a free slot,
        // so it cannot stand for a held note.
        if (slots[(size_t)note] == -1)
            ++count;
        slots[(size_t)note] = value;
    }

    bool HeldNoteTable::releaseHeldNote (int note) noexcept
    {
        if (note < 0 || note > 127 || slots[(size_t)note] == -1)
            return false;
        slots[(size_t)note] = -1;
        --count;
        return true;
    }

    void ChannelNoteSet::set (int channel, int note) noexcept
    {
        // Two 64-bit words per channel: channel 3, note 70 is bit 6 of word 2 * 2 + 1 = 5.
        if (valid (channel, note))
            bits[(size_t)((channel - 1) * 2 + note / 64)] |= uint64_t (1) << (note % 64);
    }

    bool ChannelNoteSet::clear (int channel, int note) noexcept
    {
        // contains also checks the range, so the index and the shift below stay within bounds.
        if (!contains (channel, note))
            return false;
        bits[(size_t)((channel - 1) * 2 + note / 64)] &= ~(uint64_t (1) << (note % 64));
        return true;
    }

    void ChannelNoteSet::clearNoteOnAllChannels (int note) noexcept
    {
        for (int ch = 1; ch <= 16; ++ch)
            clear (ch, note);
    }

    bool ChannelNoteSet::contains (int channel, int note) const noexcept
    {
        return valid (channel, note) &&
               (bits[(size_t)((channel - 1) * 2 + note / 64)] & (uint64_t (1) << (note % 64))) != 0;
    }

    bool ChannelNoteSet::empty() const noexcept
    {
        for (auto b : bits)
            if (b != 0)
                return false;
        return true;
    }
} // namespace quillotone
