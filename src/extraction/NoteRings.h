#pragma once

// A note that rings on as it fades (a bar, a bell, a plucked string) can lose its pitch for a while
// and be found again further on: a later piece of the same note that never rises out of the sound
// between them, and sounds below where the note was, is that note's ring: at the note's pitch it
// joins the note; at a pitch one of the note's own partials holds (a bar's higher mode, an upper
// partial outlasting the fundamental) it goes. Runs on the extraction worker, last.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void joinRingsToTheNoteBefore (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                   double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
