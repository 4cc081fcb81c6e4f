#include "model/LfoShapes.h"

namespace
{
PitchPoint pt (double t, double v, double inX = 0.0, double inY = 0.0, double outX = 0.0, double outY = 0.0)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    p.handleInX = inX;
    p.handleInY = inY;
    p.handleOutX = outX;
    p.handleOutY = outY;
    return p;
}
} // namespace

std::vector<PitchPoint> lfoShapeSine()
{
    // Four Bezier quarter arcs.
    constexpr double h = 0.087899, k = 0.552285;
    return { pt (0.0, 0.0, 0, 0, h, k), pt (0.25, 1.0, -h, 0, h, 0), pt (0.5, 0.0, -h, k, h, -k), pt (0.75, -1.0, -h, 0, h, 0),
             pt (1.0, 0.0, -h, -k) };
}

std::vector<PitchPoint> lfoShapeTriangle() { return { pt (0, 0), pt (0.25, 1), pt (0.75, -1), pt (1, 0) }; }

std::vector<PitchPoint> lfoShapeSaw() { return { pt (0, 0), pt (0.48, 1), pt (0.52, -1), pt (1, 0) }; }

// Edges 0.01 wide rather than vertical, so every evaluator sees a well-formed segment.
std::vector<PitchPoint> lfoShapeSquare() { return { pt (0, 1), pt (0.495, 1), pt (0.505, -1), pt (0.995, -1), pt (1, 1) }; }

std::vector<PitchPoint> lfoShapePulse() { return { pt (0, 1), pt (0.245, 1), pt (0.255, -1), pt (0.995, -1), pt (1, 1) }; }

std::vector<PitchPoint> lfoShapeDecay()
{
    return { pt (0, -1, 0, 0, 0.005, 0), pt (0.02, 1, 0, 0, 0.25, -1.8), pt (1, -1, -0.3, 0) };
}

std::vector<PitchPoint> lfoShapeRise() { return { pt (0, 1), pt (0.01, -1, 0, 0, 0.1, 1.5), pt (0.5, 1, -0.22, 0), pt (1, 1) }; }

std::vector<PitchPoint> lfoShapeBump()
{
    return { pt (0, 0, -0.25, 0, 0.25, 0), pt (0.5, 1, -0.25, 0, 0.25, 0), pt (1, 0, -0.25, 0, 0.25, 0) };
}

std::vector<PitchPoint> envShapeArch()
{
    return { pt (0, 0, 0, 0, 0.18, 0.55), pt (0.5, 1, -0.18, 0, 0.18, 0), pt (1, 0, -0.18, 0.55) };
}

std::vector<PitchPoint> envShapeTriangle() { return { pt (0, 0), pt (0.5, 1), pt (1, 0) }; }

std::vector<PitchPoint> envShapeFlat() { return { pt (0, 1), pt (1, 1) }; }
