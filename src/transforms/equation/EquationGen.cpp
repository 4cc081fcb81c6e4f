/*
 * Turns a compiled equation into notes in two passes. The first samples the curve on a fixed grid
 * of beats and takes the y range from the finite samples; the second maps those samples to pitch,
 * so the range has to be set before any pitch is asked for. From there either each step becomes a
 * note, or consecutive points gather into a piece that ends at a gap or a jump that bisection
 * can't bridge. Run carries what the passes share: the settings, the equation, the y range, the
 * notes and the stop state.
 */
#include "transforms/equation/EquationGen.h"
#include "transforms/FreeTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone::equation
{
    namespace
    {
        // Marks a gap in the curve. NaN compares unequal even to itself, so gaps are tested with
        // isfinite.
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        // In beats: the smallest step, and the shortest note either mode keeps.
        constexpr double shortest = 1.0 / 64.0;
        // The two "too many notes" messages spell this number out, so they change with it.
        constexpr size_t maxNotes = 4096;

        struct Point
        {
            double beat, pitch;
        };

        // The curve's points within the tolerance of their chords (vertical distance); the ends stay.
        std::vector<Point> simplifyCurvePoints (const std::vector<Point>& pts, double tolerance)
        {
            // The ends stay anyway, so with fewer than three points there is nothing to drop.
            if (pts.size() < 3)
                return pts;
            std::vector<double> beats, pitches;
            beats.reserve (pts.size());
            pitches.reserve (pts.size());
            for (const auto& p : pts)
            {
                beats.push_back (p.beat);
                pitches.push_back (p.pitch);
            }
            std::vector<bool> keep;
            douglasPeuckerKeepMask (beats, pitches, {}, tolerance, keep);
            std::vector<Point> out;
            for (size_t k = 0; k < pts.size(); ++k)
                if (keep[k])
                    out.push_back (pts[k]);
            return out;
        }

        // The settings and snap are held by reference and the flag by pointer, so a Run can't
        // outlive the arguments of its call. It is filled by position, so the order of the first
        // four members matters.
        struct Run
        {
            const Settings& s;
            const std::function<double (double)>& snap;
            const std::atomic<bool>* stop;
            CompiledEquation eq;
            // Both are zero until the sampling pass is over; before that a fitted curve would map
            // every y to the centre.
            double yLow = 0.0, yHigh = 0.0;
            std::vector<NoteData> notes {};
            // emitBendingNote returns nothing, so it reports the note limit here and the caller
            // looks once after its loop.
            bool hitLimit = false;
            bool stopped = false;

            // Reads the flag; once it was seen set the run stays stopped.
            bool stopRequested()
            {
                if (!stopped && stop != nullptr && stop->load (std::memory_order_relaxed))
                    stopped = true;
                return stopped;
            }

            double xAt (double t) const
            {
                // Over 16 beats from beat 0 with x from -4 to 4, beat 4 gives -4 + 4/16 * 8 = -2;
                // counting in beats from 0 it gives x = 4. The length is a divisor, which
                // equationToNotes has checked to be above zero.
                return s.xIsBeats ? s.xFrom + (t - s.startBeat) : s.xFrom + (t - s.startBeat) / s.lengthBeats * (s.xTo - s.xFrom);
            }
            double sample (double t) const
            {
                const double y = equationValueAt (eq, xAt (t), s.a, s.b, s.c, s.d);
                // Infinity becomes NaN too, so a pole is a gap like any other undefined point and
                // stays out of the y range.
                return std::isfinite (y) ? y : nan;
            }
            double mapYToPitch (double y) const
            {
                // With yLow -1, yHigh 1, centre 60 and a span of 12, y = 1 gives 66 and y = -1
                // gives 54. A flat curve has no range to divide by and lies on the centre.
                if (s.fitSpan)
                    return yHigh - yLow < 1e-9 ? s.centre : s.centre + ((y - yLow) / (yHigh - yLow) - 0.5) * s.spanSemitones;
                return s.centre + y * s.semitonesPerY;
            }
            bool inside (double p) const
            {
                // Centre 60, span 12 and clip 12 allow 42 to 78 when fitted. At a fixed scale
                // there is no span, so the same clip allows 48 to 72. The note range 0 to 127
                // limits both.
                const double h = s.fitSpan ? s.spanSemitones / 2.0 : 0.0;
                return std::isfinite (p) && p >= s.centre - h - s.clipSemitones && p <= s.centre + h + s.clipSemitones && p >= 0.0 && p <= 127.0;
            }
            // The pitch at beat t, NaN when it is a gap.
            double pitchAt (double t) const
            {
                const double y = sample (t);
                if (!std::isfinite (y))
                    return nan;
                const double p = mapYToPitch (y);
                return inside (p) ? p : nan;
            }
            double snapPitch (double p) const
            {
                if (s.snapMode == snapSemitone)
                    return std::round (p);
                // With no snap function this mode falls through and keeps the pitch.
                if (s.snapMode == snapScaleOrGrid && snap)
                    return snap (p);
                return p;
            }

            // Tells a steep but continuous stretch from a real break by halving the time between
            // two points. A straight rise of 5 semitones shrinks to 2.5, 1.25 and 0.625, under a
            // limit of 1 after three halvings, while a step of 5 stays 5 at any distance until the
            // depth runs out. The points found on the way go into extra, which may be partly
            // filled when the answer is false.
            bool bridgeJump (double t0, double p0, double t1, double p1, int depth, std::vector<Point>& extra)
            {
                if (std::abs (p1 - p0) <= s.breakSemitones)
                    return true;
                // Twelve halvings of a 1/48 beat step leave 1/196608 beat. A stop also answers
                // false, so the caller has to look at stopped before it treats the jump as a
                // break.
                if (depth >= 12 || stopRequested())
                    return false;
                const double tm = (t0 + t1) / 2.0;
                const double pm = pitchAt (tm);
                if (!std::isfinite (pm))
                    return false;
                if (!bridgeJump (t0, p0, tm, pm, depth + 1, extra))
                    return false;
                // Only the stored point is snapped. The recursion compares raw pitches, because
                // snapped ones move in steps that halving can't shrink.
                extra.push_back ({tm, snapPitch (pm)});
                return bridgeJump (tm, pm, t1, p1, depth + 1, extra);
            }

            void emitBendingNote (std::vector<Point>& piece)
            {
                std::vector<Point> pts;
                // Emptied before the first return, so the points of a piece that is dropped can't
                // run on into the next one.
                pts.swap (piece);
                // This also keeps the length above zero, which the pitch point times are divided
                // by.
                if (pts.size() < 2 || pts.back().beat - pts.front().beat < shortest)
                    return;
                if (notes.size() >= maxNotes)
                {
                    hitLimit = true;
                    return;
                }
                std::vector<double> pitches;
                pitches.reserve (pts.size());
                for (const auto& p : pts)
                    pitches.push_back (p.pitch);
                // Sorted for the median, which picks the note number; an even count takes the
                // upper middle, so 60, 62, 64, 65 gives 64. It uses all the points, not the
                // simplified ones, so a long held pitch outweighs a short bend.
                std::sort (pitches.begin(), pitches.end());
                const auto kept = simplifyCurvePoints (pts, 0.02);
                NoteData n;
                n.noteNumber = std::clamp ((int) std::lround (pitches[pitches.size() / 2]), 0, 127);
                n.microPitch = 0.0;
                n.startBeat = pts.front().beat;
                n.lengthBeats = pts.back().beat - pts.front().beat;
                n.velocity = s.velocity;
                for (const auto& p : kept)
                {
                    PitchPoint pp;
                    // Time is a fraction of the note and value an offset from its number: in a
                    // note 60 from beat 2 lasting 4, a point at beat 3 and pitch 61.5 becomes 0.25
                    // and 1.5.
                    pp.time = (p.beat - n.startBeat) / n.lengthBeats;
                    pp.value = p.pitch - (double) n.noteNumber;
                    n.pitchPoints.push_back (pp);
                }
                notes.push_back (std::move (n));
            }
        };

        // Takes the element at or just below the quantile, without interpolating: of 769 values,
        // 0.05 picks index 38, from 38.4. The vector must be sorted and not empty, as n - 1 would
        // wrap at zero.
        double sortedQuantile (const std::vector<double>& sorted, double q)
        {
            const size_t n = sorted.size();
            const auto i = std::min ((size_t) std::floor ((double) (n - 1) * q), n - 1);
            return sorted[i];
        }
    } // namespace

    // A field added to Settings has to be added here as well, or settings that differ in it count
    // as equal.
    bool Settings::operator== (const Settings& o) const noexcept
    {
        auto same = [] (double l, double r) { return l == r || (std::isnan (l) && std::isnan (r)); };
        return equation == o.equation && same (a, o.a) && same (b, o.b) && same (c, o.c) && same (d, o.d) && same (xFrom, o.xFrom)
               && same (xTo, o.xTo) && same (startBeat, o.startBeat) && same (lengthBeats, o.lengthBeats) && notePerStep == o.notePerStep
               && same (stepBeats, o.stepBeats) && fitSpan == o.fitSpan && same (spanSemitones, o.spanSemitones)
               && same (semitonesPerY, o.semitonesPerY) && same (centre, o.centre) && same (clipSemitones, o.clipSemitones)
               && same (breakSemitones, o.breakSemitones) && snapMode == o.snapMode && velocity == o.velocity && xIsBeats == o.xIsBeats;
    }

    Result equationToNotes (const Settings& s, const std::function<double (double)>& snap, const std::atomic<bool>* stop)
    {
        // Looked at before compiling, since the compile step isn't given the flag.
        if (stop != nullptr && stop->load (std::memory_order_relaxed))
        {
            Result r;
            r.stopped = true;
            return r;
        }
        return equationToNotes (s, compileEquation (s.equation), snap, stop);
    }

    Result equationToNotes (const Settings& s, CompiledEquation compiled, const std::function<double (double)>& snap,
                            const std::atomic<bool>* stop)
    {
        Result result;
        auto stoppedResult = [] {
            Result r;
            r.stopped = true;
            return r;
        };
        if (stop != nullptr && stop->load (std::memory_order_relaxed))
            return stoppedResult();
        Run run {s, snap, stop, std::move (compiled)};
        if (!run.eq.ok())
            return result.error = run.eq.error, result;
        // Written as "not above zero" so that a NaN length is caught too. Equal x ends matter only
        // when they span the length; counting in beats ignores xTo.
        if (!(s.lengthBeats > 0.0) || (!s.xIsBeats && s.xFrom == s.xTo))
            return result.error = "empty range", result;
        if (!std::isfinite (s.lengthBeats) || !std::isfinite (s.xFrom) || !std::isfinite (s.xTo) || !std::isfinite (s.startBeat))
            return result.error = "range is not a number", result;
        // Bounds the sample count, at most 4096 * 64 with the shortest step, and so keeps the
        // conversion to int in range.
        if (s.lengthBeats > 4096.0)
            return result.error = "too long (4096 beats at most)", result;

        // std::max would hand back a NaN given as its first argument, so a step that isn't a
        // number is replaced explicitly.
        const double step = s.notePerStep ? (std::isnan (s.stepBeats) ? shortest : std::max (s.stepBeats, shortest)) : 1.0 / 48.0;
        // 16 beats make 32 steps of 0.5, or 769 curve samples, the extra one for the end point.
        // The 1e-9 stops rounding from adding a step. The minimum of two can put a step on the
        // very end of the range; its length is then zero and the note loop skips it.
        const int count = std::max (2, (int) std::ceil (s.lengthBeats / step - 1e-9) + (s.notePerStep ? 0 : 1));
        std::vector<double> beats ((size_t) count), ys ((size_t) count);
        std::vector<double> finite;
        for (int i = 0; i < count; ++i)
        {
            if (run.stopRequested())
                return stoppedResult();
            // Capped so that the last curve sample lies exactly on the end of the range.
            beats[(size_t) i] = s.startBeat + std::min ((double) i * step, s.lengthBeats);
            ys[(size_t) i] = run.sample (beats[(size_t) i]);
            if (std::isfinite (ys[(size_t) i]))
                finite.push_back (ys[(size_t) i]);
        }
        if (finite.empty())
            return result.error = "the expression has no value anywhere in this x range", result;
        std::sort (finite.begin(), finite.end());
        // Quantiles instead of the extremes, so a few huge values beside a pole of tan don't
        // squeeze the rest of the curve flat.
        run.yLow = sortedQuantile (finite, 0.05);
        run.yHigh = sortedQuantile (finite, 0.95);
        // A curve that is mostly flat can have equal quantiles: of 100 samples with 97 zeros and 3
        // ones both are 0. The full range, 0 to 1 here, is used instead.
        if (run.yHigh - run.yLow < 1e-9)
            run.yLow = finite.front(), run.yHigh = finite.back();
        result.yLow = run.yLow;
        result.yHigh = run.yHigh;

        // Works from the stored samples, so the equation isn't evaluated again for the same beats.
        auto pitchOfSample = [&] (int i) {
            const double y = ys[(size_t) i];
            if (!std::isfinite (y))
                return nan;
            const double p = run.mapYToPitch (y);
            return run.inside (p) ? p : nan;
        };

        if (s.notePerStep)
        {
            for (int i = 0; i < count; ++i)
            {
                const double p = pitchOfSample (i);
                if (!std::isfinite (p))
                    continue;
                const double q = run.snapPitch (p);
                NoteData n;
                n.noteNumber = std::clamp ((int) std::lround (q), 0, 127);
                // The part the whole note number leaves over: 60.7 becomes note 61 with -0.3.
                n.microPitch = std::clamp (q - (double) n.noteNumber, -0.5, 0.5);
                n.startBeat = beats[(size_t) i];
                // The last note is cut at the end of the range: 5 beats in steps of 2 give lengths
                // 2, 2 and 1.
                n.lengthBeats = std::min (s.startBeat + s.lengthBeats - n.startBeat, step);
                n.velocity = s.velocity;
                // The small tolerance keeps a note of exactly the shortest length that rounding
                // left a hair under it.
                if (n.lengthBeats < shortest - 1e-12)
                    continue;
                if (run.notes.size() >= maxNotes)
                {
                    result.error = "too many notes (4096 at most) - use a longer step";
                    return result;
                }
                run.notes.push_back (std::move (n));
            }
        }
        else
        {
            std::vector<Point> piece, extra;
            // Holds the raw pitch, not the snapped one, since snapping alone could look like a
            // jump. NaN after a gap means there is no neighbour to compare with.
            double previousPitch = nan, previousBeat = 0.0;
            for (int i = 0; i < count; ++i)
            {
                const double p = pitchOfSample (i);
                const double t = beats[(size_t) i];
                if (!std::isfinite (p))
                {
                    run.emitBendingNote (piece);
                    previousPitch = nan;
                    continue;
                }
                // A limit of zero turns this check off, and then only gaps split the curve.
                if (std::isfinite (previousPitch) && s.breakSemitones > 0.0 && std::abs (p - previousPitch) > s.breakSemitones)
                {
                    // A failed bridge leaves points behind, which must not join the next one.
                    extra.clear();
                    if (run.bridgeJump (previousBeat, previousPitch, t, p, 0, extra))
                    {
                        std::sort (extra.begin(), extra.end(), [] (const Point& l, const Point& r) { return l.beat < r.beat; });
                        piece.insert (piece.end(), extra.begin(), extra.end());
                    }
                    else if (run.stopped)
                        return stoppedResult();
                    else
                        run.emitBendingNote (piece);
                }
                // After a break this point opens the next piece; otherwise it extends the current
                // one.
                piece.push_back ({t, run.snapPitch (p)});
                previousPitch = p;
                previousBeat = t;
            }
            // No gap follows the last sample, so the piece still open is closed here.
            run.emitBendingNote (piece);
            if (run.hitLimit)
            {
                result.error = "too many notes (4096 at most) - try a smaller x range";
                return result;
            }
        }
        if (run.notes.empty())
            return result.error = "no notes: the curve is outside the window everywhere", result;
        result.notes = std::move (run.notes);
        return result;
    }

    const std::vector<EquationPreset>& equationPresets()
    {
        constexpr double twoPi = 6.283185307179586;
        // The presets that count in beats leave both x ends at 0, which equationToNotes accepts
        // only when xIsBeats is set.
        static const std::vector<EquationPreset> presets {
            {"Sine", "sin(a*x)", 1, 1, -twoPi, twoPi, false, 0, false},
            {"Tan storm", "tan(x^2/b)", 1, 3, -6, 6, false, 0, false},
            {"Broken saw", "x mod 4 < 2 ? sqrt(|x|)/2 - 1 : (x^2+1)/(3x)", 1, 1, -12, 4, false, 0, false},
            {"Staircase", "floor(x)", 1, 1, -4, 4, false, 0, false},
            {"Spiral", "x*sin(a*x)", 3, 1, -6, 6, false, 0, false},
            {"808 Kicks", "y = K(x mod 1)\nK(d) = 4.4e^(-11d) - 2.3", 1, 1, 0, 0, true, 8, false},
            {"Jersey Club",
             "y = { K(u mod 1) if u < 2.75,  K(u - 2.75) if u < 3.5,  K(u - 3.5) otherwise }\nu = x mod 4\nK(d) = 4.6e^(-12d) - 2.3",
             1, 1, 0, 0, true, 16, false},
            {"Hardtekk", "y = { K(2x mod 1) if floor(x) mod 4 = 3,  K(x mod 1) if x mod 1 < 1/2,  -1.3 otherwise }\nK(d) = 4.6e^(-12d) - 2.3",
             1, 1, 0, 0, true, 16, false},
            {"Phonk 808", "y = { -1.6 + 1.8(u - 3.5) if u >= 3.5,  3e^(-5(x mod 2)) - 1.6 + w otherwise }\nu = x mod 4\nw = 0.04 sin(12 pi x)",
             1, 1, 0, 0, true, 16, false},
            {"Psy Bass", "y = { K(x mod 1) if x mod 1 < 1/4,  -1.15 if (4x mod 1) < 0.6 }\nK(d) = 4.5e^(-12d) - 2.2", 1, 1, 0, 0, true, 16, false},
            {"Acid Line", "y = -1 + m(2)/4 + m(4) * m(1) + m(8)/12\nm(k) = floor(k x) mod 2", 1, 1, 0, 0, true, 16, false},
            {"Trance Arp",
             "y = 0.5 + (7m + 12h(1 - m))/12 - (floor(x/4) mod 2)/4\nn = floor(4x),  m = n mod 2,  h = floor((n mod 4)/2)\ndefined for (4x mod 1) < 0.7",
             1, 1, 0, 0, true, 16, false},
            {"Build-Up", "y = 1.2 - 2(p mod 1) + x/8\np = x^2/16", 1, 1, 0, 0, true, 16, false},
            {"Phonk Melody", "y = c[floor(2x) mod 16]/12\nc = (0, 3, 7, 3, 12, 10, 7, 5, 0, 3, 7, 10, 8, 7, 3, 2)", 1, 1, 0, 0, true, 16, true},
        };
        return presets;
    }
} // namespace quillotone::equation
