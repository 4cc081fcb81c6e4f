#pragma once

#include "model/NoteData.h"

namespace quillotone
{
    // The snap fraction a take's polish uses while "preserveFineTuning" is on: only levels within 2 %
    // of a step from the grid move, so deliberate detunes (JI, EDO, microtonal) stay as performed.
    inline constexpr double kFineTuningSnapFraction = 0.02;

    // How a recorded pitch curve is cleaned up the way a careful editor would (polishTake).
    struct TakePolishParams
    {
        double snapFraction = 0.35;   // values within this fraction of the step from the grid snap onto it
        double pitchStep = 1.0;       // pitch grid step in semitones
        double pitchOffset = 0.0;     // the values' offset against the grid (EDO: note + micro - 60)
        double fitRmsFloor = 0.2;     // RMS limit of a straight span; floor of a glide's
        double fitRmsPerSemitone = 0.06;
        double glideMinStep = 0.3;    // spans stepping at least this are fitted as glides directly
        double peakProminence = 0.8;  // peaks and dips sticking out more are landmarks
        double flatStep = 0.02;       // largest step between neighbours inside a plateau
        double cornerFlatness = 0.1;  // a step at most this big counts as flat when finding corners
        double fitMaxError = 0.28;    // largest error of a straight span; floor of a glide's
        double blipMaxBeats = 0.3;    // a plateau shorter than this inside a scoop is dropped
        double blipMinSideBeats = 0.03;
        double onsetSnapMaxBeats = 0.1; // largest shift of a point onto the beat grid
    };

    // Held pitches near the pitch grid snap onto it, short plateaus inside a scoop go, the stretches
    // between the curve's landmarks become straight lines or eased glides where that stays close to
    // the performance, and interior points near the beat grid (gridBeats; 0 for none) move onto it.
    // Points an LFO covers never change. True when the curve changed (or was cleared as flat).
    bool polishTake (NoteData& note, double gridBeats, const TakePolishParams& params);

    // Removes a pitch curve that is flat (every value within 0.02 semitone, no handles) on a note
    // without LFOs; true when it did.
    bool clearFlatPitchCurve (NoteData& note);
} // namespace quillotone
