/*
 * Cleans up one note's recorded pitch curve in place. After a flat curve has been ruled out,
 * polishTake works on a copy of the points: it snaps values first, picks landmarks from the
 * snapped values, refits the stretches between them into a second list and shifts points in time
 * last, so each step sees the result of the one before. The note is written only when something
 * changed, and the LFO anchors, which are indices into its points, are then looked up again. Point
 * times are fractions of the note's length, so they are multiplied by it wherever a limit is in
 * beats.
 */
#include "transforms/TakePolish.h"

#include "model/CurveEvaluation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillotone
{
    namespace
    {
        // Halves go away from zero on both sides, so upward and downward bends snap alike: 2.5
        // gives 3 and -2.5 gives -3, where floor (x + 0.5) alone would give -2.
        double roundHalfAway (double x) noexcept { return x < 0.0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5); }

        bool protectedByLfo (const NoteData& note, double t) noexcept
        {
            // The three tests together cover each LFO's span with both ends included and 1e-6 of
            // slack, so a point sitting on an LFO's end counts as covered.
            for (const auto& lfo : note.pitchLfos)
                if ((t > lfo.startTime + 1e-6 && t < lfo.endTime - 1e-6) || std::abs (t - lfo.startTime) <= 1e-6
                    || std::abs (t - lfo.endTime) <= 1e-6)
                    return true;
            return false;
        }

        // The two-point curve a -> b measured against the samples: RMS and largest error.
        struct Fit
        {
            double rms = 1e9, worst = 1e9;
        };
        // times must not be empty, since the sum is divided by its size, and samples must hold a
        // value for each time.
        Fit measure (const PitchPoint& a, const PitchPoint& b, const std::vector<double>& times, const std::vector<double>& samples)
        {
            double sum = 0.0, worst = 0.0;
            for (size_t k = 0; k < times.size(); ++k)
            {
                const double e = std::abs (evaluateSegment (a, b, times[k]) - samples[k]);
                sum += e * e;
                worst = std::max (worst, e);
            }
            return { std::sqrt (sum / (double) times.size()), worst };
        }

        // A segment's facing handles after its end moved: none pointing backwards, none longer than
        // the segment together.
        void repairSegment (PitchPoint& a, PitchPoint& b)
        {
            // Handles are offsets from their own point: the out handle reaches forward (positive),
            // the in handle back (negative), so handleOutX - handleInX is the time the two take up
            // together.
            const double length = b.time - a.time;
            if (a.handleOutX < 0.0)
                a.handleOutX = 0.0;
            if (b.handleInX > 0.0)
                b.handleInX = 0.0;
            if (length <= 1e-9)
            {
                a.handleOutX = a.handleOutY = b.handleInX = b.handleInY = 0.0;
                return;
            }
            const double reach = a.handleOutX - b.handleInX;
            // One factor for x and y keeps the slope of each handle. With a length of 0.2 and
            // handles of 0.3 and -0.1 the reach is 0.4, so k is 0.5 and they become 0.15 and
            // -0.05.
            if (length < reach)
            {
                const double k = length / reach;
                a.handleOutX *= k;
                a.handleOutY *= k;
                b.handleInX *= k;
                b.handleInY *= k;
            }
        }
    } // namespace

    bool clearFlatPitchCurve (NoteData& note)
    {
        if (!note.pitchLfos.empty() || note.pitchPoints.empty())
            return false;
        // Values are compared with zero, not with each other: a curve held steadily at 0.5 is not
        // flat in this sense and stays.
        for (const auto& p : note.pitchPoints)
            if (std::abs (p.value) > 0.02 || p.handleInX != 0.0 || p.handleInY != 0.0 || p.handleOutX != 0.0 || p.handleOutY != 0.0)
                return false;
        note.pitchPoints.clear();
        return true;
    }

    bool polishTake (NoteData& note, double gridBeats, const TakePolishParams& s)
    {
        if (clearFlatPitchCurve (note))
            return true;
        auto pts = note.pitchPoints;
        const int n = (int) pts.size();
        if (n < 3)
            return false;
        // The lower bound keeps the division by len below defined for a note of zero length.
        const double len = std::max (note.lengthBeats, 1e-9);
        bool changed = false;

        std::vector<char> prot ((size_t) n);
        for (int i = 0; i < n; ++i)
            prot[(size_t) i] = protectedByLfo (note, pts[(size_t) i].time);

        // Held values close to the pitch grid go onto it.
        if (s.pitchStep > 0.0)
            for (int i = 0; i < n; ++i)
            {
                if (prot[(size_t) i])
                    continue;
                auto& v = pts[(size_t) i].value;
                // The offset is added before rounding and taken off again, so the result is still
                // in the curve's own terms. With a step of 1 and an offset of 0.25, a value of 1.8
                // becomes 2.05, rounds to 2 and comes back as 1.75.
                const double g = roundHalfAway ((v + s.pitchOffset) / s.pitchStep) * s.pitchStep - s.pitchOffset;
                const double d = v - g;
                if (d != 0.0 && std::abs (d) <= s.pitchStep * s.snapFraction)
                {
                    v = g;
                    changed = true;
                }
            }
        auto t = [&] (int i) { return pts[(size_t) i].time; };
        auto v = [&] (int i) { return pts[(size_t) i].value; };

        // Landmarks: the ends, protected points, prominent peaks and dips, and corners.
        std::vector<char> mark ((size_t) n, 0);
        mark[0] = mark[(size_t) n - 1] = 1;
        for (int i = 1; i < n - 1; ++i)
        {
            // Prominence is measured against the direct neighbours only. A corner is a flat step
            // on one side and a real one on the other: in 0, 0, 1 the middle point is flat before
            // and not after, so it is marked.
            const double hi = std::max (v (i - 1), v (i + 1)), lo = std::min (v (i - 1), v (i + 1));
            const bool flatBefore = std::abs (v (i) - v (i - 1)) <= s.cornerFlatness;
            const bool flatAfter = std::abs (v (i + 1) - v (i)) <= s.cornerFlatness;
            if (prot[(size_t) i] || v (i) > hi + s.peakProminence || v (i) < lo - s.peakProminence || flatBefore != flatAfter)
                mark[(size_t) i] = 1;
        }

        // A short plateau halfway up a scoop is no landmark: the scoop becomes one glide.
        for (int i = 1; i < n - 1;)
        {
            if (!mark[(size_t) i] || prot[(size_t) i])
            {
                ++i;
                continue;
            }
            int j = i;
            while (j + 1 < n && std::abs (v (j + 1) - v (j)) <= s.flatStep)
                ++j;
            if (j > i && j < n - 1 && !prot[(size_t) j])
            {
                // The curve must travel the same way before and after the plateau. Values 0, 1, 1,
                // 2 a tenth of a beat apart pass with the default limits, and both corners lose
                // their marks; 0, 1, 1, 0 is a real top and keeps them.
                const double before = v (i) - v (i - 1), after = v (j + 1) - v (j);
                if ((t (j) - t (i)) * len < s.blipMaxBeats && std::abs (before) > 0.15 && std::abs (after) > 0.15
                    && (before > 0.0) == (after > 0.0) && (t (i) - t (i - 1)) * len > s.blipMinSideBeats
                    && (t (j + 1) - t (j)) * len > s.blipMinSideBeats)
                    mark[(size_t) i] = mark[(size_t) j] = 0;
                i = std::max (j, i + 1);
                continue;
            }
            ++i;
        }

        // Rebuild the stretches between landmarks.
        std::vector<PitchPoint> out;
        out.reserve ((size_t) n);
        out.push_back (pts[0]);
        std::vector<double> times (49), samples (49);
        for (int i = 0; i < n - 1;)
        {
            int j = i + 1;
            while (j < n - 1 && !mark[(size_t) j])
                ++j;
            const double dt = t (j) - t (i);
            if (j == i + 1 || dt < 1e-9)
            {
                for (int k = i + 1; k <= j; ++k)
                    out.push_back (pts[(size_t) k]);
                i = j;
                continue;
            }
            double lo = 1e300, hi = -1e300;
            for (int k = 0; k <= 48; ++k)
            {
                times[(size_t) k] = t (i) + k * dt / 48.0;
                samples[(size_t) k] = evaluatePitchPoints (pts, times[(size_t) k]);
                lo = std::min (lo, samples[(size_t) k]);
                hi = std::max (hi, samples[(size_t) k]);
            }
            const double y0 = v (i), y1 = v (j), dy = std::abs (y1 - y0);
            // Taken from out, not pts, because a fit of the preceding stretch may have given this
            // point a new in handle, which must survive when out.back() is replaced.
            const PitchPoint& from = out.back();
            bool accepted = false;
            PitchPoint a = from, b = pts[(size_t) j];
            if (dy < s.glideMinStep)
            {
                a.handleOutX = a.handleOutY = 0.0;
                b.handleInX = b.handleInY = 0.0;
                const auto fit = measure (a, b, times, samples);
                accepted = fit.rms <= s.fitRmsFloor && fit.worst <= s.fitMaxError;
            }
            if (!accepted)
            {
                double s11 = 0.0, s12 = 0.0, s22 = 0.0, r1 = 0.0, r2 = 0.0;
                for (int k = 0; k <= 48; ++k)
                {
                    // With the handles at thirds of the stretch, time runs linearly in u, so only
                    // the two inner control values are unknown. Least squares then comes down to a
                    // 2 x 2 system, solved by Cramer's rule below.
                    const double u = k / 48.0, w = 1.0 - u;
                    const double b1 = 3.0 * w * w * u, b2 = 3.0 * w * u * u;
                    const double r = samples[(size_t) k] - w * w * w * y0 - u * u * u * y1;
                    s11 += b1 * b1;
                    s12 += b1 * b2;
                    s22 += b2 * b2;
                    r1 += b1 * r;
                    r2 += b2 * r;
                }
                const double det = s11 * s22 - s12 * s12;
                if (std::abs (det) > 1e-12)
                {
                    // Clamping both control values to the sampled range keeps an eager fit from
                    // swinging past the pitches that were there.
                    const double c1 = std::clamp ((r1 * s22 - r2 * s12) / det, lo, hi);
                    const double c2 = std::clamp ((s11 * r2 - s12 * r1) / det, lo, hi);
                    a = from;
                    b = pts[(size_t) j];
                    a.handleOutX = dt / 3.0;
                    a.handleOutY = c1 - y0;
                    b.handleInX = -dt / 3.0;
                    b.handleInY = c2 - y1;
                    a.handlesBroken = b.handlesBroken = true;
                    const auto fit = measure (a, b, times, samples);
                    // Larger glides may deviate more. With the defaults, a step of 5 semitones
                    // allows an RMS of 0.3 and a worst error of 0.405; a step of 2 falls back to
                    // the floors, 0.2 and 0.28.
                    const double tol = std::max (dy * s.fitRmsPerSemitone, s.fitRmsFloor);
                    accepted = fit.rms <= tol && fit.worst <= std::max (1.35 * tol, s.fitMaxError);
                }
            }
            if (accepted)
            {
                out.back() = a;
                out.push_back (b);
                changed = true;
            }
            else
                for (int k = i + 1; k <= j; ++k)
                    out.push_back (pts[(size_t) k]);
            i = j;
        }

        // Interior points near a beat line move onto it; the handles either side are repaired.
        if (gridBeats > 1e-9 && out.size() > 2)
            for (size_t k = 1; k + 1 < out.size(); ++k)
            {
                auto& p = out[k];
                if (protectedByLfo (note, p.time))
                    continue;
                const double beat = p.time * len + note.startBeat;
                const double d = roundHalfAway (beat / gridBeats) * gridBeats - beat;
                // The limit shrinks with fine grids: a grid of 0.25 beats allows 0.0875, a grid of
                // 1 beat the default 0.1.
                if (std::abs (d) < 1e-9 || std::abs (d) > std::min (0.35 * gridBeats, s.onsetSnapMaxBeats))
                    continue;
                const double moved = p.time + d / len;
                // Points must stay in time order with a small gap. The left neighbour may already
                // have moved in this loop, so its current time is the one that counts.
                if (!(moved > out[k - 1].time + 0.0001 && moved < out[k + 1].time - 0.0001))
                    continue;
                p.time = moved;
                repairSegment (out[k - 1], p);
                repairSegment (p, out[k + 1]);
                changed = true;
            }

        if (!changed)
            return false;
        note.pitchPoints = std::move (out);
        // Dropped points shift the indices, so each anchor is found again by time. If no point
        // lies within 0.0001, the old index stays.
        auto nearest = [&note] (double time, int current)
        {
            int best = -1;
            double bestDistance = 1e300;
            for (size_t i = 0; i < note.pitchPoints.size(); ++i)
                if (const double d = std::abs (note.pitchPoints[i].time - time); d < bestDistance)
                {
                    bestDistance = d;
                    best = (int) i;
                }
            return bestDistance < 0.0001 ? best : current;
        };
        for (auto& lfo : note.pitchLfos)
        {
            lfo.startAnchor = nearest (lfo.startTime, lfo.startAnchor);
            lfo.endAnchor = nearest (lfo.endTime, lfo.endAnchor);
        }
        // Snapping can bring a whole curve to zero, which the check at the top could not yet see.
        clearFlatPitchCurve (note);
        return true;
    }
} // namespace quillotone
