#pragma once

// A voice whose level swells at a steady rate (a pad's or an ensemble's slow modulation, a reed's
// tremolo) can lose its pitch or show a release at every trough, cutting one held key into pieces
// of one length. Keys played again in a steady rhythm are cut the same way, but each is struck
// afresh: its release fades into a gap and its attack climbs out faster than the fall went in,
// where a swell's trough is even and its tone runs on, period after period, right through it.
// Runs on the extraction worker, once the other passes have placed the notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Consecutive pieces of one key with gaps of at most 0.12 s whose starts fall at one spacing
    // (three or more cuts, each spacing within 2 % of the one next to it, 0.25 s to 1 s) join where
    // the level inside both pieces moves by a few dB (it swells on through them), the wave repeats
    // at the key's period all through the gap, and the level climbs out of the gap's trough no
    // faster than it fell in. Every cut is judged on the pieces as given. notes are in beats at
    // tempoBpm, startBeat being sample 0 of samples.
    void joinPiecesCutAtARegularSpacing (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                         double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
