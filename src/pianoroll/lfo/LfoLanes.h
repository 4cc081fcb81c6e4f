#pragma once

#include "model/PitchPoint.h"

namespace quillotone
{

// A lane's 0..1 values as the LFO dialog's -6..+6 and back (clamped to 0..1).
double laneToDialogValue (double u);
double dialogToLaneValue (double v);
// One dialog point as a lane point: value and handle heights mapped; on a CC lane the dialog's
// 0..1 span stands for rangeStart..rangeEnd in beats. The automatic-end flag is cleared.
PitchPoint dialogPointToLane (const PitchPoint&, bool ccLane, double rangeStart, double rangeEnd);

} // namespace quillotone
