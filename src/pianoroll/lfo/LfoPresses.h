#pragma once

#include "pianoroll/core/RollState.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/lfo/LfoOverlay.h"
#include "pianoroll/mouse/RollPointer.h"
#include "pianoroll/paint/NotePassSupport.h"

class NoteSequence;
class PianoRollEditor;

namespace quillotone
{

// The presses on the LFO overlay's handles and on the LFO-on-range brackets, over the rectangles
// the last paint published. Each edit is one undo step; point lists go through the model's setters
// and the note's LFO curves are generated again. Message thread.
struct LfoPress
{
    RollPointer& roll;
    RollState& state;
    const RollView& view;
    LfoOverlayState& overlay;

    // The selected LFO's handles (depth points and their handles, speed locks, knob, rate bar,
    // bounds, phase, shape, speed panel, the LFO's curve); false leaves the press to later rows.
    bool handles (const PointerEvent&);
    // A bracket above a point range: a new LFO there, grabbed until the release.
    bool rangeButton (const PointerEvent&);
    // The depth knob or rate bar of any drawn LFO of the selected notes: its drag.
    bool existingHandles (const PointerEvent&);
    struct HandleHit
    {
        int note = -1, index = -1, part = -1; // part 2 the depth knob, 0 the rate bar
    };
    HandleHit existingHandleAt (float x, float y) const;
    // Over a bracket, or over a drawn LFO's knob or rate bar.
    bool overRangeButton (float x, float y) const;
    // The LFO's body grabbed by its speed handle (part 2: a cycles drag) or its depth line (part 0:
    // the drag picks depth past 5 px), with the LFO as it is at the press.
    void grabBody (int noteId, int index, int part, const PointerEvent&);
    // Speed lock 0 (start) or 1 (end) of the selected LFO toggled.
    void toggleSpeedLock (int which);
    void deselect();

    // A shown Bezier handle end (with Alt its pair breaks), or with Alt a pitch point pulling new
    // handles out or a segment starting its bend; each one undo step. False leaves the press on.
    bool bezierHandles (const PointerEvent&);
    // What the pointer is over: the bracket, the LFO and its depth or speed point. True when it changed.
    bool hover (float x, float y);
    // The selected LFO's speed panel opened, or closed when it is already open.
    void toggleSpeedPanel();
};

// Every pitch LFO of the note (but skipIndex, the one an open LFO dialog edits) rendered again over
// its pitch curve: its range follows its anchor points, its end levels the curve there. No undo step.
void rebuildNoteLfoPoints (NoteSequence&, int noteId, int skipIndex = -1);
// The same after a point edit made through a roll: an open LFO edit on the note takes the edited
// points into its base first and keeps its own LFO; then the roll's copy is read again.
struct RollContext;
void rebuildNoteLfoPoints (RollContext&, int noteId);
// The note's pitch LFO an open LFO dialog edits, -1 when none is open on the note: what a rebuild
// inside a batch (which cannot read the roll's copy yet) passes as skipIndex.
int lfoIndexLeftToDialog (PianoRollEditor&, int noteId);

// What the next new LFO takes from the last applied or dragged one; lives for the run, never saved.
struct LfoDefaults
{
    bool isSet = false;
    double cyclesPerBeat = 4.0;
    bool perp = false;
    std::vector<PitchPoint> shape;
};
LfoDefaults& lastLfoDefaults();
// Rate (only from a real span and cycles, clamped 0.05..64 per beat), shape (only from two or more
// points), perpendicular mode and the set flag.
void rememberLastLfo (const PitchLfo&, double noteLengthBeats);

} // namespace quillotone
