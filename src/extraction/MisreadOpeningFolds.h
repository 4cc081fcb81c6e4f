#pragma once

// A slow voice's key change can open with a short piece read at another key (often the key
// before's, or one between): the new key's first frames still carry the old note's release, and
// the pitch read leans to it until the new key's partials have grown. The piece and the note after
// it are one note. So a short piece followed at once by a note at another key is fitted, frame by
// frame, as a mix of the note before's own sound and the next note's key's sound (as the take
// plays that key elsewhere), against a mix with the piece's own key's sound: where the next key's
// mix explains it far better, and the next note's start strikes less than the piece's (one
// key-down, not two), the piece is that note's opening and folds into it. Runs on the extraction
// worker, near the end of the job.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A note shorter than 0.15 s, the note after it (at least 0.12 s long) starting within 30 ms of
    // its end at another key, whose frames the next note's key's sound (mixed with the note
    // before's) fits far better than its own key's sound does, and whose start strikes harder than
    // the next note's, folds into the next note, which then starts at its start.
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void foldMisreadOpeningsIntoTheirKeys (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                           double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
