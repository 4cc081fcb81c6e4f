#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

// While a scrub sounds notes under the moving beat: an outline round each sounding flat note, a
// halo round each bent one with a dot where its pitch is at the scrub beat, and over the key column
// a tick at that pitch. Run over the note area after the strike labels and over the keys after
// them, only while voices sound; never inside the Brush or Stamp panel. Message thread.
namespace quillotone::scrub
{
    // Bent: an LFO, or a pitch point 0.0001 semitones or more off the row.
    bool isBent (const NoteData&) noexcept;
    // The bent note's dot: the fraction of the note at the scrub beat, clamped to the note.
    double dotFraction (const NoteData&, double scrubBeat) noexcept;

    void drawScrubAudition (juce::Graphics&, const RollFrame&, bool overKeyColumn);
    // The two calls as paint passes.
    void drawOverNotes (juce::Graphics&, const RollFrame&, HitZones&);
    void drawOverKeys (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::scrub
