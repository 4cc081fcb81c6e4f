#pragma once

// A short note's span holds too few periods for the tracker to part its key from the next one's,
// and its partials smear, so a shape read at one key fits the neighbouring keys about as well.
// A key played again by the same voice sounds the same sample again, though, and a sampled voice
// sounds a key a few semitones off as that sample's spectrum moved up or down. So the short
// note's spectrum, over its own span, is laid beside the spectra of the take's other notes, each
// over a span of the same length from the same skip past its start (so the smear is the same),
// moved in log frequency by the semitones between that note's read and the key in question. The
// key whose moved spectra the note matches far better than its read's is the key it sounds. Runs
// on the extraction worker, after the voice-shape moves and the held-note piece joins.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A note shorter than the held notes the shape passes judge, whose spectrum matches the take's
    // other notes moved to a key one to four semitones or an octave off its read far better, and
    // well, where they match it moved to its read only loosely (or a little better, and nearly
    // every one of them fits that key better than the read), moves to that key. notes are in
    // beats at tempoBpm, startBeat being sample 0 of samples.
    void moveShortNotesToTheKeyTheTakesNotesMatch (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
