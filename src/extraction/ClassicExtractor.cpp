/*
 * Turns a spectral grid, stored column by column over time, into notes with pitch curves. The
 * automatic path goes over the columns from left to right: peaks become candidates, candidates are
 * scored by harmonic salience, and the picks either extend live tracks or start new ones. Finished
 * tracks are then octave-checked, cut into pieces and built into notes, and velocities come last
 * because they are ranked across the surviving notes. The stroke path follows a drawn line to make
 * its own track, then shares the splitting and note building. Both read one ClassicGridContext,
 * which holds durations converted to columns and the harmonic offsets in rows.
 */
#include "extraction/ClassicExtractor.h"

#include "transforms/Simplify.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // With 0.01 s per column, 50 ms gives 5 columns. A grid without duration yields 1, which
        // avoids the division by zero. The result can be 0 for short times, so callers that need
        // at least one column clamp it themselves.
        int roundColumns (double ms, double secondsPerColumn)
        {
            return secondsPerColumn > 0.0 ? (int)std::lround (ms / 1000.0 / secondsPerColumn) : 1;
        }

        // Out-of-range cells read as silence, so neighbour look-ups need no checks of their own.
        // The rows of a column lie next to each other in memory, hence column * rows + row.
        float level (const ClassicGridContext& ctx, int column, int row) noexcept
        {
            const auto& v = ctx.view;
            if (column < 0 || column >= v.columns || row < 0 || row >= v.rows)
                return 0.0f;
            return v.data[(size_t)column * (size_t)v.rows + (size_t)row];
        }

        // Rows and MIDI pitch are linear in each other: with 3 rows per semitone and base note 24,
        // row 108 is pitch 60. Both directions must use the same base and scale, or tracks would
        // be sampled off their own path.
        double toMidi (const ClassicGridContext& ctx, double row) { return row / ctx.view.rowsPerSemitone + ctx.view.baseNote; }
        double toRow (const ClassicGridContext& ctx, double pitch) { return (pitch - ctx.view.baseNote) * ctx.view.rowsPerSemitone; }

        // An empty weight list means the view brought no column levels, and every column then
        // counts in full.
        double columnWeight (const ClassicGridContext& ctx, int column)
        {
            return ctx.columnWeights.empty() ? 1.0 : (double)ctx.columnWeights[(size_t)column];
        }

        // The length counts bridged columns but not a trailing gap, because continueTracks fills a
        // gap only once the track is picked up again.
        bool keepsNote (const ClassicGridContext& ctx, const ClassicTrack& t)
        {
            return t.confirmed && (int)t.pitches.size() >= ctx.minNoteColumns;
        }
    } // namespace

    // Reads between two rows by linear interpolation: row 4.25 is 0.75 of row 4 plus 0.25 of row
    // 5. The test written as !(row >= 0.0) also turns away NaN, which would otherwise reach the
    // index conversion.
    float sampleSpectralGrid (const SpectralGridView& view, int column, double row) noexcept
    {
        if (view.data == nullptr || column < 0 || column >= view.columns || !(row >= 0.0) || row > view.rows - 1)
            return 0.0f;
        const int r0 = (int)std::floor (row);
        const int r1 = std::min (r0 + 1, view.rows - 1);
        const double f = row - r0;
        const float* col = view.data + (size_t)column * (size_t)view.rows;
        return (float)(col[r0] * (1.0 - f) + col[r1] * f);
    }

    // Converts the settings from milliseconds to columns once per grid. For example, 16 beats over
    // 800 columns at 120 bpm is 0.02 beats or 0.01 s per column. Column weights and onset columns
    // are not filled here; extractClassicNotes adds them.
    ClassicGridContext makeClassicGridContext (const SpectralGridView& view, const ClassicExtractorSettings& s)
    {
        ClassicGridContext ctx;
        ctx.view = view;
        ctx.settings = s;
        const double tempo = view.tempo > 0.0 ? view.tempo : 120.0;
        ctx.secondsPerColumn = view.columns > 0 ? (view.endBeat - view.startBeat) / view.columns * 60.0 / tempo : 0.0;
        ctx.maxGapColumns = std::max (1, roundColumns (s.maxGapMs, ctx.secondsPerColumn));
        ctx.minNoteColumns = std::max (1, roundColumns (s.minNoteMs, ctx.secondsPerColumn));
        const int median = roundColumns (s.medianMs, ctx.secondsPerColumn);
        // The median width is made odd so that the window has a true centre: 4 becomes 5, while 0
        // and 1 both become 1, which means no smoothing.
        ctx.medianColumns = median < 2 ? 1 : (median | 1);
        // On a grid with evenly spaced semitones a harmonic sits at a fixed distance above its
        // fundamental, whatever the pitch: 12 semitones for h = 2, about 19.02 for h = 3. The
        // first offset is 0, the fundamental itself.
        for (int h = 1; h <= s.harmonics; ++h)
        {
            ctx.harmonicOffsets.push_back (std::log2 ((double)h) * 12.0 * view.rowsPerSemitone);
            ctx.harmonicWeights.push_back (1.0 / std::pow ((double)h, s.harmonicExponent));
        }
        return ctx;
    }

    // Geometric mean over arithmetic mean: a column with equal rows gives 1, one with a single
    // strong row comes close to 0. A silent column also gives 1, since the floor makes its rows
    // equal, and so it is treated like noise.
    double columnFlatness (const ClassicGridContext& ctx, int column)
    {
        const int rows = ctx.view.rows;
        if (rows <= 0)
            return 1.0;
        double logSum = 0.0, sum = 0.0;
        for (int r = 0; r < rows; ++r)
        {
            // The floor keeps the logarithm finite; one zero row would otherwise pull the whole
            // geometric mean to 0.
            const double v = std::max (1e-9, (double)level (ctx, column, r));
            logSum += std::log (v);
            sum += v;
        }
        if (!(sum > 0.0))
            return 1.0;
        return std::exp (logSum / rows) / (sum / rows);
    }

    // Returns fractional rows in ascending order. The first and last row cannot be peaks, as both
    // neighbours are needed.
    std::vector<double> findColumnPeaks (const ClassicGridContext& ctx, int column)
    {
        struct Peak
        {
            double position;
            float level;
        };
        std::vector<Peak> peaks;
        const auto& s = ctx.settings;
        for (int r = 1; r < ctx.view.rows - 1; ++r)
        {
            const float v = level (ctx, column, r);
            // The comparison is strict on the upper side only, so a plateau yields one peak at its
            // top row instead of none or several.
            if (v < s.minPeakLevel || level (ctx, column, r - 1) > v || level (ctx, column, r + 1) >= v)
                continue;
            // Fits a parabola through the logarithms of the three levels and takes its vertex. For
            // levels 0.2, 0.5, 0.5, 0.2 in rows 0 to 3, row 2 is the peak and the offset is -0.5,
            // which puts the result at 1.5, the middle of the plateau.
            const double a = std::log (std::max (1e-9, (double)level (ctx, column, r - 1)));
            const double b = std::log (std::max (1e-9, (double)v));
            const double d = std::log (std::max (1e-9, (double)level (ctx, column, r + 1)));
            const double den = a - 2.0 * b + d;
            const double offset = std::abs (den) > 1e-12 ? std::clamp (0.5 * (a - d) / den, -0.5, 0.5) : 0.0;
            peaks.push_back ({r + offset, v});
        }
        // Strongest first, so that when two peaks are too close the louder one claims the place,
        // and the limit of 24 drops the weakest.
        std::stable_sort (peaks.begin(), peaks.end(), [] (const Peak& x, const Peak& y) { return x.level > y.level; });
        const double spacing = (double)(int)ctx.view.rowsPerSemitone;
        std::vector<double> accepted;
        for (const auto& p : peaks)
        {
            if (accepted.size() >= 24)
                break;
            if (std::none_of (accepted.begin(), accepted.end(), [&] (double q) { return std::abs (q - p.position) < spacing; }))
                accepted.push_back (p.position);
        }
        std::sort (accepted.begin(), accepted.end());
        return accepted;
    }

    // Weighted mean of the levels at the harmonics of a row. Harmonics above the grid leave both
    // sums, so high notes are not marked down for partials that cannot be seen. With weights 1,
    // 1/2, 1/3 and levels 0.8, 0.4, 0 the result is 1.0 / 1.833 = 0.55; if the third lies above
    // the grid it is 1.0 / 1.5 = 0.67.
    double harmonicSalience (const ClassicGridContext& ctx, int column, double row)
    {
        double total = 0.0, weights = 0.0;
        for (size_t h = 0; h < ctx.harmonicOffsets.size(); ++h)
        {
            const double at = row + ctx.harmonicOffsets[h];
            // The offsets ascend, so once one harmonic is past the top all later ones are too.
            if (!(at < ctx.view.rows))
                break;
            total += ctx.harmonicWeights[h] * sampleSpectralGrid (ctx.view, column, at);
            weights += ctx.harmonicWeights[h];
        }
        return weights > 0.0 ? total / weights : 0.0;
    }

    // Tells whether a candidate is more likely the second harmonic of a note one octave lower. The
    // lower row must score well against the candidate and carry energy of its own.
    bool isOctaveError (const ClassicGridContext& ctx, int column, double row, double salience)
    {
        const double rps = ctx.view.rowsPerSemitone;
        const double q = row - 12.0 * rps;
        const double floor = ctx.settings.minPeakLevel / 2.0;
        if (q < 0.0 || !(harmonicSalience (ctx, column, q) > salience * ctx.settings.octaveRatio)
            || !(sampleSpectralGrid (ctx.view, column, q) > floor))
            return false;
        // The third harmonic of the lower note decides, because the candidate does not share it:
        // with the lower note at f, the candidate at 2f has partials at 2f, 4f and 6f, but not 3f.
        // If that row is above the grid, the test counts as passed.
        const double third = q + 19.02 * rps;
        return third >= ctx.view.rows || sampleSpectralGrid (ctx.view, column, third) > floor;
    }

    // Keeps the best candidate of two classes, those that pass isOctaveError and those that don't,
    // and returns at most one pitch. The -1 start values mark a class as empty.
    std::vector<PickedPitch> pickMonoPitch (const ClassicGridContext& ctx, int column, const std::vector<double>& candidates)
    {
        const double w = columnWeight (ctx, column);
        double cleanS = -1.0, errorS = -1.0, cleanP = 0.0, errorP = 0.0;
        for (double p : candidates)
        {
            const double s = harmonicSalience (ctx, column, p) * w;
            if (s < ctx.settings.minSalience)
                continue;
            if (isOctaveError (ctx, column, p, s))
            {
                if (s > errorS)
                    errorS = s, errorP = p;
            }
            else if (s > cleanS)
                cleanS = s, cleanP = p;
        }
        if (cleanS < 0.0 && errorS < 0.0)
            return {};
        // A suspect wins only when it is more than 2.5 times as salient as the best clean
        // candidate. With a suspect at 0.5, a clean 0.21 is still chosen (0.4 * 0.5 = 0.2), while
        // a clean 0.19 loses.
        if (errorS >= 0.0 && (cleanS < 0.0 || 0.4 * errorS > cleanS))
            return {{toMidi (ctx, errorP), (float)errorS}};
        return {{toMidi (ctx, cleanP), (float)cleanS}};
    }

    // Greedy choice: the most salient free candidate becomes a voice, then everything near its
    // harmonics is taken out before the next round. A real note an octave above a chosen voice
    // therefore goes with the harmonics of that voice.
    std::vector<PickedPitch> pickPolyPitches (const ClassicGridContext& ctx, int column, const std::vector<double>& candidates)
    {
        const double w = columnWeight (ctx, column);
        std::vector<double> sal (candidates.size());
        for (size_t i = 0; i < candidates.size(); ++i)
            sal[i] = harmonicSalience (ctx, column, candidates[i]) * w;
        std::vector<bool> taken (candidates.size(), false);
        std::vector<PickedPitch> out;
        // Tolerance in rows: 50 cents at 3 rows per semitone reach 1.5 rows to either side.
        const double reach = ctx.settings.harmonicToleranceCents / 100.0 * ctx.view.rowsPerSemitone;
        for (int voice = 0; voice < ctx.settings.maxVoices; ++voice)
        {
            int best = -1;
            for (size_t i = 0; i < candidates.size(); ++i)
                if (!taken[i] && sal[i] > ctx.settings.minSalience && (best < 0 || sal[i] > sal[(size_t)best])
                    && !isOctaveError (ctx, column, candidates[i], sal[i]))
                    best = (int)i;
            if (best < 0)
                break;
            const double at = candidates[(size_t)best];
            out.push_back ({toMidi (ctx, at), (float)sal[(size_t)best]});
            // The fundamental has offset 0, so this loop also marks the chosen candidate itself
            // and keeps it from being picked again.
            for (size_t i = 0; i < candidates.size(); ++i)
                for (double off : ctx.harmonicOffsets)
                    if (std::abs (candidates[i] - (at + off)) <= reach)
                        taken[i] = true;
        }
        return out;
    }

    // Must be called once per column in ascending order, also with no picks, since that is how
    // gaps grow and tracks end. It keeps pitches and saliences equally long, with index k standing
    // for startColumn + k; later steps rely on that to find the grid column. Tracks earlier in
    // live get first choice of the picks.
    void continueTracks (const ClassicGridContext& ctx, int column, const std::vector<PickedPitch>& picked,
                         std::vector<ClassicTrack>& live, std::vector<ClassicTrack>& finished)
    {
        const auto& s = ctx.settings;
        std::vector<bool> taken (picked.size(), false);
        for (auto& t : live)
        {
            // The permitted jump widens with the gap: at 80 cents, a track that missed two columns
            // may move by up to 2.4 semitones. With maxBridgeCents set, that growth is capped,
            // though never below one normal jump.
            double allowance = (t.gap + 1) * s.maxJumpCents / 100.0;
            if (s.maxBridgeCents > 0.0)
                allowance = std::min (allowance, std::max (s.maxBridgeCents, s.maxJumpCents) / 100.0);
            const double last = t.pitches.back();
            int nearest = -1;
            double nearestDistance = allowance;
            for (size_t i = 0; i < picked.size(); ++i)
                if (!taken[i] && std::abs (picked[i].pitch - last) < nearestDistance)
                    nearest = (int)i, nearestDistance = std::abs (picked[i].pitch - last);
            if (nearest < 0)
            {
                ++t.gap;
                continue;
            }
            const auto& p = picked[(size_t)nearest];
            taken[(size_t)nearest] = true;
            // Missed columns are filled on a straight line with salience 0: from 60 to 63 across a
            // gap of 2 come 61 and 62. The zeros mark these columns as unvoiced and lower the
            // note's confidence later.
            for (int k = 1; k <= t.gap; ++k)
            {
                t.pitches.push_back (last + (p.pitch - last) * k / (t.gap + 1));
                t.saliences.push_back (0.0f);
            }
            t.gap = 0;
            t.pitches.push_back (p.pitch);
            t.saliences.push_back (p.salience);
            if (++t.count >= s.confirmColumns)
                t.confirmed = true;
        }
        // Runs backwards so that an erase does not shift the indices still to be visited.
        for (int i = (int)live.size() - 1; i >= 0; --i)
            if (live[(size_t)i].gap > ctx.maxGapColumns)
            {
                if (keepsNote (ctx, live[(size_t)i]))
                    finished.push_back (std::move (live[(size_t)i]));
                live.erase (live.begin() + i);
            }
        for (size_t i = 0; i < picked.size(); ++i)
        {
            // In monophonic mode a new track has to wait until no other is live. As the first one
            // started makes live non-empty, a column starts at most one.
            if (taken[i] || (s.monophonic && !live.empty()))
                continue;
            // Starting takes 1.5 times the salience that picking asks for, so a weak pitch can
            // carry a track on but not open one.
            if (picked[i].salience >= s.minSalience * 1.5f)
            {
                ClassicTrack t;
                t.startColumn = column;
                t.pitches = {picked[i].pitch};
                t.saliences = {picked[i].salience};
                t.count = 1;
                live.push_back (std::move (t));
            }
        }
    }

    // Mean grid level along the track after moving it by shift semitones. Columns where the moved
    // path leaves the grid are not counted, so they don't lower the mean.
    double trackPathLevel (const ClassicGridContext& ctx, const ClassicTrack& track, double shift)
    {
        double sum = 0.0;
        int used = 0;
        for (size_t k = 0; k < track.pitches.size(); ++k)
        {
            const double row = toRow (ctx, track.pitches[k] + shift);
            if (row < 0.0 || row > ctx.view.rows - 1)
                continue;
            sum += sampleSpectralGrid (ctx.view, track.startColumn + (int)k, row);
            ++used;
        }
        return used > 0 ? sum / used : 0.0;
    }

    // Compares the track with its copies an octave below and above and moves it in place,
    // returning the shift in semitones. The 1.6 margin protects tracks whose octaves are nearly as
    // loud: with a base of 0.2, a copy at 0.35 wins if it also exceeds minPeakLevel, one at 0.3
    // does not.
    double correctTrackOctave (const ClassicGridContext& ctx, ClassicTrack& track)
    {
        if (track.pitches.empty())
            return 0.0;
        const double base = trackPathLevel (ctx, track, 0.0);
        double best = base, shift = 0.0;
        for (double candidate : {-12.0, 12.0})
            if (const double l = trackPathLevel (ctx, track, candidate); l > best)
                best = l, shift = candidate;
        if (shift == 0.0 || !(best > 1.6 * base) || !(best > ctx.settings.minPeakLevel))
            return 0.0;
        for (auto& p : track.pitches)
            p += shift;
        return shift;
    }

    // The window shrinks at both ends instead of being padded, and an even number of values gives
    // the upper of the two middle ones. A width of 1 returns the values unchanged.
    std::vector<double> runningMedian (const std::vector<double>& values, int w)
    {
        const int n = (int)values.size();
        std::vector<double> out (values.size());
        std::vector<double> window;
        for (int i = 0; i < n; ++i)
        {
            const int from = std::max (i - w / 2, 0), to = std::min (i + w / 2, n - 1);
            window.assign (values.begin() + from, values.begin() + to + 1);
            std::sort (window.begin(), window.end());
            out[(size_t)i] = window[window.size() / 2];
        }
        return out;
    }

    // Cuts a track where the pitch moves quickly between two steady stretches, so vibrato and slow
    // glides stay in one note. The smoothed line s only decides where to cut; the pieces keep the
    // unsmoothed pitches.
    std::vector<ClassicTrack> splitTrack (const ClassicGridContext& ctx, const ClassicTrack& track)
    {
        const auto& set = ctx.settings;
        const int n = (int)track.pitches.size();
        const auto s = runningMedian (track.pitches, ctx.medianColumns);
        const double jump = set.splitJumpCents / 100.0;
        const int T = std::max (1, roundColumns (set.transitionMs, ctx.secondsPerColumn));
        const int S = std::max (1, roundColumns (set.stableMs, ctx.secondsPerColumn));
        const double limit = 1.2 * jump;
        auto steady = [&] (int from, int to) // columns [from, to)
        {
            if (to - from < 2)
                return true;
            const auto [lo, hi] = std::minmax_element (s.begin() + from, s.begin() + to);
            return *hi - *lo < limit;
        };
        std::vector<int> splits;
        for (int i = 0; i < n - 1; ++i)
        {
            // Walks j forward while the pitch stays within one jump of column i. With T = 3, a
            // jump of 0.8 and s = 60, 60, 60, 60.3, 60.6, 62, 62, column 2 reaches j = 4, so len
            // is 3 and the cut falls at column 2 + 3 / 2 = 3.
            int j = i;
            while (j + 1 < n && std::abs (s[(size_t)(j + 1)] - s[(size_t)i]) < jump && j - i < T)
                ++j;
            const int e = std::min (j + 1, n - 1);
            // A walk that used up its allowance has len T + 1 and is refused here: the change was
            // too slow for a note boundary.
            const int len = j - i + 1;
            if (!(std::abs (s[(size_t)e] - s[(size_t)i]) >= jump && len <= T))
                continue;
            // Both sides must stay within 1.2 jumps. A side with fewer than two columns passes, so
            // a change close to the track's end can still cut.
            if (steady (std::max (0, i - S), i) && steady (j + 1, std::min (n, j + 1 + S)))
            {
                splits.push_back (i + len / 2);
                // Continues after the transition, otherwise its remaining columns would report the
                // same change again.
                i = j;
            }
        }
        if (set.splitAtSemitones)
            for (int k = 1; k < n; ++k)
                if (std::floor (s[(size_t)(k - 1)] + 0.5) != std::floor (s[(size_t)k] + 0.5) && (splits.empty() || k - splits.back() >= S))
                    splits.push_back (k);
        // The cutting loop below needs ascending positions, and a repeated one would ask for an
        // empty piece.
        std::sort (splits.begin(), splits.end());
        splits.erase (std::unique (splits.begin(), splits.end()), splits.end());

        std::vector<ClassicTrack> pieces;
        auto emit = [&] (int from, int to)
        {
            // Too short a piece is dropped, not joined to its neighbour, so the result may have
            // holes in time.
            if (to - from < ctx.minNoteColumns)
                return;
            ClassicTrack p;
            p.startColumn = track.startColumn + from;
            p.pitches.assign (track.pitches.begin() + from, track.pitches.begin() + to);
            p.saliences.assign (track.saliences.begin() + from, track.saliences.begin() + to);
            p.count = to - from;
            p.confirmed = true;
            pieces.push_back (std::move (p));
        };
        int prev = 0;
        for (int x : splits)
        {
            emit (prev, x);
            prev = x;
        }
        emit (prev, n);
        // When every piece was too short the whole track is returned uncut, so the result is never
        // empty.
        if (pieces.empty())
            pieces.push_back (track);
        return pieces;
    }

    namespace
    {
        // Gives the curve points Bezier handles, then takes them away from segments that stray too
        // far from the raw pitch line.
        void fitHandles (std::vector<ClassicCurvePoint>& c, const std::vector<ClassicCurvePoint>& raw, double tol)
        {
            const int m = (int)c.size();
            std::vector<double> slope ((size_t)m);
            for (int i = 0; i < m; ++i)
            {
                // The slope at a point runs from its left to its right neighbour, one-sided at the
                // ends. For (0, 0), (0.5, 1), (1, 0) the middle slope is 0, so the curve rounds
                // its top there.
                const auto& hi = c[(size_t)std::min (i + 1, m - 1)];
                const auto& lo = c[(size_t)std::max (i - 1, 0)];
                slope[(size_t)i] = hi.t - lo.t > 1e-12 ? (hi.value - lo.value) / (hi.t - lo.t) : 0.0;
            }
            for (int i = 0; i < m; ++i)
            {
                auto& p = c[(size_t)i];
                p.hasHandles = true;
                // Handles reach a third of the way to the neighbour in time. This makes time run
                // linearly along the segment, which is why the check below may use the time
                // fraction u directly as the Bezier parameter.
                p.inDx = i > 0 ? -(p.t - c[(size_t)(i - 1)].t) / 3.0 : 0.0;
                p.inDy = p.inDx * slope[(size_t)i];
                p.outDx = i < m - 1 ? (c[(size_t)(i + 1)].t - p.t) / 3.0 : 0.0;
                p.outDy = p.outDx * slope[(size_t)i];
            }
            for (int i = 0; i + 1 < m; ++i)
            {
                auto& a = c[(size_t)i];
                auto& b = c[(size_t)(i + 1)];
                double worst = 0.0;
                for (const auto& r : raw)
                {
                    if (r.t < a.t || r.t > b.t)
                        continue;
                    const double u = b.t - a.t > 1e-12 ? (r.t - a.t) / (b.t - a.t) : 0.0;
                    const double v = 1.0 - u;
                    const double bez = v * v * v * a.value + 3.0 * v * v * u * (a.value + a.outDy) + 3.0 * v * u * u * (b.value + b.inDy)
                                       + u * u * u * b.value;
                    worst = std::max (worst, std::abs (bez - r.value));
                }
                if (worst > tol)
                {
                    // Clearing the two facing handles makes this segment a straight line. The
                    // handles on the far sides of a and b belong to the neighbouring segments and
                    // stay.
                    a.outDx = a.outDy = 0.0;
                    b.inDx = b.inDy = 0.0;
                }
            }
        }
    } // namespace

    // Builds one note from one piece: clean the pitch line, choose the MIDI number, place it in
    // beats, then thin the curve. An empty piece returns a default note. Velocity is left to the
    // callers.
    ClassicNote buildClassicNote (const ClassicGridContext& ctx, const ClassicTrack& piece)
    {
        const auto& set = ctx.settings;
        const int n = (int)piece.pitches.size();
        ClassicNote note;
        if (n == 0)
            return note;
        auto p = piece.pitches;
        // From five columns on, values more than 0.7 semitones off the local median are replaced,
        // then a median of 3 and a 1-2-1 average smooth the rest. The average reads from a copy,
        // as values already smoothed would otherwise leak into the next column.
        if (n >= 5)
        {
            const auto m5 = runningMedian (p, 5);
            for (int k = 0; k < n; ++k)
                if (std::abs (p[(size_t)k] - m5[(size_t)k]) > 0.7)
                    p[(size_t)k] = m5[(size_t)k];
            p = runningMedian (p, 3);
            const auto before = p;
            for (int k = 1; k < n - 1; ++k)
                p[(size_t)k] = 0.25 * before[(size_t)(k - 1)] + 0.5 * before[(size_t)k] + 0.25 * before[(size_t)(k + 1)];
        }
        // The reference is the first pitch unless pitchReference is 0, the median of the line, or
        // 2, the pitch medianColumns after the start, past the attack.
        double reference = p[0];
        if (set.pitchReference == 0)
        {
            auto sorted = p;
            std::sort (sorted.begin(), sorted.end());
            reference = sorted[(size_t)n / 2];
        }
        else if (set.pitchReference == 2)
            reference = p[(size_t)std::min (n - 1, ctx.medianColumns)];
        note.pitch = std::clamp ((int)std::lround (reference), 0, 127);

        const auto& v = ctx.view;
        const double span = v.endBeat - v.startBeat;
        const double cols = std::max (1, v.columns);
        // Times use column centres. In a grid of 100 columns over 10 beats, a piece of 11 columns
        // from column 20 runs from 2.05 to 3.05. A single column would have no length, hence the
        // minimum of one column width.
        note.start = v.startBeat + (piece.startColumn + 0.5) / cols * span;
        const double end = v.startBeat + (piece.startColumn + n - 1 + 0.5) / cols * span;
        note.length = std::max (end - note.start, span / cols);
        double salSum = 0.0;
        for (float s : piece.saliences)
            salSum += s;
        note.confidence = piece.saliences.empty() ? 0.0 : salSum / (double)piece.saliences.size();

        std::vector<ClassicCurvePoint> raw ((size_t)n);
        for (int k = 0; k < n; ++k)
        {
            raw[(size_t)k].t = n > 1 ? (double)k / (n - 1) : 0.0;
            // Curve values are semitones relative to the rounded note number, so the exact pitch
            // survives: a line at 60.3 becomes note 60 with values of 0.3. Time runs from 0 to 1
            // across the note.
            raw[(size_t)k].value = p[(size_t)k] - note.pitch;
        }
        // The project's one Douglas-Peucker, by the value's distance to the chord at the point's time.
        std::vector<TimeValue> pairs;
        pairs.reserve ((size_t)n);
        for (const auto& r : raw)
            pairs.emplace_back (r.t, r.value);
        for (const int k : douglasPeuckerIndices (pairs, set.curveToleranceCents / 100.0, ChordDistance::vertical))
            note.curve.push_back (raw[(size_t)k]);
        if (note.curve.front().t > 1e-9)
        {
            ClassicCurvePoint first;
            first.value = raw.front().value;
            note.curve.insert (note.curve.begin(), first);
        }
        if (set.smoothHandles && note.curve.size() > 2)
            fitHandles (note.curve, raw, set.handleToleranceCents / 100.0);
        return note;
    }

    // Spreads velocities by rank within this run, not by absolute salience. The 5th and 95th
    // percentiles are the ends, so single outliers don't squeeze the rest; with 30 notes these are
    // sorted entries 1 and 28.
    void assignClassicVelocities (std::vector<ClassicNote>& notes, const ClassicExtractorSettings& s)
    {
        if (!notes.empty())
        {
            std::vector<double> conf;
            for (const auto& n : notes)
                conf.push_back (n.confidence);
            std::sort (conf.begin(), conf.end());
            const size_t count = conf.size();
            const double lo = conf[(size_t)(0.05 * (double)count)];
            // The tiny minimum distance avoids dividing by zero. With one note, or all equally
            // confident, x is 0 and the velocity is velocityMin.
            const double hi = std::max (conf[std::min ((size_t)(0.95 * (double)count), count - 1)], lo + 1e-6);
            for (auto& n : notes)
            {
                const double x = std::clamp ((n.confidence - lo) / (hi - lo), 0.0, 1.0);
                n.velocity = (int)std::lround (s.velocityMin + (s.velocityMax - s.velocityMin) * x);
            }
        }
        std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
    }

    // Returns an empty list when cancelled, even if notes were already built. Progress covers 0 to
    // 0.9 during tracking and reaches 1 only on completion.
    std::vector<ClassicNote> extractClassicNotes (const SpectralGridView& view, const ClassicExtractorSettings& settings,
                                                  const std::atomic<bool>* cancel, std::atomic<float>* progress)
    {
        auto report = [progress] (float done)
        {
            if (progress != nullptr)
                progress->store (done, std::memory_order_relaxed);
        };
        report (0.0f);
        if (view.data == nullptr || view.columns < 1 || view.rows < 1)
            return {};
        auto cancelled = [cancel] { return cancel != nullptr && cancel->load (std::memory_order_relaxed); };
        auto ctx = makeClassicGridContext (view, settings);
        const int columns = view.columns;
        std::vector<double> flatness ((size_t)columns);
        for (int c = 0; c < columns; ++c)
            flatness[(size_t)c] = columnFlatness (ctx, c);

        if (view.columnLevels != nullptr)
        {
            std::vector<float> levels (view.columnLevels, view.columnLevels + columns);
            std::sort (levels.begin(), levels.end());
            // The loudness reference is the 95th percentile, not the maximum, so one loud click
            // doesn't make the rest look quiet.
            const double p95 = levels[(size_t)((columns - 1) * 95 / 100)];
            ctx.columnWeights.resize ((size_t)columns);
            std::vector<bool> tonal ((size_t)columns);
            for (int c = 0; c < columns; ++c)
            {
                // Full weight starts at an eighth of the reference, and below that it falls with
                // the square: with p95 = 0.8, a level of 0.1 gives 1 and 0.05 gives 0.25. The
                // lower bound on the divisor handles an all-silent view.
                const double w = std::min (view.columnLevels[c] / std::max (p95 * 0.125, 1e-12), 1.0);
                ctx.columnWeights[(size_t)c] = (float)(w * w);
                tonal[(size_t)c] = flatness[(size_t)c] < settings.maxFlatness / 2.0 && view.columnLevels[c] > p95 * 0.003;
            }
            auto voted = tonal;
            // Majority of three columns, which fills single holes and removes single hits. It
            // reads tonal and writes voted, so one decision doesn't feed the next.
            for (int c = 1; c < columns - 1; ++c)
                voted[(size_t)c] = (int)tonal[(size_t)(c - 1)] + (int)tonal[(size_t)c] + (int)tonal[(size_t)(c + 1)] >= 2;
            const int minRun = std::max (ctx.minNoteColumns / 2, 3);
            int runStart = -1;
            // Goes one step past the last column so that a run reaching the end is closed as well.
            for (int c = 0; c <= columns; ++c)
            {
                const bool on = c < columns && voted[(size_t)c];
                if (on && runStart < 0)
                    runStart = c;
                if (!on && runStart >= 0)
                {
                    if (c - runStart >= minRun)
                        for (int k = runStart; k < c; ++k)
                            ctx.columnWeights[(size_t)k] = std::max (ctx.columnWeights[(size_t)k], 0.5f);
                    runStart = -1;
                }
            }
        }

        ctx.onsetColumns = findOnsetColumns (view, settings);
        std::vector<ClassicTrack> live, finished;
        ClassicTrack challenger;
        for (int c = 0; c < columns; ++c)
        {
            if (cancelled())
                return {};
            if ((c & 255) == 0)
                report (0.9f * (float)c / (float)columns);
            std::vector<double> candidates;
            const bool weak = !ctx.columnWeights.empty() && ctx.columnWeights[(size_t)c] <= 0.02f;
            // Nearly silent or noisy columns get no candidates but still go through the tracking
            // below, which lets gaps be counted.
            if (!weak && !(flatness[(size_t)c] > settings.maxFlatness))
                candidates = dropExplainedHarmonics (ctx, c, findColumnPeaks (ctx, c));
            const auto picked = settings.monophonic ? keepMonoLine (ctx, c, candidates, pickMonoPitch (ctx, c, candidates), live)
                                                    : pickPolyPitches (ctx, c, candidates);
            // Remembers the line's state before continueTracks changes it. Afterwards took is
            // false only if the same track came through without growing, meaning that no pick
            // fitted it.
            const bool hadLive = !live.empty();
            const int liveStart = hadLive ? live.front().startColumn : -1;
            const size_t liveLength = hadLive ? live.front().pitches.size() : 0;
            continueTracks (ctx, c, picked, live, finished);
            if (settings.monophonic && settings.monoHandover)
            {
                const bool took = !hadLive || live.empty() || live.front().startColumn != liveStart
                                  || live.front().pitches.size() > liveLength;
                handOverMonoTrack (ctx, c, picked, took, live, finished, challenger);
            }
        }
        // Tracks still sounding in the last column pass the same test as those that ended earlier.
        for (auto& t : live)
            if (keepsNote (ctx, t))
                finished.push_back (std::move (t));

        std::vector<ClassicNote> notes;
        for (auto& track : finished)
        {
            if (cancelled())
                return {};
            // The octave is settled on the whole track before cutting, so the pieces of one line
            // cannot land in different octaves.
            correctTrackOctave (ctx, track);
            for (const auto& cut : splitTrack (ctx, track))
                for (const auto& piece : splitAtReattacks (ctx, cut))
            {
                const auto voiced = std::count_if (piece.saliences.begin(), piece.saliences.end(), [] (float s) { return s > 0.0f; });
                // At least half of the columns must be real picks rather than bridged gaps: 5 of
                // 10 stay, 4 of 10 go.
                if (2 * (size_t)voiced < piece.pitches.size())
                    continue;
                auto note = buildClassicNote (ctx, piece);
                if (const int onset = onsetBefore (ctx, piece.startColumn); onset < piece.startColumn)
                {
                    const double shift = (piece.startColumn - onset) * (view.endBeat - view.startBeat) / columns;
                    // Moves the start back to the onset and lengthens by the same amount, so the
                    // end stays where it was.
                    note.start -= shift;
                    note.length += shift;
                }
                notes.push_back (std::move (note));
            }
        }
        if (settings.monophonic)
            tidyMonoLine (notes, ctx);
        // The setting is converted to beats here: 250 ms at 120 bpm is 0.5.
        if (!settings.monophonic && settings.harmonicNoteMs > 0.0)
            dropHarmonicNotes (notes, settings.harmonicNoteMs / 1000.0 * (view.tempo > 0.0 ? view.tempo : 120.0) / 60.0);
        // Comes after the tidying steps, so that removed notes have no influence on the
        // percentiles.
        assignClassicVelocities (notes, settings);
        report (1.0f);
        return notes;
    }

    NoteData classicNoteToNoteData (const ClassicNote& n)
    {
        NoteData d;
        d.noteNumber = n.pitch;
        d.startBeat = n.start;
        d.lengthBeats = n.length;
        d.velocity = n.velocity;
        if (n.confidence < 0.1)
        {
            // Shaky notes show amber, half transparent.
            d.customColours = true;
            d.colourA = 0x80F59E0Bu;
            d.colourB = 0x80D97706u;
        }
        for (const auto& c : n.curve)
        {
            PitchPoint p;
            p.time = c.t;
            p.value = c.value;
            if (c.hasHandles)
            {
                p.handleInX = c.inDx;
                p.handleInY = c.inDy;
                p.handleOutX = c.outDx;
                p.handleOutY = c.outDy;
            }
            d.pitchPoints.push_back (p);
        }
        // Fills a lane with two points of the same value, a constant over the whole note.
        auto flat = [] (std::vector<PitchPoint>& lane, double v)
        {
            PitchPoint a, b;
            a.value = b.value = v;
            b.time = 1.0;
            lane = {a, b};
        };
        flat (d.pressurePoints, 1.0);
        flat (d.slidePoints, 0.5);
        flat (d.panPoints, 0.5);
        return d;
    }

    std::vector<NoteData> convertClassicNotes (const std::vector<ClassicNote>& notes)
    {
        std::vector<NoteData> out;
        out.reserve (notes.size());
        for (const auto& n : notes)
            out.push_back (classicNoteToNoteData (n));
        return out;
    }

    // Follows a hand-drawn line: in each column the peak that best balances salience, nearness to
    // the stroke and nearness to the previous pitch is taken. The stroke is passed by value
    // because it is sorted here. Fewer than two points give no notes.
    std::vector<ClassicNote> traceExtractAlongStroke (const SpectralGridView& view, const ClassicExtractorSettings& settings,
                                                      std::vector<StrokePoint> stroke, double tolerance)
    {
        if (view.data == nullptr || view.columns < 1 || stroke.size() < 2)
            return {};
        const auto ctx = makeClassicGridContext (view, settings);
        std::stable_sort (stroke.begin(), stroke.end(), [] (const auto& a, const auto& b) { return a.column < b.column; });
        // Only whole columns inside the stroke are used: 10.2 to 14.8 covers columns 11 to 14. A
        // stroke lying between two neighbouring columns, such as 10.2 to 10.8, covers none and
        // returns nothing.
        const int first = std::clamp ((int)std::ceil (stroke.front().column), 0, view.columns - 1);
        const int last = std::clamp ((int)std::floor (stroke.back().column), 0, view.columns - 1);
        if (last < first)
            return {};
        auto strokeAt = [&] (double x)
        {
            // Outside the stroke the end pitches are held. Two points in the same column would
            // divide by zero, so the fraction becomes 0 there.
            if (stroke.front().column >= x)
                return stroke.front().pitch;
            if (x >= stroke.back().column)
                return stroke.back().pitch;
            for (size_t i = 1; i < stroke.size(); ++i)
                if (x <= stroke[i].column)
                {
                    const auto& a = stroke[i - 1];
                    const auto& b = stroke[i];
                    const double f = b.column - a.column > 1e-9 ? (x - a.column) / (b.column - a.column) : 0.0;
                    return a.pitch + (b.pitch - a.pitch) * f;
                }
            return stroke.back().pitch;
        };
        const double sigma = settings.maxJumpCents / 100.0;
        ClassicTrack track;
        track.startColumn = first;
        bool hasPrevious = false;
        double previous = 0.0;
        for (int c = first; c <= last; ++c)
        {
            const double target = strokeAt (c);
            double picked = 0.0, salience = 0.0, best = 0.0;
            bool found = false;
            if (columnFlatness (ctx, c) <= settings.maxFlatness)
                for (double p : findColumnPeaks (ctx, c))
                {
                    const double pitch = toMidi (ctx, p);
                    const double d = pitch - target;
                    if (std::abs (d) > tolerance)
                        continue;
                    const double s = harmonicSalience (ctx, c, p);
                    // The limit is only 0.3 of the usual one, as the stroke already says where a
                    // note is expected.
                    if (s < 0.3 * settings.minSalience)
                        continue;
                    // With a tolerance of 1 semitone, a peak 0.5 away keeps a factor of 0.61.
                    // Salience 0.5 there scores 0.30 and loses to a peak of 0.32 right on the
                    // stroke.
                    double score = std::exp (-2.0 * (d / tolerance) * (d / tolerance)) * s;
                    if (hasPrevious)
                        score *= std::exp (-0.5 * ((pitch - previous) / sigma) * ((pitch - previous) / sigma));
                    if (score > best)
                        best = score, picked = pitch, salience = s, found = true;
                }
            if (!found)
            {
                // Without a usable peak the pitch moves in parallel with the stroke: from 60.2, a
                // stroke rising from 60 to 60.5 gives 60.7. This keeps the offset found so far,
                // and salience 0 lowers the confidence.
                picked = hasPrevious ? previous + target - strokeAt (std::max (c - 1, first)) : target;
                salience = 0.0;
            }
            track.pitches.push_back (picked);
            track.saliences.push_back ((float)salience);
            previous = picked;
            hasPrevious = true;
        }
        track.count = (int)track.pitches.size();
        track.confirmed = true;
        std::vector<ClassicNote> notes;
        for (const auto& piece : splitTrack (ctx, track))
        {
            auto note = buildClassicNote (ctx, piece);
            // Velocity depends on the note's own confidence here, since a stroke gives too few
            // notes to rank. Confidence 0.3 gives x = 0.6, and anything from 0.5 up gives
            // velocityMax.
            const double x = std::clamp (2.0 * note.confidence, 0.0, 1.0);
            note.velocity = (int)std::lround (settings.velocityMin + (settings.velocityMax - settings.velocityMin) * x);
            notes.push_back (std::move (note));
        }
        return notes;
    }
} // namespace quillotone::extract
