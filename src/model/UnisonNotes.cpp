#include "model/UnisonNotes.h"

#include "model/CurveEvaluation.h"
#include "model/PointOrder.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
std::vector<double> unisonOffsets (int voices, double depth)
{
    std::vector<double> offsets;
    if (voices < 2)
        return { 0.0 };
    const int m = voices / 2;
    if (voices % 2 == 0)
        for (int k = m; k >= 1; --k)
            offsets.push_back (-(2.0 * k - 1.0) / (2.0 * m - 1.0) * depth);
    else
        for (int k = m; k >= 1; --k)
            offsets.push_back (-(double) k / m * depth);
    const auto lower = offsets;
    if (voices % 2 == 1)
        offsets.push_back (0.0);
    for (auto it = lower.rbegin(); it != lower.rend(); ++it)
        offsets.push_back (-*it);
    return offsets;
}

std::vector<NoteData> buildUnisonNotes (const NoteData& source, int voices, double depth,
                                        const std::vector<PitchPoint>& depthCurve)
{
    if (voices < 2 || depth < 0.0001)
        return { source };

    // The voice curves need a point wherever the depth curve has one, and at both ends.
    auto base = source.pitchPoints;
    auto addPointAt = [&base, &source] (double time)
    {
        for (const auto& p : base)
            if (std::abs (p.time - time) < 1e-9)
                return;
        PitchPoint p;
        p.time = time;
        p.value = base.empty() ? 0.0 : evaluatePitchPoints (source.pitchPoints, time);
        base.push_back (p);
    };
    if (base.empty())
    {
        addPointAt (0.0);
        addPointAt (1.0);
    }
    for (const auto& c : depthCurve)
        addPointAt (std::clamp (c.time, 0.0, 1.0));
    sortPointsByTime (base);

    auto scaleAt = [&depthCurve] (double time)
    { return depthCurve.empty() ? 1.0 : evaluateUnitCurve (depthCurve, time); };

    std::vector<NoteData> out;
    for (double offset : unisonOffsets (voices, depth))
    {
        NoteData voice = source;
        voice.pitchPoints = base;
        for (auto& p : voice.pitchPoints)
            p.value += offset * scaleAt (p.time);
        out.push_back (std::move (voice));
    }
    return out;
}
} // namespace quillotone
