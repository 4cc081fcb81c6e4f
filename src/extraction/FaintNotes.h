#pragma once

// A voice's release, a ring dying away or the last breath of a pad can hold a pitch long enough to
// be read as a note of its own, in a rest or under the next note, far softer than anything the
// melody plays. This pass drops the notes that never rise to within a wide margin of the level the
// melody's notes reach: a bound relative to the melody's own level, so a quiet recording keeps its
// notes. Runs on the extraction worker, once the other passes have placed the notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Removes the notes whose loudest 10 ms (RMS) lies more than a margin below the median of every
    // note's loudest 10 ms. notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void dropNotesFarBelowTheMelodysLevel (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                           double sampleRate, double tempoBpm, double startBeat);

    // The loudest RMS level (dB) over windows of 10 ms, 5 ms apart, that start between fromSec and
    // toSec; -120 where the audio does not reach.
    double loudestTenMillisecondsDb (const float* samples, int64_t count, double sampleRate, double fromSec,
                                     double toSec);
} // namespace quillotone::extract
