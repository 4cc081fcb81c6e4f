/*
 * Thins densely recorded pitch and expression curves down to few points, with Bezier handles where
 * they help. simplifyRecordedTake drives it: it derives tolerances from the strength, reduces the
 * pitch curve and then passes three lanes to reduceExpressionLane. Both rely on
 * reduceCurveMusically, which collects its decisions as flags per point; its phases must run in
 * order, since each reads the marks left by those before. For lanes without an LFO,
 * polishExpressionLane refits the reduced result once more. Points are expected in ascending time,
 * as fractions of the note's length.
 */
#include "transforms/TakeSimplify.h"

#include "model/CurveEvaluation.h"
#include "transforms/Simplify.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    void reduceByDouglasPeucker (const std::vector<std::pair<double, double>>& points, double tolerance,
                                 std::vector<bool>& keep)
    {
        // assign also clears whatever the caller left in keep, so afterwards it has exactly one
        // flag per point.
        keep.assign (points.size(), false);
        for (const int k : douglasPeuckerIndices (points, tolerance, ChordDistance::line))
            keep[(size_t) k] = true;
    }

    namespace
    {
        // Marks a point without a hold level in Work::hv. It is compared exactly, so it must stay
        // far outside any value a curve can take.
        constexpr double noHold = 1e9;

        double lineAt (double ta, double va, double tb, double vb, double t) noexcept
        {
            // Two points at practically the same time have no slope; the first value is returned
            // instead of dividing by zero.
            return tb - ta <= 1e-12 ? va : va + (vb - va) * (t - ta) / (tb - ta);
        }

        // Selects by time and value alone: handles do not influence which points stay, but the
        // surviving points keep theirs.
        std::vector<PitchPoint> keepFlagged (const std::vector<PitchPoint>& in, double tolerance)
        {
            std::vector<std::pair<double, double>> pairs;
            pairs.reserve (in.size());
            for (const auto& p : in)
                pairs.emplace_back (p.time, p.value);
            std::vector<bool> keep;
            reduceByDouglasPeucker (pairs, tolerance, keep);
            std::vector<PitchPoint> out;
            for (size_t i = 0; i < in.size(); ++i)
                if (keep[i])
                    out.push_back (in[i]);
            return out;
        }

        // Offsets found by a fit, stored per point. The flags tell a fitted handle apart from
        // none, so that points without a fit are left alone when the result is built.
        struct Handles
        {
            double outX = 0, outY = 0, inX = 0, inY = 0;
            bool hasOut = false, hasIn = false;
        };

        // The musical reduction's working arrays.
        struct Work
        {
            const MusicalReduceParams& P;
            // Times, raw values and hold levels, all indexed like the input points. hv is noHold
            // except at points that carry a hold's averaged level.
            std::vector<double> t, v, hv;
            // Bit flags: 1 means the point is kept, 2 that it is protected when crowded points are
            // thinned, 4 that it carries a hold. Hence 3 is a protected point, 7 a hold's end and
            // 1 a plain Douglas-Peucker point.
            std::vector<unsigned char> mark;
            // Set for points that a hold has swallowed; the search for peaks and the beat grid
            // skip them.
            std::vector<char> inHold;
            // Shared by the two ends of one hold and -1 elsewhere, so that two holds on the same
            // level can still be told apart.
            std::vector<int> holdId;
            double fitTol = 0.0, fitTol2 = 0.0;

            // Segments start and end on the averaged hold level where there is one, while the
            // errors in between are taken against the raw values.
            double y (int i) const { return hv[(size_t) i] != noHold ? hv[(size_t) i] : v[(size_t) i]; }
            bool sameHold (int a, int b) const
            {
                return holdId[(size_t) a] >= 0 && holdId[(size_t) a] == holdId[(size_t) b];
            }

            // One Bezier segment from i0 to i1 fitted to the samples between: its RMS error (1e9 when it
            // cannot fit) and its handles.
            double fit (int i0, int i1, Handles& h) const
            {
                // Cleared first, so a caller finds no handles after a failure or when a straight
                // line was good enough.
                h = {};
                const double y0 = y (i0), y1 = y (i1), t0 = t[(size_t) i0], t1 = t[(size_t) i1], dt = t1 - t0;
                // At least two samples must lie between the ends, as two control points are to be
                // solved for. The upper limit bounds the cost, because callers try many pairs.
                if (dt < 1e-9 || i1 - i0 < 3 || i1 - i0 > 4000)
                    return 1e9;
                auto robust = [&] (auto&& err)
                {
                    double sum = 0.0, worst = 0.0, previous = 0.0;
                    for (int k = i0; k <= i1; ++k)
                    {
                        const double e = std::abs (err (k));
                        sum += e * e;
                        // The smaller of two neighbouring errors counts, so a lone spike cannot
                        // reject a segment by itself: errors of 0.01, 0.5, 0.01 give a worst of
                        // 0.01. The spike still weighs in the RMS.
                        worst = std::max (worst, std::min (e, previous));
                        previous = e;
                    }
                    return std::pair {std::sqrt (sum / (i1 - i0 + 1)), worst};
                };
                // Small steps try a straight line first. Success returns with h empty, which
                // callers must read as a line and not as a failure.
                if (std::abs (y1 - y0) < P.lineStepLimit)
                {
                    const auto [rms, worst] = robust ([&] (int k) { return v[(size_t) k] - lineAt (t0, y0, t1, y1, t[(size_t) k]); });
                    if (rms <= fitTol && worst <= fitTol2)
                        return rms;
                }
                double s11 = 0, s12 = 0, s22 = 0, rx1 = 0, rx2 = 0, ry1 = 0, ry2 = 0, lo = 1e300, hi = -1e300;
                for (int k = i0; k <= i1; ++k)
                {
                    // Taking u from the sample's time makes time linear in u, so the time controls
                    // solve to about a third of dt from either end. Time and value share the same
                    // matrix and differ only in their right-hand sides.
                    const double u = (t[(size_t) k] - t0) / dt, w = 1.0 - u;
                    const double b1 = 3 * w * w * u, b2 = 3 * w * u * u;
                    const double rx = t[(size_t) k] - w * w * w * t0 - u * u * u * t1;
                    const double ry = v[(size_t) k] - w * w * w * y0 - u * u * u * y1;
                    s11 += b1 * b1, s12 += b1 * b2, s22 += b2 * b2;
                    rx1 += b1 * rx, rx2 += b2 * rx, ry1 += b1 * ry, ry2 += b2 * ry;
                    lo = std::min (lo, v[(size_t) k]);
                    hi = std::max (hi, v[(size_t) k]);
                }
                const double det = s11 * s22 - s12 * s12;
                // The system is singular when the inner samples do not pin down two controls, for
                // example when they all share one time.
                if (std::abs (det) < 1e-12)
                    return 1e9;
                const double cx1 = (rx1 * s22 - rx2 * s12) / det, cx2 = (s11 * rx2 - s12 * rx1) / det;
                const double cy1 = (ry1 * s22 - ry2 * s12) / det, cy2 = (s11 * ry2 - s12 * ry1) / det;
                h.outX = std::clamp (cx1 - t0, 0.0, dt);
                h.inX = std::clamp (cx2 - t1, -dt, 0.0);
                // The handles together may not span more than the segment, or time could run
                // backwards along the curve.
                if (h.outX - h.inX > dt)
                {
                    const double k = dt / (h.outX - h.inX);
                    h.outX *= k;
                    h.inX *= k;
                }
                // The inner controls stay within the values seen in this span, so the curve does
                // not overshoot the performance.
                h.outY = std::clamp (cy1, lo, hi) - y0;
                h.inY = std::clamp (cy2, lo, hi) - y1;
                h.hasOut = h.hasIn = true;
                PitchPoint a, b;
                a.time = t0, a.value = y0, a.handleOutX = h.outX, a.handleOutY = h.outY;
                b.time = t1, b.value = y1, b.handleInX = h.inX, b.handleInY = h.inY;
                const auto [rms, worst] = robust ([&] (int k) { return evaluateSegment (a, b, t[(size_t) k]) - v[(size_t) k]; });
                // The worst error is judged here, the RMS by the caller against fitTol. Both must
                // pass for a curve to be used.
                return worst <= fitTol2 ? rms : 1e9;
            }
        };
    } // namespace

    std::vector<PitchPoint> reduceCurveMusically (const std::vector<PitchPoint>& points, const MusicalReduceParams& P)
    {
        const int n = (int) points.size();
        if (n < 3)
            return points;
        // Holds P by reference and starts with empty arrays. The fit tolerances stay 0 until they
        // are set further down, so fit must not be called before that.
        Work w {P, {}, {}, {}, {}, {}, {}};
        for (const auto& p : points)
            w.t.push_back (p.time), w.v.push_back (p.value);
        w.hv.assign ((size_t) n, noHold);
        w.mark.assign ((size_t) n, 0);
        w.inHold.assign ((size_t) n, 0);
        w.holdId.assign ((size_t) n, -1);
        auto& t = w.t;
        auto& v = w.v;
        auto& mark = w.mark;
        const double len = P.noteLength;
        // Both ends start out kept and protected. The later thinning only looks at points between
        // two kept ones, so the curve's extent is preserved.
        mark[0] = mark[(size_t) n - 1] = 3;

        // Holds.
        int nextHold = 0;
        for (int i = 0; i < n - 1;)
        {
            int j = i;
            double lo = v[(size_t) i], hi = lo, sum = lo;
            while (j + 1 < n)
            {
                // The run grows while its whole range, not just the step from point to point,
                // stays within levelSpread. A slow drift therefore ends the run once it has moved
                // too far.
                const double nlo = std::min (lo, v[(size_t) j + 1]), nhi = std::max (hi, v[(size_t) j + 1]);
                if (nhi - nlo > P.levelSpread)
                    break;
                lo = nlo, hi = nhi;
                sum += v[(size_t) ++j];
            }
            const double dur = (t[(size_t) j] - t[(size_t) i]) * len;
            if (dur < 0.35)
            {
                // Looks as far to each side as the run is long, plus one point: for i = 10 and j =
                // 14 that is 5 and 19, limited to the curve. If the pitch moves the same way
                // through both windows, the short level is not a hold.
                const int a = std::max (0, 2 * i - j - 1), b = std::min (2 * j - i + 1, n - 1);
                const double d1 = v[(size_t) i] - v[(size_t) a], d2 = v[(size_t) b] - v[(size_t) j];
                if (d1 * d2 > 0.0 && std::abs (d1) > P.levelSpread && std::abs (d2) > P.levelSpread)
                {
                    i = std::max (i + 1, j); // a pause inside a glide
                    continue;
                }
            }
            // A hold needs at least three points besides its minimum duration.
            if (j - i >= 2 && dur >= P.minLevelBeats)
            {
                const double mean = sum / (j - i + 1);
                mark[(size_t) i] = mark[(size_t) j] = 7;
                w.hv[(size_t) i] = w.hv[(size_t) j] = mean;
                w.holdId[(size_t) i] = w.holdId[(size_t) j] = nextHold++;
                for (int k = i + 1; k < j; ++k)
                    w.inHold[(size_t) k] = 1;
                // The search resumes on the hold's last point, so touching holds can share it. It
                // then carries the level and id of the later one.
                i = j;
                continue;
            }
            ++i;
        }

        // Holds reaching the note's edges take the edge point.
        const double edge = std::max (P.minGapBeats * 2.5, 0.05);
        auto within = [&] (int from, int to, double value)
        {
            // The points about to be swallowed must be near the hold's level. A scoop that starts
            // more than 0.5 away is part of the performance and keeps its own points.
            for (int k = from; k <= to; ++k)
                if (std::abs (v[(size_t) k] - value) > 0.5)
                    return false;
            return true;
        };
        // Only the first hold mark after the start is considered. If it is near enough, point 0
        // takes over its level and id, and the points up to it count as inside the hold. A hold
        // whose start was k then runs from 0 to its old end under the same id.
        for (int k = 1; k < n; ++k)
            if (mark[(size_t) k] & 4)
            {
                const double value = w.hv[(size_t) k];
                if (value != noHold && (t[(size_t) k] - t[0]) * len <= edge && within (0, k, value))
                {
                    for (int p = 1; p <= k; ++p)
                        mark[(size_t) p] = 0, w.inHold[(size_t) p] = 1;
                    mark[0] = 7, w.hv[0] = value, w.holdId[0] = w.holdId[(size_t) k];
                }
                break;
            }
        // The same from the other side: the last hold mark before the end hands its level and id
        // to the last point.
        for (int k = n - 2; k >= 0; --k)
            if (mark[(size_t) k] & 4)
            {
                const double value = w.hv[(size_t) k];
                if (value != noHold && (t[(size_t) n - 1] - t[(size_t) k]) * len <= edge && within (k, n - 1, value))
                {
                    for (int p = k; p <= n - 2; ++p)
                        mark[(size_t) p] = 0, w.inHold[(size_t) p] = 1;
                    mark[(size_t) n - 1] = 7, w.hv[(size_t) n - 1] = value, w.holdId[(size_t) n - 1] = w.holdId[(size_t) k];
                }
                break;
            }

        // Prominent peaks and dips.
        std::vector<int> extremes;
        for (int i = 1; i < n - 1; ++i)
        {
            if (w.inHold[(size_t) i])
                continue;
            const double a = v[(size_t) i - 1], b = v[(size_t) i + 1], x = v[(size_t) i];
            // Equality on one side is enough, so both edges of a flat top or bottom qualify, while
            // points in its middle do not.
            if ((x >= a && x >= b && (x > a || x > b)) || (x <= a && x <= b && (x < a || x < b)))
                extremes.push_back (i);
        }
        for (size_t q = 0; q < extremes.size(); ++q)
        {
            const double x = v[(size_t) extremes[q]];
            const double before = q == 0 ? v[0] : v[(size_t) extremes[q - 1]];
            const double after = q + 1 == extremes.size() ? v[(size_t) n - 1] : v[(size_t) extremes[q + 1]];
            // An extreme is measured against the extremes next to it, with the curve's ends
            // standing in at the borders, and the smaller difference decides. A dip to 0.9 between
            // peaks of 1.0 and 2.0 differs by 0.1 and 1.1, so a minProminence of 0.36 rejects it
            // as a ripple.
            if (std::min (std::abs (x - before), std::abs (x - after)) >= P.minProminence)
                mark[(size_t) extremes[q]] = 3;
        }

        // Kept points on the beat grid are protected.
        if (P.gridBeats > 1e-6 && len > 1e-9)
        {
            auto beat = [&] (int i) { return len * t[(size_t) i] + P.noteStart; };
            int cursor = 0;
            for (double g = std::floor (beat (0) / P.gridBeats) * P.gridBeats; g <= beat (n - 1) + 1e-9; g += P.gridBeats)
            {
                // Finds the point nearest to the line g. The cursor never goes back, which is
                // enough because both the points and the grid lines ascend; on a tie the later
                // point wins.
                while (cursor + 1 < n && std::abs (beat (cursor + 1) - g) <= std::abs (beat (cursor) - g))
                    ++cursor;
                if (!w.inHold[(size_t) cursor] && std::abs (beat (cursor) - g) <= P.gridCaptureBeats && (mark[(size_t) cursor] & 1))
                    mark[(size_t) cursor] = 3;
            }
        }

        // Douglas-Peucker between the marked points (not across one hold).
        auto dp = [&] (int a0, int b0)
        {
            // An explicit stack replaces recursion, so long takes cannot exhaust the call stack.
            std::vector<std::pair<int, int>> stack {{a0, b0}};
            while (!stack.empty())
            {
                const auto [a, b] = stack.back();
                stack.pop_back();
                if (b <= a + 1)
                    continue;
                double best = -1.0;
                int split = a;
                for (int k = a + 1; k < b; ++k)
                {
                    // The distance is taken straight up or down in value at the sample's time,
                    // which makes the tolerance a plain value error whatever the time scale.
                    const double d = std::abs (v[(size_t) k] - lineAt (t[(size_t) a], v[(size_t) a], t[(size_t) b], v[(size_t) b], t[(size_t) k]));
                    if (d > best)
                        best = d, split = k;
                }
                if (best > P.tolerance)
                {
                    // Sets only the kept bit: these points carry no protection and are the first
                    // to go where points crowd.
                    mark[(size_t) split] |= 1;
                    stack.emplace_back (a, split);
                    stack.emplace_back (split, b);
                }
            }
        };
        for (int cur = 1, prev = 0; cur < n; ++cur)
        {
            if (mark[(size_t) cur] == 0)
                continue;
            // Between two hold points with the same level the curve is flat by decision, and
            // splitting there would bring back the wobble that was averaged away. New marks fall
            // behind cur, so they do not disturb this loop.
            const bool oneHold = w.hv[(size_t) prev] != noHold && w.hv[(size_t) cur] != noHold
                                 && std::abs (w.hv[(size_t) prev] - w.hv[(size_t) cur]) < 1e-9;
            if (!oneHold)
                dp (prev, cur);
            prev = cur;
        }

        // Built afresh for each phase, since the marks change in between.
        auto keptList = [&]
        {
            std::vector<int> kept;
            for (int i = 0; i < n; ++i)
                if (mark[(size_t) i] & 1)
                    kept.push_back (i);
            return kept;
        };

        // Crowded points go when the line between their neighbours passes close.
        if (P.minGapBeats > 1e-9)
        {
            auto kept = keptList();
            // Removing a point changes the gaps and lines of its neighbours, so passes repeat
            // until one removes nothing. Each repeat has dropped at least one point, so the loop
            // ends.
            for (bool removed = true; removed && kept.size() >= 3;)
            {
                removed = false;
                for (size_t pos = 1; pos + 1 < kept.size();)
                {
                    const int a = kept[pos - 1], c = kept[pos], b = kept[pos + 1];
                    // One close neighbour is enough to be crowded. Points with the hold bit are
                    // exempt from removal altogether.
                    const bool crowded = (t[(size_t) c] - t[(size_t) a]) * len <= P.minGapBeats || (t[(size_t) b] - t[(size_t) c]) * len <= P.minGapBeats;
                    bool remove = false;
                    if (crowded && !(mark[(size_t) c] & 4))
                    {
                        // A protected point only gives way to a hold whose level is nearly its own
                        // value, within 1.2 times minProminence; the line test is for plain
                        // points.
                        if (mark[(size_t) c] & 2)
                        {
                            auto nearHold = [&] (int e)
                            {
                                return (mark[(size_t) e] & 4) && w.hv[(size_t) e] != noHold
                                       && std::abs (w.hv[(size_t) e] - v[(size_t) c]) <= P.minProminence * 1.2;
                            };
                            remove = nearHold (a) || nearHold (b);
                        }
                        else
                            remove = std::abs (v[(size_t) c] - lineAt (t[(size_t) a], v[(size_t) a], t[(size_t) b], v[(size_t) b], t[(size_t) c]))
                                     <= std::max (P.tolerance * 1.5, 0.05);
                    }
                    if (remove)
                    {
                        // Clears the kept bit alone. pos stays where it is, because the next point
                        // has moved into this place.
                        mark[(size_t) c] &= (unsigned char) ~1u;
                        kept.erase (kept.begin() + (long) pos);
                        removed = true;
                        continue;
                    }
                    ++pos;
                }
            }
        }

        // Curves where they read better than lines.
        w.fitTol = std::max (P.tolerance * 1.4, 0.02);
        w.fitTol2 = 2.5 * w.fitTol;
        std::vector<Handles> handles ((size_t) n);
        {
            const auto kept = keptList();
            const int K = (int) kept.size();
            for (int a = 0; a + 1 < K;)
            {
                // Greedy search: from a, the segment is stretched over ever more kept points, and
                // the longest one that fits before the search stops wins.
                int best = a + 1;
                bool found = false;
                Handles bestH;
                for (int m = a + 1; m < K; ++m)
                {
                    // A point with the hold bit may end a segment but not lie inside one, or the
                    // curve would run straight over the hold.
                    if (m > a + 1 && (mark[(size_t) kept[(size_t) m - 1]] & 4))
                        break;
                    if (w.sameHold (kept[(size_t) a], kept[(size_t) m]))
                        break;
                    Handles h;
                    const double err = w.fit (kept[(size_t) a], kept[(size_t) m], h);
                    if (err <= w.fitTol)
                    {
                        best = m, bestH = h, found = true;
                        continue;
                    }
                    // A failure on the very first step is tolerated: neighbours often have too few
                    // samples between them for fit, while a longer reach may still succeed. Any
                    // later failure ends the search.
                    if (m != a + 1)
                        break;
                }
                if (found && best > a + 1)
                {
                    // The points the segment passes over are no longer kept. A fit that reaches
                    // only the direct neighbour is not stored here; the next block looks at those
                    // pairs.
                    for (int m = a + 1; m < best; ++m)
                        mark[(size_t) kept[(size_t) m]] &= (unsigned char) ~1u;
                    auto& from = handles[(size_t) kept[(size_t) a]];
                    auto& to = handles[(size_t) kept[(size_t) best]];
                    if (bestH.hasOut)
                        from.outX = bestH.outX, from.outY = bestH.outY, from.hasOut = true;
                    if (bestH.hasIn)
                        to.inX = bestH.inX, to.inY = bestH.inY, to.hasIn = true;
                }
                a = best;
            }
        }
        {
            const auto kept = keptList();
            for (size_t q = 0; q + 1 < kept.size(); ++q)
            {
                const int i0 = kept[q], i1 = kept[q + 1];
                // Skips pairs already joined by a curve, pairs with too few samples and the inside
                // of a hold.
                if (handles[(size_t) i0].hasOut || handles[(size_t) i1].hasIn || i1 - i0 < 3 || w.sameHold (i0, i1)
                    || t[(size_t) i1] - t[(size_t) i0] < 1e-9)
                    continue;
                double sum = 0.0;
                for (int k = i0 + 1; k < i1; ++k)
                {
                    const double e = v[(size_t) k] - lineAt (t[(size_t) i0], v[(size_t) i0], t[(size_t) i1], v[(size_t) i1], t[(size_t) k]);
                    sum += e * e;
                }
                const double rms = std::sqrt (sum / (i1 - i0 - 1));
                // A line this close to the samples gains nothing from handles. Otherwise the fit
                // must lower the RMS by more than a fifth: with 0.05 for the line, it has to come
                // in under 0.04.
                if (rms <= w.fitTol * 0.4)
                    continue;
                Handles h;
                const double err = w.fit (i0, i1, h);
                if (err <= w.fitTol && err < rms * 0.8)
                {
                    handles[(size_t) i0].outX = h.outX, handles[(size_t) i0].outY = h.outY, handles[(size_t) i0].hasOut = true;
                    handles[(size_t) i1].inX = h.inX, handles[(size_t) i1].inY = h.inY, handles[(size_t) i1].hasIn = true;
                }
            }
        }

        std::vector<PitchPoint> out;
        for (int i : keptList())
        {
            auto p = points[(size_t) i];
            // Hold points take the averaged level and lose their recorded handles. This must come
            // before the fitted handles are applied, so that a glide into or out of a hold keeps
            // its shape.
            if (w.hv[(size_t) i] != noHold)
            {
                p.value = w.hv[(size_t) i];
                p.handleInX = p.handleInY = p.handleOutX = p.handleOutY = 0.0;
                p.handlesBroken = false;
            }
            const auto& h = handles[(size_t) i];
            if (h.hasOut)
                p.handlesBroken = true, p.handleOutX = h.outX, p.handleOutY = h.outY;
            if (h.hasIn)
                p.handlesBroken = true, p.handleInX = h.inX, p.handleInY = h.inY;
            out.push_back (p);
        }
        if (out.size() < 2)
            return points;
        return out;
    }

    //==============================================================================================
    void polishExpressionLane (std::vector<PitchPoint>& lane, const LanePolishParams& L)
    {
        // Holds flatten, snapping to the rails when close to them.
        {
            std::vector<PitchPoint> out;
            const int n = (int) lane.size();
            for (int i = 0; i < n;)
            {
                // Collects the longest run from i that stays within holdSpread and, if
                // maxHoldBeats is set, within that duration.
                int j = i;
                double lo = lane[(size_t) i].value, hi = lo, sum = lo;
                while (j + 1 < n)
                {
                    const double x = lane[(size_t) j + 1].value;
                    if (std::max (hi, x) - std::min (lo, x) > L.holdSpread)
                        break;
                    if (L.maxHoldBeats > 0.0 && (lane[(size_t) j + 1].time - lane[(size_t) i].time) * L.timeScale > L.maxHoldBeats)
                        break;
                    lo = std::min (lo, x), hi = std::max (hi, x);
                    sum += x;
                    ++j;
                }
                // Three or more points are needed, since two would gain nothing from being
                // replaced by two.
                if (j > i + 1 && (lane[(size_t) j].time - lane[(size_t) i].time) * L.timeScale >= L.minHoldBeats)
                {
                    double mean = sum / (j - i + 1);
                    // Lane values run from 0 to 1. With a margin of 0.03, a mean of 0.02 becomes
                    // exactly 0 and one of 0.98 exactly 1.
                    if (mean <= L.railMargin)
                        mean = 0.0;
                    else if (mean >= 1.0 - L.railMargin)
                        mean = 1.0;
                    mean = std::clamp (mean, 0.0, 1.0);
                    auto a = lane[(size_t) i], b = lane[(size_t) j];
                    a.value = b.value = mean;
                    // Only the handles facing each other are cleared, which makes the hold
                    // straight; those facing outwards still shape the neighbouring segments.
                    a.handleOutX = a.handleOutY = 0.0;
                    b.handleInX = b.handleInY = 0.0;
                    out.push_back (a);
                    out.push_back (b);
                    // Continues behind the hold, so here two holds never share a point.
                    i = j + 1;
                    continue;
                }
                out.push_back (lane[(size_t) i]);
                ++i;
            }
            lane = std::move (out);
        }
        // Counted again, since the hold pass has replaced the lane.
        const int n = (int) lane.size();
        if (n < 3)
            return;
        auto t = [&] (int i) { return lane[(size_t) i].time; };
        auto v = [&] (int i) { return lane[(size_t) i].value; };
        std::vector<char> landmark ((size_t) n, 0);
        landmark[0] = landmark[(size_t) n - 1] = 1;
        for (int i = 1; i < n - 1; ++i)
        {
            const double hi = std::max (v (i - 1), v (i + 1)), lo = std::min (v (i - 1), v (i + 1));
            // Flatness uses the same holdSpread as the holds above, so the ends of a hold next to
            // a larger step show up as corners.
            const bool flatBefore = std::abs (v (i) - v (i - 1)) <= L.holdSpread, flatAfter = std::abs (v (i + 1) - v (i)) <= L.holdSpread;
            if (v (i) > hi + L.prominence || v (i) < lo - L.prominence || flatBefore != flatAfter)
                landmark[(size_t) i] = 1;
        }
        std::vector<PitchPoint> out {lane[0]};
        bool replaced = false;
        std::vector<double> times (49), samples (49);
        for (int i = 0; i < n - 1;)
        {
            int j = i + 1;
            while (j < n - 1 && !landmark[(size_t) j])
                ++j;
            // A positive maxHoldBeats also limits how long one refitted segment may be. The
            // stretch is cut back point by point, and the remainder is handled from j in the next
            // round.
            if (L.maxHoldBeats > 0.0 && j > i + 1)
                while (j > i + 1 && (t (j) - t (i)) * L.timeScale > L.maxHoldBeats)
                    --j;
            const double dt = t (j) - t (i);
            if (j == i + 1 || dt < 1e-9)
            {
                for (int k = i + 1; k <= j; ++k)
                    out.push_back (lane[(size_t) k]);
                i = j;
                continue;
            }
            double lo = 1e300, hi = -1e300;
            for (int k = 0; k <= 48; ++k)
            {
                times[(size_t) k] = t (i) + k * dt / 48.0;
                // Sampled from lane, which stays untouched until the loop is done, so a stretch is
                // measured against the curve before any refit.
                samples[(size_t) k] = evaluateUnitCurve (lane, times[(size_t) k]);
                lo = std::min (lo, samples[(size_t) k]);
                hi = std::max (hi, samples[(size_t) k]);
            }
            auto measure = [&] (const PitchPoint& a, const PitchPoint& b)
            {
                double sum = 0.0, worst = 0.0;
                for (int k = 0; k <= 48; ++k)
                {
                    const double e = std::abs (evaluateSegment (a, b, times[(size_t) k]) - samples[(size_t) k]);
                    sum += e * e;
                    worst = std::max (worst, e);
                }
                return std::pair {std::sqrt (sum / 49.0), worst};
            };
            const double y0 = v (i), y1 = v (j), dy = std::abs (y1 - y0);
            PitchPoint a = lane[(size_t) i], b = lane[(size_t) j];
            bool accepted = false;
            if (dy < L.glideStep)
            {
                a.handleOutX = a.handleOutY = 0.0;
                b.handleInX = b.handleInY = 0.0;
                const auto [rms, worst] = measure (a, b);
                accepted = rms <= L.fitRms && worst <= L.fitMax;
            }
            if (!accepted)
            {
                double s11 = 0, s12 = 0, s22 = 0, r1 = 0, r2 = 0;
                for (int k = 0; k <= 48; ++k)
                {
                    // Handles at thirds make u the fraction of time, which leaves the two inner
                    // values to solve for by least squares.
                    const double u = k / 48.0, w = 1.0 - u, b1 = 3 * w * w * u, b2 = 3 * w * u * u;
                    const double r = samples[(size_t) k] - w * w * w * y0 - u * u * u * y1;
                    s11 += b1 * b1, s12 += b1 * b2, s22 += b2 * b2, r1 += b1 * r, r2 += b2 * r;
                }
                const double det = s11 * s22 - s12 * s12;
                if (std::abs (det) > 1e-12)
                {
                    // Starts again from the original points, because the attempt at a straight
                    // line above has cleared their handles.
                    a = lane[(size_t) i];
                    b = lane[(size_t) j];
                    a.handleOutX = dt / 3.0;
                    a.handleOutY = std::clamp ((r1 * s22 - r2 * s12) / det, lo, hi) - y0;
                    b.handleInX = -dt / 3.0;
                    b.handleInY = std::clamp ((s11 * r2 - s12 * r1) / det, lo, hi) - y1;
                    a.handlesBroken = b.handlesBroken = true;
                    const auto [rms, worst] = measure (a, b);
                    // The allowance grows with the step. With a fitRmsPerStep of 0.1 and a fitRms
                    // of 0.055, a step of 0.8 allows an RMS of 0.08, while a step of 0.3 stays at
                    // 0.055.
                    const double tol = std::max (dy * L.fitRmsPerStep, L.fitRms);
                    accepted = rms <= tol && worst <= std::max (1.35 * tol, L.fitMax);
                }
            }
            if (accepted)
            {
                out.back() = a;
                out.push_back (b);
                replaced = true;
            }
            else
                for (int k = i + 1; k <= j; ++k)
                    out.push_back (lane[(size_t) k]);
            i = j;
        }
        // Without any refit the lane stays as the hold pass left it.
        if (replaced)
            lane = std::move (out);
    }

    // Mode 2 leaves the lane alone, mode 0 reduces it musically, and any other mode uses plain
    // Douglas-Peucker. Lanes of up to three points also take the plain route in mode 0.
    void reduceExpressionLane (std::vector<PitchPoint>& lane, int mode, double s, double noteStart, double noteLength,
                               double gridBeats, bool hasExpressionLfo, bool highSample, double sc, double holdLimit)
    {
        if (lane.size() < 3 || mode == 2)
            return;
        // At s = 0.5 this gives 0.025 + 0.008 = 0.033 of the lane's range; highSample ignores s
        // and stays at 0.002.
        double tol = highSample ? 0.002 : s * 0.05 + 0.008;
        // Very long lanes are thinned with a tight tolerance first, to keep the work of the later
        // passes in bounds. The result is only used if at least two points remain.
        if (lane.size() > 4000)
            if (auto thinned = keepFlagged (lane, 0.0015); thinned.size() > 1)
                lane = std::move (thinned);
        tol *= sc;
        if (mode == 0 && lane.size() > 3)
        {
            MusicalReduceParams p;
            p.levelSpread = (s * 0.03 + 0.02) * sc;
            p.minLevelBeats = 0.1;
            p.minProminence = (s * 0.18 + 0.05) * sc;
            p.tolerance = tol;
            p.gridBeats = gridBeats;
            p.minGapBeats = 0.03;
            p.gridCaptureBeats = 0.045;
            p.noteStart = noteStart;
            p.noteLength = noteLength;
            p.lineStepLimit = (s * 0.07 + 0.05) * sc;
            auto result = reduceCurveMusically (lane, p);
            // A lane with an expression LFO skips the second refit and keeps the points the
            // reduction chose.
            if (!hasExpressionLfo && result.size() >= 2)
            {
                LanePolishParams l;
                l.holdSpread = (s * 0.05 + 0.04) * sc;
                l.glideStep = (s * 0.07 + 0.05) * sc;
                l.fitRms = (s * 0.05 + 0.03) * sc;
                l.fitMax = (s * 0.07 + 0.06) * sc;
                l.fitRmsPerStep = 0.1 * sc;
                l.prominence = 0.18 * sc;
                l.timeScale = noteLength;
                l.maxHoldBeats = holdLimit;
                polishExpressionLane (result, l);
            }
            // A result that is too short or longer than the input is dropped, and the lane keeps
            // its points.
            if (result.size() >= 2 && result.size() <= lane.size())
                lane = std::move (result);
            return;
        }
        lane = keepFlagged (lane, tol);
    }

    //==============================================================================================
    void simplifyRecordedTake (NoteData& note, bool highSample, int mode, double grid, double s, double laneS, bool lfosCaptured)
    {
        if (!note.pendingSimplify)
            return;
        // Cleared before the mode is looked at, so that mode 2 also counts as done and a later
        // call does not simplify the same take again.
        note.pendingSimplify = false;
        if (mode == 2)
            return;
        s = std::clamp (s, 0.0, 1.0);
        // Grows tenfold over the range of s: 0.008 at 0, about 0.025 at 0.5 and 0.08 at 1.
        const double tol = highSample ? 0.002 : std::pow (10.0, s) * 0.008;
        MusicalReduceParams p;
        p.levelSpread = highSample ? 0.04 : s * 0.06 + 0.04;
        p.minLevelBeats = 0.1;
        p.minProminence = highSample ? 0.05 : s * 0.3 + 0.06;
        p.tolerance = highSample ? 0.004 : tol;
        p.gridBeats = grid;
        p.minGapBeats = s * 0.05 + 0.015;
        p.gridCaptureBeats = 0.045;
        p.noteStart = note.startBeat;
        p.noteLength = note.lengthBeats;
        p.lineStepLimit = 0.3;
        auto& pitch = note.pitchPoints;

        // Three cases: without captured LFOs the whole curve is reduced; with them, in mode 0,
        // only the stretches outside their spans; otherwise the pitch curve is left untouched.
        if (!lfosCaptured)
        {
            if (mode == 0 && pitch.size() > 3)
            {
                if (pitch.size() > 4000)
                    if (auto thinned = keepFlagged (pitch, 0.002); thinned.size() > 1)
                        pitch = std::move (thinned);
                pitch = reduceCurveMusically (pitch, p);
            }
            else if (pitch.size() >= 3)
                pitch = keepFlagged (pitch, tol);
        }
        else if (mode == 0 && !note.pitchLfos.empty() && pitch.size() >= 4)
        {
            // The spans the LFOs cover stay as they are; the stretches between are reduced apart.
            auto inLfo = [&note] (double t)
            {
                for (const auto& lfo : note.pitchLfos)
                    if (t >= lfo.startTime - 1e-9 && t <= lfo.endTime + 1e-9)
                        return true;
                return false;
            };
            std::vector<PitchPoint> out, pending;
            // Each stretch is reduced as a curve of its own, so its first and last point survive.
            // Three points or fewer pass through unchanged.
            auto flush = [&]
            {
                if (pending.size() > 3)
                    pending = reduceCurveMusically (pending, p);
                out.insert (out.end(), pending.begin(), pending.end());
                pending.clear();
            };
            for (const auto& q : pitch)
            {
                if (inLfo (q.time))
                {
                    flush();
                    out.push_back (q);
                }
                else
                    pending.push_back (q);
            }
            flush();
            const double len = note.lengthBeats;
            // Stretches reduced apart know nothing of the points across the seam, so crowding is
            // checked once more over the joined curve. Points under an LFO are never removed here,
            // but they do serve as neighbours.
            for (bool removed = true; removed && out.size() >= 3;)
            {
                removed = false;
                for (size_t i = 1; i + 1 < out.size();)
                {
                    if (inLfo (out[i].time))
                    {
                        ++i;
                        continue;
                    }
                    // The smaller of the two gaps counts, in beats. A crowded point still stays if
                    // it is further from its neighbours' line than the limit, which is at least
                    // 0.08.
                    const double gap = std::min (out[i].time - out[i - 1].time, out[i + 1].time - out[i].time) * len;
                    if (gap <= p.minGapBeats
                        && std::abs (out[i].value - lineAt (out[i - 1].time, out[i - 1].value, out[i + 1].time, out[i + 1].value, out[i].time))
                               <= std::max (p.tolerance * 1.2, 0.08))
                    {
                        out.erase (out.begin() + (long) i);
                        removed = true;
                        continue;
                    }
                    ++i;
                }
            }
            pitch = std::move (out);
            for (auto& lfo : note.pitchLfos)
            {
                // The old indices are void after the reduction, so the anchors are searched from
                // scratch and stay -1 if no point matches.
                lfo.startAnchor = lfo.endAnchor = -1;
                for (int i = 0; i < (int) pitch.size(); ++i)
                {
                    if (lfo.startAnchor < 0 && std::abs (pitch[(size_t) i].time - lfo.startTime) <= 1e-9)
                        lfo.startAnchor = i;
                    // Without a test for -1 the last match wins, while the start anchor keeps the
                    // first. Where several points share a time, the LFO therefore spans all of
                    // them.
                    if (std::abs (pitch[(size_t) i].time - lfo.endTime) <= 1e-9)
                        lfo.endAnchor = i;
                }
            }
        }

        auto hasLfoOn = [&note] (int lane)
        {
            for (const auto& e : note.exprLfos)
                if (e.lane == lane)
                    return true;
            return false;
        };
        // Counts along with the list below, so pressure, slide and pan are matched with LFO lanes
        // 0, 1 and 2. Changing the order of the list would pair lanes with the wrong LFOs.
        int index = 0;
        for (auto* lane : {&note.pressurePoints, &note.slidePoints, &note.panPoints})
            reduceExpressionLane (*lane, mode, laneS, note.startBeat, note.lengthBeats, grid, hasLfoOn (index++), highSample, 1.0, 0.0);
    }
} // namespace quillotone
