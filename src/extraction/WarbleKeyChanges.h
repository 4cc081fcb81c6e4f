#pragma once

// A slowly climbing voice (a whistle) whose held tone warbles, dipping now and then towards the key
// under it: the frames can read such a dip near a held note's end as the next key's start, well
// before the next key is played, and the new note then opens inside the last one. The last key
// sounds on through that opening, and the level falls into a deep trough where the last key stops
// before the new key's climb outsounds it. Runs on the extraction worker, after the hidden-attack pass.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Where the first note's climb out of silence is slow (as the hidden-attack pass reads it), a
    // note at another key that opens close after the last one, whose level falls into a deep trough
    // within its first fifth of a second and climbs out of it again, and whose opening up to that
    // climb sounds the last key at least as strongly as its own, starts where its climb from the
    // trough began (by the first note's climb): the last note runs on to there. notes are in beats
    // at tempoBpm, startBeat being sample 0 of samples, in time order.
    void startKeyChangesReadInTheLastKeysWarbleAtTheirClimb (std::vector<ExtractedNote>& notes, const float* samples,
                                                             int64_t count, double sampleRate, double tempoBpm,
                                                             double startBeat);
} // namespace quillotone::extract
