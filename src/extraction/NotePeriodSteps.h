#pragma once

// A fast legato run can pass under one note: its notes are shorter than the pitch frames' long
// window, so the track never settles on each, and a slurred note brings no rise of level. The
// samples still repeat at each note's own period. This pass measures, on a fine hop over each
// note, which semitone near the note's pitch the audio repeats at best, and splits the note where
// that changes and holds. Runs on the extraction worker, after the note pitches are chosen.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void splitNotesAtPeriodSteps (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                  double sampleRate, double tempoBpm, double startBeat, double minNoteSec);
} // namespace quillotone::extract
