#pragma once

#include "model/PitchPoint.h"

#include <algorithm>
#include <vector>

// Curve points built from a time and a value, and put in time order with equal times kept in the
// order they were given (a step is two points at one time).
inline PitchPoint pointAt (double time, double value, double inX = 0.0, double inY = 0.0, double outX = 0.0, double outY = 0.0)
{
    PitchPoint p;
    p.time = time;
    p.value = value;
    p.handleInX = inX;
    p.handleInY = inY;
    p.handleOutX = outX;
    p.handleOutY = outY;
    return p;
}

inline void sortPointsByTime (std::vector<PitchPoint>& points)
{
    std::stable_sort (points.begin(), points.end(), [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; });
}
