#pragma once

// A pass late in the list can cut a note just after its onset (a swell's first bump, a bow's or
// breath's bite, a struck bar's first ring) and leave the note's head as a short piece at the
// note's own key, running straight into the rest of it. The head holds the onset; the rest holds
// the note's end. Runs on the extraction worker, just before the touching notes' ends are set.

#include "extraction/NoteSegmenter.h"

#include <vector>

namespace quillotone::extract
{
    // A piece shorter than a fast run's note that touches the note after it at the same key is
    // that note's head: the two become one note from the piece's start to the note's end, at the
    // longer note's read. notes are in beats at tempoBpm, startBeat being the take's first
    // sample, in order of start.
    void joinShortHeadsToTheSameKeyAfterThem (std::vector<ExtractedNote>& notes, double tempoBpm, double startBeat);
} // namespace quillotone::extract
