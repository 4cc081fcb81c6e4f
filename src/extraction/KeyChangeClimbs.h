#pragma once

// A bowed or sung ensemble moving to a new key swells the new key in slowly while the old one
// still sounds: the pitch frames take the new key up only where it overtakes the old one, often
// after a short gap where the tracker lost the period in the crossfade, and the passes since
// leave that start 50-100 ms after the key-down. The new key's own harmonics climb steadily from
// where it was played: this pass walks back from such a start along the climb of the new key's
// harmonic sum to its foot and starts the note where the sum has made half that climb, ending the
// note before there at the latest. Runs on the extraction worker, once every pass that places
// starts has run.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order.
    void startKeyChangesWhereTheNewKeysClimbBegan (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm, double startBeat,
                                                   double minNoteSec);
} // namespace quillotone::extract
