#pragma once

// A voice whose key's own fundamental is weak against its second harmonic (an organ's octave
// rank, a hollow pad or lead) can be read an octave under its key: the read then sounds only its
// even harmonics, which are the key's, and none of its odd ones. On its own that can be the
// voice's tone (a flute-like key played over a low rank), so the note must also lie far under the
// notes either side of it, where the melody's line says the read dropped out of it. Runs near the
// end, on the notes as the placing and keying passes left them.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A note, read far under both its neighbours, whose read key's first, third and fifth
    // harmonics are all faint in its spectrum while its second or fourth sounds, moves up an
    // octave. notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void raiseNotesReadUnderTheirLineThatSoundOnlyEvenHarmonics (std::vector<ExtractedNote>& notes,
                                                                 const float* samples, int64_t count,
                                                                 double sampleRate, double tempoBpm,
                                                                 double startBeat);
} // namespace quillotone::extract
