#pragma once

#include <cstdint>

namespace quillotone
{
    // The processor's built-in instrument as one byte. Any other value renders nothing.
    enum InstrumentKind : uint8_t
    {
        instrumentKindNone = 0,
        instrumentKindSynth = 1,
        instrumentKindSampler = 2,
        instrumentKindSoundFont = 3,
        instrumentKindDrumKit = 4
    };

    // Audio-thread side of the instrument choice: the kind the block took and the one of the block
    // before, so a switch can silence the instrument being left.
    struct InstrumentSelectionState
    {
        uint8_t inUse = instrumentKindSynth;
        uint8_t previous = instrumentKindSynth;
    };
} // namespace quillotone
