#pragma once

#include "model/NoteSequence.h"

#include <juce_core/juce_core.h>

// Dragging one pitch point of a note: the value is kept playable and within the bend range, the
// first and last points carry the note's start and end with them, and a middle point stays between
// its neighbours unless Alt is held. Each event is computed from the values taken at the press and
// the note as it stands. Message thread.
namespace quillotone::drag
{
    struct PointValue
    {
        double value = 0.0;   // what is written
        bool limited = false; // the bend range cut it: the roll shows the range hint
    };

    // v clamped to the playable range of the note (0..127 in all) and then to +/- bendRange.
    PointValue limitPointValue (int noteNumber, double v, int bendRange) noexcept;

    // "Max bend reached: +/-48 st from C5 - drag the note's body to move the whole note"
    juce::String maxBendHint (int bendRange, const juce::String& noteName);

    // The index the dragged point has after the event, and whether the note's number changed
    // (the first point's whole semitones moved into it; the caller corrects its pressed value).
    struct PointDragResult
    {
        int index = -1;
        int noteNumberChange = 0;
    };

    // Writes the drag of point `index` of `note` (its current state) to time t (fraction of the note,
    // may lie outside 0..1 for the end points) and value w. Nothing when the index is out of range.
    PointDragResult applySinglePointDrag (NoteSequence& sequence, const NoteData& note, int index, double t, double w,
                                          bool altHeld, bool ctrlHeld);
} // namespace quillotone::drag
