#pragma once

// A plucked low string can sound, over its first tenth of a second, a strong partial that is no
// harmonic of its key (a semitone to a fifth under it, from the body or a second sample layer),
// while its harmonics are the key's. A short note is read from little more than that attack and
// can take the stray partial's pitch: its read key then sounds little of its own second to fourth
// harmonics, while a key a few semitones above sounds its first four. Such a struck note takes
// that key. Runs on the extraction worker, among the last passes that key notes, and once more
// last of all, on the pieces the passes since have cut.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A short note at or near middle C or below that rises clear of what sounded before it and
    // falls over its span, whose read key's second, third and fourth harmonics are all faint in
    // the note's spectrum, moves up to the key within an octave whose first four harmonics all
    // sound, where one does by a margin. notes are in beats at tempoBpm, startBeat being sample 0
    // of samples.
    void keyStruckLowNotesByTheKeyTheirHarmonicsSound (std::vector<ExtractedNote>& notes, const float* samples,
                                                       int64_t count, double sampleRate, double tempoBpm,
                                                       double startBeat);
} // namespace quillotone::extract
