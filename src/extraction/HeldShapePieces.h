#pragma once

// A held note's sound can be read for a short while at another key (its ring drifting, a swing
// of its vibrato, a partial of it winning the frames), and the piece then stands as a note of its
// own right after the held one. Taken at its read, such a piece's spectrum looks like nothing the
// voice plays there, far further off than the voice's own notes in that register ever lie from
// one another; taken at the held note's key, it has the voice's shape there. The piece is the
// held note sounding on: the held note keeps its key and runs to the piece's end. A short note
// the voice really played has the voice's shape at its own read and stays. Runs on the extraction
// worker, last, after the shape moves.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quillotone::extract
{
    // A short piece right after a held note at another key, within an octave of it, whose harmonic
    // shape at its read lies far from that of the take's other notes near the read, and at the held
    // note's key no further from theirs there, joins the held note. notes are in beats at
    // tempoBpm, startBeat being sample 0 of samples.
    void joinPiecesShapedLikeTheHeldNoteBefore (std::vector<ExtractedNote>& notes, const float* samples,
                                                int64_t count, double sampleRate, double tempoBpm,
                                                double startBeat);

    class VoiceShapes;

    // The keys these joins take the notes' shapes at, in semitones off their reads.
    std::span<const int> keysTheHeldShapePiecesAreTakenAt();

    // The same on shapes already taken of notes as they stand, at those keys among others.
    void joinPiecesShapedLikeTheHeldNoteBefore (std::vector<ExtractedNote>& notes, double tempoBpm,
                                                double startBeat, const VoiceShapes& shapes);
} // namespace quillotone::extract
