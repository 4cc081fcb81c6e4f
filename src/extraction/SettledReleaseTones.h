#pragma once

// A soft note played again just after a loud one's key-up is hidden under that note's release:
// the level falls from the loud note without a rise, and the segmenter's one voiced run is cut at
// the release, so the soft note is left in the gap. A release tail keeps falling (or falls in
// steps towards a rest); a soft note's tone stops the fall and holds its level up to the next
// note. Looking at each gap between notes, this pass takes a tone that the level settles on soon
// after the release began, well under the note before, that holds one pitch and level steady and
// lasts until about where the next note begins, for a note of its own. Runs on the extraction
// worker, near the end of the pass list (the passes before place the notes' ends and the gaps).

#include "extraction/NoteSegmenter.h"
#include "extraction/YinPitchTracker.h"

#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being frame 0's time in evidence, in time order.
    void addNotesWhereAReleaseSettlesOnATone (std::vector<ExtractedNote>& notes, const PitchEvidence& evidence,
                                              double tempoBpm, double startBeat);
} // namespace quillotone::extract
