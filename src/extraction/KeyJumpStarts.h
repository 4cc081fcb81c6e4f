#pragma once

// A key change that the pitch frames took up 50-100 ms before the new key sounded leaves the new
// note starting on the old note's release. Where the two keys share bins or the old key leaks
// into the new one's, a long window's harmonic sum climbs too gently from that release for the
// passes that look for a key's foot. The new key's partials that lie clear of the old key's
// show it plainly: they stand far under their level, then jump to it within a few milliseconds
// where the key sounds. This pass moves such a start to the jump. Runs on the extraction worker,
// once the keys are final, before the touching ends are settled.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order. The note
    // before keeps its end.
    void startKeyChangesWhereTheNewKeysClearPartialsJump (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat, double minNoteSec);

    // The other way: a start the frames placed 50-200 ms after the new key's clear partials
    // jumped, under the old note's ring (a slow voice's crossfade hides the key-down), moves back
    // to the jump, and the note before ends there. A struck voice's starts stay: under its ring
    // such a jump is a short key of a run that the frames lost.
    void startKeyChangesWhereTheNewKeysClearPartialsJumpedBefore (std::vector<ExtractedNote>& notes,
                                                                 const float* samples, int64_t count,
                                                                 double sampleRate, double tempoBpm,
                                                                 double startBeat, double minNoteSec);

    // A key change the frames took up 50-150 ms early in the old note's sustain, where the new
    // key's clear partials climb too gently for the jump above: up to their climb they stay at the
    // floor they held over the last 60 ms before the placed start, so nothing of the new key came
    // in there. The start moves to the climb's foot; the note before keeps its end. A slow voice
    // whose new key swells from its key-down lifts those partials at the placed start already and
    // keeps it. Runs last, on the notes as every other pass has placed them.
    void startKeyChangesWhereTheNewKeysClearPartialsLeaveTheirFloor (std::vector<ExtractedNote>& notes,
                                                                     const float* samples, int64_t count,
                                                                     double sampleRate, double tempoBpm,
                                                                     double startBeat, double minNoteSec);

    // A key change still placed early in the old note's sustain after the floor pass, whose clear
    // partials' floor sways with the old key's vibrato past that pass's slack: where they leave a
    // wider slack in a climb steeper than a slow voice's swell, the start moves to the climb's
    // foot; the note before keeps its end. A key placed after a rest, taken up early on the note
    // before's release tail or on noise, moves where its clear partials leave their floor as the
    // floor pass reads them. Runs after the floor pass.
    void startKeysWhoseClearPartialsClimbOffASwayingFloorOrAfterARest (std::vector<ExtractedNote>& notes,
                                                                        const float* samples, int64_t count,
                                                                        double sampleRate, double tempoBpm,
                                                                        double startBeat, double minNoteSec);

    // The floor pass and the look after it, in one walk: a key change whose start the first leaves
    // where it was is read once for both. What the job runs; the two above are each look alone.
    void startKeysWhereTheirClearPartialsLeaveTheirFloor (std::vector<ExtractedNote>& notes, const float* samples,
                                                          int64_t count, double sampleRate, double tempoBpm,
                                                          double startBeat, double minNoteSec);
} // namespace quillotone::extract
