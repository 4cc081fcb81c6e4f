#pragma once

// A voice keeps much the same harmonic shape from note to note within a register: how strong its
// second, third, fourth harmonic stand against its first. A note read an octave off its key (at its
// second partial over a weak first, or under it where a sub-octave layer or a honk sounds) looks at
// the read like nothing that voice plays there: the read's odd harmonics are missing, or partials
// stand between its harmonics. Taken an octave the other way, the same spectrum has the very shape
// the take's own notes have in that register. Such a note moves that octave. The shapes are learnt
// from the take's notes alone, so a voice that really sounds that way at its read keeps it. Where
// the register leaves it in doubt, the take's other notes read at the very key tell: a note far
// from them, whose sound taken an octave off has the shape of the notes read at that key, moves
// there. A key an octave off played legato after another can be swallowed whole by the read of the
// key before it: the held note's later stretches then have the voice's shape an octave off, its
// opening the shape at the read, and the note splits where the shape turns. Runs on the extraction
// worker, last, once every note is placed and keyed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quillotone::extract
{
    // A note whose harmonic shape at its read lies far from that of the take's other notes near the
    // read, and close to that of the take's notes near the key an octave up or down, read an octave
    // up or down, moves to that key, as does one far from the take's other notes read at its key
    // and close, an octave off, to those read at that key; a held note whose later part has the
    // shape of the voice an octave off, and whose opening has the read's, splits there, the later
    // part moving that octave. notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void moveNotesToTheOctaveTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat);

    class VoiceShapes;

    // The keys the octave moves take the notes' shapes at, in semitones off their reads.
    std::span<const int> keysTheOctaveShapesAreTakenAt();

    // The same on shapes already taken of notes at those keys (among others), so that a pass after
    // it need take no spectrum again. The shapes still stand for the notes as they were: they are
    // to follow the notes before another pass reads them.
    void moveNotesToTheOctaveTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat, VoiceShapes& shapes);
} // namespace quillotone::extract
