#pragma once

// A struck voice whose partials lie off the harmonics (a tubular bell's, a bar's) sounds one fixed
// pattern of partials over every key; the key it names is not the lowest of them. The frames' read
// of such a note can land on another grouping of the same partials (a fourth or two octaves off),
// depending on which of them lead in the window. The melody's notes read at their key show the
// pattern about their read; a note whose strongest partials miss the pattern at its read, and fit
// it whole at one other key, moves to that key. Runs on the extraction worker, last.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void keyNotesWhoseReadMissesTheVoicesPartialPattern (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat);
} // namespace quillotone::extract
