#pragma once

// A slow, breathy or chorused voice (a choir's "aah", a pad) now and then gives the tracker a
// period two or three times its own, or a formant's, and the note is read an octave, a twelfth or
// two octaves away from its key: far outside the register the rest of the line keeps to. Where
// the note's own sound names a key at that interval, back inside the line's register, at least as
// strongly as it names the read, the note takes that key. Runs on the extraction worker, among
// the last passes, once every note is placed and keyed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void moveNotesReadFarOutsideTheirLineToTheKeyTheySound (std::vector<ExtractedNote>& notes, const float* samples,
                                                           int64_t count, double sampleRate, double tempoBpm,
                                                           double startBeat);
} // namespace quillotone::extract
