#pragma once

#include "model/NoteData.h"

namespace quillotone
{
    // What counts as vibrato in a recorded pitch curve.
    struct LfoDetectParams
    {
        double swing = 0.12;          // smallest counted swing (semitones); half is the hysteresis and least depth
        int minCycles = 3;
        double minPeriodRatio = 0.3;  // a half period is regular within these multiples of the median
        double maxPeriodRatio = 3.0;
        int maxQuietSwings = 3;       // small swings a run of big ones may hold in a row
        double minFitAllowance = 0.08; // the allowed fit error: at least this ...
        double fitAllowancePerDepth = 0.55; // ... and this much per semitone of depth

        // The stricter set the roll's clean-up may ask for.
        static LfoDetectParams strict() noexcept { return {0.2, 4, 0.3, 3.0, 3, 0.12, 0.55}; }
    };

    // How far the search got, for a caller that words a failure; fields a step never reached keep
    // the caller's values.
    struct LfoDetectReport
    {
        int swings = 0, runs = 0, longestRun = 0, shortRuns = 0, irregularRuns = 0, candidates = 0;
        double bestFitError = -1.0, allowedFitError = 0.0;
        int accepted = 0;
    };

    // Finds steady periodic wobbles in the note's pitch curve and, where an LFO reproduces one well
    // enough, replaces the wobbling stretch by a smooth base curve with a pitch LFO on it. Returns
    // the number of LFOs made; the note is unchanged when it returns 0.
    int captureVibratoLfos (NoteData& note, const LfoDetectParams& params, LfoDetectReport* report = nullptr);
} // namespace quillotone
