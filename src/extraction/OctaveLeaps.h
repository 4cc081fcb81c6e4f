#pragma once

// A bowed or sung line that leaps up an octave without a break keeps the tracker on the old
// period: every partial of the new key is an even harmonic of the old one, so the old period still
// fits and no pass sees a new key rise. What tells is what leaves: the old key's own partial and
// its odd harmonics die with its release while its even ones carry on as the new key's. Runs on
// the extraction worker late in the list, once the joins are done and every note's key is read,
// before the key-change passes place the new notes' starts.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A note whose odd harmonics fall far under its even ones partway through, its even ones
    // holding, is cut there and the part after moves up an octave. notes are in beats at tempoBpm,
    // startBeat being sample 0 of samples, in order of start.
    void splitNotesWhereTheirOddHarmonicsFallAway (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
