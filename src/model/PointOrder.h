#pragma once

#include "model/PitchPoint.h"

#include <algorithm>
#include <vector>

// Curve points built from a time and a value, and put in time order with equal times kept in the
// order they were given (a step is two points at one time).
inline PitchPoint pointAt (double time, double value)
{
    PitchPoint p;
    p.time = time;
    p.value = value;
    return p;
}

inline void sortPointsByTime (std::vector<PitchPoint>& points)
{
    std::stable_sort (points.begin(), points.end(), [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; });
}
