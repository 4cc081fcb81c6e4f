#pragma once

#include "pianoroll/mouse/RollPointer.h"

// The strokes that strike notes across the note area while the pointer sweeps: the right-button
// drag that deletes every note it crosses (started by a right press on a note that moved past 4 px),
// and the ghost stroke that turns notes into ghosts or back, stacked copies as one. Each stroke is one
// undo step. Message thread.
namespace quillotone::strokes
{
    // Farther than this from the press, a waiting right press becomes a delete stroke.
    inline constexpr float kRightPressTravel = 4.0f;

    // Entry 11: a right press (or armed right hold) on a note moved past 4 px: the note goes (one undo
    // step for the whole stroke) and the erase stroke starts. Never ends the event.
    bool rightPressDelete (RollPointer& roll, const PointerEvent& e);
    // Entries 85, 87, 88: a right-press record still set past 4 px without the right button is dropped.
    bool disarmRightHold (RollPointer& roll, const PointerEvent& e);
    bool disarmFirstTarget (RollPointer& roll, const PointerEvent& e);
    bool disarmSecondTarget (RollPointer& roll, const PointerEvent& e);
    // Entry 86: the two further right-press kinds with the right button held past 4 px delete their
    // note as entry 11 does (the first kind wins).
    bool targetDeleteTest (RollPointer& roll, const PointerEvent& e);
    bool targetDelete (RollPointer& roll, const PointerEvent& e);

    // A right-drag erase stroke runs (the release ends it).
    bool rightEraseRunning (const RollPointer& roll);

    // ---- Ghost stroke ----
    // The press that starts a stroke: one undo step, the target chosen afresh, the note under (x, y)
    // toggled at once.
    void startGhostStroke (RollPointer& roll, float x, float y);
    // Entry 89: every note the pointer crossed since the last point (sampled every 3 px).
    bool ghostStroke (RollPointer& roll, const PointerEvent& e);
    // The note and every copy exactly on it (pitch, start and length within 1e-6) get the stroke's
    // ghost flag, each once per stroke; the first call of a stroke chooses it: ghost when any of them
    // is visible, else unghost.
    void toggleGhostStack (RollPointer& roll, int noteId);
} // namespace quillotone::strokes
