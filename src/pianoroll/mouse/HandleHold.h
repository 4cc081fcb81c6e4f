#pragma once

#include "model/PitchPoint.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace quillotone
{
    class RollPointer;

    // A press held still on a curve handle (kinds 1 pitch point, 3 expression lane point, 5 CC lane
    // point): 400 ms after the press the point's handles switch between linked and independent. The
    // press arms it, a drag beyond 3 px, the release and a double click cancel it, the roll's tick fires
    // it. `completed` keeps the fired hold's ring drawn until the release.
    struct HandleHold
    {
        int kind = 0;
        int targetId = -1; // note id (kinds 1 and 3) or CC lane id (kind 5)
        int pointIndex = -1;
        bool inHandle = false;
        bool completed = false;
        std::uint32_t startTime = 0;  // the millisecond counter at the press
        juce::Point<float> position {}; // where the press was

        bool armed() const noexcept { return kind != 0 && !completed; }
    };

    namespace hold
    {
        constexpr std::uint32_t fireAfterMs = 400;
        constexpr float stillPixels = 3.0f;

        // The press on a handle: clears the record, then arms it for kinds 1, 3 and 5 on a single plain
        // left press with a target and index. True when armed (the roll's timer must run).
        bool arm (HandleHold&, int kind, int targetId, int pointIndex, bool inHandle, float x, float y, int clicks,
                  bool plainLeft, std::uint32_t nowMs);

        // First step of every drag event: true while an armed hold waits within 3 px (the drag does
        // nothing); beyond that the hold is dropped and the drag goes on from this event.
        bool checkMovement (HandleHold&, float x, float y);

        // One tick: fires the hold once 400 ms (unsigned counter difference) have passed. Returns true
        // while a hold is armed or just fired (the roll repaints and keeps its timer).
        bool poll (HandleHold&, RollPointer&, std::uint32_t nowMs);

        // Switches the held point's handles between linked and independent, when the drag the press
        // began is still on that point; shows "Handles linked" or "Handles independent".
        void fire (RollPointer&, int kind, int targetId, int pointIndex, bool inHandle);

        // Independent handles become linked (the pressed one kept, the other its negation) or linked
        // ones independent (offsets kept). Returns the new linked state.
        bool toggleLink (PitchPoint&, bool pressedIncoming);
    } // namespace hold
} // namespace quillotone
