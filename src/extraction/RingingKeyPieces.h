#pragma once

// In a slow voice's fast run (a pad's, a string ensemble's) a key played two or three notes back
// can still be ringing when the next key comes in softly, and the pitch frames read a short piece
// of that old key at the new note's start. That key was not played again: its partials only decay
// there, while another key's rise from under it. This pass drops a short piece that follows the
// note before closely, is keyed as one of the notes just before that one, and whose key does not
// climb at its start, where a key near it climbs clearly, stands up over the piece's body and was
// hardly sounding before it. Runs on the extraction worker, last, on the notes as every other pass
// has placed and keyed them.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void dropShortPiecesReadAtAnEarlierKeyStillRinging (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat);
} // namespace quillotone::extract
