#pragma once

#include "pianoroll/mouse/RollPointer.h"

// The Cut tool's slice: every note the straight line crosses is cut where it crosses (a flat note
// where the line passes through its row, a curved note where the line meets the drawn curve within
// half a row), never within 0.01 beat of an end. A right piece that starts on a bent part of the
// curve takes the whole note nearest to where it starts. Then mode 1 deletes the left pieces and
// mode 2 the right ones. The caller records the undo step first. Message thread.
namespace quillotone::cut
{
    enum Mode
    {
        cutOnly = 0,
        deleteLeft = 1,  // Shift
        deleteRight = 2, // Ctrl, which wins over Shift
    };

    struct Piece
    {
        int left = -1, right = -1;
    };

    // Returns the pieces made, in the order of the roll's notes.
    std::vector<Piece> applyCutLine (RollPointer& roll, float x0, float y0, float x1, float y1, int mode);

    // The release of a Cut drag: a line longer than 5 px records one undo step and cuts with the mode
    // of the modifiers held. True when it cut.
    bool finishCutLine (RollPointer& roll, const PointerEvent& e);
} // namespace quillotone::cut
