#pragma once

// A voice whose attack climbs slowly (a whistle's or a flute's breath filling the tone) opens a
// note after a short rest under the last note's release: the climb stays hidden until it outsounds
// that release, and the start passes place the note at the level's trough, late by as long as the
// attack took to reach the trough's level. The song's first note, climbing out of true silence,
// shows how the voice's attack climbs, so how long it takes to reach any level under its peak.
// Runs on the extraction worker, among the last passes.

#include "extraction/NoteSegmenter.h"

#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Where the first note's climb out of silence is slow (but not a pad's swell), a note placed
    // just after the level's trough, after a short rest, its trough well under its own peak,
    // starts back by the time the first note's climb took to reach the trough's level under its
    // peak. notes are in beats at tempoBpm, startBeat being sample 0 of samples, in time order. A
    // note moved earlier cuts the one before it where it now starts.
    void startSlowAttacksWhereTheirClimbUnderTheLastReleaseBegan (std::vector<ExtractedNote>& notes,
                                                                  const float* samples, int64_t count,
                                                                  double sampleRate, double tempoBpm, double startBeat);

    // The first note's climb out of silence (after at least a tenth of a second of it), read every
    // climbStepSec as the level under its peak (dB, 0 at the peak); empty where the audio opens
    // inside a sound or the first note is too short to read. firstEndSec is where that note ends.
    std::vector<double> firstClimbOutOfSilence (const float* samples, int64_t count, double sampleRate,
                                                double firstEndSec);
    inline constexpr double climbStepSec = 0.0025;
    // How long (s) that climb took to reach underPeakDb under its peak.
    double climbTimeTo (const std::vector<double>& climb, double underPeakDb);
    // Whether that climb is a slowly climbing voice's (a whistle's or a flute's breath filling the
    // tone), neither a quick attack nor a pad's swell.
    bool climbsSlowly (const std::vector<double>& climb);
    // The climb of notes' first note (in beats at tempoBpm, startBeat being sample 0 of samples)
    // where it climbs slowly; empty otherwise, and then the slow-attack passes leave the notes be.
    std::vector<double> slowFirstClimb (const std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                        double sampleRate, double tempoBpm, double startBeat);
} // namespace quillotone::extract
