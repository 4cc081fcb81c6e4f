#pragma once

// A held note's tone can waver for a moment (a pad's swell, an ensemble's attack settling, a
// vibrato's swing) and the pitch reads leave it for a short piece at a key nearby, then come back
// to its key as it holds on. A key really played brings its own partials in: they rise over what
// the note before carried. A short piece at another key, between two pieces of one key, whose own
// partials hardly rise over the piece before it and stay under the held key's through it, with the
// held key carrying on well after it, is that held note, and the three pieces are one note. Runs
// on the extraction worker, last.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Each note of at most 0.15 s touching (within 0.03 s) a note before it and a note after it at
    // one other key, the after one lasting 0.3 s or more, joins both where the partials of its key
    // clear of the held key's rise under e^0.1 times from the middle of the piece before to its own
    // middle, and stand there under the held key's partials clear of its own. Every join is judged
    // on the notes as given. notes are in beats at tempoBpm, startBeat being sample 0 of samples,
    // in order of start.
    void joinOtherKeyPiecesThatBringNoPartialsOfTheirOwn (std::vector<ExtractedNote>& notes, const float* samples,
                                                          int64_t count, double sampleRate, double tempoBpm,
                                                          double startBeat);
} // namespace quillotone::extract
