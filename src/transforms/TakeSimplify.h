#pragma once

#include "model/NoteData.h"

#include <vector>

namespace quillotone
{
    // Keeps the points that a Douglas-Peucker reduction at the tolerance flags (first and last always).
    void reduceByDouglasPeucker (const std::vector<std::pair<double, double>>& points, double tolerance,
                                 std::vector<bool>& keep);

    // What a musical reduction keeps of a dense recorded curve (values in semitones for pitch, the
    // lane's 0..1 for expression lanes; times note-relative).
    struct MusicalReduceParams
    {
        double levelSpread = 0.1;    // largest spread inside a hold
        double minLevelBeats = 0.1;  // shortest hold
        double minProminence = 0.2;  // smallest prominence of a kept peak or dip
        double tolerance = 0.05;     // Douglas-Peucker tolerance (and the fit and pruning tolerances)
        double gridBeats = 0.25;     // on-grid points are protected; 0 for none
        double minGapBeats = 0.03;   // points this close to a kept neighbour may be pruned; 0 for none
        double gridCaptureBeats = 0.045;
        double noteStart = 0.0, noteLength = 1.0;
        double lineStepLimit = 0.3;  // segments stepping less first try a straight line
    };

    // Holds become flat segments at their mean, prominent peaks and dips stay, points near the beat
    // grid are protected, the rest is thinned and crowded points pruned; the survivors are joined by
    // fitted Bezier segments where a curve reads better. A copy of the input for fewer than 3 points.
    std::vector<PitchPoint> reduceCurveMusically (const std::vector<PitchPoint>& points, const MusicalReduceParams& params);

    // The flattening and rebuilding of an expression lane after its musical reduction.
    struct LanePolishParams
    {
        double holdSpread = 0.04, glideStep = 0.05, fitRms = 0.03, fitMax = 0.06, fitRmsPerStep = 0.1, prominence = 0.18;
        double minHoldBeats = 0.12, railMargin = 0.05;
        double timeScale = 1.0;    // beats per unit of point time
        double maxHoldBeats = 0.0; // longest hold and rebuilt span; 0 for none
    };
    void polishExpressionLane (std::vector<PitchPoint>& lane, const LanePolishParams& params);

    // One recorded 0..1 lane reduced by mode (0 musical, 1 geometric, 2 off) at the lane strength.
    // A note's lanes pass their note's start and length; a CC lane 0 and 1 (its times are beats).
    void reduceExpressionLane (std::vector<PitchPoint>& lane, int mode, double strength, double noteStart, double noteLength,
                               double gridBeats, bool hasExpressionLfo, bool highSample, double valueScale, double holdLimitBeats);

    // A fresh take's one simplification (pendingSimplify is cleared whatever the mode): the pitch
    // curve (around the spans captured LFOs cover) and its pressure, slide and pan lanes.
    void simplifyRecordedTake (NoteData& note, bool highSample, int mode, double gridBeats, double strength,
                               double laneStrength, bool lfosCaptured);
} // namespace quillotone
