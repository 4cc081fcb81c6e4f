/*
 * Picks the scale mask and root for sung notes and turns pedal or button input into an open or
 * closed gate.
 */
#include "editor/voice/VoiceLiveState.h"

#include <algorithm>

namespace quillotone
{
VoiceScale voiceScaleFor (int mode, int voiceRoot, bool rollScaleLock, std::uint16_t rollMask, int rollRoot) noexcept
{
    if (mode <= 0 || (mode == 1 && !rollScaleLock))
        return {0x0FFF, 0};
    if (mode == 1)
        return {(std::uint16_t)(rollMask & 0x0FFF), ((rollRoot % 12) + 12) % 12};
    // major, natural minor, harmonic minor, dorian, mixolydian, major and minor pentatonic
    static constexpr std::uint16_t fixed[] = {0xAB5, 0x5AD, 0x9AD, 0x6AD, 0x6B5, 0x295, 0x4A9};
    // Mode 9 is treated as 8 and takes the last entry. Adding 12 before the second remainder keeps
    // negative roots in range: -1 becomes 11.
    return {fixed[std::min (mode, 8) - 2], ((voiceRoot % 12) + 12) % 12};
}

bool VoiceGatePedal::step (int learnedIndex, bool learnedPedalDown, std::uint32_t buttonWord) noexcept
{
    if (source < 0)
        return true;
    if (source == 0)
        return learnedIndex >= 0 ? learnedPedalDown : true;
    static constexpr int bits[] = {6, 1, 2};
    const bool down = ((buttonWord >> bits[std::min (source, 3) - 1]) & 1u) != 0;
    // Only the change from up to down flips the toggle, so a button held over many ticks counts
    // once.
    const bool pressed = down && !previousButton;
    previousButton = down;
    if (momentary)
        return down;
    if (pressed)
        toggled = !toggled;
    return toggled;
}
} // namespace quillotone
