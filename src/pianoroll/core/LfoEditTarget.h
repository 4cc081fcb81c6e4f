#pragma once

#include "model/PitchPoint.h"

#include <vector>

namespace quillotone
{

// Which range of a note's curve an open LFO dialog edits, and the curve as it was when the dialog
// opened there, so a cancel can put it back. Copying a saved curve on every hand-over would be
// wasteful, so the record is handed over by moving it (its saved curve goes with it). Message thread.
struct LfoEditTarget
{
    bool active = false;
    int noteId = -1;
    int lane = 0; // 0 pitch, then the expression lanes
    int firstPoint = -1, lastPoint = -1, draggedPoint = -1;
    std::vector<PitchPoint> savedPoints;
    double spanStart = 0.0, spanEnd = 1.0; // note times the range covers
    double depth = 0.5, centre = 0.5;
    double phase = 0.0, rate = 1.0;
};

} // namespace quillotone
