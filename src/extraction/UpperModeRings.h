#pragma once

// A drum tuned to a key (a kettle drum) sounds its principal for only the first tens of
// milliseconds of a stroke, while one of its upper modes, well over an octave higher and already
// loud in the stroke, rings on long after: the frames then read the stroke as a short note at its
// key and the ring as a note of its own at the mode, starting just after it with no attack. Where
// the melody's own strokes show such pieces at one interval again and again (the voice's mode),
// each piece at that interval that opens without an attack, once the principal has died away and
// below the stroke's peak, is the stroke ringing on: it goes, and the stroke lasts to its end,
// with any piece after it that wavers about the mode's pitch on without an attack of its own.
// Runs on the extraction worker, once every other pass has placed the notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void joinRingsReadAtTheVoicesUpperModeToTheirStroke (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat);
} // namespace quillotone::extract
