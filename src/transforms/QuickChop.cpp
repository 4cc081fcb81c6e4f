/*
 * Cuts one note into a row of shorter notes along a warped time axis. quickChopNote takes its cuts
 * from chopSliceBoundaries, which inverts the running sum that chopSpeedTable builds from the
 * speed envelope, and turns each pair of neighbouring cuts into a note. Three scales meet here:
 * cuts are fractions of the chop range, rs and re are fractions of the source note, and the new
 * notes are placed in beats. No state is kept between calls.
 */
#include "transforms/QuickChop.h"

#include "model/CurveEvaluation.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

namespace
{
// Interpolates in straight lines and ignores handles. Before the first and after the last point
// the end value is held within 0..1, while an interpolated rate is kept within 0.05..4.
double speedAt (const std::vector<PitchPoint>& env, double t)
{
    if (env.size() < 2)
        return 1.0;
    if (t <= env.front().time)
        return std::clamp (env.front().value, 0.0, 1.0);
    if (t >= env.back().time)
        return std::clamp (env.back().value, 0.0, 1.0);
    for (size_t i = 0; i + 1 < env.size(); ++i)
    {
        const auto& a = env[i];
        const auto& b = env[i + 1];
        if (a.time <= t && t <= b.time)
        {
            // Two points at nearly the same time form a step, and taking the left value avoids
            // dividing by a span close to zero.
            if (b.time - a.time < 0.0001)
                return std::clamp (a.value, 0.0, 1.0);
            return std::clamp (a.value + (t - a.time) / (b.time - a.time) * (b.value - a.value), 0.05, 4.0);
        }
    }
    return 1.0;
}

PitchPoint point (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// The source's pitch curve over f0..f1 as the new note's lane (empty without source points): its
// ends evaluated, the points strictly inside carried over without handles.
std::vector<PitchPoint> resample (const std::vector<PitchPoint>& src, double f0, double f1, double innerFrom,
                                  double innerTo, double endAt)
{
    if (src.empty())
        return {};
    std::vector<PitchPoint> out { point (0.0, evaluatePitchPoints (src, f0)) };
    const double w = f1 - f0;
    // Times are rescaled from the source note to the piece: with f0 = 0.25 and f1 = 0.75, a point
    // at 0.375 lands at 0.25. Callers keep f1 above f0, so w is not zero.
    for (const auto& p : src)
        if (p.time > innerFrom && p.time < innerTo)
            out.push_back (point (std::clamp ((p.time - f0) / w, 0.0, 1.0), p.value));
    out.push_back (point (1.0, evaluatePitchPoints (src, endAt)));
    return out;
}

NoteData pieceOf (const NoteData& s, double start, double length, int velocity)
{
    // The piece starts as a default note, so a NoteData field that is not copied here does not
    // survive a chop.
    NoteData n;
    n.noteNumber = s.noteNumber;
    n.microPitch = s.microPitch;
    n.velocity = velocity;
    n.ghosted = s.ghosted;
    n.customColours = s.customColours;
    n.colourA = s.colourA;
    n.colourB = s.colourB;
    n.colourStops = s.colourStops;
    n.pointColourOn = s.pointColourOn;
    n.pointColour = s.pointColour;
    n.lineWidth = s.lineWidth;
    n.startBeat = start;
    n.lengthBeats = length;
    n.id = 0;
    return n;
}
} // namespace

std::array<double, 257> chopSpeedTable (const std::vector<PitchPoint>& env)
{
    std::array<double, 257> cum {};
    // Each cell is sampled at its middle and weighted by its width, so a constant speed of 1 sums
    // to 1.
    for (int i = 0; i < 256; ++i)
        cum[(size_t) i + 1] = cum[(size_t) i] + speedAt (env, (i + 0.5) / 256.0) / 256.0;
    return cum;
}

std::vector<double> chopSliceBoundaries (const QuickChop& c)
{
    const auto cum = chopSpeedTable (c.speedEnvelope);
    if (cum[256] < 0.001 || c.slices < 1)
        return {};
    std::vector<double> bounds;
    for (int k = 0; k <= c.slices; ++k)
    {
        const double target = cum[256] * k / c.slices;
        // Stays at the range's end if rounding puts the last target just above the total.
        double b = 1.0;
        for (int j = 0; j < 256; ++j)
            if (cum[(size_t) j + 1] >= target)
            {
                // Interpolates inside the first cell that reaches the target; the tiny term guards
                // against a cell of speed 0. At speed 1 with 4 slices, target 0.25 is met at j =
                // 63 and gives 0.25.
                b = (j + (target - cum[(size_t) j]) / (cum[(size_t) j + 1] - cum[(size_t) j] + 1e-12)) / 256.0;
                break;
            }
        bounds.push_back (b);
    }
    return bounds;
}

std::vector<NoteData> quickChopNote (const NoteData& s, const QuickChop& c, double rs, double re)
{
    const auto bounds = chopSliceBoundaries (c);
    if (bounds.size() < 2)
        return {};
    const double S = s.startBeat, L = s.lengthBeats, span = re - rs;
    std::vector<NoteData> out;
    if (rs > 0.001)
    {
        auto head = pieceOf (s, S, L * rs, s.velocity);
        if (!s.pitchPoints.empty())
        {
            head.pitchPoints = { point (0.0, evaluatePitchPoints (s.pitchPoints, 0.0)) };
            for (const auto& p : s.pitchPoints)
                if (p.time > 0.001 && p.time < rs - 0.001)
                    head.pitchPoints.push_back (point (p.time / rs, p.value));
            head.pitchPoints.push_back (point (1.0, evaluatePitchPoints (s.pitchPoints, rs)));
        }
        out.push_back (std::move (head));
    }
    for (size_t k = 0; k + 1 < bounds.size(); ++k)
    {
        const double u0 = bounds[k], u1 = bounds[k + 1], m = (u0 + u1) / 2.0;
        const double f0 = rs + u0 * span;
        double gap = c.gap;
        if (c.gapEnvelope.size() >= 2)
            gap *= std::clamp (evaluateUnitCurve (c.gapEnvelope, m), 0.0, 1.0);
        // The gap comes off the slice's end. With rs 0.25, re 0.75, 4 even slices and gap 0.1, the
        // first starts at 0.25 and lasts 0.1125 of the note. The floor keeps a slice even at gap
        // 1.
        const double d = std::max (0.001, (1.0 - gap) * (rs + u1 * span - f0));
        const double f1 = f0 + d;
        int velocity = s.velocity;
        // The weight is read at the slice's middle, and the result stays at 1 or more because MIDI
        // treats a note-on of velocity 0 as a note-off.
        if (!c.velocityEnvelope.empty())
            velocity = std::clamp ((int) std::lround (velocity * std::clamp (evaluateUnitCurve (c.velocityEnvelope, m), 0.0, 1.0)), 1, 127);
        auto slice = pieceOf (s, S + f0 * L, d * L, velocity);
        slice.pitchPoints = resample (s.pitchPoints, f0, f1, f0 + 0.001, f1 - 0.001, f1);
        out.push_back (std::move (slice));
    }
    if (re < 0.999)
    {
        auto tail = pieceOf (s, S + L * re, L * (1.0 - re), s.velocity);
        tail.pitchPoints = resample (s.pitchPoints, re, 1.0, re + 0.001, 0.999, 1.0);
        out.push_back (std::move (tail));
    }
    return out;
}

} // namespace quillotone
