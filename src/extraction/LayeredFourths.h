#pragma once

// Some synth leads layer their key with a second voice a fourth under it (the fifth of the octave
// below), the two about as loud. The frames' period, and the reads after it, settle on the lower
// voice (or an octave under it); the key is the upper one, whose partial stands a fourth above the read, with its own octave,
// where no harmonic of the read lies. Such a note moves up the fourth. Runs on the extraction
// worker, once every note's span and pitch is placed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void raiseNotesReadUnderALayeredFourth (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
