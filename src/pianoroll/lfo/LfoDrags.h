#pragma once

#include "pianoroll/core/RollState.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/lfo/LfoOverlay.h"
#include "pianoroll/mouse/RollPointer.h"

namespace quillotone
{
    // A cycle count (or depth) near a whole number becomes it: rounded half away from zero, kept
    // when the whole number is at least 1 and within 0.12.
    double snapToWholeCycles (double value) noexcept;

    // (hx, hy) scaled down, direction kept, so that |hx| is at most max(reach, 0).
    void clampHandleReach (double& hx, double& hy, double reach) noexcept;

    // The drag steps of the LFO gestures the LFO presses arm: the depth pull of a new LFO, the
    // selected LFO's depth-envelope handles and points, and its speed points. Each writes the model on
    // every event (the press took the undo step) and generates the note's LFO curves again.
    struct LfoDrag
    {
        RollPointer& roll;
        RollState& state;
        const RollView& view;
        LfoOverlayState& overlay;

        bool newDepth (const PointerEvent&);    // the vertical distance from the press is the depth
        bool depthHandle (const PointerEvent&); // a depth point's Bezier handle
        bool speedPoint (const PointerEvent&);  // a point of the speed panel
        bool depthPoint (const PointerEvent&);  // a depth point, growing the depth above 102 %
        // The grabbed LFO body: 24 px a cycle (whole unless Alt is held now, 0.25..1000), or its
        // generated wave scaled about the base curve by the vertical pull (the depth follows).
        bool body (const PointerEvent&);
    };
} // namespace quillotone
