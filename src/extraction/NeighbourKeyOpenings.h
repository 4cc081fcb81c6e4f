#pragma once

// A short key played just before a key a step or two off, legato or in a fast run, can be
// swallowed by the later key's read: the note starts where the short key does and reads the later
// key throughout. Its opening then has nothing of the voice's shape at the read, and the very
// shape the take's other notes have at the short key's, and then turns to the voice's shape at
// the read where the later key sounds. The note splits there, its opening keyed at the short key.
// The shapes are learnt from the take's notes alone. A key the note before was read at is left
// out: its ring under the opening sounds that shape without a key being played. Runs on the
// extraction worker, after the other shape passes, on their shapes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    class VoiceShapes;

    // A note whose opening, over short stretches from its start, has the shape of the voice at a
    // key one to three semitones off its read, far nearer than the shape at the read, and whose
    // sound then turns to the voice's shape at the read, splits at the turn: the opening at that
    // key, the rest at the read. shapes must stand for the notes as they are; notes are in beats
    // at tempoBpm, startBeat being sample 0 of samples.
    void splitOpeningsSoundingANeighbourKeysShape (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm,
                                                   double startBeat, const VoiceShapes& shapes);
} // namespace quillotone::extract
