#pragma once

// A soft key in a fast run, played just after a loud one, is not read at all: the loud key rings
// over its key-down, so the frames go on reading the loud note a little way into it and then see
// the soft key's own fading tail as too faint to voice, leaving a gap up to the run's next note.
// The run's spacing still shows the key is there: the note before this one started one step
// earlier, the next note starts about two steps later, and this note ends well before. One step
// after this note's start, a nearby key's harmonic sum grows steeply while this note's own key
// sinks; the gap then holds a note of that key, from that step to the next note, and this note
// ends there. Runs on the extraction worker, once every other pass has placed the notes, before
// touching notes are parted.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in order of start; the
    // notes added are merged in that order.
    void addRunKeysHiddenBeforeAGap (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                     double sampleRate, double tempoBpm, double startBeat, double minNoteSec);
} // namespace quillotone::extract
