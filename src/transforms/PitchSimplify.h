#pragma once

#include "model/NoteData.h"
#include "transforms/PitchSimplifySettings.h"
#include "transforms/TakePolish.h"
#include "transforms/TakeSimplify.h"

#include <functional>
#include <vector>

namespace quillotone
{

// What one simplification of a pitch curve did: the points before and after, and how far the new
// curve strays from the old one over the note (513 even samples), at most and as a root mean square,
// in cents.
struct PitchSimplifyStats
{
    int pointsBefore = 0, pointsAfter = 0;
    double maxErrorCents = 0.0, rmsErrorCents = 0.0;
};

// The tolerance in semitones the strength (0..1) stands for: 0.008 × 10^strength.
double pitchSimplifyTolerance (double strength);

// The take simplifier's ten values and the polisher's thirteen for the settings and the note.
MusicalReduceParams pitchSimplifyReduceParams (const PitchSimplifySettings& settings, const NoteData& note);
TakePolishParams pitchSimplifyPolishParams (const PitchSimplifySettings& settings);

// Appends points[index] to out when the index is valid, else the first point within 1e-9 of time,
// else nothing.
void appendAnchorPoint (const std::vector<PitchPoint>& points, int index, double time, std::vector<PitchPoint>& out);

// The reduction musical mode hands its work points to (the take simplifier unless replaced).
using TakeCurveReducer = std::function<std::vector<PitchPoint> (const std::vector<PitchPoint>&, const MusicalReduceParams&)>;

// A note's pitch curve made simpler by the settings. Musical mode: Bezier segments sampled, the take
// simplifier's levels and glides, then the take polisher's refit (curve fit) or a time snap that
// never lets a point pass its neighbours. Geometric mode: Douglas-Peucker on the points, handles
// dropped. Then values snapped to the quantize step (anchored by quantizeOffset), the points the
// note's LFOs and chop hang on put back, the first and last times kept. Curves of fewer than three
// points come back as they are. Pure: the caller writes the result.
std::vector<PitchPoint> simplifyNotes (const NoteData& note, const PitchSimplifySettings& settings, PitchSimplifyStats* stats = nullptr,
                                       const TakeCurveReducer& reduce = {});

} // namespace quillotone
