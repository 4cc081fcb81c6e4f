#pragma once

// A celesta or a glockenspiel sounds each stroke loudest, in its first moments, at an upper mode
// a fixed interval over the key (on a bar, an inharmonic one: about an octave and a fourth, or
// two octaves and a fifth), well clear of the partials ringing on from the keys before. In a fast
// run the frames read the ring and lose keys under it, or read a key at another key's ring; the
// mode each new stroke raises still names it. The voice's interval is learnt from the melody's
// own notes: nearly all of their openings raise a partial that same interval over the key read,
// an interval no harmonic tone's strongest partial makes. Then each stroke whose risen mode
// stands out as that voice's strokes do names a key: inside a note a run's step from its key, it
// cuts the note there and the part after takes the key; in a gap after a note, it adds a note of
// that key; at a note's own opening, where the key read raised no mode of its own and the key
// named lies a run's step from a neighbour, the note takes the key named. Runs on the extraction
// worker, last, on the notes every pass before has placed and keyed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start; they
    // stay in that order.
    void keyRunStrokesByTheUpperModeTheirVoiceOpensWith (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat);
} // namespace quillotone::extract
