#pragma once

// A slow voice's new key, played legato, swells in under the old key's release, and the old key's
// partials spill into the new key's bins (a near-pure voice's vibrato and two close keys' beating
// swing them in and out), so no clean climb of the new key's own sum shows and the passes before
// leave its start where the new key had already made most of its climb. This pass takes the old
// key's share out of the new key's sum over the harmonics the two keys do not share, that share
// measured on the old note's settled body, and starts the note where what remains rose out of its
// floor, ending the note before there at the latest. Runs on the extraction worker, once every
// pass that places or moves starts has run.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order.
    void startKeyChangesWhereTheNewKeysRemainderClimbs (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat, double minNoteSec);
} // namespace quillotone::extract
