#pragma once

// A bowed ensemble's new key, played legato, swells in over 100-300 ms while the old key's
// partials fall. The passes that place starts take the new key up where its sum has climbed far
// enough to lead, often 50-90 ms after the key-down, and the ones that walk back along a climb
// leave a start that the frames met still climbing steeply. Where the new key's own harmonics
// (those clear of the old key's) were climbing into the placed start and go on climbing past it
// toward a top near at hand, from a floor the old key's leak keeps raised, while the old key's do
// not rise, the start sits partway up a slow swell: this pass walks that swell back to its foot
// and starts the note where a small share of the climb was made, ending the note before there at
// the latest. Runs on the extraction worker, once every pass that places starts has run.

#include "extraction/NoteSegmenter.h"

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order.
    void startKeyChangesPlacedPartwayUpTheirSwell (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm,
                                                   double startBeat, double minNoteSec);
} // namespace quillotone::extract
