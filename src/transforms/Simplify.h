#pragma once

#include "model/PitchPoint.h"

#include <utility>
#include <vector>

namespace quillotone
{

// Point reduction for the simplify dialogs and the chop bake: Ramer-Douglas-Peucker over (time,
// value) pairs, and a search for the tolerance that meets a point budget. Pure functions.

using TimeValue = std::pair<double, double>;

// The distance of a point to the chord from a to b that decides whether it stays: Euclidean in
// (time, value) to the nearest point of the segment (the default), the value's vertical distance
// to the chord's line at the point's time, or the perpendicular distance to that (unbounded) line,
// which the recorded takes' reduction uses.
enum class ChordDistance
{
    euclidean,
    vertical,
    line
};

// The indices kept, ascending: the first and last always, and every point farther than epsilon
// from the chord of the kept points around it (the first of equally far points wins).
std::vector<int> douglasPeuckerIndices (const std::vector<TimeValue>& points, double epsilon,
                                        ChordDistance distance = ChordDistance::euclidean);
int douglasPeuckerCount (const std::vector<TimeValue>& points, double epsilon,
                         ChordDistance distance = ChordDistance::euclidean);

// The points reduced to at most max(budget, 2) where a tolerance up to 1.0 allows it (a copy when
// they fit already): the tolerance is bisected 50 times for an exact count, else the smallest one
// found that meets the budget is taken, grown by 10 % while too many remain and it is below 1.0.
// The kept points lose their handles unless told to keep them, and can be rounded to semitones.
std::vector<PitchPoint> reducePointsToBudget (const std::vector<PitchPoint>& points, int budget,
                                              bool removeBeziers = true, bool roundToSemitone = false);

// The budget a simplify dialog opens with: v = clamp (count, 2, 64); a remembered budget of 2 or
// more gives min (v, last), else max (2, min (v, 0.75 v)), 0.75 v formed in single precision and
// rounded with halves to even.
int defaultSimplifyBudget (int pointCount, int lastBudget);

} // namespace quillotone
