#pragma once

// A key played again softly, a short break after a louder note of the same key, opens under that
// note's release: its attack never rises out of the fall, so no onset is found and the note before
// is ended at its release with nothing after it. The release of a key held no longer falls on and
// on; a soft repeat stops the fall and holds its own level, flat, at the key of the note before.
// Where the level after a note's end settles within a short reach onto such a hold, well under
// the note's body yet clear of the take's quiet, and the hold sounds that note's key over its
// neighbours, a note of that key is added from the break to where the hold falls away (or the
// next note begins). Runs on the extraction worker, once every other pass has placed the notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start; the
    // notes added are merged in that order.
    void addSoftRepeatsHeldUnderTheLastRelease (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
