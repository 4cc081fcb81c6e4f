#pragma once

#include "model/CCAutomationLane.h"
#include "model/NoteData.h"
#include "model/PitchPoint.h"

#include <functional>
#include <vector>

// Turns an LFO record into its generated curve: one waveform cycle repeated over the LFO's span,
// scaled by the depth envelope, stretched by the speed envelope and laid on a base curve. The
// result is an ordinary Bezier point list in note time that playback, painting and baking read.
// Runs on the interface and worker threads (it allocates).

// How a span divides into cycles under a speed envelope.
struct LfoCycles
{
    double cycles = 0.0; // cycles to generate
    double phase = 0.0;  // start phase in cycles, 0 <= phase < 1
    double total = 0.0;  // cycles travelled over the span
    double meanSpeed = 0.0;
};

// Integration steps for a speed envelope: 256 for an empty list or a flat two-point list at 1.0,
// 2048 for anything that really varies.
int lfoSpeedCurveResolution (const std::vector<PitchPoint>& speedPoints) noexcept;

// Speed modes: 0 free, 1 end on a whole cycle, 2 keep the cycle count whatever the speed (values
// outside 0..2 are clamped).
LfoCycles computeLfoCycles (double cycles, int speedMode, const std::vector<PitchPoint>& speedPoints);

// The curve the LFO rides on, note time -> pitch. Empty: a straight line from startValue to
// endValue (or flat at startValue when the LFO is perpendicular).
using LfoBaseCurve = std::function<double (double)>;

// The generated points of a pitch LFO. Empty when the record cannot produce a curve (fewer than
// 0.05 cycles, an empty or reversed span, depth below 0.001, no shape). The base function is taken
// by value and released before returning.
std::vector<PitchPoint> generatePitchLfoPoints (const PitchLfo& lfo, LfoBaseCurve base = {});

// Base curve for an expression-lane LFO: holds a copy of the lane's 0..1 points and maps the lane
// to -6..+6 (value * 12 - 6) so it shares the generator's pitch units.
LfoBaseCurve unitLaneBaseCurve (std::vector<PitchPoint> lanePoints);

// Regenerates the curve of an expression-lane LFO over the given lane points (the note's pressure,
// slide or pan points, chosen by lfo.lane): the lane is mapped into the generator's units, the LFO
// rides on it, and the result is mapped back into 0..1. Expression LFOs run in free speed mode.
std::vector<PitchPoint> generateExprLfoPoints (const ExprLfo& lfo, const std::vector<PitchPoint>& lanePoints);

// The same for a CC-lane LFO, in the lane's beats: it rides on the lane's points (or on its default
// value when it has none).
std::vector<PitchPoint> generateCCLaneLfoPoints (const CCLaneLfo& lfo, const CCAutomationLane& lane);

// Inserts a point at time t that keeps the curve's shape (a Bezier segment is subdivided, a
// straight one gets a point on its line) and returns its index. A point within 1e-6 of t is
// returned as it is; -1 when the list has fewer than two points or t is not strictly inside it.
int splitPitchCurveAt (std::vector<PitchPoint>& points, double t);

// Limits the handle Y offsets of a 0..1 lane point so that value + handle stays within 0..1.
void clampUnitHandles (PitchPoint& point) noexcept;
