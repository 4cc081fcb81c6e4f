/*
 * Cleans up what the classic engine reads, at three levels: one column's candidates and picks,
 * whole tracks, and finished notes. Column functions filter out partials and decide whether the
 * single live track stays on its line or gives way to a challenger that the caller holds between
 * columns. Attack columns come from the raw grid, and track cutting, note starts and note joining
 * then find them in the context by binary search, so that list must stay in ascending order. Units
 * change along the way: rows for candidates, fractional MIDI for picks and tracks, beats for
 * notes.
 */
#include "extraction/ClassicExtractor.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    // Tests each candidate against the ones below it, which is why the input must be sorted lowest
    // first. The comparison runs over the input and not over the kept list, so a candidate that
    // was itself dropped can still explain a higher one.
    std::vector<double> dropExplainedHarmonics (const ClassicGridContext& ctx, int column, const std::vector<double>& candidates)
    {
        const auto& s = ctx.settings;
        // Cents become rows here: 80 cents at 4 rows per semitone give a reach of 3.2 rows either
        // side of a harmonic.
        const double reach = s.explainedHarmonicCents / 100.0 * ctx.view.rowsPerSemitone;
        std::vector<double> kept;
        for (size_t i = 0; i < candidates.size(); ++i) // lowest first
        {
            const double p = candidates[i];
            const float lp = sampleSpectralGrid (ctx.view, column, p);
            const double sp = harmonicSalience (ctx, column, p);
            bool explained = false;
            for (size_t j = 0; j < i && !explained; ++j)
            {
                const double q = candidates[j];
                const float lq = sampleSpectralGrid (ctx.view, column, q);
                // A weak lower peak must not swallow a real note, so it has to pass the absolute
                // level, the level relative to the partial and the salience share before its
                // harmonics are looked at.
                if (lq < s.explainingLevel || lq < s.explainingLevel * lp
                    || harmonicSalience (ctx, column, q) < s.explainingSalience * sp)
                    continue;
                // Index 0 is the fundamental itself, so the search starts at index 1, the second
                // harmonic.
                for (size_t h = 1; h < ctx.harmonicOffsets.size() && !explained; ++h)
                    explained = std::abs (p - q - ctx.harmonicOffsets[h]) <= reach;
            }
            if (!explained)
                kept.push_back (p);
        }
        return kept;
    }
} // namespace quillotone::extract

namespace quillotone::extract
{
    namespace
    {
        // The length test uses the stored pitches, which include filled gap columns, and not the
        // count field.
        bool worthANote (const ClassicGridContext& ctx, const ClassicTrack& t)
        {
            return t.confirmed && (int)t.pitches.size() >= ctx.minNoteColumns;
        }
    } // namespace

    // Replaces the front pick with the strongest candidate within reach of the live track,
    // provided its salience is close enough to the pick's. With no pick, no live track or a hold
    // share of 0 the picks come back unchanged. The live track must already hold at least one
    // pitch.
    std::vector<PickedPitch> keepMonoLine (const ClassicGridContext& ctx, int column, const std::vector<double>& candidates,
                                           std::vector<PickedPitch> picked, const std::vector<ClassicTrack>& live)
    {
        const auto& s = ctx.settings;
        if (picked.empty() || live.empty() || s.lineHoldShare <= 0.0)
            return picked;
        const auto& t = live.front();
        // Reach grows with the gap up to the bridge limit, and that limit never falls below one
        // column's jump. With 85 cents per column and a 200 cent limit, no gap gives 0.85
        // semitones, while a gap of 2 gives 2.55, cut to 2.0.
        double allowance = (t.gap + 1) * s.maxJumpCents / 100.0;
        if (s.maxBridgeCents > 0.0)
            allowance = std::min (allowance, std::max (s.maxBridgeCents, s.maxJumpCents) / 100.0);
        const double last = t.pitches.back();
        if (std::abs (picked.front().pitch - last) < allowance)
            return picked;
        // The same column weight applies to every candidate, and it is 1 when the grid carries no
        // column levels.
        const double w = ctx.columnWeights.empty() ? 1.0 : (double)ctx.columnWeights[(size_t)column];
        double best = 0.0;
        PickedPitch hold;
        for (double row : candidates)
        {
            const double pitch = row / ctx.view.rowsPerSemitone + ctx.view.baseNote;
            if (!(std::abs (pitch - last) < allowance))
                continue;
            const double sal = harmonicSalience (ctx, column, row) * w;
            // The strict comparison with best, which starts at 0, leaves a tie with the lower
            // candidate and never holds one of zero salience.
            if (sal >= s.minSalience && sal >= s.lineHoldShare * picked.front().salience && sal > best)
                best = sal, hold = {pitch, (float)sal};
        }
        if (best > 0.0)
            picked.front() = hold;
        return picked;
    }

