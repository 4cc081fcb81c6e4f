#pragma once

// A key change read where the last key stops (its key-up, a pad's or a choir's release) rather
// than where the new key sounds: the new note opens over a stretch where its own partials stand
// far under the level they climb to, and their steep climb comes only after it. Runs on the
// extraction worker, after every other start pass.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A note at another key that opens at most a few hundredths of a second after the last one,
    // whose partials clear of the last key's stand at least 20 dB under their level over the
    // note's first 0.3 s all the way from its start to the foot of a steep climb
    // (12 dB at least, within 80 ms) that begins 50 ms to 120 ms in, starts just before that
    // foot: the last note, when it ran up to the new one, runs on to there. notes are in beats at
    // tempoBpm, startBeat being sample 0 of samples, in time order.
    void startNotesOpenedBeforeTheirKeySoundsAtItsClimb (std::vector<ExtractedNote>& notes, const float* samples,
                                                          int64_t count, double sampleRate, double tempoBpm,
                                                          double startBeat);
} // namespace quillotone::extract
