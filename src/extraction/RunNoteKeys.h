#pragma once

// In a fast legato run on a slow voice (a pad, an ensemble, strings) a short note's frames can read
// a neighbour's key: the last key's release still sounds over the new key's slow attack, or the
// next key's attack takes over the note's later frames. The note's own key is the one whose
// harmonics swell inside the note and are weaker in the sound just before and just after it; a
// read key that is louder in a neighbour's sound than inside the note moves to the nearby key that
// peaks inside it. Runs on the extraction worker, last, once every note's span is placed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void keyShortRunNotesByWhatPeaksInThem (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