    // Counts an unbroken run of picks that the live track refused. A column without a pick, or one
    // whose pick the live track took, clears the challenger, so the run has to start again.
    void handOverMonoTrack (const ClassicGridContext& ctx, int column, const std::vector<PickedPitch>& picked, bool liveTookPick,
                            std::vector<ClassicTrack>& live, std::vector<ClassicTrack>& finished, ClassicTrack& challenger)
    {
        const auto& s = ctx.settings;
        if (live.empty() || liveTookPick || picked.empty())
        {
            challenger = {};
            return;
        }
        auto p = picked.front();
        // An octave flicker of the new note still continues it (the octave check settles it later).
        if (challenger.count > 0)
            p.pitch -= 12.0 * std::round ((p.pitch - challenger.pitches.back()) / 12.0);
        // The challenger must end exactly at the previous column and lie within one column's jump;
        // otherwise this pick starts a new run.
        const bool continues = challenger.count > 0 && challenger.startColumn + (int)challenger.pitches.size() == column
                               && std::abs (p.pitch - challenger.pitches.back()) < s.maxJumpCents / 100.0;
        if (!continues)
        {
            challenger = {};
            challenger.startColumn = column;
        }
        challenger.pitches.push_back (p.pitch);
        challenger.saliences.push_back (p.salience);
        if (++challenger.count < s.confirmColumns)
            return;
        // A steady new pitch the live track cannot reach: the old note has ended where it began.
        challenger.confirmed = true;
        // The old track has to be moved out before the assignment below overwrites the live list.
        // If it is unconfirmed or too short it is discarded there.
        if (worthANote (ctx, live.front()))
            finished.push_back (std::move (live.front()));
        live.assign (1, std::move (challenger));
        challenger = {};
    }

    // Returns local peaks of the share of rising rows that also stand out from their surroundings.
    // The first and last columns cannot be attacks, as a peak needs a neighbour on each side.
    std::vector<int> findOnsetColumns (const SpectralGridView& v, const ClassicExtractorSettings& s)
    {
        if (v.data == nullptr || v.columnLevels == nullptr || v.columns < 3 || s.onsetRowRise <= 0.0f)
            return {};
        const int C = v.columns, R = v.rows;
        // The share of rows whose absolute level rose clearly since the last column: an attack
        // lights up the whole column, a steady tone's tremolo only its partials.
        std::vector<float> novelty ((size_t)C, 0.0f);
        for (int c = 1; c < C; ++c)
        {
            const float* a = v.data + (size_t)(c - 1) * (size_t)R;
            const float* b = v.data + (size_t)c * (size_t)R;
            const float la = v.columnLevels[c - 1], lb = v.columnLevels[c];
            int rising = 0;
            for (int r = 0; r < R; ++r)
                rising += b[r] * lb - a[r] * la > s.onsetRowRise ? 1 : 0;
            novelty[(size_t)c] = (float)rising / (float)R;
        }
        const double spc = v.columns > 0 ? (v.endBeat - v.startBeat) / v.columns * 60.0 / (v.tempo > 0.0 ? v.tempo : 120.0) : 0.0;
        const int half = std::max (1, (int)std::lround (s.onsetContextMs / 1000.0 / std::max (spc, 1e-9)));
        std::vector<int> onsets;
        std::vector<float> window;
        for (int c = 1; c + 1 < C; ++c)
        {
            const float x = novelty[(size_t)c];
            // On a plateau of equal values the last column wins. With 348 rows and a share of
            // 0.07, at least 25 rows must rise.
            if (x < s.onsetMinShare || x < novelty[(size_t)c - 1] || !(x > novelty[(size_t)c + 1]))
                continue;
            window.assign (novelty.begin() + std::max (0, c - half), novelty.begin() + std::min (C, c + half + 1));
            // The partial sort reorders its input, hence a fresh copy of the window for each peak.
            // Around silence the median is 0 and the minimum share alone decides.
            std::nth_element (window.begin(), window.begin() + (long)window.size() / 2, window.end());
            if (x >= s.onsetOverMedian * window[window.size() / 2])
                onsets.push_back (c);
        }
        return onsets;
    }

