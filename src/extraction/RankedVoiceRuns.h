#pragma once

// A low organ key sounds three ranks an octave apart, its 4-foot octave the strongest; a run's
// notes are too short for their own windows to tell the key's rank from a neighbour's partial, and
// many stay read at the octave. Where the line's held notes sound such ranks about their keys, a
// short note read at the top of three ranks (its key's rank however faint, the lowest loud, its
// key's third and its octave's free to sound as a bright stop's do) takes the key. Runs on the
// extraction worker, among the last passes, once every note is placed and keyed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples.
    void lowerRunNotesOfARankedVoiceToTheirKey (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
