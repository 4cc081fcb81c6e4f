/*
 * Places a drawn ramp curve into a note's pitch lane and serves the presets, labels and random
 * factors that go with it. The curve lives in a unit space of time 0..1 and value -1..1;
 * buildRampPoints scales it into a span, and writeRamp picks the span and the base value and joins
 * the result to the existing lane. Lane times are fractions of the note, so a note that grows
 * needs its old points squeezed. The functions work on their arguments alone, apart from the
 * constant chip table.
 */
#include "transforms/Ramp.h"

#include "model/CurveEvaluation.h"
#include "model/PointOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quillotone
{

// Compares exactly, with no tolerance, so the smallest edit counts as a difference. The sizes are
// compared first, which keeps the loop's index valid in both curves.
bool RampState::differsFrom (const RampState& o) const noexcept
{
    if (depth != o.depth || timeBeats != o.timeBeats || freeTime != o.freeTime || extendMidi != o.extendMidi
        || anchorEnd != o.anchorEnd || randomDepth != o.randomDepth || seed != o.seed || shapeIndex != o.shapeIndex
        || curve.size() != o.curve.size())
        return true;
    for (size_t i = 0; i < curve.size(); ++i)
    {
        const auto& a = curve[i];
        const auto& b = o.curve[i];
        if (a.time != b.time || a.value != b.value || a.handleInX != b.handleInX || a.handleInY != b.handleInY
            || a.handleOutX != b.handleOutX || a.handleOutY != b.handleOutY)
            return true;
    }
    return false;
}

namespace ramp
{
    std::vector<PitchPoint> defaultCurve() { return { pointAt (0.0, -1.0), pointAt (1.0, 0.0) }; }

    // Each preset ends at value 0, so a ramp at the note's start lands on the base value it is
    // built around. After mirrorInTime a preset begins at 0 instead, which suits a ramp anchored
    // at the end.
    std::vector<PitchPoint> shapeCurve (int index)
    {
        switch (std::clamp (index, 0, shapeCount - 1))
        {
            case 1: return { pointAt (0.0, 1.0), pointAt (1.0, 0.0) };
            case 2:
            {
                auto a = pointAt (0.0, -1.0);
                a.handleOutX = 0.3;
                auto b = pointAt (1.0, 0.0);
                b.handleInX = -0.3;
                return { a, b };
            }
            case 3: return { pointAt (0.0, -1.0), pointAt (0.5, -0.75), pointAt (0.8, -0.35), pointAt (1.0, 0.0) };
            case 4: return { pointAt (0.0, -1.0), pointAt (0.2, -0.35), pointAt (0.5, -0.1), pointAt (1.0, 0.0) };
            default: return defaultCurve();
        }
    }

    // The icon points are a separate table, not sampled from shapeCurve, so a changed preset needs
    // its icon changed here too.
    std::vector<float> shapeIcon (int index, bool mirrored)
    {
        std::vector<float> xy;
        switch (std::clamp (index, 0, shapeCount - 1))
        {
            case 1: xy = { 0.0f, 1.0f, 1.0f, 0.0f }; break;
            case 2: xy = { 0.0f, -1.0f, 0.25f, -0.95f, 0.5f, -0.5f, 0.75f, -0.05f, 1.0f, 0.0f }; break;
            case 3: xy = { 0.0f, -1.0f, 0.25f, -0.9f, 0.5f, -0.7f, 0.75f, -0.3f, 1.0f, 0.0f }; break;
            case 4: xy = { 0.0f, -1.0f, 0.25f, -0.3f, 0.5f, -0.1f, 0.75f, -0.02f, 1.0f, 0.0f }; break;
            default: xy = { 0.0f, -1.0f, 1.0f, 0.0f }; break;
        }
        // Only the x values flip and the pairs keep their order, so a mirrored icon runs from x =
        // 1 down to x = 0.
        if (mirrored)
            for (size_t i = 0; i < xy.size(); i += 2)
                xy[i] = 1.0f - xy[i];
        return xy;
    }

    // The order is the chip index that isChipSelected takes. Lengths are in beats, so "1/4" is a
    // quarter of a beat.
    const std::array<TimeChip, timeChipCount>& timeChips()
    {
        static const std::array<TimeChip, timeChipCount> chips { { { "FREE", 0.0, true },
                                                                   { "1/16", 0.0625, false },
                                                                   { "1/8", 0.125, false },
                                                                   { "1/4", 0.25, false },
                                                                   { "1/2", 0.5, false },
                                                                   { "1", 1.0, false },
                                                                   { "2", 2.0, false } } };
        return chips;
    }

    bool isChipSelected (int chip, double timeBeats, bool freeTime) noexcept
    {
        if (chip < 0 || chip >= timeChipCount)
            return false;
        const auto& c = timeChips()[(size_t) chip];
        if (c.free)
            return freeTime;
        // The tolerance absorbs rounding and is far below the closest spacing of two chips,
        // 0.0625, so one time cannot match two of them.
        return !freeTime && std::abs (timeBeats - c.beats) <= 0.001;
    }

    std::vector<PitchPoint> buildRampPoints (const std::vector<PitchPoint>& curve, double depth, double timeBeats,
                                             bool anchorEnd, double lengthBeats, double baseValue)
    {
        const double m = std::min (lengthBeats, timeBeats);
        // Written as negated comparisons so that a NaN length is turned away too.
        if (! (m >= 0.001) || ! (lengthBeats >= 0.001) || curve.empty())
            return {};
        // For a 0.25 beat ramp in a 1 beat note f is 0.25, and an anchored end shifts it to start
        // at 0.75. The curve spans -1..1, hence half the depth: at depth 7, value -1 lands 3.5
        // below the base.
        const double f = m / lengthBeats;
        const double offset = anchorEnd ? 1.0 - f : 0.0;
        const double k = depth * 0.5;
        std::vector<PitchPoint> out;
        out.reserve (curve.size());
        for (const auto& p : curve)
        {
            PitchPoint q;
            q.time = f * p.time + offset;
            q.value = k * p.value + baseValue;
            // Handles are offsets from their point, so they take the scale but neither the time
            // offset nor the base value.
            q.handleInX = f * p.handleInX;
            q.handleInY = k * p.handleInY;
            q.handleOutX = f * p.handleOutX;
            q.handleOutY = k * p.handleOutY;
            q.handlesBroken = p.handlesBroken;
            q.autoEndPoint = false;
            out.push_back (q);
        }
        return out;
    }

    void mirrorInTime (std::vector<PitchPoint>& curve)
    {
        for (auto& p : curve)
        {
            // The incoming handle is saved first because the next lines overwrite it. A point at
            // 0.2 with handleOutX 0.3 moves to 0.8 with handleInX -0.3.
            const double inX = p.handleInX, inY = p.handleInY;
            p.time = 1.0 - p.time;
            p.handleInX = -p.handleOutX;
            p.handleInY = p.handleOutY;
            p.handleOutX = -inX;
            p.handleOutY = inY;
        }
        // Flipping the times reverses their order, so the points must be sorted again.
        sortPointsByTime (curve);
    }

    int gridRowsForDepth (double depth) noexcept
    {
        const double r = std::round (depth); // halves away from zero
        // The limit of 1000 comes before the cast, so a huge depth cannot overflow int. Depth 7.4
        // gives 14 rows, 0.4 gives 2 and 48 is cut to 24.
        const int rows = 2 * (int) std::max (1.0, std::min (r, 1000.0));
        return std::clamp (rows, 2, 24);
    }

    std::optional<double> depthFromTyped (const std::string& text)
    {
        std::string kept;
        for (const char c : text)
            if ((c >= '0' && c <= '9') || c == '.')
                kept += c;
        // Text without a digit parses as 0 and fails the range check below. "3.5 st" keeps "3.5"
        // and gives a depth of 7.
        const double x = std::strtod (kept.c_str(), nullptr);
        const double depth = 2.0 * std::abs (x);
        if (! (depth >= 1.0 && depth <= 48.0))
            return std::nullopt;
        return depth;
    }

    std::string halfDepthText (double depth)
    {
        char buffer[32];
        std::snprintf (buffer, sizeof (buffer), "%.1f", depth * 0.5);
        return std::string ("\xC2\xB1") + buffer;
    }

    std::string timeText (double timeBeats, double bpm)
    {
        // A tempo that is zero, negative or NaN falls back to 120, which also avoids dividing by
        // zero.
        if (! (bpm > 0.0))
            bpm = 120.0;
        const double ms = 60.0 / bpm * timeBeats * 1000.0;
        char buffer[32];
        // From 999.5 on, rounding would print "1000ms", so the seconds form takes over there.
        if (ms < 999.5)
        {
            std::snprintf (buffer, sizeof (buffer), "%ldms", std::lround (ms));
            return buffer;
        }
        const double s = ms / 1000.0;
        if (s >= 10.0)
        {
            std::snprintf (buffer, sizeof (buffer), "%.1fs", s);
            return buffer;
        }
        std::snprintf (buffer, sizeof (buffer), "%.2f", s);
        std::string t = buffer;
        // One decimal always stays: "1.50" becomes "1.5" and "2.00" becomes "2.0". The check for
        // the point matters when 9.996 prints as "10.00", which must stop at "10.0".
        while (t.size() > 3 && t.back() == '0' && t[t.size() - 2] != '.')
            t.pop_back();
        return t + "s";
    }

    // A fixed bit mix in wrapping unsigned arithmetic, so the same input gives the same factor on
    // each call. The low 16 bits over 65535 reach both 0 and 1.
    double depthFactor (std::uint32_t x) noexcept
    {
        x = (x ^ (x >> 16)) * 0x45D9F3Bu;
        x = (x ^ (x >> 16)) * 0x45D9F3Bu;
        x = x ^ (x >> 16);
        return (double) (x & 0xFFFFu) / 65535.0;
    }

    double depthFactorForTarget (int index, std::int32_t seed) noexcept
    {
        // Multiplying by an odd constant modulo 2^32 keeps different indices distinct, and so does
        // the XOR with the seed.
        return depthFactor (((std::uint32_t) index * 0x9E3779B1u) ^ (std::uint32_t) seed);
    }

    // The result starts as the unchanged note, so the early returns hand back the old lane with
    // changed still false. Values at the joins are read from the old lane.
    WrittenNote writeRamp (const std::vector<PitchPoint>& lane, double start, double length, const WriteSettings& s, double factor)
    {
        WrittenNote out;
        out.points = lane;
        out.start = start;
        out.length = length;
        if (! (length >= 0.001))
            return out;
        const auto eval = [&lane] (double t) { return evaluatePitchPoints (lane, t); };
        // One scale for the preview and the commit: the factor pulls the ramp towards its join value.
        const double depth = s.depth * std::clamp (factor, 0.0, 1.0);
        std::vector<PitchPoint> q;
        if (!s.extendMidi)
        {
            const double m = std::min (s.timeBeats, length);
            if (! (m >= 0.001))
                return out;
            const double f = m / length;
            if (!s.anchorEnd)
            {
                // The base is the lane's own value where the ramp ends, so a curve ending at 0
                // meets the rest without a jump.
                const double b = eval (f);
                q = buildRampPoints (s.curve, depth, s.timeBeats, false, length, b);
                // Points under the ramp are replaced, as are those within 0.005 after it, which
                // would crowd the join. With f = 0.25, points later than 0.255 stay.
                for (const auto& p : lane)
                    if (p.time > f + 0.005)
                        q.push_back (p);
                // Without a point near the end, the old end value is pinned there so the lane
                // still covers the whole note.
                if (q.empty() || q.back().time < 0.99)
                    q.push_back (pointAt (1.0, eval (1.0)));
            }
            else
            {
                const double b = eval (1.0 - f);
                // The mirror case: the lane is kept up to just before the ramp, its start is
                // pinned if needed, and the ramp closes the note.
                for (const auto& p : lane)
                    if (p.time < 1.0 - f - 0.005)
                        q.push_back (p);
                if (q.empty() || q.front().time > 0.01)
                    q.insert (q.begin(), pointAt (0.0, eval (0.0)));
                const auto r = buildRampPoints (s.curve, depth, s.timeBeats, true, length, b);
                q.insert (q.end(), r.begin(), r.end());
            }
        }
        else
        {
            // The note grows by the ramp time and the old lane keeps its length in beats. A 1 beat
            // note with a 0.25 beat ramp becomes 1.25 beats, with squeeze 0.8.
            const double total = length + std::max (0.0, s.timeBeats);
            const double squeeze = length / total;
            const auto squeezed = [&] (PitchPoint p, double shift)
            {
                p.time = p.time * squeeze + shift;
                p.handleInX *= squeeze;
                p.handleOutX *= squeeze;
                return p;
            };
            if (!s.anchorEnd)
            {
                q = buildRampPoints (s.curve, depth, s.timeBeats, false, total, eval (0.0));
                // The old lane moves behind the ramp: in that example a point at 0.5 lands at 0.5
                // * 0.8 + 0.2 = 0.6.
                for (const auto& p : lane)
                    q.push_back (squeezed (p, s.timeBeats / total));
                // Starting earlier by the ramp time leaves the note's end on the same beat.
                out.start = start - s.timeBeats;
            }
            else
            {
                const double b = eval (1.0);
                if (lane.empty() || lane.front().time > 0.01)
                    q.push_back (pointAt (0.0, eval (0.0)));
                for (const auto& p : lane)
                    q.push_back (squeezed (p, 0.0));
                // Holds the old end value up to where the ramp begins, since the lane's last point
                // may lie earlier.
                q.push_back (pointAt (squeeze, b));
                const auto r = buildRampPoints (s.curve, depth, s.timeBeats, true, total, b);
                q.insert (q.end(), r.begin(), r.end());
            }
            out.length = total;
            out.resize = true;
        }
        sortPointsByTime (q);
        out.points = std::move (q);
        out.changed = true;
        return out;
    }
} // namespace ramp
} // namespace quillotone
