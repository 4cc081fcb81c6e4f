#pragma once

// Where a held note ends. A held voice's level swings (a tremolo, detuned layers beating, a slow
// vibrato's level), and a trough of that swing can read as the note's end, the rest of the note
// coming back as a new note of the same key. A note played again dips out of its own course into
// a release and climbs back on an attack; the swing of a held note dips no deeper than the
// note's own troughs and comes back no louder than it was before the dip. A deep tremolo's trough
// may dip a little deeper than that, but its wave comes out of it in the shape it went in with,
// a little under the level it left; so do detuned layers beating in a sung voice, deeper still and
// with the held course sinking into the dip, their wave coming out in nearly its very shape.
// Runs on the extraction worker, once the other passes have placed the notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Consecutive notes of one key with a short gap between, whose level in the gap falls no deeper
    // under the troughs of both than a held voice's swing does, the first held on its course (not
    // decaying as a struck note does), the second coming back no louder than the first held
    // before the gap and the wave keeping its shape across it (and, out of an ordinary trough, the
    // second opening with no fresh attack's climb of its key and high band), are one note: the
    // first ends where the second did. notes are in beats at tempoBpm, startBeat being frame 0's
    // time in evidence and sample 0's in samples.
    void joinHeldNotesAcrossTheirOwnDips (std::vector<ExtractedNote>& notes, const PitchEvidence& evidence,
                                          const float* samples, int64_t count, double sampleRate, double tempoBpm,
                                          double startBeat);
} // namespace quillotone::extract
