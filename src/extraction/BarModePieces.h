#pragma once

// A struck bar rings at its fundamental and at its second mode, about 2.76 times higher (a
// glockenspiel's, a celesta's, a xylophone's), and the mode often outlasts the fundamental in the
// frames or wins them for a while: the frames then read the bar's ring on as a note of its own,
// some 17 semitones over the note before, starting just after it. Where the voice rings like a
// struck one, such a piece is the note before ringing on: it goes, the note before lasting to its
// end. The mode is also loudest in a stroke's first tens of milliseconds, before the fundamental
// has built up: a short piece read at the second mode of the note right after it, whose
// fundamental already sounds where the piece starts, is that note's strike, and the note begins
// where the piece did; in a voice whose notes as a whole fall too gently to count as struck, so
// long as that note itself falls from its attack. Runs on the extraction worker, last.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void joinBarModePiecesToTheNoteBefore (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                           double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
