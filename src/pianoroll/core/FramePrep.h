#pragma once

#include "pianoroll/core/RollContext.h"

namespace quillotone
{

// What frame preparation reads besides the context: the transport and the extra content end.
struct FrameInputs
{
    bool playing = false;
    double playheadBeat = 0.0;
    double extraContentEnd = 0.0; // playhead or host position, scan audio (beats)
    bool noteDrag = false;        // one of the two note drags is running
    double hiResSeconds = 0.0;    // for the camera shake
    bool referenceImageShown = false; // folding stays off under a reference image
};

// Rebuilds the folded rows when their inputs changed (never while a mouse button is down); true
// when the layout changed.
bool rebuildFoldedRows (RollContext&, bool referenceImageShown);

// Per-frame work before the passes: resync, folded rows, canvas growth with zoom compensation, zoom clamp,
// follow modes 1–3 and the camera shake, the view put back once after playback stops, the
// horizontal clamp.
void prepareFrame (RollContext&, const FrameInputs&);

} // namespace quillotone
