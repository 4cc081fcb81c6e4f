#pragma once

// A key an octave over the one before sounds only partials that key already sounds: its
// fundamental is the old key's second harmonic, and so on. No clear partial of its own shows
// where it began, so every start pass that reads the new key's own partials passes it over, and
// the pitch reads take the leap up only once the new key far outweighs the old one's odd
// harmonics, often well into its swell. This pass looks at each note an octave over the note
// before it: where the old key's even harmonics (the new key's partials) already stand near the
// level they reach at the placed start, yet lay on a floor some way before it, climbing all the
// way up from there, the note began where they left that floor. Runs on the extraction worker.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order. A note
    // moved earlier cuts the one before it where it now starts.
    void startOctaveLeapsWhereTheOldKeysEvenHarmonicsRose (std::vector<ExtractedNote>& notes, const float* samples,
                                                           int64_t count, double sampleRate, double tempoBpm,
                                                           double startBeat);
} // namespace quillotone::extract
