#pragma once

#include "transforms/Tunings.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quillotone
{

// The tunings the program ships and the builders that make tuning records. Pickers refer to a
// catalogue entry by its position, and saved sketches store that position, so the order of
// buildTuningCatalogue never changes. Pure functions, any thread.

// The 23 built-in tunings, built afresh on every call.
std::vector<TuningPreset> buildTuningCatalogue();

// Cents of a ratio text: numerator before the first "/", denominator after it (1 without a slash),
// each read as its leading decimal number. 0 when either is not above 0 or nothing is readable.
double ratioTextToCents (const juce::String& ratio);

// Twelve degrees from the key root, one per ratio text; the texts become the degree labels.
TuningPreset makeRatioTuning (const juce::String& name, const juce::String& category,
                              const std::vector<juce::String>& ratioTexts);

// Twelve degrees from the key root given in cents above it, with their labels (empty for none).
TuningPreset makeCentsTuning (const juce::String& name, const juce::String& category, const std::vector<double>& cents,
                              const std::vector<juce::String>& labels);

// n equal steps from C, named "n-EDO": each degree's distance from its nearest twelve-tone key.
// No offsets for n below 1.
TuningPreset makeEdoTuning (int n);

// A scale of degrees above a root, repeating every period (1200 when the period is not above 1).
// A 0 goes in front unless the first degree already lies within 1e-9 cents of it.
TuningPreset makeScaleTuning (const juce::String& name, const juce::String& category, std::vector<double> scaleCents,
                              double periodCents, bool rootDependent);

} // namespace quillotone
