#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// The tool's own reader of the "Note" element and the sanitiser every note passes before it may
// enter a clip. Files come from anywhere: the reader only fills the record, the sanitiser brings
// every number into the range the instrument can play or refuses the note.
namespace quillotone::extracttool
{
    inline constexpr int kPointBudgetPerExtraction = 250000;
    inline constexpr std::size_t kMaxPointsPerList = 4096;
    inline constexpr std::size_t kMaxGradientStops = 64;
    inline constexpr std::size_t kMaxLfosPerKind = 32;
    inline constexpr std::size_t kMaxChopSlices = 4096;

    // A note filled from the element's attributes and children; defaults for whatever is absent.
    // Pitch points come out sorted, the automatic end point is recognised and the LFO and chop
    // anchors are found again against the sorted points.
    NoteData parseNoteAttributes (const juce::XmlElement& note);

    // Brings the note into range in place, spending pointBudget on its point lists. False with the
    // reason when the note cannot be made playable; the record is then partly clamped.
    bool sanitiseNote (NoteData& note, int& pointBudget, juce::String& error);
} // namespace quillotone::extracttool
