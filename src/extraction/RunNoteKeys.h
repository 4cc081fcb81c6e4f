#pragma once

// In a fast legato run a short note's frames can read a neighbour's key: the last key's release
// still sounds over the new key's attack, or the next key's attack takes over the note's later
// frames. The read key's harmonics are then loudest at one end of the note; the note's own key is
// the one whose harmonics crest inside it and lead the sound just before and after it. Such a note
// moves to that key, within two semitones. A read a semitone from the note's own key can stay: its
// harmonic sum picks up the own key's and crests inside too. Runs on the extraction worker, last,
// once every note's span is placed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void keyShortRunNotesByWhatPeaksInThem (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
