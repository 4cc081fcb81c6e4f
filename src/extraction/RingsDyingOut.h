#pragma once

// A struck note held well past the length of its ring sounds out to silence while the key is
// still down: a bell or a bar held for seconds falls silent long before the player lets go, and
// the silence after it tells nothing of when that was. The passes before end such a note where
// its ring faded from hearing. A ring that sounded for a good while, decaying, and died out into
// a silence lasting up to the next note most likely belonged to a key held on into that silence:
// the note ends just before the next note, as a ring running on into it does. A sound cut off
// while still well heard was damped: its key-up shows, and its note keeps its end.
// Runs on the extraction worker, once the other passes have placed the notes.

#include "extraction/NoteSegmenter.h"

#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being frame 0's time in evidence, in order of start.
    void holdRingsThatDieOutToTheNextNote (std::vector<ExtractedNote>& notes, const PitchEvidence& evidence,
                                           double tempoBpm, double startBeat);
} // namespace quillotone::extract
