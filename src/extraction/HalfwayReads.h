#pragma once

// A note read nearly half-way between two of the line's tuned keys names neither: a chorus's
// detuned layer, or a neighbour blurred into a short note's frames, pulled the read there. Where
// the note's own fundamental and second partial, each read at its strongest peak over the note's
// span, agree on one pitch near the line's tuning, the note takes that pitch (as measured, not
// the key). A note that truly sounds between keys, or whose partials disagree (a vibrato's
// sidebands, a glide), stays as read. Runs on the extraction worker, last.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void moveHalfwayReadsToThePitchTheirLowPartialsAgreeOn (std::vector<ExtractedNote>& notes, const float* samples,
                                                           int64_t count, double sampleRate, double tempoBpm,
                                                           double startBeat);
} // namespace quillotone::extract
