#pragma once

#include "pianoroll/core/RollContext.h"
#include "pianoroll/keys/RollKeys.h"
#include "pianoroll/mouse/RollMouse.h"

namespace quillotone
{

// What the keyboard commands work on: the roll's context, its pointer state (the point and segment
// selections) and its keyboard state. Built by the roll for each key; message thread.
struct KeyTarget
{
    RollContext& roll;
    RollMouse& mouse;
    RollKeys& keys;

    double gridStepBeats() const noexcept { return 1.0 / std::max (1, mouse.gridDivisionsPerBeat); }
    bool hasNoteSelection() const { return !roll.state.selection.noteIds.empty(); }
    bool hasPointSelection() const { return !mouse.selectedPoints.empty() || !mouse.selectedSegments.empty(); }
};

// The commands of the roll that change notes and pitch points from the keyboard. Each change set
// is one undo step pushed before its first change; a refused command pushes none. Afterwards the
// roll re-reads the model.
void selectAllNotes (KeyTarget&);
void deselectAllNotes (KeyTarget&);
void deleteSelection (KeyTarget&);
void copyNotes (KeyTarget&);
void cutNotes (KeyTarget&);
bool pasteNotes (KeyTarget&, bool linked);
bool duplicateSelection (KeyTarget&, bool before);
bool nudgeSelection (KeyTarget&, double deltaBeats);
void leftRightKey (KeyTarget&, bool left, const juce::ModifierKeys&);
void upDownKey (KeyTarget&, bool up, const juce::ModifierKeys&);
bool transposeNotes (KeyTarget&, int direction, bool ctrl, bool shift);
bool transposedCopies (KeyTarget&, int direction);
bool movePointValues (KeyTarget&, int direction, const juce::ModifierKeys&);
bool moveCurveStartsIntoNoteNumbers (KeyTarget&);
void pruneSelection (KeyTarget&);
bool undoOrRedo (KeyTarget&, bool redo);
void zoomToFit (KeyTarget&);

} // namespace quillotone
