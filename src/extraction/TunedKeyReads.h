#pragma once

// A short note in a legato run is read from frames that hold its neighbour's glide or ring as well
// as its own key, and its read can land past half a semitone from the key it sounds, on the side
// of the neighbour. The line's notes share one tuning: a note read well between two of the line's
// tuned keys takes the one its body's harmonics plainly sound, even where that is the farther of
// the two. Runs on the extraction worker, last among the passes that key notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void keyNotesReadBetweenTwoKeysByTheirBody (std::vector<ExtractedNote>& notes, const float* samples,
                                                int64_t count, double sampleRate, double tempoBpm,
                                                double startBeat);

    // A note whose frames were read at one key while its body, about its middle, sounds a key a
    // step or two away several times louder (two of a run's keys read as one, named by the frames
    // of the shorter) takes that key, unless it is the key of the note ending where this one
    // starts (that note's ring over a softer key) or of the note starting where it ends (that
    // key swelling in early). Runs after the pass above.
    void keyNotesByANeighbouringKeyTheirBodySoundsFarLouder (std::vector<ExtractedNote>& notes, const float* samples,
                                                             int64_t count, double sampleRate, double tempoBpm,
                                                             double startBeat);
} // namespace quillotone::extract
