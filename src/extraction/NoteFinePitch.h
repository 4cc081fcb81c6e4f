#pragma once

// A note's fine pitch from the partials that rose at its attack. A pass that cuts a note in two
// hands each half the whole's cents, and the whole's read can lie between two keys when it held
// several (a struck run ringing on under itself): the halves then sit near half a semitone off
// the keys they sound. The line's notes share one tuning; a note read well off it whose attack's new
// partials line up clearly better on a pitch nearer that tuning, within a semitone and a half of
// its read, moves there, unless the note's body still plainly sounds the read (a scoop onto
// the key sounds only in the attack). Runs on the extraction worker, once the passes that cut and
// key notes are done.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void settleNotePitchesOnTheirRisenPartials (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempoBpm, double startBeat);

    // A slow voice's new key swells in under the last note's release, and a note's frames can read
    // the key that was already sounding before it began. Where the note begins without an attack
    // (its level hardly climbs) and its read key's partials did not rise there, while those of a
    // key within three semitones did, clearly, and make a good part of the note's sound, the note
    // moves to that key. Runs last, once every note is placed and keyed.
    void keyNotesByThePartialsThatRoseAtTheirStart (std::vector<ExtractedNote>& notes, const float* samples,
                                                    int64_t count, double sampleRate, double tempoBpm,
                                                    double startBeat);
} // namespace quillotone::extract
