#pragma once

// A slow voice's new key can swell in under the old one's release so gently that its harmonic sum
// climbs only a few dB before the pitch frames take it up, well after the key-down: too little for
// the climb the key-change passes ask for, yet where the new key already stands level with the
// old one at the placed start and hardly rises after it, the frames came late to a key that had
// risen already. This pass walks such a start back along the new key's climb to its foot, starts
// the note where the climb was half made, and ends the note before there at the latest. Runs on
// the extraction worker, once every pass that places or re-keys starts has run.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order.
    void startKeyChangesWhereARisenKeyWasTakenUpLate (std::vector<ExtractedNote>& notes, const float* samples,
                                                      int64_t count, double sampleRate, double tempoBpm,
                                                      double startBeat, double minNoteSec);
} // namespace quillotone::extract
