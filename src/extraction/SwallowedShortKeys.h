#pragma once

// A slow voice's short key (a pad's, an ensemble's, a choir's, about 80 ms) played legato into
// the next key is often read as the next note's opening: the note starts at the short key and
// takes the later key's name, and both keys are lost, the short one to its key and the later
// one to its early start. What the frames show is a key that was not sounding before the note,
// held steady a whole key off for the first 45 ms or more, and then a step of the pitch to the
// note's own key, which takes the lead and holds it. A scoop glides (its pitch is not held on a
// key), and the last note's ring leads before the note starts as well as in its opening.
// Runs on the extraction worker, last, once every note's span and key are placed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order. The note
    // is cut where its own key takes over; the opening takes the key it held.
    void splitShortKeysSwallowedByTheNextNote (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                               double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
