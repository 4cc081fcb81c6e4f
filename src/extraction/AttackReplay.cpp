#include "extraction/AttackReplay.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace quillotone::extract
{
    namespace
    {
        // Removes the straight line that fits x best (a decay or a slow drift says nothing about
        // an attack's shape) and returns what is left's spread.
        double detrend (std::vector<double>& x)
        {
            const size_t n = x.size();
            if (n < 3)
                return 0.0;
            const double mid = (double)(n - 1) / 2.0;
            double mean = 0.0;
            for (double v : x)
                mean += v;
            mean /= (double)n;
            double sxy = 0.0, sxx = 0.0;
            for (size_t k = 0; k < n; ++k)
            {
                sxy += ((double)k - mid) * (x[k] - mean);
                sxx += ((double)k - mid) * ((double)k - mid);
            }
            const double slope = sxx > 0.0 ? sxy / sxx : 0.0;
            double ss = 0.0;
            for (size_t k = 0; k < n; ++k)
            {
                x[k] -= mean + slope * ((double)k - mid);
                ss += x[k] * x[k];
            }
            return std::sqrt (ss / (double)n);
        }

        double correlation (const std::vector<double>& x, const std::vector<double>& y, double sx, double sy)
        {
            if (!(sx > 0.0) || !(sy > 0.0))
                return 0.0;
            double s = 0.0;
            for (size_t k = 0; k < x.size(); ++k)
                s += x[k] * y[k];
            return s / ((double)x.size() * sx * sy);
        }

        // Reads frames [from, from + count) into level and pitch; an unvoiced frame (two voices
        // overlapping) takes the pitch of the nearest voiced one before it, or after it at the
        // start. False when too few are voiced.
        bool readStretch (const std::vector<float>& frameDb, const std::vector<double>& pitch, int from, int count,
                          std::vector<double>& level, std::vector<double>& notes, double& meanPitch)
        {
            level.resize ((size_t)count);
            notes.resize ((size_t)count);
            meanPitch = 0.0;
            int voiced = 0, firstVoiced = -1;
            for (int k = 0; k < count; ++k)
            {
                const double p = pitch[(size_t)(from + k)];
                level[(size_t)k] = frameDb[(size_t)(from + k)];
                notes[(size_t)k] = p;
                if (p >= 0.0)
                {
                    ++voiced;
                    meanPitch += p;
                    if (firstVoiced < 0)
                        firstVoiced = k;
                }
            }
            if (voiced * 10 < count * 6)
                return false;
            meanPitch /= voiced;
            for (int k = 0; k < count; ++k)
                if (notes[(size_t)k] < 0.0)
                    notes[(size_t)k] = k < firstVoiced ? notes[(size_t)firstVoiced] : notes[(size_t)k - 1];
            return true;
        }
    } // namespace

    namespace
    {
        // The shape of the attack that began at one frame, and how well later stretches match it.
        struct AttackShape
        {
            const std::vector<float>& frameDb;
            const std::vector<double>& pitch;
            const AttackReplayOptions& opt;
            int a = 1, b = 4, length = 3, earliest = 4, shortestCycle = 2;
            std::vector<double> templateLevel, templatePitch, level, notes;
            double templateMean = 0.0, levelSpread = 0.0, pitchSpread = 0.0;

            AttackShape (const std::vector<float>& db, const std::vector<double>& p, double hopSec,
                         const AttackReplayOptions& o)
                : frameDb (db), pitch (p), opt (o)
            {
                a = std::max (1, (int)std::lround (opt.templateFromSec / hopSec));
                b = std::max (a + 3, (int)std::lround (opt.templateToSec / hopSec));
                length = b - a;
                earliest = std::max (b, (int)std::lround (opt.earliestSec / hopSec));
                shortestCycle = std::max (2, (int)std::lround (0.08 / hopSec));
            }

            // False when the attack at fromFrame has too little shape to match, or when its pitch
            // shape comes round again within the attack itself: a vibrato repeats all through the
            // note, and a swell of its level that comes again where the vibrato is in the same
            // phase is not the note played again (the level alone need not repeat with it).
            bool take (int fromFrame, int toFrame)
            {
                if (fromFrame < 0 || fromFrame + b > toFrame || toFrame > (int)pitch.size())
                    return false;
                if (!readStretch (frameDb, pitch, fromFrame + a, length, templateLevel, templatePitch, templateMean))
                    return false;
                // A stretch that still holds the way in from another note is no attack's shape.
                for (double p : templatePitch)
                    if (std::abs (p - templateMean) > 0.45)
                        return false;
                levelSpread = detrend (templateLevel);
                pitchSpread = detrend (templatePitch);
                if (levelSpread < opt.leastLevelSpreadDb || pitchSpread < opt.leastPitchSpread)
                    return false;
                for (int r = fromFrame + shortestCycle; r < fromFrame + earliest && r + b <= toFrame; ++r)
                    if (match (r, true) >= 0.0)
                        return false;
                return true;
            }

            // How well the stretch from frame r matches the attack; below 0 when it does not.
            // pitchOnly: the pitch shape alone is compared.
            double match (int r, bool pitchOnly = false)
            {
                double mean = 0.0;
                if (r < 0 || r + b > (int)pitch.size() ||
                    !readStretch (frameDb, pitch, r + a, length, level, notes, mean))
                    return -1.0;
                if (std::abs (mean - templateMean) > opt.pitchAgrees)
                    return -1.0;
                const double ls = detrend (level);
                const double ps = detrend (notes);
                const double lc = pitchOnly ? 1.0 : correlation (level, templateLevel, ls, levelSpread);
                if (lc < opt.levelMatch)
                    return -1.0;
                const double pc = correlation (notes, templatePitch, ps, pitchSpread);
                if (pc < opt.pitchMatch)
                    return -1.0;
                return lc + pc;
            }
        };
    } // namespace

    std::vector<int> findAttackReplays (const std::vector<float>& frameDb, const std::vector<double>& pitch,
                                        int fromFrame, int toFrame, double hopSec, const AttackReplayOptions& opt)
    {
        std::vector<int> replays;
        if (!(hopSec > 0.0) || frameDb.size() != pitch.size())
            return replays;
        AttackShape shape (frameDb, pitch, hopSec, opt);
        toFrame = std::min (toFrame, (int)pitch.size());
        if (fromFrame < 0 || toFrame - fromFrame < shape.earliest + shape.b || !shape.take (fromFrame, toFrame))
            return replays;

        // Scores of every frame that could start the attack again; then the best of each
        // neighbourhood, at least the earliest distance from the note's start and each other.
        std::vector<std::pair<double, int>> scored;
        for (int r = fromFrame + shape.earliest; r + shape.b <= toFrame; ++r)
            if (const double score = shape.match (r); score >= 0.0)
                scored.push_back ({score, r});
        std::sort (scored.begin(), scored.end(), [] (const auto& x, const auto& y) { return x.first > y.first; });
        for (const auto& [score, r] : scored)
        {
            bool clear = true;
            for (int taken : replays)
                clear = clear && std::abs (r - taken) >= shape.earliest;
            if (clear)
                replays.push_back (r);
        }
        std::sort (replays.begin(), replays.end());
        return replays;
    }

    int refineAttackReplay (const std::vector<float>& frameDb, const std::vector<double>& pitch, int fromFrame, int lo,
                            int hi, double hopSec, const AttackReplayOptions& opt)
    {
        if (!(hopSec > 0.0) || frameDb.size() != pitch.size())
            return -1;
        AttackShape shape (frameDb, pitch, hopSec, opt);
        lo = std::max (lo, fromFrame + shape.earliest);
        hi = std::min (hi, (int)pitch.size() - shape.b);
        if (hi < lo || !shape.take (fromFrame, std::min ((int)pitch.size(), hi + shape.b)))
            return -1;
        int best = -2;
        double bestScore = -1.0;
        for (int r = lo; r <= hi; ++r)
            if (const double score = shape.match (r); score > bestScore)
            {
                bestScore = score;
                best = r;
            }
        return bestScore >= 0.0 ? best : -2;
    }

    void appendNoteCutAt (std::vector<ExtractedNote>& out, std::vector<size_t>& parts, const ExtractedNote& note,
                          const std::vector<std::pair<double, double>>& cuts, double secondsPerBeat, double startBeat)
    {
        ExtractedNote rest = note;
        for (const auto& [cut, end] : cuts)
        {
            auto [before, after] = splitExtractedNote (rest, cut / secondsPerBeat + startBeat);
            if (end < cut)
                before = splitExtractedNote (before, end / secondsPerBeat + startBeat).first;
            parts.push_back (out.size());
            out.push_back (std::move (before));
            rest = std::move (after);
        }
        parts.push_back (out.size());
        out.push_back (std::move (rest));
    }

    std::pair<ExtractedNote, ExtractedNote> splitExtractedNote (const ExtractedNote& note, double cutBeat)
    {
        ExtractedNote first = note, second = note;
        const double length = std::max (note.lengthBeats, 1e-9);
        const double at = std::clamp ((cutBeat - note.startBeat) / length, 0.0, 1.0);
        first.lengthBeats = std::max (note.lengthBeats * at, 0.001);
        second.startBeat = note.startBeat + note.lengthBeats * at;
        second.lengthBeats = std::max (note.lengthBeats * (1.0 - at), 0.001);

        // The curve's value at the cut, along the line between its neighbours.
        ExtractedPitchPoint cut{at, 0.0, 0.0};
        const auto& curve = note.pitchCurve;
        if (!curve.empty())
        {
            cut = curve.back();
            for (size_t k = 0; k < curve.size(); ++k)
                if (curve[k].t >= at)
                {
                    cut = curve[k];
                    if (k > 0 && curve[k].t > curve[k - 1].t)
                    {
                        const double f = (at - curve[k - 1].t) / (curve[k].t - curve[k - 1].t);
                        cut.cents = curve[k - 1].cents + f * (curve[k].cents - curve[k - 1].cents);
                        cut.clarity = curve[k - 1].clarity + f * (curve[k].clarity - curve[k - 1].clarity);
                    }
                    break;
                }
            cut.t = at;
        }
        first.pitchCurve.clear();
        second.pitchCurve.clear();
        if (!curve.empty())
        {
            for (const auto& p : curve)
                if (p.t < at && at > 0.0)
                    first.pitchCurve.push_back ({p.t / at, p.cents, p.clarity});
            first.pitchCurve.push_back ({1.0, cut.cents, cut.clarity});
            if (first.pitchCurve.front().t > 0.0)
                first.pitchCurve.insert (first.pitchCurve.begin(),
                                         {0.0, first.pitchCurve.front().cents, first.pitchCurve.front().clarity});
            second.pitchCurve.push_back ({0.0, cut.cents, cut.clarity});
            for (const auto& p : curve)
                if (p.t > at && at < 1.0)
                    second.pitchCurve.push_back ({(p.t - at) / (1.0 - at), p.cents, p.clarity});
            if (second.pitchCurve.back().t < 1.0)
                second.pitchCurve.push_back ({1.0, second.pitchCurve.back().cents, second.pitchCurve.back().clarity});
        }
        return {std::move (first), std::move (second)};
    }

    void splitNotesAtAttackReplays (std::vector<ExtractedNote>& notes, std::vector<SegmentedNoteFacts>& facts,
                                    const PitchEvidence& ev, const std::vector<double>& pitch, double tempoBpm,
                                    double startBeat)
    {
        if (notes.size() != facts.size() || notes.empty() || !(ev.sampleRate > 0.0) || ev.hop < 1)
            return;
        const double h = ev.hop / ev.sampleRate;
        // The level around each frame's centre over about 93 ms, from the blocks, whatever the
        // analysis window (a low pitch floor's long window would smooth the shape away).
        const size_t count = ev.frames.size();
        std::vector<double> power (count + 1, 0.0);
        for (size_t j = 0; j < count; ++j)
            power[j + 1] = power[j] + std::pow (10.0, ev.frames[j].blockDb / 10.0);
        const int centreShift = (int)std::lround ((double)(ev.centreOffset - ev.startOffset) / ev.hop);
        const int halfSpan = std::max (1, (int)std::lround (0.0465 / h));
        std::vector<float> frameDb (count);
        for (size_t i = 0; i < count; ++i)
        {
            const int c = (int)i + centreShift;
            const int lo = std::clamp (c - halfSpan, 0, (int)count), hi = std::clamp (c + halfSpan, 0, (int)count);
            const double mean = hi > lo ? (power[(size_t)hi] - power[(size_t)lo]) / (hi - lo) : 0.0;
            frameDb[i] = (float)(10.0 * std::log10 (mean + 1e-12));
        }
        // The first frame whose window is centred at or after t.
        auto frameAt = [&] (double t)
        {
            const double f = (t * ev.sampleRate - ev.centreOffset - (double)ev.firstFrameSample) / ev.hop;
            return (int)std::clamp (std::ceil (f - 1e-9), 0.0, (double)ev.frames.size());
        };
        auto timeOf = [&] (int i)
        { return (double)(ev.centreOffset + (int64_t)ev.hop * i + ev.firstFrameSample) / ev.sampleRate; };

        // A note played again at once, found from its level, often starts late: its attack hides
        // under the release until it is well under way. The previous attack's shape shows where.
        for (size_t k = 1; k < notes.size(); ++k)
        {
            auto& prev = facts[k - 1];
            auto& f = facts[k];
            if (!f.startedByOnset || f.start - prev.end > 0.015 || std::abs (f.pitch - prev.pitch) >= 0.5)
                continue;
            const int prevFrom = frameAt (prev.start);
            const int at = frameAt (f.start);
            const int r = refineAttackReplay (frameDb, pitch, prevFrom, at - (int)std::lround (0.06 / h),
                                              at + (int)std::lround (0.02 / h), h);
            // Only an attack with a clear pitch shape of its own (a scoop, a vibrato's start) is
            // trusted to veto an onset: a plain tone's faint shape may well not come back.
            AttackReplayOptions strict;
            strict.leastPitchSpread = 0.1;
            strict.leastLevelSpreadDb = 0.75;
            if (r == -2 && refineAttackReplay (frameDb, pitch, prevFrom, at - (int)std::lround (0.06 / h),
                                               at + (int)std::lround (0.02 / h), h, strict) == -2)
            {
                // The attack had a shape of its own and the sound after this "onset" does not
                // start it over: a ripple in the held note (a sample's loop, a chorus's beating).
                joinExtractedNotes (notes[k - 1], notes[k]);
                prev.end = std::max (prev.end, f.end);
                prev.loudestDb = std::max (prev.loudestDb, f.loudestDb);
                notes.erase (notes.begin() + (std::ptrdiff_t)k);
                facts.erase (facts.begin() + (std::ptrdiff_t)k);
                --k;
                continue;
            }
            if (r < 0)
                continue;
            const double cutSec = prev.start + (timeOf (r) - timeOf (prevFrom));
            if (cutSec <= prev.start + 0.05 || cutSec >= f.end - 0.05)
                continue;
            auto joined = notes[k - 1];
            joinExtractedNotes (joined, notes[k]);
            std::tie (notes[k - 1], notes[k]) = splitExtractedNote (joined, cutSec * tempoBpm / 60.0 + startBeat);
            prev.end = cutSec;
            f.start = cutSec;
        }

        std::vector<ExtractedNote> outNotes;
        std::vector<SegmentedNoteFacts> outFacts;
        outNotes.reserve (notes.size());
        outFacts.reserve (facts.size());
        for (size_t k = 0; k < notes.size(); ++k)
        {
            const auto& f = facts[k];
            const int from = frameAt (f.start);
            const int to = std::min (frameAt (f.end), (int)pitch.size());
            auto replays = findAttackReplays (frameDb, pitch, from, to, h);
            ExtractedNote rest = std::move (notes[k]);
            SegmentedNoteFacts restFacts = f;
            for (int r : replays)
            {
                // The replay's frame stands to the note's first frame as its start to the note's.
                const double cutSec = f.start + (timeOf (r) - timeOf (from));
                if (cutSec <= restFacts.start || cutSec >= restFacts.end)
                    continue;
                auto [before, after] = splitExtractedNote (rest, cutSec * tempoBpm / 60.0 + startBeat);
                SegmentedNoteFacts beforeFacts = restFacts;
                beforeFacts.end = cutSec;
                outNotes.push_back (std::move (before));
                outFacts.push_back (beforeFacts);
                rest = std::move (after);
                restFacts.start = cutSec;
                restFacts.startedByOnset = true;
                restFacts.leadInDb = restFacts.loudestDb;
            }
            outNotes.push_back (std::move (rest));
            outFacts.push_back (restFacts);
        }
        notes = std::move (outNotes);
        facts = std::move (outFacts);
    }
} // namespace quillotone::extract
