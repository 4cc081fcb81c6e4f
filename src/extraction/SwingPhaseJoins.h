#pragma once

// Some voices swing their level at a steady rate (a tremolo, layers beating, a pad's slow
// modulation), and where a trough runs deep the pitch track can lose the note, cutting one held key
// into pieces. A key played again restarts the voice, so its cut falls wherever the player chose;
// a trough falls on the swing's own beat, which the dips inside the pieces (the troughs that did not
// cut the note) keep. This pass joins same-key pieces whose cut lies on that beat. Runs on the
// extraction worker, once the other passes have placed the notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Consecutive notes of one key, the second starting no more than 0.4 s after the first ends,
    // are one note (the first ends where the second did) when the level's lowest point in the cut
    // lies a whole number of swing periods from at least two other clear dips of the level around
    // it, one of them inside a piece: the period being that dip's distance from the cut, between
    // 0.2 and 0.8 s. Every pair is judged on the pieces as given, before any is joined. notes are
    // in beats at tempoBpm, startBeat being sample 0 of samples.
    void joinPiecesCutOnTheirSwingsBeat (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                         double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
