/*
 * Advances the cursor by one controller poll: wake or time out first, then move, so a waking push
 * already moves it from the view's centre.
 */
#include "pianoroll/core/GamepadCursor.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

void moveGamepadCursor (GamepadCursor& c, const GamepadStick& pad, std::int64_t now, double b0, double b1, int p0, int p1,
                        float speed)
{
    if (std::abs (pad.x) > 0.01f || std::abs (pad.y) > 0.01f)
    {
        c.lastMotionMs = now;
        if (!c.active)
        {
            c.active = true;
            c.beat = (b0 + b1) / 2.0;
            c.pitch = (p0 + p1) / 2.0;
        }
    }
    // Checked before the connection, so a cursor left by an unplugged controller also times out.
    if (c.active && now - c.lastMotionMs > 5000)
        c.active = false;
    if (!c.active || !pad.connected)
        return;
    // Half deflection at speed 1 moves 0.5 * 0.5 * 0.05 = 0.0125 beat per poll, against 0.05 at
    // full. Positive y lowers the pitch below.
    c.beat = std::max (0.0, c.beat + (double) (pad.x * std::abs (pad.x) * 0.05f * speed));
    c.pitch = std::clamp (c.pitch - (double) (pad.y * std::abs (pad.y) * 0.08f * speed), 0.0, 127.0);
    c.roundedPitch = std::clamp ((int) std::lround (c.pitch), 0, 127);
    c.pulsePhase += 0.02f;
    if (c.pulsePhase > 1.0f)
        c.pulsePhase -= 1.0f;
}

} // namespace quillotone
