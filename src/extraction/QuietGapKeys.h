#pragma once

// A soft key in a run, played beside louder ones, is often not read at all: the loud key before
// rings over its key-down and the frames then find the soft key's own sound too faint to voice,
// so the notes found leave a short gap where it sounds. The gap's sound, less the note before's
// ring (its body's spectrum scaled by how far its own key has fallen), is what is new there; where
// nearly all of one other key's harmonic sum is new, it is a fair share of the ring and of the
// note before's body, and the next note's key has risen far less (its attack is not yet reaching
// back), the gap holds a note of that key up to the next note. Where the next note's key is lifted
// in the gap all the same, by its attack or by its ring from a note before, a key that holds most
// of its sum as new is taken still if it leads that key in the gap's last window and grows there
// against the ring before. In a fast run, a key strictly between the keys either side, softer than
// the ring that masks it, is taken on a smaller new share and a lower level against that ring; it
// takes its step from halfway between the notes' starts, the note before cut back there. A rest's
// gap holds only the dying ring and the room. Runs on the extraction worker, once every other pass has placed the notes,
// before touching notes are parted.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start; the
    // notes added are merged in that order.
    void addQuietKeysInGapsBetweenNotes (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                         double sampleRate, double tempoBpm, double startBeat, double minNoteSec);
} // namespace quillotone::extract
