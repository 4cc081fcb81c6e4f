#pragma once

#include <cstdint>

namespace quillotone
{

// The cursor a game controller's left stick moves over the roll. A roll member; message thread.
struct GamepadCursor
{
    double beat = 0.0;
    double pitch = 60.0;
    bool active = false;
    std::int64_t lastMotionMs = 0; // wall clock
    int roundedPitch = 60;
    float pulsePhase = 0.0f;
};

// What the cursor reads of the controller on each poll.
struct GamepadStick
{
    float x = 0.0f, y = 0.0f; // −1..1
    bool connected = false;
};

// One poll: the first push after rest centres the cursor on the view, 5 s without motion hides it,
// and motion is squared (x · |x|) so small deflections move finely.
void moveGamepadCursor (GamepadCursor&, const GamepadStick&, std::int64_t nowMs, double viewStartBeat, double viewEndBeat,
                        int topPitch, int bottomPitch, float speed);

} // namespace quillotone
