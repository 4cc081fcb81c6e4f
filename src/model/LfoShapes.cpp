/*
 * Writes each shape as a few points across 0..1, with handles as offsets from their point.
 * Neighbouring handles must not overlap in time, or a segment would fold back on itself.
 */
#include "model/LfoShapes.h"

#include "model/PointOrder.h"

std::vector<PitchPoint> lfoShapeSine()
{
    // Four Bezier quarter arcs.
    constexpr double h = 0.087899, k = 0.552285;
    // Handles are level at the peaks and sloped at the zero crossings. Two of them span 0.175798,
    // inside the 0.25 quarter.
    return { pointAt (0.0, 0.0, 0, 0, h, k), pointAt (0.25, 1.0, -h, 0, h, 0), pointAt (0.5, 0.0, -h, k, h, -k), pointAt (0.75, -1.0, -h, 0, h, 0),
             pointAt (1.0, 0.0, -h, -k) };
}

std::vector<PitchPoint> lfoShapeTriangle() { return { pointAt (0, 0), pointAt (0.25, 1), pointAt (0.75, -1), pointAt (1, 0) }; }

// The fall takes 0.04 of the cycle, centred on 0.5.
std::vector<PitchPoint> lfoShapeSaw() { return { pointAt (0, 0), pointAt (0.48, 1), pointAt (0.52, -1), pointAt (1, 0) }; }

// Edges 0.01 wide rather than vertical, so every evaluator sees a well-formed segment.
std::vector<PitchPoint> lfoShapeSquare() { return { pointAt (0, 1), pointAt (0.495, 1), pointAt (0.505, -1), pointAt (0.995, -1), pointAt (1, 1) }; }

std::vector<PitchPoint> lfoShapePulse() { return { pointAt (0, 1), pointAt (0.245, 1), pointAt (0.255, -1), pointAt (0.995, -1), pointAt (1, 1) }; }

std::vector<PitchPoint> lfoShapeDecay()
{
    // The first handle after the peak reaches (0.27, -0.8), so most of the fall comes early.
    return { pointAt (0, -1, 0, 0, 0.005, 0), pointAt (0.02, 1, 0, 0, 0.25, -1.8), pointAt (1, -1, -0.3, 0) };
}

std::vector<PitchPoint> lfoShapeRise() { return { pointAt (0, 1), pointAt (0.01, -1, 0, 0, 0.1, 1.5), pointAt (0.5, 1, -0.22, 0), pointAt (1, 1) }; }

std::vector<PitchPoint> lfoShapeBump()
{
    // Level handles meet halfway at 0.25 and 0.75, giving smooth S-shaped flanks.
    return { pointAt (0, 0, -0.25, 0, 0.25, 0), pointAt (0.5, 1, -0.25, 0, 0.25, 0), pointAt (1, 0, -0.25, 0, 0.25, 0) };
}

std::vector<PitchPoint> envShapeArch()
{
    return { pointAt (0, 0, 0, 0, 0.18, 0.55), pointAt (0.5, 1, -0.18, 0, 0.18, 0), pointAt (1, 0, -0.18, 0.55) };
}

std::vector<PitchPoint> envShapeTriangle() { return { pointAt (0, 0), pointAt (0.5, 1), pointAt (1, 0) }; }

std::vector<PitchPoint> envShapeFlat() { return { pointAt (0, 1), pointAt (1, 1) }; }
