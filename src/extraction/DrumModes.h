#pragma once

// A drum's modes are not one tone's harmonics: over its lowest sounding mode they lie near one and
// a half, one and three quarters and twice it. The frames' period can settle on their common period
// an octave under that lowest mode, where nothing sounds, and the note is read an octave low. The
// read tells itself: its own partial is silent and its octave strong, and a strong partial at seven
// halves of it stands that no harmonic of the read explains, while five halves, which a tone an
// octave under the read would sound beside it, is silent. Such a note moves up the octave, to its
// lowest sounding mode. Runs on the extraction worker, once every note's span is placed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void raiseDrumNotesReadUnderTheirLowestMode (std::vector<ExtractedNote>& notes, const float* samples,
                                                 int64_t count, double sampleRate, double tempoBpm,
                                                 double startBeat);
} // namespace quillotone::extract
