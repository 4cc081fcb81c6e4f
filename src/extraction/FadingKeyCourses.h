#pragma once

// A soft key played as a louder note before it fades (the line's next key at a lower dynamic,
// under the ring of the key-up before) is read as part of that note: its attack is far under the
// note's level and the pitch read follows the louder partials. What tells it is that its frames
// replay the course a key's opening runs through each time the voice plays it: frame by frame
// from its start, the take's other notes at that key, mixed with the fading note's own sound. A
// bend or a held note's wavering does not replay an opening's course, and a note still at its
// level is left to the passes that read its tail.
// Runs on the extraction worker, after the tail and opening mixes, on notes placed and keyed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order. The note
    // is cut where the other key comes in; the rest takes that key.
    void splitFadingNotesWhereAKeysOpeningCourseComesIn (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat);
} // namespace quillotone::extract
