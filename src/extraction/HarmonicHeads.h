#pragma once

// A sampled string harmonic (a guitar's "harmonics" patch) opens with a pluck of the open string,
// whose partials lie far under the harmonic and die within a few tens of milliseconds, while the
// harmonic itself sounds from the pluck on. The frames read that opening at the open string's pitch,
// as a short piece of its own running straight into the harmonic's note, which then starts late.
// A harmonic at the string's fourth partial may instead be read, for its pluck, at the third: a
// fourth under the note.
// Runs on the extraction worker, last of all, on the notes as the other passes left them.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A short piece touching a longer note read a twelfth or more over it, whose own opening
    // already sounds that note's pitch among its strongest partials, is that note's opening: the
    // note starts where the piece did. So is such a piece a fourth under its note, if no longer
    // than a pluck. notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order
    // of start.
    void joinOpeningsReadFarUnderTheHarmonicTheyRunInto (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat);
} // namespace quillotone::extract
