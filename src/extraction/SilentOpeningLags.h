#pragma once

// A slow voice's swell climbs out of the quiet for tens of milliseconds before any pass finds it:
// the level and pitch reads take every one of its notes up the same way, well into the climb, so
// every start of such a voice lies late by about the same time. The song's first note, where it
// climbs out of true silence, shows that time: from the first sample that sounds to where the
// note was placed. Where that lag is long (a slow attack, not a frame's blur) yet short of a note
// the job did not find, every start moves back by it. Runs on the extraction worker.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order. A note
    // moved earlier cuts the one before it where it now starts.
    void moveStartsBackByTheLagOfTheFirstSwellOutOfSilence (std::vector<ExtractedNote>& notes, const float* samples,
                                                            int64_t count, double sampleRate, double tempoBpm,
                                                            double startBeat);
} // namespace quillotone::extract
