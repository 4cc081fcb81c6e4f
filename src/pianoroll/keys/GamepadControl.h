#pragma once

// What the game controller's polls (PianoRollEditor::handleGamepad) and the cursor's painter share.
namespace quillotone::gamepad
{
    // Beats per cursor step at a zoom: finer the more pixels a beat has (4 beats under 6 px).
    double cursorStep (float pixelsPerBeat) noexcept;
} // namespace quillotone::gamepad
