#pragma once

// A note read at a fourth, a fifth or a twelfth off its key (the tracker took the key's third
// and sixth harmonics for the read's second and fourth, or settled on a partial between the key's
// harmonics: a layer, a pluck's string, a bell's mode) sounds at the read next to nothing where
// its voice's notes in that register carry their first partial. Taken at its key, the same
// spectrum has the very shape the take's own notes have there. Such a note moves to that key. The
// shapes are learnt from the take's notes alone, so a voice whose first partial is faint at the
// read keeps its reads. The take's notes read at the very key tell what the register leaves in
// doubt: a move to the key of the note just before (which rings on into the note's opening) must
// sound as that key's own notes do, and a note its register does not move moves to a key whose
// own notes it sounds as. Runs on the extraction worker, last, after the octave moves.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quillotone::extract
{
    // A note whose first partial lies far under that of the take's other notes near the read, whose
    // harmonic shape at the read lies far from theirs, and close to that of the take's notes near a
    // key a fourth, a fifth or a twelfth up or down, moves to that key. notes are in beats at
    // tempoBpm, startBeat being sample 0 of samples.
    void moveNotesToTheKeyTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                  int64_t count, double sampleRate, double tempoBpm,
                                                  double startBeat);

    class VoiceShapes;

    // The keys these moves take the notes' shapes at, in semitones off their reads.
    std::span<const int> keysTheIntervalShapesAreTakenAt();

    // The same on shapes already taken of notes as they stand, at those keys among others.
    void moveNotesToTheKeyTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                  int64_t count, double sampleRate, double tempoBpm,
                                                  const VoiceShapes& shapes);
} // namespace quillotone::extract
