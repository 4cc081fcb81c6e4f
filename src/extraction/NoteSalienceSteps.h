#pragma once

// A run played legato on a slow voice (a choir, a pad, an ensemble of strings) can pass under one
// note: each new key's sound swells in under the last one's without an attack, and the detuned
// voices blur the period the frames and the period-step pass look for. The harmonics still show
// which semitone sounds: this pass sums, on a fine hop over each short note, the spectrum's
// harmonics of the semitones near the note's pitch, and splits the note where the best of them
// changes and holds. Runs on the extraction worker, after every pass that places the notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order.
    void splitNotesAtSalienceSteps (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                    double sampleRate, double tempoBpm, double startBeat, double minNoteSec);

    // On the same voices a key's sound swells in slowly under the last one's, and the frames see
    // the change only once the new key leads, often 50-90 ms after its key-down. This moves each
    // change between touching notes of different keys back to where the new key's harmonics make
    // half their rise, when they rise steeply (from almost nothing) just before the change with no
    // rest before it; the note before ends there. A note that starts a short gap after the last
    // one (the frames lost the pitch between the keys) moves back the same way, into the gap but
    // not into the note before. Notes as above, in time order.
    void startKeyChangesWhereTheNewKeyRises (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempoBpm, double startBeat, double minNoteSec);
} // namespace quillotone::extract
