#pragma once

// A read within a few cents of half-way between two keys names neither by itself: a chorus's
// beating or a short note's blur moves a read by far more than the margin it rounds by. The line's
// own notes share one tuning, though, and where that tuning puts the read plainly nearer one of
// the line's tuned keys than the other, that key is the one the voice sounds. Needs no spectrum;
// runs on the extraction worker, last, on the notes as every other pass left them.

#include "extraction/NoteSegmenter.h"

#include <vector>

namespace quillotone::extract
{
    // A note read nearly half-way between two keys moves onto the nearer of the two of the line's
    // tuned keys about it, where the line's tuning leans clearly one way.
    void keyHalfwayReadsByTheLinesTuning (std::vector<ExtractedNote>& notes);
} // namespace quillotone::extract
