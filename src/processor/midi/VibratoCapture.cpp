/*
 * Finds vibrato in a note's pitch curve and replaces it with a calmer base curve plus pitch LFOs
 * that redraw the wobble. The work is a chain of stages: turning points, runs of big swings,
 * regular stretches, candidates with speed, depth and base, and last a shape fit that accepts or
 * rejects each candidate. Runs and stretches index the turning points, which in turn index the
 * input points, so those lists must stay unchanged while later stages run. The note is written
 * only at the very end, and an early return leaves it as it was.
 */
#include "processor/midi/VibratoCapture.h"

#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"
#include "model/LfoShapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quillotone
{
    namespace
    {
        // An extreme of the curve; index is its place in the note's pitch points.
        struct TurningPoint
        {
            int index = 0;
            double time = 0.0, value = 0.0;
            bool isPeak = false;
        };

        // A stretch that may become an LFO. If accepted, base takes the place of the input points
        // from firstPoint to lastPoint, both included; startsFalling means the shape has to be
        // turned upside down.
        struct Candidate
        {
            std::vector<PitchPoint> base;
            int firstPoint = 0, lastPoint = 0;
            bool startsFalling = false;
            PitchLfo lfo;
        };

        PitchPoint point (double t, double v)
        {
            PitchPoint p;
            p.time = t;
            p.value = v;
            return p;
        }

        // Takes a copy because it sorts. The list must not be empty, and an even count yields the
        // upper of the two middle values: 1, 2, 3, 4 gives 3.
        double medianOf (std::vector<double> values)
        {
            std::sort (values.begin(), values.end());
            return values[values.size() / 2];
        }

        // Douglas-Peucker by vertical distance to the line between the segment's ends.
        std::vector<PitchPoint> reduceVertical (const std::vector<PitchPoint>& in, double tolerance)
        {
            const size_t n = in.size();
            if (n < 3)
                return in;
            std::vector<char> keep (n, 0);
            keep.front() = keep.back() = 1;
            // Segments wait on an explicit stack instead of recursion, so a long curve cannot
            // exhaust the call stack.
            std::vector<std::pair<size_t, size_t>> stack {{0, n - 1}};
            while (!stack.empty())
            {
                const auto [a, b] = stack.back();
                stack.pop_back();
                if (b <= a + 1)
                    continue;
                const double ta = in[a].time, va = in[a].value, span = in[b].time - ta;
                double best = -1.0;
                size_t split = a;
                for (size_t k = a + 1; k < b; ++k)
                {
                    // Two ends at practically the same time have no slope, so the distance is then
                    // taken from the first end's value.
                    const double line = span <= 1e-12 ? va : va + (in[b].value - va) * (in[k].time - ta) / span;
                    const double d = std::abs (in[k].value - line);
                    if (d > best)
                    {
                        best = d;
                        split = k;
                    }
                }
                // The split point ends one half and starts the other. With points (0, 0), (1,
                // 0.3), (2, 0) and a tolerance of 0.12, the middle one is 0.3 off the line and
                // stays.
                if (best > tolerance)
                {
                    keep[split] = 1;
                    stack.emplace_back (a, split);
                    stack.emplace_back (split, b);
                }
            }
            std::vector<PitchPoint> out;
            for (size_t k = 0; k < n; ++k)
                if (keep[k])
                    out.push_back (in[k]);
            return out;
        }

        // The base curve under the vibrato from its midline crossings.
        std::vector<PitchPoint> baseCurve (const std::vector<PitchPoint>& crossings)
        {
            auto base = reduceVertical (crossings, 0.12);
            if (base.size() <= 2)
                return base;
            double lo = 1e300, hi = -1e300, sum = 0.0;
            for (const auto& p : base)
            {
                lo = std::min (lo, p.value);
                hi = std::max (hi, p.value);
                sum += p.value;
            }
            const double t0 = base.front().time, t1 = base.back().time;
            // A base that moves by at most 0.5 becomes a flat line at its mean, pulled to a whole
            // number when within 0.15 of one: a mean of 0.1 becomes 0, a mean of 0.3 stays.
            if (hi - lo <= 0.5)
            {
                double mean = sum / (double) base.size();
                if (std::abs (mean - std::round (mean)) <= 0.15)
                    mean = std::round (mean);
                return {point (t0, mean), point (t1, mean)};
            }
            // One cubic segment through the ends, its inner control points by least squares.
            const double span = t1 - t0, y0 = base.front().value, y1 = base.back().value;
            // Sums of the normal equations for the two inner control points. The curve parameter u
            // is estimated from each point's time; time and value share the same matrix and differ
            // only in their right-hand sides.
            double s11 = 0, s12 = 0, s22 = 0, rx1 = 0, rx2 = 0, ry1 = 0, ry2 = 0;
            for (const auto& p : base)
            {
                const double u = span > 0.0 ? (p.time - t0) / span : 0.0, w = 1.0 - u;
                const double b1 = 3 * w * w * u, b2 = 3 * w * u * u;
                const double rx = p.time - w * w * w * t0 - u * u * u * t1;
                const double ry = p.value - w * w * w * y0 - u * u * u * y1;
                s11 += b1 * b1, s12 += b1 * b2, s22 += b2 * b2;
                rx1 += b1 * rx, rx2 += b2 * rx, ry1 += b1 * ry, ry2 += b2 * ry;
            }
            const double det = s11 * s22 - s12 * s12;
            // The end points add nothing to the matrix, so a base of three points has a single
            // inner one and a determinant of zero. It then stays a polyline.
            if (std::abs (det) > 1e-12)
            {
                const double cx1 = (rx1 * s22 - rx2 * s12) / det, cx2 = (s11 * rx2 - s12 * rx1) / det;
                const double cy1 = (ry1 * s22 - ry2 * s12) / det, cy2 = (s11 * ry2 - s12 * ry1) / det;
                auto a = point (t0, y0), b = point (t1, y1);
                // Handles are offsets from their own point. The clamps keep both control points'
                // times between the ends, so time does not run backwards along the segment.
                a.handleOutX = std::clamp (cx1 - t0, 0.0, span);
                a.handleOutY = cy1 - y0;
                b.handleInX = std::clamp (cx2 - t1, -span, 0.0);
                b.handleInY = cy2 - y1;
                a.handlesBroken = b.handlesBroken = true;
                double err = 0.0;
                for (const auto& p : base)
                {
                    // The error is measured on the finished segment, after the clamps, so a fit
                    // spoiled by clamping is turned down as well.
                    const double e = evaluateSegment (a, b, p.time) - p.value;
                    err += e * e;
                }
                if (std::sqrt (err / (double) base.size()) <= 0.12)
                    return {a, b};
            }
            // Thins a base that one segment cannot follow. The tolerances are 0.15, 0.225 and
            // 0.3375, as the next step would pass 0.45; more than five points may remain after
            // that.
            for (double tol = 0.15; base.size() > 5 && tol <= 0.45; tol *= 1.5)
                base = reduceVertical (base, tol);
            return base;
        }

        const std::array<std::vector<PitchPoint>, 3>& shapes()
        {
            // Built on first use and shared from then on, so callers flip a copy. The order must
            // match the limits table in the shape fit.
            static const std::array<std::vector<PitchPoint>, 3> all = []
            {
                auto h = [] (double t, double v, double ix, double iy, double ox, double oy)
                {
                    auto p = point (t, v);
                    p.handleInX = ix, p.handleInY = iy, p.handleOutX = ox, p.handleOutY = oy;
                    return p;
                };
                std::array<std::vector<PitchPoint>, 3> s;
                // One cycle from the midline up to 1, back through 0 down to -1 and up to 0 again,
                // with handles rounding the corners.
                s[0] = {h (0, 0, 0, 0, 0.091, 0.524), h (0.25, 1, -0.091, 0, 0.091, 0), h (0.5, 0, -0.091, 0.524, 0.091, -0.524),
                        h (0.75, -1, -0.091, 0, 0.091, 0), h (1, 0, -0.091, -0.524, 0, 0)};
                s[1] = lfoShapeTriangle();
                s[2] = lfoShapeSquare();
                return s;
            }();
            return all;
        }

        // The input points with the used candidates' stretches replaced by their base points.
        std::vector<PitchPoint> merge (const std::vector<PitchPoint>& in, const std::vector<Candidate>& cands,
                                       const std::vector<char>& use)
        {
            std::vector<PitchPoint> out;
            for (int i = 0; i < (int) in.size(); ++i)
            {
                const Candidate* owner = nullptr;
                size_t ownerIndex = 0;
                // The first candidate ending at or after the point counts as its owner, which
                // relies on the list being in time order.
                for (size_t c = 0; c < cands.size(); ++c)
                    if (cands[c].lastPoint >= i)
                    {
                        owner = &cands[c];
                        ownerIndex = c;
                        break;
                    }
                if (owner != nullptr && use[ownerIndex] && owner->firstPoint <= i)
                {
                    // The whole base goes out at the stretch's first point and the other covered
                    // points are dropped. A stretch from 10 to 50 with a two-point base turns 100
                    // points into 61.
                    if (i == owner->firstPoint)
                        out.insert (out.end(), owner->base.begin(), owner->base.end());
                    continue;
                }
                out.push_back (in[(size_t) i]);
            }
            return out;
        }

        void findAnchors (PitchLfo& lfo, const std::vector<PitchPoint>& points)
        {
            // An anchor left at -1 means no point lies at that time. The start takes the first
            // match and the end the last. The indices hold for this one list and must be found
            // again for another.
            lfo.startAnchor = lfo.endAnchor = -1;
            for (int i = 0; i < (int) points.size(); ++i)
            {
                if (lfo.startAnchor < 0 && std::abs (points[(size_t) i].time - lfo.startTime) <= 1e-9)
                    lfo.startAnchor = i;
                if (std::abs (points[(size_t) i].time - lfo.endTime) <= 1e-9)
                    lfo.endAnchor = i;
            }
        }

        std::vector<PitchPoint> generateOver (const PitchLfo& lfo, const std::vector<PitchPoint>& base)
        {
            // The base pitch is read from the list passed in, not from the note, so a fit can be
            // tried before the note changes.
            return generatePitchLfoPoints (lfo, [&base] (double t) { return evaluatePitchPoints (base, t); });
        }
    } // namespace

    // Returns the number of accepted candidates. The report may be null; it is filled stage by
    // stage, so it shows how far the search came even when nothing is captured.
    int captureVibratoLfos (NoteData& note, const LfoDetectParams& P, LfoDetectReport* report)
    {
        const auto& in = note.pitchPoints;
        const int N = (int) in.size();
        // A note that already has pitch LFOs is left alone, so a second call does not stack new
        // ones on them.
        if (N < 16 || !note.pitchLfos.empty())
            return 0;
        auto t = [&] (int i) { return in[(size_t) i].time; };
        auto v = [&] (int i) { return in[(size_t) i].value; };

        // Turning points, with hysteresis.
        const double h = P.swing / 2.0;
        std::vector<TurningPoint> tp;
        double maxV = v (0), minV = v (0);
        int maxI = 0, minI = 0, dir = 0;
        for (int i = 1; i < N; ++i)
        {
            const double x = v (i);
            if (x > maxV)
                maxV = x, maxI = i;
            if (x < minV)
                minV = x, minI = i;
            // An extreme counts only once the curve has moved more than h away from it, which
            // keeps jitter out and makes peaks and troughs alternate. With h at 0.2, the values 0,
            // 0.5, 0.35, 0.25 confirm the trough at 0 when 0.5 arrives and the peak at 0.5 when
            // 0.25 does. While dir is 0, either kind may come first.
            if (dir >= 0 && x < maxV - h)
            {
                tp.push_back ({maxI, t (maxI), maxV, true});
                dir = -1;
                // The search for the next trough starts here, since the old minimum lies before
                // the peak.
                minV = x, minI = i;
            }
            else if (dir <= 0 && x > minV + h)
            {
                tp.push_back ({minI, t (minI), minV, false});
                dir = 1;
                maxV = x, maxI = i;
            }
        }
        if (report)
            report->swings = (int) tp.size();
        const int count = (int) tp.size();
        // A cycle takes two swings, and n swings have n + 1 turning points: three cycles need
        // seven.
        if (count < 2 * P.minCycles + 1)
            return 0;

        // Runs of big swings.
        auto big = [&] (int k) { return std::abs (tp[(size_t) k + 1].value - tp[(size_t) k].value) >= P.swing; };
        // Pairs of first and last turning point, both included.
        std::vector<std::pair<int, int>> runs;
        for (int k = 0; k <= count - 2;)
        {
            if (!big (k))
            {
                ++k;
                continue;
            }
            int last = k, quiet = 0;
            for (int c = k; c <= count - 2; ++c)
            {
                // Up to maxQuietSwings small swings in a row are bridged, but the run ends at its
                // last big one. With a limit of 1, the swings big, big, small, big, small, small
                // give the pair (0, 4).
                if (big (c))
                    last = c, quiet = 0;
                else if (++quiet > P.maxQuietSwings)
                    break;
            }
            runs.emplace_back (k, last + 1);
            if (report)
            {
                ++report->runs;
                report->longestRun = std::max (report->longestRun, last + 1 - k + 1);
            }
            k = last + 1;
        }

        // Regular stretches of the runs.
        std::vector<std::pair<int, int>> subRuns;
        for (const auto& [s, e] : runs)
        {
            // The difference of the two indices is the number of swings in the run.
            if (e - s < 2 * P.minCycles)
            {
                if (report)
                    ++report->shortRuns;
                continue;
            }
            std::vector<double> half;
            // The duration of each swing, about half a period; its position in this list is
            // relative to the run's start.
            for (int k = s; k < e; ++k)
                half.push_back (tp[(size_t) k + 1].time - tp[(size_t) k].time);
            const double median = medianOf (half);
            if (median <= 1e-9)
                continue;
            const size_t before = subRuns.size();
            int first = -1, length = 0;
            // A plain copy: clang 14 cannot capture a structured binding.
            const int runStart = s;
            auto close = [&]
            {
                // The length counts swings, so first plus length is the closing turning point. A
                // stretch that is too short is dropped, and the state is reset either way.
                if (first >= 0 && length >= 2 * P.minCycles)
                    subRuns.emplace_back (runStart + first, runStart + first + length);
                first = -1, length = 0;
            };
            for (int k = 0; k < (int) half.size(); ++k)
            {
                // With a median of 0.1 and ratios of 0.5 and 2, swings lasting 0.05 to 0.2 pass.
                // One outside that range splits the run instead of discarding it.
                const bool regular = half[(size_t) k] >= median * P.minPeriodRatio && half[(size_t) k] <= median * P.maxPeriodRatio;
                if (!regular)
                    close();
                else
                {
                    if (first < 0)
                        first = k;
                    ++length;
                }
            }
            // Closes a stretch that lasts up to the run's end, which the loop itself leaves open.
            close();
            if (subRuns.size() == before && report)
                ++report->irregularRuns;
        }

        std::vector<Candidate> cands;
        for (const auto& [a, b] : subRuns)
        {
            // Rising midline crossings, one per trough.
            std::vector<PitchPoint> cross;
            for (int k = a; k < b; ++k)
            {
                if (tp[(size_t) k].isPeak)
                    continue;
                // The midline is taken anew for every trough and the peak after it, so the
                // crossings follow a pitch that drifts under the vibrato.
                const double m = (tp[(size_t) k].value + tp[(size_t) k + 1].value) / 2.0;
                for (int j = tp[(size_t) k].index; j < tp[(size_t) k + 1].index; ++j)
                    if (v (j) < m && m <= v (j + 1))
                    {
                        // The crossing's time is interpolated between the two points around it:
                        // from (1.0, 0.1) to (1.1, 0.3) with a midline of 0.2 it falls at 1.05.
                        cross.push_back (point (t (j) + (t (j + 1) - t (j)) * (m - v (j)) / std::max (v (j + 1) - v (j), 1e-12), m));
                        break;
                    }
            }
            const int cycles = (int) cross.size() - 1;
            if (cycles < P.minCycles)
                continue;
            Candidate c;
            // The range is narrowed to the input points between the first and last crossing,
            // because the base will span just that time.
            c.firstPoint = tp[(size_t) a].index;
            while (c.firstPoint < N - 1 && t (c.firstPoint) < cross.front().time)
                ++c.firstPoint;
            c.lastPoint = tp[(size_t) b].index;
            while (c.lastPoint > 0 && t (c.lastPoint) > cross.back().time)
                --c.lastPoint;
            if (c.lastPoint <= c.firstPoint)
                continue;
            const double tA = cross.front().time, tB = cross.back().time, span = tB - tA;

            // Speed: the cycles' rates against the mean, as a line or point by point.
            const double p = span / cycles;
            std::vector<double> r, x;
            for (int k = 0; k < cycles; ++k)
            {
                const double period = cross[(size_t) k + 1].time - cross[(size_t) k].time;
                // A rate above 1 is a cycle faster than the mean. Four cycles over a span of 2
                // have a mean period of 0.5, so one lasting 0.4 gets 1.25.
                r.push_back (std::clamp (p / std::max (period, 1e-9), 0.25, 4.0));
                x.push_back (((cross[(size_t) k].time + cross[(size_t) k + 1].time) / 2.0 - tA) / std::max (span, 1e-9));
            }
            double sx = 0, sy = 0, sxx = 0, sxy = 0;
            for (int k = 0; k < cycles; ++k)
                sx += x[(size_t) k], sy += r[(size_t) k], sxx += x[(size_t) k] * x[(size_t) k], sxy += x[(size_t) k] * r[(size_t) k];
            const double den = cycles * sxx - sx * sx;
            // A single cycle has no spread in x, so the slope is 0 and the intercept is simply its
            // rate.
            const double slope = den <= 1e-12 ? 0.0 : (cycles * sxy - sx * sy) / den;
            const double intercept = (sy - slope * sx) / cycles;
            double worst = 0.0;
            for (int k = 0; k < cycles; ++k)
                worst = std::max (worst, std::abs (r[(size_t) k] - (slope * x[(size_t) k] + intercept)));
            auto& lfo = c.lfo;
            // A straight line serves when no rate is more than 0.18 off it, and also for fewer
            // than 3 or more than 24 cycles. If the line changes by 0.05 or less, no speed points
            // are set and the speed counts as constant.
            if (worst <= 0.18 || cycles < 3 || cycles > 24)
            {
                const double rs = std::clamp (intercept, 0.25, 4.0), re = std::clamp (intercept + slope, 0.25, 4.0);
                if (std::abs (rs - re) > 0.05)
                    lfo.speedPoints = {point (0, rs), point (1, re)};
            }
            else
            {
                // The rates sit at the cycles' middles, so the first and last are held out to the
                // ends at 0 and 1.
                lfo.speedPoints.push_back (point (0, r.front()));
                for (int k = 0; k < cycles; ++k)
                    lfo.speedPoints.push_back (point (x[(size_t) k], r[(size_t) k]));
                lfo.speedPoints.push_back (point (1, r.back()));
            }
            double area = 1.0;
            if (!lfo.speedPoints.empty())
            {
                area = 0.0;
                for (size_t k = 1; k < lfo.speedPoints.size(); ++k)
                    area += (lfo.speedPoints[k].time - lfo.speedPoints[k - 1].time) * (lfo.speedPoints[k].value + lfo.speedPoints[k - 1].value) / 2.0;
            }
            // The area is the mean speed. Dividing by it makes the cycle count times the speed
            // curve add up to the cycles seen: six cycles with a speed rising from 1 to 2 are
            // stored as 4.
            lfo.cycles = cycles / std::max (area, 0.05);

            // Depth: the turning points' distances from the midline.
            auto midline = [&cross] (double time)
            {
                for (size_t k = 1; k < cross.size(); ++k)
                    if (time >= cross[k - 1].time && time <= cross[k].time)
                    {
                        const double w = cross[k].time - cross[k - 1].time;
                        return w <= 0.0 ? cross[k - 1].value : cross[k - 1].value + (cross[k].value - cross[k - 1].value) * (time - cross[k - 1].time) / w;
                    }
                return cross.front().value;
            };
            std::vector<std::pair<double, double>> dev; // |deviation|, position
            // Turning points outside the crossings have no midline around them and are left out.
            for (int k = a; k <= b; ++k)
                if (tp[(size_t) k].time >= tA && tp[(size_t) k].time <= tB)
                    dev.emplace_back (std::abs (tp[(size_t) k].value - midline (tp[(size_t) k].time)), (tp[(size_t) k].time - tA) / std::max (span, 1e-9));
            if (dev.empty())
                continue;
            double largest = 0.0, smallest = 1e300;
            size_t largestAt = 0;
            std::vector<double> mags;
            for (size_t k = 0; k < dev.size(); ++k)
            {
                mags.push_back (dev[k].first);
                if (dev[k].first > largest)
                    largest = dev[k].first, largestAt = k;
                smallest = std::min (smallest, dev[k].first);
            }
            if (largest < P.swing / 2.0)
                continue;
            const double med = medianOf (mags);
            std::vector<double> spread;
            for (double m : mags)
                spread.push_back (std::abs (m - med));
            const double mad = medianOf (spread);
            // The median keeps a lone spike from setting the depth: 0.3 four times and 1.0 once
            // gives 0.3. Evenly spread values raise it, up to the largest: 0.2, 0.3, 0.4, 0.5, 0.6
            // would give about 0.84 and is capped at 0.6.
            lfo.depth = std::clamp (med + 4.4478 * mad, med, std::max (largest, med));
            if (lfo.depth < P.swing / 2.0)
                continue;
            // An envelope is made only when the smallest deviation is under nine tenths of the
            // largest. Needing three deviations also keeps K - 1 below from being zero.
            if (largest > 1e-9 && smallest / largest < 0.9 && dev.size() >= 3)
            {
                const int K = (int) std::min<size_t> (4, dev.size());
                for (int q = 0; q < K; ++q)
                {
                    // Four samples sit at 0, 1/3, 2/3 and 1, each taking the nearest deviation as
                    // a share of the depth.
                    const double at = (double) q / (K - 1);
                    size_t nearest = 0;
                    for (size_t k = 1; k < dev.size(); ++k)
                        if (std::abs (dev[k].second - at) < std::abs (dev[nearest].second - at))
                            nearest = k;
                    lfo.depthPoints.push_back (point (at, std::clamp (dev[nearest].first / lfo.depth, 0.05, 1.0)));
                }
                size_t peak = 0;
                for (size_t q = 1; q < lfo.depthPoints.size(); ++q)
                    if (std::abs (lfo.depthPoints[q].time - dev[largestAt].second) < std::abs (lfo.depthPoints[peak].time - dev[largestAt].second))
                        peak = q;
                // The sample nearest the largest deviation is set to full depth, so the envelope
                // reaches 1 somewhere.
                lfo.depthPoints[peak].value = 1.0;
            }
            lfo.tied = true;

            // The extensions below add cycles at the constant mean rate, so they are skipped when
            // a speed curve was set.
            if (lfo.speedPoints.empty())
            {
                // Half a cycle more where the wobble starts on a peak or ends on a trough.
                int halves = 0;
                auto fallingCrossing = [&] (int from, int to, double m, PitchPoint& out)
                {
                    // The counterpart of the rising search above: the first step from on or above
                    // the midline to below it.
                    for (int j = tp[(size_t) from].index; j < tp[(size_t) to].index; ++j)
                        if (v (j) >= m && m > v (j + 1))
                        {
                            out = point (t (j) + (t (j + 1) - t (j)) * (v (j) - m) / std::max (v (j) - v (j + 1), 1e-12), m);
                            return true;
                        }
                    return false;
                };
                PitchPoint extra;
                if (tp[(size_t) a].isPeak
                    && fallingCrossing (a, a + 1, (tp[(size_t) a].value + tp[(size_t) a + 1].value) / 2.0, extra))
                {
                    cross.insert (cross.begin(), extra);
                    // The stretch now begins on a downward crossing, while the stored shapes start
                    // upwards.
                    c.startsFalling = true;
                    ++halves;
                }
                if (!tp[(size_t) b].isPeak
                    && fallingCrossing (b - 1, b, (tp[(size_t) b - 1].value + tp[(size_t) b].value) / 2.0, extra))
                {
                    cross.push_back (extra);
                    ++halves;
                }
                if (halves > 0)
                {
                    // Five cycles extended at both ends become six. The point range then widens to
                    // what the new crossings enclose, so that merge replaces those points too.
                    lfo.cycles += 0.5 * halves;
                    while (c.firstPoint > 0 && t (c.firstPoint - 1) >= cross.front().time)
                        --c.firstPoint;
                    while (c.lastPoint < N - 1 && t (c.lastPoint + 1) <= cross.back().time)
                        ++c.lastPoint;
                }
                // A vibrato running into the note's end takes the end along.
                if (cross.size() >= 2)
                {
                    const double period = lfo.cycles <= 0.05 ? 0.0 : (cross.back().time - cross.front().time) / lfo.cycles;
                    const double gap = t (N - 1) - cross.back().time;
                    // Only a short remainder is taken along: with a period of 0.5, the note may
                    // end less than 0.625 after the last crossing.
                    if (period > 1e-6 && gap > 1e-6 && gap < 1.25 * period)
                    {
                        bool inside = true;
                        // All remaining points must stay near the last crossing's value, within
                        // 0.51 for a depth of 0.4. A slide away at the note's end therefore stays
                        // in the curve.
                        for (int i = c.lastPoint; i < N; ++i)
                            inside = inside && std::abs (v (i) - cross.back().value) <= 1.15 * lfo.depth + 0.05;
                        if (inside)
                        {
                            // The note's last point becomes the end of the base, and the cycles
                            // grow by the matching fraction: a gap of 0.25 at a period of 0.5 adds
                            // half a cycle.
                            cross.push_back (point (t (N - 1), v (N - 1)));
                            lfo.cycles += gap / period;
                            c.lastPoint = N - 1;
                        }
                    }
                }
            }
            c.base = baseCurve (cross);
            cands.push_back (std::move (c));
        }
        if (report)
            report->candidates = (int) cands.size();
        if (cands.empty())
            return 0;

        // Shape fit over the points with every candidate merged in.
        const std::vector<char> all (cands.size(), 1);
        // The fit needs a base without the wobble, so all candidates are merged in for now,
        // including those rejected later.
        const auto merged = merge (in, cands, all);
        std::vector<char> accepted (cands.size(), 0);
        int acceptedCount = 0;
        for (size_t ci = 0; ci < cands.size(); ++ci)
        {
            auto& c = cands[ci];
            auto& lfo = c.lfo;
            lfo.startTime = c.base.front().time;
            lfo.startValue = c.base.front().value;
            lfo.endTime = c.base.back().time;
            lfo.endValue = c.base.back().value;
            findAnchors (lfo, merged);
            // Also turns down an end that was not found, since -1 cannot be above a valid start.
            if (!(lfo.startAnchor >= 0 && lfo.startAnchor < lfo.endAnchor))
                continue;
            // Deeper vibrato may miss by more, but the allowance does not drop below the minimum
            // for shallow ones.
            const double allowed = std::max (P.fitAllowancePerDepth * lfo.depth, P.minFitAllowance);
            double best = 1e9;
            int bestShape = -1;
            // A later shape has to beat the best so far by a margin. If the first misses by 0.10,
            // the second must come below 0.085; if it takes the lead with 0.08, the third must
            // come below 0.064.
            const double limits[] = {1.0, 0.85, 0.8};
            for (int s = 0; s < 3; ++s)
            {
                auto shape = shapes()[(size_t) s];
                if (c.startsFalling)
                    for (auto& q : shape)
                        q.value = -q.value, q.handleInY = -q.handleInY, q.handleOutY = -q.handleOutY;
                lfo.shapePoints = shape;
                const auto generated = generateOver (lfo, merged);
                if (generated.size() < 3)
                    continue;
                double sum = 0.0;
                int counted = 0;
                for (int i = c.firstPoint; i <= c.lastPoint; ++i)
                    if (t (i) >= lfo.startTime && t (i) <= lfo.endTime)
                    {
                        const double e = evaluatePitchPoints (generated, t (i)) - v (i);
                        sum += e * e;
                        ++counted;
                    }
                // An error averaged over fewer than eight points is not trusted to choose a shape.
                if (counted < 8)
                    continue;
                const double err = std::sqrt (sum / counted);
                if (err < limits[s] * best)
                {
                    best = err;
                    bestShape = s;
                }
            }
            // Keeps the smallest error of all candidates along with the allowance that belongs to
            // it; a negative value means none is stored yet.
            if (report && (report->bestFitError < 0.0 || report->bestFitError > best))
            {
                report->bestFitError = best;
                report->allowedFitError = allowed;
            }
            if (bestShape >= 0 && best <= allowed)
            {
                auto shape = shapes()[(size_t) bestShape];
                if (c.startsFalling)
                    for (auto& q : shape)
                        q.value = -q.value, q.handleInY = -q.handleInY, q.handleOutY = -q.handleOutY;
                // The trial loop leaves the last shape it tried in the LFO, so the winner is set
                // again here.
                lfo.shapePoints = shape;
                lfo.generatedPoints = generateOver (lfo, merged);
                accepted[ci] = 1;
                ++acceptedCount;
            }
        }
        if (report)
            report->accepted = acceptedCount;
        if (acceptedCount == 0)
            return 0;

        // Rejected stretches keep their input points this time. That shifts the indices, which is
        // why the anchors and generated points are worked out again below.
        auto points = merge (in, cands, accepted);
        std::vector<PitchLfo> lfos;
        for (size_t ci = 0; ci < cands.size(); ++ci)
        {
            if (!accepted[ci])
                continue;
            auto lfo = cands[ci].lfo;
            findAnchors (lfo, points);
            if (lfo.startAnchor >= 0 && lfo.startAnchor < lfo.endAnchor)
            {
                lfo.generatedPoints = generateOver (lfo, points);
                lfos.push_back (std::move (lfo));
            }
        }
        // From here on the input reference shows the new curve, so everything that reads the old
        // points has to come before this line.
        note.pitchPoints = std::move (points);
        note.pitchLfos = std::move (lfos);
        return acceptedCount;
    }
} // namespace quillotone
