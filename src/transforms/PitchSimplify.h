#pragma once

#include "model/NoteData.h"
#include "transforms/PitchSimplifySettings.h"

#include <utility>
#include <vector>

namespace quillotone
{

// What one simplification of a pitch curve did: the points before and after, and how far the new
// curve (straight between its points) strays from the old points, at most and as a root mean square.
struct PitchSimplifyStats
{
    int pointsBefore = 0, pointsAfter = 0;
    double maxError = 0.0, rmsError = 0.0;
};

// The tolerance in semitones the detail setting (strength 0..1) stands for.
double pitchSimplifyTolerance (double strength);

// A note's pitch curve thinned by the settings: Douglas-Peucker over (beats, semitones) within the
// strength's tolerance, first and last points always kept (with their handles); with a level step,
// the kept values snap to the steps anchored at the settings' pitch offset (the note's offset from
// middle C on non-12 grids). Pure.
std::pair<std::vector<PitchPoint>, PitchSimplifyStats> simplifyNotes (const NoteData& note, const PitchSimplifySettings& settings);

} // namespace quillotone
