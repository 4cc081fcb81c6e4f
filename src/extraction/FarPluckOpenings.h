#pragma once

// A sampled string harmonic opens with a pluck of the string far under the harmonic, which dies
// within a few tens of milliseconds while the harmonic swells. Where the pluck is a noisy burst the
// frames read that opening as a short piece of its own neither at the pluck nor at the harmonic,
// a few keys under the harmonic's note, which then starts late.
// Runs on the extraction worker, near the end, on the notes as the other passes left them.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A short piece touching a longer note read over it, whose opening sounds among its strongest
    // partials one a twelfth to about two octaves and a third under that note, that note's own
    // pitch already sounding beside it and that partial gone once the note is under way, is that
    // note's opening: the note starts where the piece did. notes are in beats at tempoBpm,
    // startBeat being sample 0 of samples, in order of start.
    void joinOpeningsThatSoundAPluckFarUnderTheNote (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat);
} // namespace quillotone::extract
