#pragma once

// Which of a few octaves a stretch of sound is, by a harmonic sieve over its mean spectrum: the
// highest candidate whose harmonics explain nearly as much of the strongest peaks as the best one
// does. An octave under a tone explains more than the tone only by partials of its own (its own
// partial, its odd harmonics). So a note the frames read at its strong second partial (a reed's
// high register, an organ's octave rank over a weaker unison) is told from the octave it sounds.
// Also a pass that moves such notes down an octave. Both run on the extraction worker.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    struct SievedOctave
    {
        // Indices into the candidates: the one the mean spectrum names, and the one the stretch's
        // last window alone names; -1 where the spectrum names none.
        int chosen = -1;
        int atTheEnd = -1;
    };

    // candidatesHz are a stretch's octave candidates, fromSec to toSec of samples. A candidate
    // under another one is named only where it sounds its own partial (a common divisor of
    // other partials, a neighbour's ring among them, is no note); with lowerMustBeATone, also its
    // third harmonic (see the .cpp).
    SievedOctave octaveBySieve (const float* samples, int64_t count, double sampleRate, double fromSec, double toSec,
                                const std::vector<double>& candidatesHz, bool lowerMustBeATone = false);

    // A note the sieve names an octave under its read, through to its last window, where the
    // octave under sounds as a tone of its own, moves down to it. notes are in beats at
    // tempoBpm, startBeat being sample 0 of samples.
    void lowerNotesReadAnOctaveOverTheirTone (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                              double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
