#pragma once

// A held note whose frames swing between octaves (an organ's stops an octave apart, a voice whose
// second partial outgrows its first for a while) comes out of the segmenter as touching pieces a
// whole number of octaves apart. A note played again at another octave has an attack; pieces
// joined without one are one note, at the octave it sounds at for most of its time, or an octave
// under it where the chain's spectrum sounds a tone of its own there (a reed's weak fundamental
// under its strong second partial). Runs on the extraction worker, after the note pitches are chosen.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void joinOctaveSwingsWithoutAnAttack (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                          double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
