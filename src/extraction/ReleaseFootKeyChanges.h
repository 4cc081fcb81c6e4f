#pragma once

// A near-pure voice's new key, played legato, can stay silent for its first few tens of
// milliseconds while the old key's release falls on alone: nothing of the new key shows until the
// release's foot, so every pass before starts the note there, after its key went down. Nothing
// in the sound marks the key-down itself; the release began at the old key-up, which is the new
// key-down when played legato, so this pass starts such a note a fixed step back from the foot
// towards the release's top. Only a voice near pure in both notes, which shows such a foot at a
// good share of its key changes and does not ring like a struck one, is moved: elsewhere the foot
// is a rest's end or a strike's eve. Runs on the extraction worker, once every pass that places or
// moves starts has run.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order.
    void startPureKeyChangesFoundAtAReleaseFootEarlier (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat, double minNoteSec);
} // namespace quillotone::extract
