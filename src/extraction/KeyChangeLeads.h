#pragma once

// A voice of two detuned layers (a calliope's, a chorused lead's) beats: its level swings by
// several dB a few times a second. Where it moves to a new key while the old key's release still
// sounds, the new key leads at its attack, sinks in a beat below the old key's ringing release
// and leads again a beat later, where the pitch frames take it up, 60-150 ms late. The passes
// that walk back along the new key's climb stop at the beat. This pass looks back from such a
// start for the new key's attack itself: a steep rise of its harmonics, while the old key's do
// not rise with them, to where the new key led the old one. The note starts there and the note
// before ends there at the latest. Runs on the extraction worker after the passes that place
// starts.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order.
    void startKeyChangesWhereTheNewKeyFirstLed (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