    // Example with a shortest note of 6 columns: a piece of 30 columns from column 100 and attacks
    // at 103, 110, 113 and 128 is cut at 110 alone. 103 and 128 lie too near the ends, and 113 too
    // near the previous cut.
    std::vector<ClassicTrack> splitAtReattacks (const ClassicGridContext& ctx, const ClassicTrack& piece)
    {
        const int n = (int)piece.pitches.size();
        std::vector<int> cuts;
        const auto from = std::lower_bound (ctx.onsetColumns.begin(), ctx.onsetColumns.end(), piece.startColumn + ctx.minNoteColumns);
        for (auto it = from; it != ctx.onsetColumns.end() && *it <= piece.startColumn + n - ctx.minNoteColumns; ++it)
            if (cuts.empty() || *it - piece.startColumn - cuts.back() >= ctx.minNoteColumns)
                cuts.push_back (*it - piece.startColumn);
        if (cuts.empty())
            return {piece};
        std::vector<ClassicTrack> out;
        int at = 0;
        // The piece's end serves as a last cut, so the loop also emits the part after the final
        // attack.
        cuts.push_back (n);
        for (int to : cuts)
        {
            ClassicTrack p;
            p.startColumn = piece.startColumn + at;
            p.pitches.assign (piece.pitches.begin() + at, piece.pitches.begin() + to);
            p.saliences.assign (piece.saliences.begin() + at, piece.saliences.begin() + to);
            p.count = to - at;
            p.confirmed = true;
            out.push_back (std::move (p));
            at = to;
        }
        return out;
    }

    int onsetBefore (const ClassicGridContext& ctx, int column)
    {
        const int reach = std::max (1, (int)std::lround (ctx.settings.onsetLeadMs / 1000.0 / std::max (ctx.secondsPerColumn, 1e-9)));
        // Stepping back from the first attack after the column gives the latest one at or before
        // it. At 10 ms per column and a 60 ms lead, column 50 moves to an attack at 45 but not to
        // one at 43.
        auto it = std::upper_bound (ctx.onsetColumns.begin(), ctx.onsetColumns.end(), column);
        if (it == ctx.onsetColumns.begin())
            return column;
        --it;
        return column - *it <= reach ? *it : column;
    }
} // namespace quillotone::extract

namespace quillotone::extract
{
    // Compares whole-semitone pitches and ignores loudness. Marks are set first and applied
    // afterwards, so a note already marked still counts as the lower note for others: of 40, 59
    // and 78 sounding together, 59 goes because of 40 and 78 because of 59.
    void dropHarmonicNotes (std::vector<ClassicNote>& notes, double nearBeats)
    {
        // Semitones above a note at which its harmonics 2..8 sound.
        static constexpr int harmonicSteps[] = {12, 19, 24, 28, 31, 34, 36};
        std::vector<bool> drop (notes.size(), false);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& n = notes[i];
            for (size_t j = 0; j < notes.size() && !drop[i]; ++j)
            {
                const auto& m = notes[j];
                if (i == j || m.start > n.start + n.length + nearBeats || m.start + m.length < n.start - nearBeats)
                    continue;
                for (int step : harmonicSteps)
                    if (n.pitch - m.pitch == step)
                        drop[i] = true;
            }
        }
        size_t kept = 0;
        for (size_t i = 0; i < notes.size(); ++i)
            if (!drop[i])
                notes[kept++] = std::move (notes[i]);
        notes.resize (kept);
    }
} // namespace quillotone::extract

namespace quillotone::extract
{
    namespace
    {
        // Curve values are semitones relative to the note's pitch, and each point weighs the same
        // whatever its spacing: pitch 60 with values 0.2 and 0.4 gives 60.3.
        double meanPitch (const ClassicNote& n)
        {
            if (n.curve.empty())
                return n.pitch;
            double sum = 0.0;
            for (const auto& c : n.curve)
                sum += c.value;
            return n.pitch + sum / (double)n.curve.size();
        }
    } // namespace

