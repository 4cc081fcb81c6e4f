#pragma once

// Below middle C a semitone's lower harmonics lie within a bin or two of each other in the
// windows the keying passes read, so a low note can keep a neighbour's key its frames or its
// opening named while its body plainly sounds its own. A window twice as long, its harmonics read
// between bins, tells them apart. Runs on the extraction worker, among the last passes, on the
// notes as they are placed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A note at or below middle C (or up to the A flat above it, by a wider margin) whose body, in
    // one long window about its middle, sounds a key a step or two from its read several times
    // louder than the read takes that key, unless it is
    // the key of the note ending where this one starts (its ring) or of the note starting where
    // it ends (its swell). notes are in beats at tempoBpm, startBeat being sample 0 of samples,
    // in order of start.
    void keyLowNotesByTheKeyTheirBodySounds (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
