#pragma once

#include "transforms/TuningCatalogue.h" // ratioTextToCents
#include "transforms/Tunings.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace quillotone
{

// What a pitch is in a loaded tuning, for the key column and the point labels: a degree's name, a
// just ratio ("5/4"), or a cent deviation. Empty whenever no label applies.
juce::String nearestJustRatioLabel (double cents);
juce::String exactJustRatioLabel (double cents);
// Signed cents to two decimals: "+13.69¢", "-5.00¢", "0.00¢".
juce::String formatCentsLabel (double cents);

bool tuningHasDegreeLabels (const TuningPreset&);
juce::String tuningDegreeLabel (const TuningPreset&, double pitch, int keyRoot, double referenceHz, double toleranceCents);

// An equal-division pitch grid: n steps an octave from a reference pitch.
struct PitchGrid
{
    int steps = 12;
    double reference = 60.0;
};
std::int64_t tuningReferenceStep (const TuningPreset&, PitchGrid, int keyRoot) noexcept;
double nearestDegreeCents (const std::vector<double>& degrees, double cents) noexcept;
juce::String tuningDegreeLabelOnGrid (const TuningPreset&, PitchGrid, double pitch, int keyRoot, double referenceHz,
                                      double toleranceCents);

} // namespace quillotone
