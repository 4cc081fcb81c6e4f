#pragma once

#include "model/NoteData.h"

#include <array>
#include <vector>

namespace quillotone
{

// The last chop the chop dialog saved or baked: what the quick repeat cuts the selection with.
// Envelope times are fractions of the chop range; the speed envelope's interior values are rates
// (0.05..4), the velocity and gap envelopes' values weights (0..1).
struct QuickChop
{
    int slices = 4;
    double gap = 0.1; // silent fraction at the end of every slice
    std::vector<PitchPoint> speedEnvelope, velocityEnvelope, gapEnvelope;

    bool operator== (const QuickChop&) const = default;
};

// The speed envelope summed over 256 cells of the range (cum[0] = 0, cum[256] the total); a flat
// or short envelope is speed 1 everywhere.
std::array<double, 257> chopSpeedTable (const std::vector<PitchPoint>& speedEnvelope);

// The N + 1 slice boundaries (range fractions) that give every slice an equal share of the summed
// speed: faster parts make shorter slices. Empty when the total is below 0.001 (nothing to cut).
std::vector<double> chopSliceBoundaries (const QuickChop&);

// The note cut into real notes over its range rs..re (note fractions): a head before the range
// (rs > 0.001), the slices inside it with their gaps and velocities, a tail after it (re < 0.999).
// Each new note is a default note with the source's number, micro-pitch, velocity, looks and its
// pitch curve resampled over its span; id 0 (the model gives ids). Empty when nothing is cut.
std::vector<NoteData> quickChopNote (const NoteData& source, const QuickChop&, double rs, double re);

} // namespace quillotone
