#pragma once

// A held note whose vibrato deepens towards a semitone each way can be read as a chain of short
// pieces, each cut where the swing crossed into the next key's reach, their reads wandering about
// the key. A trill or a legato run of neighbouring keys is cut the same way, but its frames rest on
// each key and jump between them, where a vibrato glides through its centre, swing after swing at
// one pace. Runs on the extraction worker, once the other passes have placed and keyed the notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Consecutive pieces with gaps of at most 0.17 s, read within 2 semitones of the first (or of a
    // fourth under it, a layered voice's lower tone), join in runs of three or more where the frame
    // pitch through them (the key's partial at 1 kHz or over) swings about one centre: no stretch
    // of a piece goes 0.3 s without crossing it, the run crosses it four times or more, its half
    // swings 0.05 s to 0.3 s each, 0.25 s on the mean, and within 40 % of their mean, 0.25 to 0.8
    // semitones deep, a fifth of its frames or more within half the depth of the centre (a glide
    // through it, not a rest on two keys), the centres of its two halves within 0.15 semitones;
    // each piece finds the partial, sits about the centre and is read within a semitone of it,
    // and the reads span 0.4 semitones or more. The joined note is read at the swing's centre.
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order.
    void joinPiecesOfAHeldNotesVibratoSwing (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
