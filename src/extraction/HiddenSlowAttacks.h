#pragma once

// A voice whose attack climbs slowly (a whistle's or a flute's breath filling the tone) opens a
// note after a short rest under the last note's release: the climb stays hidden until it outsounds
// that release, and the start passes place the note at the level's trough, late by as long as the
// attack took to reach the trough's level. The song's first note, climbing out of true silence,
// shows how the voice's attack climbs, so how long it takes to reach any level under its peak.
// Runs on the extraction worker, last of all.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Where the first note's climb out of silence is slow (but not a pad's swell), a note placed
    // just after the level's trough, after a short rest, its trough well under its own peak,
    // starts back by the time the first note's climb took to reach the trough's level under its
    // peak. notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order. A
    // note moved earlier cuts the one before it where it now starts.
    void startSlowAttacksWhereTheirClimbUnderTheLastReleaseBegan (std::vector<ExtractedNote>& notes,
                                                                  const float* samples, int64_t count,
                                                                  double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
