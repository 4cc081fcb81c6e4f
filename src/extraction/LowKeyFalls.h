#pragma once

// A plucked or slapped low string sounds sharp while it swings wide and falls to its key as it
// settles, over the first tens of milliseconds. A short low note is read mostly from that fall and
// can take the key a step above its own. Where the note's period, read in a short window at its
// start and one at its end, falls onto the key below its read, the note takes that key. Runs on
// the extraction worker, among the last passes that key notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A short note at or below middle C whose period falls by half a semitone or more from its
    // start to its end, its end repeating cleanly at the key below its read, takes that key,
    // unless that is the key of the note ending where it starts (its ring) or of the note starting
    // where it ends (its swell reaching back). notes are in beats at tempoBpm, startBeat being
    // sample 0 of samples, in order of start.
    void keyLowNotesByTheKeyTheirAttackFallsTo (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
