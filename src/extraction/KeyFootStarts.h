#pragma once

// The pitch frames read a key from a window that reaches well past the frame's own moment, so a
// key that comes in sharply (a run's next key under the last one's ring, a plucked or blown note
// after a short rest) can be taken up 50-100 ms before it sounds, while its own harmonics still
// lie on the floor the note before left them. The passes that walk starts back make it no
// better. This pass follows each note's own harmonic sum forward from its placed start: where the
// sum stays on a floor for a while and then climbs steeply from it, the key sounded only at that
// climb, and the note starts there. A start at an attack in the level stays. Runs on the
// extraction worker, once every pass that places starts has run.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order. The note
    // before keeps its end.
    void startNotesPlacedAheadOfTheirKeyWhereItRises (std::vector<ExtractedNote>& notes, const float* samples,
                                                      int64_t count, double sampleRate, double tempoBpm,
                                                      double startBeat, double minNoteSec);
} // namespace quillotone::extract
