#include "transforms/PitchSimplify.h"

#include "transforms/Simplify.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

namespace
{
// The thinned curve's value at t: straight between its points, flat beyond its ends.
double valueAt (const std::vector<PitchPoint>& curve, double t)
{
    if (t <= curve.front().time)
        return curve.front().value;
    for (size_t i = 1; i < curve.size(); ++i)
        if (t <= curve[i].time)
        {
            const auto& a = curve[i - 1];
            const auto& b = curve[i];
            const double span = b.time - a.time;
            return span <= 1e-12 ? b.value : a.value + (t - a.time) / span * (b.value - a.value);
        }
    return curve.back().value;
}
} // namespace

double pitchSimplifyTolerance (double strength)
{
    // Squared so the low half of the slider stays fine-grained: 0.02 to 0.5 semitone.
    const double s = std::clamp (strength, 0.0, 1.0);
    return 0.02 + 0.48 * s * s;
}

std::pair<std::vector<PitchPoint>, PitchSimplifyStats> simplifyNotes (const NoteData& note, const PitchSimplifySettings& settings)
{
    const auto& points = note.pitchPoints;
    PitchSimplifyStats stats;
    stats.pointsBefore = (int) points.size();
    if (points.empty())
        return { {}, stats };
    std::vector<TimeValue> pairs;
    pairs.reserve (points.size());
    const double beats = std::max (note.lengthBeats, 1e-6);
    for (const auto& p : points)
        pairs.emplace_back (p.time * beats, p.value);
    std::vector<PitchPoint> out;
    for (const int i : douglasPeuckerIndices (pairs, pitchSimplifyTolerance (settings.strength)))
        out.push_back (points[(size_t) i]);
    if (const double step = settings.quantizeStep; step > 0.0)
        for (auto& p : out)
            p.value = std::round ((p.value + settings.quantizeOffset) / step) * step - settings.quantizeOffset;
    stats.pointsAfter = (int) out.size();
    double squares = 0.0;
    for (const auto& p : points)
    {
        const double e = std::abs (valueAt (out, p.time) - p.value);
        stats.maxError = std::max (stats.maxError, e);
        squares += e * e;
    }
    stats.rmsError = std::sqrt (squares / (double) points.size());
    return { std::move (out), stats };
}

} // namespace quillotone
