#pragma once

// A note's start placed by the analysis lies on its block grid, and the block that holds a
// level rise stands for the whole of it. This pass looks at the samples around each start, at a
// fraction of a millisecond, and puts the start where the note's sound begins to rise above what
// was sounding before it. Runs on the extraction worker, after the notes are segmented.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples; a note that touches the
    // one before keeps touching it.
    void refineNoteOnsets (std::vector<ExtractedNote>& notes, const float* samples, int64_t count, double sampleRate,
                           double tempoBpm, double startBeat, double minNoteSec);
} // namespace quillotone::extract
