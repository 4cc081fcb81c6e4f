#pragma once

// A slow voice (a pad, a bowed or sung ensemble) rings on for seconds after its last key is let
// go, and its tremolo lifts that release now and then far enough for the tracker to read it as a
// note again. After the take's last note nothing else sounds to hide it: a piece at the key of
// the note before it (or an octave, a twelfth or two octaves off it) that peaks far under that
// note, with no attack of its own and nothing louder after it, is that note's release and goes. A
// pad's chorus or detune can swing the release's read to a key of none of its partials: such a
// piece goes too where it lies farther under, carries straight on from the level the note before
// ended at, and its own key's partials barely climb (a soft note played there lifts them). An
// attack is a climb of the level or a burst in the high band: a soft last note's pick or chiff
// over the release lifts the level by little. Runs on the extraction worker, after every pass that
// adds or splits notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void dropReleaseTailsAfterTheLastNote (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                           double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
