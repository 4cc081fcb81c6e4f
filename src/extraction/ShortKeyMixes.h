#pragma once

// A short note in a run sounds under the release of the note before it, so its spectrum is a
// mix of the two, and a plain match leans to whichever key shares most with the note before.
// So the short note's frames are fitted as a non-negative mix of the note before's own sound
// (its frames just before the short note) and each nearby key's sound as the take plays it
// elsewhere: the key whose mix leaves far less of the frames unexplained than the read's is the
// key it sounds. Runs on the extraction worker, after the key-mix splits, which leave short keys
// of their own.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A note shorter than a fifth of a second whose frames, fitted as a mix of the note before's
    // sound and the take's sound at a key one to four semitones or an octave off its read (played
    // at least twice elsewhere, and not the note before's key), leave far less residual than fitted
    // with the read's sound, moves to that key. So does a note up to 0.6 s read at the key of the
    // note before (one of at least a fifth of a second), judged over its opening, where that
    // note's ring is read on. notes are in beats at tempoBpm, startBeat being
    // sample 0 of samples.
    void moveShortNotesToTheKeyTheirMixWithTheNoteBeforeFits (std::vector<ExtractedNote>& notes, const float* samples,
                                                              int64_t count, double sampleRate, double tempoBpm,
                                                              double startBeat);
} // namespace quillotone::extract
