#pragma once

#include <cstdint>

// The voice state the editor hands to the engine on every tick: the scale the sung notes snap to
// and the gate pedal. Message thread only; the editor stores the results into the engine.

namespace quillotone
{
struct VoiceScale
{
    std::uint16_t mask = 0x0FFF;
    int root = 0;
};

// The voice scale mode's mask and root: 0 (or 1 without the roll's scale lock) all twelve on 0;
// 1 with scale lock the roll's scale and root; 2 to 8 a fixed scale on the voice root (above 8
// the last, minor pentatonic).
VoiceScale voiceScaleFor (int mode, int voiceRoot, bool rollScaleLock, std::uint16_t rollMask, int rollRoot) noexcept;

// The gate pedal: -1 none (always open), 0 a MIDI pedal the processor learned, 1 to 3 a game
// controller's button (bits 6, 1 and 2 of its button word), as a toggle or held.
struct VoiceGatePedal
{
    int source = -1;
    bool momentary = false;
    bool toggled = false;
    bool previousButton = false;

    // One tick: whether the gate is open. learnedIndex < 0 means no MIDI pedal was learned.
    bool step (int learnedIndex, bool learnedPedalDown, std::uint32_t buttonWord) noexcept;
};
} // namespace quillotone
