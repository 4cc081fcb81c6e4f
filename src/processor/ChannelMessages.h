#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillotone
{
    // Audio-thread MIDI loops look at channel messages only: getMessage copies a long system message
    // (sysex) to the heap, and none of the block's bookkeeping cares about those. They still pass
    // through untouched wherever a loop forwards what it does not take.
    inline bool isChannelMessage (const juce::MidiMessageMetadata& meta) noexcept
    {
        return meta.numBytes >= 1 && meta.numBytes <= 3 && meta.data[0] >= 0x80 && meta.data[0] < 0xF0;
    }
} // namespace quillotone
