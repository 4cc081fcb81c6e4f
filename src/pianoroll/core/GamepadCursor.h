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

// Everything the controller's polls keep between them: the cursor, the D-pad repeat, the A button's
// press-and-hold (0 idle, 1 lengthening the note it entered, 2 moving the note it pressed) and the
// left trigger's box. Part of the roll's state; message thread.
struct GamepadRollState
{
    enum HoldMode
    {
        holdNone = 0,
        holdLength = 1,
        holdMove = 2
    };

    GamepadCursor cursor;
    bool active = false;    // set by any input, cleared by a disconnect
    bool connected = false; // the last poll's
    double snappedBeat = 0.0;
    std::int64_t repeatAtMs = 0; // wall clock of the next D-pad repeat
    double newNoteLength = 1.0;
    int holdMode = holdNone;
    int holdFrames = 0;
    int pressedNoteId = -1;
    double pressedNoteStart = 0.0;
    int pressedNotePitch = 60;
    int createdNoteId = -1;
    double createdNoteStart = 0.0;
    bool boxSelecting = false;
    double boxAnchorBeat = 0.0;
    int boxAnchorRow = 60;
};

} // namespace quillotone
