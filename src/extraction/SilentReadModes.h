#pragma once

// A struck bar's modes are no harmonic series: a glockenspiel's second and third modes lie about
// 2.76 and 6.9 times its fundamental, near the second and fifth harmonics of a pitch some 1.38
// times it, and the frames can settle on that common period. Such a read names a pitch whose own
// partial and third harmonic do not sound at all, while the bar's fundamental sounds strongly a
// fourth or so under it. A note read so moves down to that partial. Runs on the extraction worker,
// among the last passes, once every note is placed and keyed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void moveReadsWithoutAPartialOfTheirOwnToTheBarUnderThem (std::vector<ExtractedNote>& notes, const float* samples,
                                                              int64_t count, double sampleRate, double tempoBpm,
                                                              double startBeat);
} // namespace quillotone::extract
