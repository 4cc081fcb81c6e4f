#pragma once

#include "pianoroll/core/RollView.h"

// Whether a point grabs the play-start marker: its tab in the ruler (7 px either side, from 10 px
// above the grid top to 4 px below) or its line over the grid (3 px either side). Nothing while
// the marker lies left of the keys or right of the roll.
namespace quillotone
{
    bool hitTestPlayStartMarker (const RollView&, double playStartBeat, float x, float y);
}
