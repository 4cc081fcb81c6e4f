#pragma once

#include "pianoroll/menus/ExpressionLanes.h"
#include "pianoroll/mouse/RollPointer.h"

// The right-button press in the note grid and the expression-lane presses on the notes. The right
// press decides, in a fixed order, what it means: a Stamp-tool erase, a press on a pitch point, the
// ghost-note menu, the selection context menu, a lane point, or a pending click or hold on a note
// whose release opens the note menu or (in the quick-erase mode) deletes it. Message thread.
namespace quillotone::rightpress
{
    // Row 43 of the press chain: every right press that reaches it ends there.
    bool press (RollPointer& roll, const PointerEvent& e);

    // The release's step for a pending right click or hold: true when it took the release.
    bool release (RollPointer& roll, const PointerEvent& e, bool click);

    // Row 38: the Pencil's presses on the chosen expression layer (pressure, then slide, then pan);
    // with a layer shown and nothing hit, the press ends with the Pitch-mode hint.
    bool lanePress (RollPointer& roll, const PointerEvent& e);
    bool lanePressApplies (RollPointer& roll, const PointerEvent& e);
    // That press is on a point of the shown lane (a double click there is the lane's).
    bool lanePointUnder (RollPointer& roll, const PointerEvent& e);

    // The selection's box as the right press tests it: x from the earliest start to the latest end,
    // y from the row of the highest pitch (rounded up) to the bottom of the row of the lowest (rounded
    // down). Empty without selected notes.
    juce::Rectangle<float> selectionBox (RollPointer& roll);

    // One tick of the held presses: a right press held still for 250 ms or more on a note (or a
    // pitch point) opens its menu now, without waiting for the release, and the release then does
    // nothing. A record without a note is left alone. True when a menu opened.
    bool openHeldPressMenus (RollPointer& roll);

    // The lane's (erase, drag) flags among the drag chain's note-point states.
    int laneEraseFlag (int layer) noexcept;

    // One point of a layer's lane taken off a note (no undo step of its own).
    void removeLanePoint (NoteSequence& sequence, int layer, int noteId, int index);

    // The roll's geometry as the lanes drawn on the notes read it.
    lanes::Geometry laneGeometry (RollPointer& roll);
} // namespace quillotone::rightpress
