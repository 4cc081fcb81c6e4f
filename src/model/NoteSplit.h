#pragma once

#include "model/NoteData.h"
#include "model/PitchPoint.h"

#include <utility>
#include <vector>

// The curve work of cutting a note in two at note time s (0 < s < 1). Each half gets its share of
// every curve re-timed onto its own 0..1: the left by 1/s, the right by 1/(1 - s), so that the two
// halves evaluated at their own times give the unsplit note's values. Interface thread (allocates).
//
// NoteSequence::splitNoteAt builds on these: both halves take fresh ids, leave any stack group and
// go to the end of the note list in place of the source; one publish and no undo step of its own.
// LFOs that span the cut come out with empty curves, which the caller generates.

// A pitch curve cut at s, where the curve's value is `valueAtCut`: a point is found or inserted at s
// without changing the curve's shape (a Bezier segment is subdivided), ends the left list at time 1
// and starts the right list at time 0. Other points within 0.001 of s are dropped. An empty source
// gives two empty lists.
void splitPitchPointsAt (const std::vector<PitchPoint>& source, double s, double valueAtCut,
                         std::vector<PitchPoint>& left, std::vector<PitchPoint>& right);

// The same for a 0..1 lane (pressure, slide, pan), cut at the lane's own value at s.
void splitLanePointsAt (const std::vector<PitchPoint>& source, double s,
                        std::vector<PitchPoint>& left, std::vector<PitchPoint>& right);

// An LFO that spans the cut is divided by PitchLfo::splitAt / ExprLfo::splitAt: each part is
// re-timed onto its half, the right one carrying on the left one's phase (the phase travelled up to
// the cut is measured on the speed envelope), and a pitch LFO's speed mode is folded into its cycles
// and shape, so both parts run free.

// A note's LFOs shared out between the halves: those ending by the cut go left, those starting at
// it go right, one that spans the cut is divided (a span of 1e-6 or less is dropped). The halves'
// lists are appended to.
void splitPitchLfos (const std::vector<PitchLfo>& lfos, double s, double leftScale, double rightScale,
                     std::vector<PitchLfo>& left, std::vector<PitchLfo>& right);
void splitExprLfos (const std::vector<ExprLfo>& lfos, double s, double leftScale, double rightScale,
                    std::vector<ExprLfo>& left, std::vector<ExprLfo>& right);

// The part of a curve between a and b re-timed onto 0..1, its shape kept at both ends. Fewer than
// two points or a range under 1e-9 give the curve back unchanged.
std::vector<PitchPoint> cropCurveToRange (const std::vector<PitchPoint>& points, double a, double b);

// A one-period shape (0..1) started at the given phase instead of 0. A shape that does not cover
// the whole period, a phase at an end, or one where no point can be placed gives it back unchanged.
std::vector<PitchPoint> rotatePeriodicShape (const std::vector<PitchPoint>& points, double phase);

// Finds each expression LFO's anchors again in the points of the lane it drives (within 0.001 of its
// span's ends); a pair that does not come out ordered is unset.
void relinkExprLfoAnchors (NoteData& note);
