#pragma once

#include "model/NoteSequence.h"
#include "transforms/Tunings.h"

#include <set>
#include <vector>

class PianoRollEditor;

// Tuning snap: with Tuning Snap on, notes moved, resized, drawn, typed or stamped and pitch points
// dragged land on the tuning in force. A note's tuning lives in its pitch curve; its note number
// never changes. Message thread.
namespace quillotone
{
// Every point shares one value within 1e-6 (no points: flat).
bool isFlatNote (const NoteData&) noexcept;

// The tuning's cents nearest to `cents` over the periods around it: the first of equally near
// candidates wins (the lower period, then the lower step).
double nearestTuningStepCents (const std::vector<double>& steps, double cents) noexcept;

struct EdoSnapRequest
{
    const TuningPreset* tuning = nullptr;
    int divisions = 12;
    double referenceHz = 440.0;
    int rootOverride = -1;                        // a pitch class, or -1 for the sounding bass
    const std::vector<NoteData>* context = nullptr; // the roll's notes, for the root
    const std::set<int>* points = nullptr;        // null: the whole note (flat) or every point
};

// A flat note without named points moves as a whole (two points written when it had none); named
// points each move to their nearest degree; a bent note without named points is left as drawn. The note number never changes; changes of 0.0001
// semitone or less are not written. True when something was written.
bool snapNoteToEdoTuning (NoteSequence&, int noteId, const EdoSnapRequest&);

// The roll's operations. Each runs inside one batch of the roll's sequence, so the player never
// sounds a half-retuned chord; the caller pushes the undo step of the edit the snap follows, so
// both undo together, and resyncs the roll. Nothing happens while snap is off, when no tuning can
// be loaded, or when the tuning lacks the grid's step count.

// One note (or its named points) onto the tuning against context notes that give the sounding
// root: the 12-key grid retunes by the tuning's cents, an equal division walks its degrees.
bool applyTuningToNote (PianoRollEditor&, NoteSequence& target, int noteId, const std::vector<NoteData>& context,
                        int rootOverride, const std::set<int>* points = nullptr);
// The 12-key grid always; an equal division of n only with a loaded tuning of n steps.
bool isTuningSnapUsable (PianoRollEditor&);
// The notes, then the flat neighbours around them whose root they may change.
void applyTuningSnapToNotes (PianoRollEditor&, const std::set<int>& ids);
void applyTuningSnapToNote (PianoRollEditor&, int id);
// The flat notes overlapping from..to outside `skip`, when a root-following tuning takes its root
// from the sounding notes (a fixed key root makes them independent).
void applyTuningSnapInRange (PianoRollEditor&, double fromBeat, double toBeat, const std::set<int>& skip);
void snapPitchPointsToTuning (PianoRollEditor&, const std::set<std::pair<int, int>>& pairs);
// The note's point at note-relative time t (within 1e-6), when there is one.
void snapPitchPointAtTime (PianoRollEditor&, int id, double t);
// A pitch-point drag's points: nothing while a marker drags (it moves in time only); the whole
// point selection with the Pencil or Point tool when it holds more than two points, or two moved
// as a box; else the dragged point.
void snapDraggedPitchPoints (PianoRollEditor&);
void snapSelectedPitchPoints (PianoRollEditor&);
// The root degree a root-following tuning takes at a beat: 0 for one counting from C, the key
// root's degree when the root follows the key, else that of the lowest note sounding there; -1
// when no note but ignoreId covers the beat.
int getTuningRootAtBeat (PianoRollEditor&, double beat, int ignoreId, bool atEnd);

// What a pointer gesture edited, read before its release clears it, and the snap after the
// release: moved or resized notes, a drawn note, a dragged pitch point.
struct GestureSnap
{
    std::set<int> notes;
    int drawnNote = -1;
    std::pair<int, int> point {-1, -1};
    bool markerDrag = false;
};
GestureSnap gestureSnapBeforeRelease (PianoRollEditor&);
void snapAfterRelease (PianoRollEditor&, const GestureSnap&);
// During a pitch-point drag, each step; after a press that drew a note, that note. Each resyncs
// the roll when it wrote.
void snapAfterDragStep (PianoRollEditor&);
void snapAfterPress (PianoRollEditor&);
} // namespace quillotone
