#pragma once

// A voice whose tone takes a while to settle (a choir's slow swell, a breathy or bowed start)
// gives the tracker a few frames at its opening that name no key of its own: a partial the tone
// grows from, or a neighbour's. That opening is left as a short piece of its own, after a rest,
// running straight into the note the tone settles on, and it holds the onset the note is heard
// at. Runs on the extraction worker, among the last passes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A short piece that follows a rest (or opens the take), touches a longer note after it at
    // another key, sounds that note's key at least as strongly as its own read, and is not far
    // quieter than that note's opening, is that note's start: the note begins where the piece
    // did, at its own key. notes are in beats at tempoBpm, startBeat being sample 0 of samples,
    // in order of start.
    void joinOpeningPiecesToTheNoteTheyRunInto (std::vector<ExtractedNote>& notes, const float* samples,
                                                int64_t count, double sampleRate, double tempoBpm,
                                                double startBeat);

    // Mean power (dB) of the samples in [fromSec, toSec); -200 for an empty span.
    double meanPowerDb (const float* samples, int64_t count, double sampleRate, double fromSec, double toSec);
} // namespace quillotone::extract
