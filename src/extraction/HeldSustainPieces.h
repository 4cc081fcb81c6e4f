#pragma once

// A held note's sound can be read for a while at another key (a partial of it winning the frames,
// its ring drifting), and the piece then stands as a note of its own right after the held one.
// What tells it from a key the voice played is the take's sound: a key played again sounds its
// sample's opening again, so the take's other notes at the piece's key, over their openings, give
// that key's sound. Where the piece's frames look like the held note's own sound just before it,
// through its opening and its body, and fitted as a mix of that sound and the key's opening the
// key takes next to no share, nothing new came in: the piece is the held note sounding on, and
// the held note keeps its key and runs to the piece's end. A key really played brings its opening
// into the frames and stays. Runs on the extraction worker, last, once every note's span and key
// are placed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A piece right after a held note (0.15 s or longer) at another key, whose frames that note's
    // sound explains and the piece's key's opening, from at least three of the take's notes there,
    // does not add to, joins that note. notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order.
    void joinPiecesTheHeldSoundExplains (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                         double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
