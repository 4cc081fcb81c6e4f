#pragma once

#include "model/LfoGeneration.h"
#include "model/NoteData.h"
#include "model/PitchPoint.h"
#include "pianoroll/mouse/drags/LfoDialogLink.h"

#include <vector>

class PianoRollEditor;

namespace quillotone
{

// The open LFO edit on a note's pitch points as the pitch-point drags see it: a drag of the range's
// end points moves the saved curve, the base curve and the dialog's span with it. Message thread.
class LfoEditLink : public drag::LfoDialogLink
{
public:
    explicit LfoEditLink (PianoRollEditor& r) : roll (r) {}

    bool isOpenOn (int noteId) const override;
    int noteId() const override;
    int firstPoint() const override;
    int lastPoint() const override;
    std::vector<PitchPoint>& originalPoints() override;
    void setLastPoint (int) override;
    std::vector<std::pair<int, int>>* extraRanges() override;
    void markBasePoint (int) override;
    int editedLfoIndex() const override;
    bool tiedEnds() const override;
    void setBaseCurve (const std::vector<PitchPoint>& curve) override;
    void setRangeEndPoints (double firstT, double firstValue, double lastT, double lastValue) override;
    void previewSessionPoints() override;

private:
    PianoRollEditor& roll;
};

// The note of that id in the roll's copy, null when none.
const NoteData* findLfoEditNote (const std::vector<NoteData>& notes, int id);
// The pitch curve over a copy of the points: the base curve the dialog renders over.
LfoBaseCurve pitchCurveOver (std::vector<PitchPoint> points);

// Cycles for a range of `beats` at cyclesPerBeat: whole and at least 1 with the BOTH speed anchor,
// else within 0.1..1000.
double lfoCyclesForBeats (double beats, double cyclesPerBeat, int speedAnchor);

// The LFO Generator dialog on points first..last of a note's pitch curve, for callers that hold the
// roll's context (menus, presses): no further runs; `lfoIndex` >= 0 re-edits that LFO of the note.
// Does nothing when the context is not a roll's.
struct RollContext;
void openLfoOnPointRange (RollContext&, int noteId, int first, int last, int lfoIndex = -1);

} // namespace quillotone
