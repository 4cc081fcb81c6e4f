#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace quillotone
{
    // Audio-thread MIDI loops look at channel messages only: getMessage copies a long system message
    // (sysex) to the heap, and none of the block's bookkeeping cares about those. They still pass
    // through untouched wherever a loop forwards what it does not take.
    inline bool isChannelMessage (const juce::MidiMessageMetadata& meta) noexcept
    {
        return meta.numBytes >= 1 && meta.numBytes <= 3 && meta.data[0] >= 0x80 && meta.data[0] < 0xF0;
    }

    // A played message as a CC-lane source: the controller number, -1 for pitch bend or -2 for
    // channel pressure (the lanes' own numbering), with its value in 0..1; none for anything else.
    struct LaneSourceValue
    {
        int source = 0;
        double value = 0.0;
    };
    inline std::optional<LaneSourceValue> laneSourceOf (const juce::MidiMessage& m) noexcept
    {
        if (m.isController())
            return LaneSourceValue{m.getControllerNumber(), m.getControllerValue() / 127.0};
        if (m.isPitchWheel())
            return LaneSourceValue{-1, m.getPitchWheelValue() / 16383.0};
        if (m.isChannelPressure())
            return LaneSourceValue{-2, m.getChannelPressureValue() / 127.0};
        return std::nullopt;
    }

    // A learn code (-32768..32767) and a channel as one word, and back.
    constexpr std::uint32_t packLearnPair (int code, int channel) noexcept
    {
        return (std::uint32_t) (std::uint16_t) (std::int16_t) code | ((std::uint32_t) (std::uint16_t) channel << 16);
    }
    constexpr std::pair<int, int> unpackLearnPair (std::uint32_t word) noexcept
    {
        return { (int) (std::int16_t) (std::uint16_t) (word & 0xFFFFu), (int) (word >> 16) };
    }
} // namespace quillotone
