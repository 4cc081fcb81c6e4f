#pragma once

#include "model/PitchPoint.h"

#include <vector>

namespace quillotone
{

// The camera path's value at a beat (points: time in beats, value a vertical-scroll offset).
// Before the first point the first value holds, after the last the last; between two points a
// straight line, or a cubic Bezier when either has handles. One evaluator for the follow mode and
// the camera overlay.
double evaluateCameraPath (const std::vector<PitchPoint>& path, double beat) noexcept;

} // namespace quillotone
