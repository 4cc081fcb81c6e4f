#pragma once

#include "model/PitchPoint.h"

#include <vector>

// The built-in LFO shapes: eight wave shapes for one cycle (v -1..1, the bump 0..1) and three
// envelopes (v 0..1). Each ends on its start value so a cycle loops. Every call returns a fresh
// copy the caller may edit. Pure functions, any thread.
std::vector<PitchPoint> lfoShapeSine();
std::vector<PitchPoint> lfoShapeTriangle();
std::vector<PitchPoint> lfoShapeSaw();
std::vector<PitchPoint> lfoShapeSquare();
std::vector<PitchPoint> lfoShapePulse();
std::vector<PitchPoint> lfoShapeDecay();
std::vector<PitchPoint> lfoShapeRise();
std::vector<PitchPoint> lfoShapeBump();
std::vector<PitchPoint> envShapeArch();
std::vector<PitchPoint> envShapeTriangle();
std::vector<PitchPoint> envShapeFlat();
