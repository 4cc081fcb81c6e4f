#pragma once

// A note read at one key while its whole body, about a third, half and two thirds of the way in,
// sounds the key a semitone away far louder: the frames named the key of a layer, a chorus's
// detuned voice or a blur of the run about it rather than the key the note sounds. Most voices'
// notes never sound a neighbouring key over their read; in a voice whose other notes show that
// so seldom, such a note takes the louder key. The key of the note before or after it is never
// taken: in its body that is a ring or an early swell. Runs on the extraction worker, last among
// the passes that key notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void keyNotesByASemitoneTheirWholeBodySoundsLouder (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat);
} // namespace quillotone::extract
