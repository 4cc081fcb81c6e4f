#pragma once

// A slow voice (a pad, a bowed or sung ensemble) moving to a new note swells in under the old
// note's release. The passes that place starts take up the new note where its pitch or its level
// wins, which for the slowest swells is well into them, and the old note then runs over the new
// one's beginning. This pass looks at each note that follows a note of another pitch:
// where the new note's own partials (those clear of the old note's) already stand near their
// level at its placed start, yet lay on a floor some way before it, the note began where they
// left that floor; where they stand lower but their amplitude climbs along a straight line (an
// envelope's linear attack), the note began where that line starts; where neither holds but the
// start sits on a slow climb of those partials, the note began at that climb's foot, after the
// old note's end. A note after a rest, or a song's first, taken up late in its swell is read the
// same way, its look back reaching no further than the old note's end, and it stays where a
// sound louder than its start lies on the way back (a note the job did not find, not a rest).
// Runs on the extraction worker.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order. A note
    // moved earlier cuts the one before it where it now starts.
    void startLateSwellsWhereTheirPartialsLeaveTheFloor (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat);
} // namespace quillotone::extract
