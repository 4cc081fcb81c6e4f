#pragma once

#include "model/CCAutomationLane.h"
#include "model/NoteData.h"
#include "model/PitchPoint.h"

#include <map>
#include <utility>

#include <vector>

namespace quillotone
{

// Which range of a note's curve an open LFO dialog edits, and the curve as it was when the dialog
// opened there, so a cancel can put it back. Copying a saved curve on every hand-over would be
// wasteful, so the record is handed over by moving it (its saved curve goes with it). Message thread.
struct LfoEditTarget
{
    bool active = false;
    int noteId = -1;
    int lane = 0; // 0 pitch, then the expression lanes
    int firstPoint = -1, lastPoint = -1, draggedPoint = -1;
    std::vector<PitchPoint> savedPoints;
    double spanStart = 0.0, spanEnd = 1.0; // note times the range covers
    double depth = 0.5, centre = 0.5;
    double phase = 0.0, rate = 1.0;

    // The open pitch-point edit: the span's end values, the note's length when it opened, the
    // value an automatic end point took from the last preview (1e9 none), the LFO being re-edited
    // (-1 a new one) with its generated curve as it was, the points the base curve is read from,
    // the last previewed curve, and the other notes and point runs that Apply also covers.
    double startValue = 0.0, endValue = 0.0;
    double noteBeats = 1.0;
    double autoEndValue = 1.0e9;
    int existingIndex = -1;
    std::vector<PitchPoint> existingCurve, basePoints, previewCurve;
    std::vector<int> otherNotes;
    std::vector<std::pair<int, int>> extraRanges;
    // The opener gave a note without a curve its end points: the end of the edit (and its undo
    // step) puts the bare curve back.
    bool endPointsAdded = false;
    std::vector<PitchPoint> pointsBeforeEndPoints;
    // The note's curve as the last preview wrote it: a point that still equals it is the edit's own
    // (an untied preview's ends carry the wave, not the base), any other was edited meanwhile. And
    // a base change not yet handed to the dialog.
    std::vector<PitchPoint> writtenPoints;
    bool baseDirty = false;
};

// An open LFO edit on a stretch of an expression lane (lane 1 pressure, 2 slide, else pan) or of a
// CC lane: the lane's points at opening and the range, times in note fractions or beats, values 0..1.
struct LaneLfoEdit
{
    bool active = false;
    bool isCcLane = false;
    int noteId = -1;
    int lane = 0;
    int ccLaneId = -1;
    int firstPoint = -1, lastPoint = -1;
    std::vector<PitchPoint> savedPoints;
    double rangeStart = 0.0, rangeEnd = 1.0;
    double rangeStartValue = 0.5, rangeEndValue = 0.5;
    int previewPointCount = 2;
    // The lane as the edit last wrote it: a lane that differs was changed by someone else meanwhile.
    std::vector<PitchPoint> writtenPoints;
    // Edit of a record already on the lane: it leaves the lane while the dialog is open, Cancel
    // appends it again, and Apply puts it back at its place before the undo step, so one undo
    // gives the old LFO back.
    bool editsRecord = false;
    int editedIndex = -1;
    ExprLfo editedExpr;
    CCLaneLfo editedCc;
};

// The last applied or baked pitch LFO, for the repeat command; lives for the run, never saved.
struct LastAppliedLfo
{
    bool present = false;
    PitchLfo lfo;
    double cyclesPerBeat = 0.0; // 0: the cycles were not matched to the notes' lengths
};

} // namespace quillotone
