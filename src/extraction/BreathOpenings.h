#pragma once

// A blown or bowed voice can open a note off its pitch: a scoop from a little flat or sharp, its
// level still climbing out of the breath. The tracker reads those first few frames as a short note
// of the neighbouring key, touching the note the tone settles on, which then starts late. Runs on
// the extraction worker, after the passes that split and key notes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A piece shorter than a run's note, read less than a semitone from the longer note it touches
    // (the same tone off its pitch, not a step to a neighbouring key), whose level climbs well over
    // its first frames (an attack still growing, not a note sounding at its own level), is that
    // note's opening: the note begins where the piece did, at its own key. notes are in beats at
    // tempoBpm, startBeat being sample 0 of samples, in order of start. A piece up to a run note's
    // length is such an opening only where it is read well off the line's tuning and the note after
    // it on it (a nearly pure voice sliding onto its key), climbing more, out of a quieter sound.
    void joinBreathOpeningsToTheNoteAfterThem (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                               double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
