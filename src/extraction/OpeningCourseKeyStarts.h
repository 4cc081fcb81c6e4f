#pragma once

// A slow voice's key change can be read late: the old key's sound, read at the new key, already
// looks like the new voice, and the new key's sound comes in over a hundred milliseconds or more,
// so no one frame tells where it began. What does is the opening as a whole: a sampled voice opens
// the same way each time a key is played, so the take's notes at that key entered from a rest (or
// a repeat), cut at their starts, give the key's opening frame by frame. Slid over the frames
// before the found start, each frame fitted as a mix of the old note's own sound just before and
// the opening's frame at that lag, the opening fits best where the key came in. The new note
// starts there where the opening fits clearly better than at the found start; the old note ends
// there. Runs on the extraction worker, last, once every note's span and key are placed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order.
    void startKeyChangesWhereTheKeysOpeningFits (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                 double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