    void tidyMonoLine (std::vector<ClassicNote>& notes, const ClassicGridContext& ctx)
    {
        const auto& s = ctx.settings;
        // A join gap of 0 switches off the blip removal as well as the joining.
        if (notes.size() < 2 || !(s.lineJoinGapMs > 0.0))
            return;
        std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
        const double beatsPerSecond = (ctx.view.tempo > 0.0 ? ctx.view.tempo : 120.0) / 60.0;
        const double gapBeats = s.lineJoinGapMs / 1000.0 * beatsPerSecond;
        const double span = ctx.view.endBeat - ctx.view.startBeat;
        const double beatsPerColumn = ctx.view.columns > 0 ? span / ctx.view.columns : 0.0;
        // Looks for an attack within three columns of the beat: column 40.5 searches 37 to 44.
        // Without attack columns it finds none, so joining is not held back.
        auto attackNear = [&] (double beat)
        {
            if (!(beatsPerColumn > 0.0))
                return false;
            const double column = (beat - ctx.view.startBeat) / beatsPerColumn;
            const auto it = std::lower_bound (ctx.onsetColumns.begin(), ctx.onsetColumns.end(), (int)std::floor (column) - 3);
            return it != ctx.onsetColumns.end() && *it <= (int)std::ceil (column) + 3;
        };

        // A short blip far above or below both neighbours is a partial that won a few columns.
        const double blipBeats = s.lineBlipMs / 1000.0 * beatsPerSecond;
        std::vector<ClassicNote> kept;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& n = notes[i];
            const bool hasBefore = i > 0, hasAfter = i + 1 < notes.size();
            // A missing neighbour counts as far away, so a blip at either end of the line is
            // judged by its one neighbour.
            const bool farFromBefore = !hasBefore || std::abs (n.pitch - notes[i - 1].pitch) >= s.lineBlipSemitones;
            const bool farFromAfter = !hasAfter || std::abs (n.pitch - notes[i + 1].pitch) >= s.lineBlipSemitones;
            if (n.length < blipBeats && (hasBefore || hasAfter) && farFromBefore && farFromAfter)
                continue;
            kept.push_back (n);
        }

        // Pieces of one held note that a dropout or a vibrato swing cut apart join again (one of
        // them short: two long notes back to back are a note played again).
        std::vector<ClassicNote> joined;
        for (auto& n : kept)
        {
            if (!joined.empty())
            {
                // The comparison is with the note joined so far, so several fragments can merge in
                // turn. Overlapping notes give a negative gap and pass the gap test.
                auto& last = joined.back();
                const double gap = n.start - (last.start + last.length);
                if (gap <= gapBeats && std::min (n.length, last.length) < blipBeats
                    && std::abs (meanPitch (n) - meanPitch (last)) < s.lineJoinSemitones && !attackNear (n.start))
                {
                    const double end = std::max (last.start + last.length, n.start + n.length);
                    const bool laterLonger = n.length > last.length;
                    // Both curves onto the joined span, relative to the longer piece's pitch.
                    const int pitch = laterLonger ? n.pitch : last.pitch;
                    std::vector<ClassicCurvePoint> curve;
                    for (const auto* part : {&last, &n})
                        for (auto c : part->curve)
                        {
                            // Uses the earlier piece's old length, so it must run before that
                            // length is updated below. Pieces of 0 to 1 and 1 to 1.25 beats put
                            // the second one's start at 0.8. If their pitches are 60 and 61, its
                            // value of -0.6 becomes 0.4.
                            c.t = (part->start + c.t * part->length - last.start) / (end - last.start);
                            c.value += part->pitch - pitch;
                            c.hasHandles = false;
                            c.inDx = c.inDy = c.outDx = c.outDy = 0.0;
                            curve.push_back (c);
                        }
                    const double total = last.length + n.length;
                    // Weights each confidence by its piece's length, leaving out the gap between
                    // them.
                    last.confidence = total > 0.0 ? (last.confidence * last.length + n.confidence * n.length) / total : last.confidence;
                    last.pitch = pitch;
                    last.length = end - last.start;
                    last.curve = std::move (curve);
                    continue;
                }
            }
            joined.push_back (std::move (n));
        }
        notes = std::move (joined);
    }
} // namespace quillotone::extract
