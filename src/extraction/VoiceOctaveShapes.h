#pragma once

// A voice keeps much the same harmonic shape from note to note within a register: how strong its
// second, third, fourth harmonic stand against its first. A note read an octave off its key (at
// its second partial over a weak first, or under it where a sub-octave layer or a honk sounds)
// looks at the read like nothing that voice plays there: the read's odd harmonics are missing, or
// partials stand between its harmonics. Taken an octave the other way, the same spectrum has the
// very shape the take's own notes have in that register. Such a note moves that octave. The
// shapes are learnt from the take's notes alone, so a voice that really sounds that way at its
// read keeps it. Runs on the extraction worker, last, once every note is placed and keyed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A note whose harmonic shape at its read lies far from that of the take's other notes near
    // the read, and close to that of the take's notes near the key an octave up or down, read an
    // octave up or down, moves to that key. notes are in beats at tempoBpm, startBeat being sample
    // 0 of samples.
    void moveNotesToTheOctaveTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat);
} // namespace quillotone::extract
