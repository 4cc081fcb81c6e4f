#pragma once

#include "model/NoteData.h"
#include "pianoroll/stamps/Stamp.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quillotone
{

// The notes as a new stamp: times from the earliest start, pitches above the lowest note, every
// LFO baked into the curve it drives; the id is the capture time in milliseconds since 1970.
// No notes give an empty stamp with an empty id.
Stamp captureStampFromNotes (const std::vector<NoteData>& notes);

// Replaces the span each generated expression LFO of `lane` (0 pressure, 1 slide, 2 pan) covers
// by its generated curve; the lane ends sorted by time.
void bakeExprLfosIntoLane (std::vector<PitchPoint>& lanePoints, const std::vector<ExprLfo>& lfos, int lane);

// The stamp's picture, w × h ARGB on 0xFF0D1117: bars and curve bands in `accent` with an outline
// a sixth of the way to white. A stamp without notes drops its picture and its bounds flag.
void renderStampThumbnail (Stamp&, int w, int h, juce::Colour accent);
// The same in the current theme's accent colour.
void renderStampThumbnail (Stamp&, int w, int h);

} // namespace quillotone
