#pragma once

// A short key played softly at the end of a short note, under that note's release, is read as
// part of it: its attack is weak and its own partials climb no more than a held note's neighbours
// do. What tells it is its sound: a key played again by the same voice sounds the same sample
// again, so the take's other notes at that key, over their openings, give its spectrum. Where the
// note's tail, fitted as a mix of its own sound just before and that spectrum, takes on a clear
// share of the key that was next to nothing in the frames before, and the mix explains the tail
// far better than the note's own sound alone, the key sounds there. A held note is looked at the
// same way all through, for a leap to the next key that the pitch read did not follow; there only
// keys the take plays twice elsewhere and a mix that explains far more of the frames count.
// Runs on the extraction worker, last, once every note's span and key are placed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order. The note
    // is cut where the other key comes in; the tail takes that key.
    void splitNotesWhoseTailMixesInAnotherKeysSound (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat);

    // A short key played just before the next, read as the opening of the next key's note: its
    // frames are the sound the take's notes at a key near the note's open with, and then the
    // note's key's, where that key's share had been next to nothing. The opening is split off
    // where the other key's share is gone, and takes that key. Runs after the tail split.
    void splitOpeningsMixingInAnotherKeysSound (std::vector<ExtractedNote>& notes, const float* samples,
                                                int64_t count, double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
