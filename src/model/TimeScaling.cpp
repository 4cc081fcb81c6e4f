// Stretching the whole sequence in time about a pivot beat: notes, CC lanes and their LFOs.
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>

void NoteSequence::scaleTimes (double pivotBeat, double ratio)
{
    // Written as !(ratio > 0.0) so that NaN is rejected along with zero and negative ratios. A
    // ratio within 1e-12 of 1 changes nothing and returns before any note is copied.
    if (!(ratio > 0.0) || !std::isfinite (ratio) || std::abs (ratio - 1.0) < 1.0e-12)
        return;
    // With pivot 4 and ratio 2, beat 6 maps to 8 and beat 1 to -2, which becomes 0.
    const auto map = [pivotBeat, ratio] (double beat) { return std::max (0.0, (beat - pivotBeat) * ratio + pivotBeat); };

    std::lock_guard<std::mutex> lock (mutex);
    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        auto& n = notes.edit (i);
        n.startBeat = map (n.startBeat);
        n.lengthBeats = std::max (n.lengthBeats * ratio, NoteData::kMinLengthBeats);
        // A negative reference start is left as it is; mapping it would clamp it to 0 and make it
        // look set.
        if (n.referenceStartBeat >= 0.0)
            n.referenceStartBeat = map (n.referenceStartBeat);
    }
    const auto mapPoints = [&] (std::vector<AutomationPoint>& points)
    {
        for (auto& p : points)
        {
            p.time = map (p.time);
            // Handle positions are offsets from their point, so they take the ratio without the
            // pivot.
            p.handleInX *= ratio;
            p.handleOutX *= ratio;
        }
    };
    for (auto& lane : ccLanes)
    {
        mapPoints (lane.points);
        for (auto& lfo : lane.lfos)
        {
            lfo.startTime = map (lfo.startTime);
            lfo.endTime = map (lfo.endTime);
            mapPoints (lfo.generatedPoints);
        }
    }
    publishNotes();
    publishCCLanesWithNewVersion();
}
