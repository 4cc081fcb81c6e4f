#pragma once

// A key played an octave over the last one, straight after it, is read as the last key's repeat:
// every partial of the new key is an even harmonic of the old one, and the old key's own partial
// and odd harmonics still ring, so the old period fits the new frames too. What tells is what
// changes at the start: a repeat strikes its whole series again, while here only the even
// harmonics rise and the odd ones keep fading. Where a slow voice's swell hides that change, the
// bodies still tell: a repeat sounds its voice's shape again, the octave step sounds next to none
// of the old key's odd harmonics once its start is past. Runs on the extraction worker, late, once
// every note's span and key are placed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A note read at the key of the note it follows within a short gap, whose even harmonics grow
    // several times over at its start while its odd ones do not grow and sound under the even ones
    // after it, moves up an octave. notes are in beats at tempoBpm, startBeat being sample 0 of
    // samples, in order of start.
    void raiseRepeatsWhoseEvenHarmonicsAloneRise (std::vector<ExtractedNote>& notes, const float* samples,
                                                  int64_t count, double sampleRate, double tempoBpm,
                                                  double startBeat);

    // A note read at the key of the note it follows within a short gap, whose body sounds that
    // key's odd harmonics against its even ones at a small part of the share the last note's body
    // sounds them at, moves up an octave. notes are as above.
    void raiseRepeatsWhoseBodyLosesTheOddHarmonics (std::vector<ExtractedNote>& notes, const float* samples,
                                                    int64_t count, double sampleRate, double tempoBpm,
                                                    double startBeat);
} // namespace quillotone::extract
