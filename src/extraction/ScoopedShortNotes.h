#pragma once

// Some voices bend up into every key: a sampled harmonica or trumpet opens well under its key and
// takes a tenth of a second or more to reach it. A held note's read settles on the key, but a short
// run note ends before the bend does, and is read a half-semitone or more under its key, often
// nearer the key below. The voice's own held notes show the bend: their openings, read over as
// long as the short note lasts, lie under what they settle on. Where most of them open clearly
// flat, a short note read off the line's tuning is read again with that opening's shortfall made
// up, and takes the tuned key it then lands near. A voice that opens sharp or at its key, too few
// held notes to show a bend, a note read near a tuned key, and a note long enough to have reached
// its key stay as read. Runs on the extraction worker, last, on the notes as every other pass
// left them.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples; only keys and cents change.
    void keyShortNotesByTheBendTheirVoiceOpensWith (std::vector<ExtractedNote>& notes, const float* samples,
                                                    int64_t count, double sampleRate, double tempoBpm,
                                                    double startBeat);
} // namespace quillotone::extract
