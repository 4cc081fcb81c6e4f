#pragma once

// In a fast run on a slow or ringing voice (an ensemble, a pad, a bowed string, a bar left to
// ring) one key can pass under the note before it: the last key rings on over the new one's swell
// and keeps the lead, so the frames and the key-change passes see one note of about two of the
// run's steps. The run's own spacing says where the hidden key would start: one step after the
// note's start, the step from the note before (or, where that one is no run step, the median step
// of the touching notes around). This pass splits such a note there when a nearby key (not the
// next note's) grows steeply from the first part to the second while the note's own key does not
// grow; the second part takes that key. Where no nearby key grows so steeply, a key between the
// note's and the next note's whose own partials (those neither of the two keys shares) still rise
// takes the second part. Where instead the note's own key grows so, and a nearby
// key (not those of the two notes before) leads the first part and rings on, the note took the
// later of its two keys' pitch: the first part takes the earlier. Runs on the extraction worker,
// after the passes that place and split the notes and before the short run notes are keyed.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start.
    void splitNotesLastingTwoOfTheirRunsSteps (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                               double sampleRate, double tempoBpm, double startBeat, double minNoteSec);
} // namespace quillotone::extract
