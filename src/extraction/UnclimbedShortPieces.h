#pragma once

// A short piece just before a note, read at a key a step or two off: the next note's start read
// early (a scoop, or the pitch frames passing through on the way to the new key), or a split left
// in a held note. No key was played there, so the piece's own partials do not climb at its start,
// while a short note really played (a grace note, a fast run's note, a staccato) climbs there
// however short it is. Only the piece's partials that stand clear of its neighbours' are read, as
// a neighbour a semitone or two off shares the lower bins. This pass drops such a piece where the
// next note's own partials climb there at least about as much as the piece's, and whose key was
// not struck a note or two before (still ringing, its restrike climbs little). Runs on the
// extraction worker, last, on the notes as every other pass has placed and keyed them.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void dropShortPiecesWhoseKeyDoesNotClimb (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
