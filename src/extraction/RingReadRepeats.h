#pragma once

// A plucked voice's new note can begin softly under the ring of the one before, and a pass that
// cut it out of that ringing note at its pluck hands the new piece the ringing key. Its pluck
// still raised its own key's partials while the ringing key's went on decaying. Where a piece
// keyed as the note it follows starts with its read key hardly rising, while another key within
// an octave rose clearly from the floor (its fundamental too) and holds up over the piece's body,
// the piece moves to that key, but only in a voice whose key changes each raise the read key
// most: a bell's or a breathy pipe's attack raises other partials of its own. Runs last, once
// every note is placed and keyed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void keyRepeatsReadFromTheLastNotesRingByTheirPluck (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat);
} // namespace quillotone::extract
