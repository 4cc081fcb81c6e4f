#pragma once

#include "model/CCAutomationLane.h"
#include "model/NoteData.h"

class NoteSequence;

#include <span>
#include <utility>

// Re-rendering LFO records after the points under them changed: the range follows its anchor
// points (or snaps to the nearest points), the end levels follow the curve there, and the
// generated points are rendered again. Plain functions on values; the roll commits the results.
namespace quillotone
{

// The range of an LFO over points P: both anchors inside P give their points' times; otherwise
// each end snaps to the nearest point within 0.05 (first nearest wins), else keeps its own time;
// a range that would end at or before its start keeps the record's own times.
std::pair<double, double> resolveLfoRange (std::span<const PitchPoint> points, int anchor0, int anchor1, double t0,
                                           double t1) noexcept;

// A pitch LFO over the note's pitch points: range resolved, p0 and p1 the curve's values there,
// generated points rendered against the curve.
void rebuildPitchLfo (PitchLfo&, const std::vector<PitchPoint>& pitchPoints);

// An expression LFO over its lane (0..1 values, 12·x − 6 semitones in the renderer): range resolved,
// v0 and v1 the lane's values there, generated points rendered and mapped back. False (the record
// untouched) when the lane has no points.
bool rebuildExprLfo (ExprLfo&, const std::vector<PitchPoint>& lanePoints);

// The lane's LFO segments that already have generated points and span more than 0.001 beat are
// rendered again over the lane.
void rebuildCcLaneLfos (CCAutomationLane&);

// After an edit of a CC lane's points: its LFOs rendered again in the model (one publish of the
// lanes; nothing for a lane without LFOs or an unknown id). Message thread.
void rebuildCcLaneLfoPoints (NoteSequence&, int laneId);

} // namespace quillotone
