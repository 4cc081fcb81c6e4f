#pragma once

// A struck bar's modes are not one tone's harmonics, and its lowest, which names its key, can lie
// 15-25 dB under its upper modes at the stroke. The frames and the harmonic sums then read a
// stroke at an upper mode, an octave under one, or at a common period of two (a glockenspiel's
// modes near 5.3 and 8.6 times its key read as the fifth and eighth harmonics of a pitch a
// semitone above it). One voice plays the whole line, so its strokes share one pattern: where its
// partials lie above the key. Most notes are read right, so the partials that rose with each note,
// placed against its read, pile up at the pattern's places. Where one of the pattern's strongest
// places is no harmonic of the key (a bar's mode, a bell's stretched upper partial), a note moves
// to the pitch whose pattern places its own risen partials fill clearly better than the read's.
// Runs on the extraction worker, once every note's span and key are placed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void keyStrokesByTheirVoicesModePattern (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
