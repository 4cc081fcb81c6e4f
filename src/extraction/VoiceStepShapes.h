#pragma once

// A held note read a semitone to a major third off its key (the tracker settled on a partial of a
// key still ringing, or on a layer's, over the note's own) sounds next to nothing at the read
// where its voice's notes in that register carry their first partial, and its harmonics there fall
// between the key's, so its shape at the read is like nothing the voice plays. Taken at its key,
// the same spectrum has the shape the take's own notes have there. Such a note moves to that key.
// Only a span long enough to part one key's partials from the next one's is judged: a short span's
// partials smear over the neighbouring keys, and fits several of them loosely. A short note moves
// only where it sounds as closely as a repeat would like the take's own notes read at the very key
// a step off, and not to the key of the note just before it, which rings on in its opening. Runs
// on the extraction worker, after the octave and interval moves.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quillotone::extract
{
    class VoiceShapes;

    // The keys these moves take the notes' shapes at, in semitones off their reads.
    std::span<const int> keysTheStepShapesAreTakenAt();

    // A note held long enough whose first partial lies far under that of the take's other notes
    // near the read, whose harmonic shape at the read lies far from theirs, and close to that of
    // the take's notes near a key one to four semitones up or down, moves to that key. shapes are
    // taken of notes as they stand, at those keys among others; notes are in beats at tempoBpm.
    void moveNotesToTheNearbyKeyTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat, const VoiceShapes& shapes);

    // The same, the shapes taken here.
    void moveNotesToTheNearbyKeyTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat);
} // namespace quillotone::extract
