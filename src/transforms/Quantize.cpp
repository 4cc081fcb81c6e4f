/*
 * Moves notes towards a beat grid, then optionally loosens them with seeded random offsets.
 * quantizeNotes sorts by start, finds each note's offset to a straight, swung or triplet line,
 * evens the offsets inside chords and only then writes starts and lengths. Humanizing works on
 * those new starts. The sorted order must hold to the end, because the reported shifts pair each
 * note with its old start by index.
 */
#include "transforms/Quantize.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace quillotone
{
namespace
{
// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double roundAway (double v) noexcept { return v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5); }

struct Candidate
{
    // The tolerance is half the spacing around the target; moveTo scales it by the window setting.
    double target, tolerance;
};

Candidate straightCandidate (double t, double step, float swing)
{
    const double pair = 2.0 * step;
    const double cellStart = std::floor (t / pair) * pair;
    // Swing moves the off-beat within a pair of steps. With step 0.25 it lies at 0.25 for swing 0
    // and at one third for swing 1.
    const double off = cellStart + (swing / 6.0 + 0.5) * pair;
    const double cellEnd = cellStart + pair;
    double target = std::abs (t - cellStart) <= std::abs (t - off) ? cellStart : off;
    if (std::abs (cellEnd - t) < std::abs (target - t))
        target = cellEnd;
    // Swing makes the two gaps unequal, so the tolerance follows the gap t is in: at swing 1 and
    // step 0.25, 0.3 gets about 0.167 and 0.45 about 0.083.
    const double interval = t <= off ? off - cellStart : cellEnd - off;
    return { target, std::max (interval / 2.0, 1e-9) };
}

Candidate chooseTarget (double t, double step, const QuantizeSettings& s)
{
    const double pair = 2.0 * step;
    const double third = pair / 3.0;
    const Candidate triplet { roundAway (t / third) * third, pair / 6.0 };
    if (s.tupletMode == 1)
        return triplet;
    const auto straight = straightCandidate (t, step, s.swing);
    // The triplet line must be less than half as far away. With step 0.25, 0.16 goes to the
    // triplet at 0.167, but 0.2 stays with 0.25.
    if (s.tupletMode == 2 && std::abs (triplet.target - t) < std::abs (straight.target - t) / 2.0)
        return triplet;
    return straight;
}

// The move of t to its grid line, 0 outside the capture window.
double moveTo (double t, double step, const QuantizeSettings& s)
{
    const auto c = chooseTarget (t, step, s);
    const double d = c.target - t;
    return std::abs (d) > s.window * c.tolerance ? 0.0 : d;
}

// Piecewise linear from (0, 0) through the knots to (1, 1); knots must ascend. With the knot (0.5,
// 0.6), 0.25 maps to 0.3 and 0.75 to 0.8.
double remapTime (double t, const std::vector<std::pair<double, double>>& knots)
{
    double prevFrom = 0.0, prevTo = 0.0;
    for (const auto& [from, to] : knots)
    {
        if (from >= t)
        {
            if (from - prevFrom < 1e-12)
                return to;
            return prevTo + (t - prevFrom) / (from - prevFrom) * (to - prevTo);
        }
        prevFrom = from;
        prevTo = to;
    }
    if (1.0 - prevFrom < 1e-12)
        return 1.0;
    return prevTo + (t - prevFrom) / (1.0 - prevFrom) * (1.0 - prevTo);
}

// Marsaglia's polar method: normal values made in pairs, the second kept for the next call.
struct PolarNormal
{
    // Held by reference, so the engine must outlive this object, and each draw advances it.
    std::mt19937& engine;
    bool hasSpare = false;
    double spare = 0.0;

    double next()
    {
        if (hasSpare)
        {
            hasSpare = false;
            return spare;
        }
        std::uniform_real_distribution<double> u (-1.0, 1.0);
        double x, y, r;
        do
        {
            x = u (engine);
            y = u (engine);
            // Points outside the unit circle are redrawn, and so is the exact centre, where the
            // logarithm has no finite value.
            r = x * x + y * y;
        } while (r >= 1.0 || r == 0.0);
        const double f = std::sqrt (-2.0 * std::log (r) / r);
        spare = y * f;
        hasSpare = true;
        return x * f;
    }
};
} // namespace

// Hashes the ids in list order, so the same notes in another order give another seed. Shifts pick
// the bytes, which keeps the result independent of the machine's byte order.
std::uint32_t quantizeSeedOf (const std::vector<NoteData>& notes) noexcept
{
    std::uint32_t h = 0x811C9DC5u;
    for (const auto& n : notes)
    {
        const auto id = (std::uint32_t) n.id;
        for (int b = 0; b < 4; ++b)
        {
            h ^= (id >> (8 * b)) & 0xFFu;
            h *= 16777619u;
        }
    }
    return h;
}

int detectGridDivision (const std::vector<NoteData>& notes, const QuantizeSettings& s, bool ends)
{
    if (notes.empty())
        return 4;
    double lo = 1e300, hi = -1e300;
    for (const auto& n : notes)
    {
        const double x = ends ? n.startBeat + n.lengthBeats : n.startBeat;
        lo = std::min (lo, x);
        hi = std::max (hi, x);
    }
    // Few or closely packed notes can fit a coarse grid by chance, so divisions 1 and 2 need at
    // least four notes over two beats.
    const bool spread = notes.size() >= 4 && hi - lo >= 2.0;
    for (int d : { 1, 2, 4, 8 })
    {
        if (d <= 2 && !spread)
            continue;
        const double step = 1.0 / d, tolerance = std::min (0.35 / d, 0.0875);
        size_t fit = 0;
        for (const auto& n : notes)
        {
            const double x = ends ? n.startBeat + n.lengthBeats : n.startBeat;
            if (std::abs (x - straightCandidate (x, step, s.swing).target) <= tolerance)
                ++fit;
        }
        // Divisions run from coarse to fine and the first to hold 85 percent wins: of ten notes,
        // eight are too few and nine are enough.
        if (fit * 100 >= notes.size() * 85)
            return d;
    }
    return 4;
}

// Returns the fraction of the note at which an opening slide reaches its settled pitch, 0 meaning
// no such slide.
double detectScoopArrival (const NoteData& n, double maxF)
{
    if (n.pitchPoints.size() < 2 || n.lengthBeats <= 1e-9)
        return 0.0;
    const auto at = [&] (double f) { return n.pitchOffsetAtFraction (f); };
    std::vector<double> middle;
    for (int i = 0; i < 8; ++i)
        middle.push_back (at (0.50 + 0.04 * i));
    std::sort (middle.begin(), middle.end());
    // The settled pitch is read between 0.50 and 0.78 of the note; if it varies by more than 0.3
    // there, there is no level to arrive at.
    if (middle.back() - middle.front() > 0.3)
        return 0.0;
    const double settled = (middle[3] + middle[4]) / 2.0;
    const double p0 = at (0.0);
    if (std::abs (p0 - settled) < 0.5)
        return 0.0;
    const double direction = settled > p0 ? 1.0 : -1.0;
    maxF = std::clamp (maxF, 0.025, 0.6);
    int steps = 0, toward = 0;
    double previous = p0;
    for (int k = 1;; ++k)
    {
        const double f = 0.025 * k;
        if (f > maxF + 1e-12)
            return 0.0;
        const double p = at (f);
        ++steps;
        if ((p - previous) * direction >= -0.02)
            ++toward;
        previous = p;
        // Being near the settled pitch is not enough, since a curve may just be crossing it; the
        // next two steps must be nearly level too. Three quarters of the steps so far must have
        // headed towards it.
        if (std::abs (p - settled) <= 0.12 && std::abs (at (f + 0.025) - p) <= 0.08 && std::abs (at (f + 0.05) - at (f + 0.025)) <= 0.08)
            return toward * 4 >= steps * 3 ? f : 0.0;
    }
}

void remapNoteTimes (NoteData& n, const std::vector<std::pair<double, double>>& knots)
{
    const auto map = [&] (double t) { return remapTime (t, knots); };
    for (auto* list : { &n.pitchPoints, &n.pressurePoints, &n.slidePoints, &n.panPoints })
        for (auto& p : *list)
            p.time = map (p.time);
    for (auto& l : n.pitchLfos)
    {
        l.startTime = map (l.startTime);
        l.endTime = map (l.endTime);
        for (auto& p : l.generatedPoints)
            p.time = map (p.time);
    }
    for (auto& l : n.exprLfos)
    {
        l.startTime = map (l.startTime);
        l.endTime = map (l.endTime);
        for (auto& p : l.generatedPoints)
            p.time = map (p.time);
    }
}

QuantizeResult quantizeNotes (std::vector<NoteData> notes, const QuantizeSettings& s, double tempoBpm, std::uint32_t seed)
{
    QuantizeResult result;
    int sd = s.startDivisions, ed = s.endDivisions;
    if (s.timingOn && s.inferStartDivision)
        sd = detectGridDivision (notes, s, false);
    if (s.timingOn && s.inferEndDivision)
        ed = detectGridDivision (notes, s, true);
    result.startDivisions = notes.empty() ? 4 : sd;
    result.endDivisions = notes.empty() ? 4 : ed;
    // A stable sort keeps notes with equal starts in their given order.
    std::stable_sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
    std::vector<double> oldStarts;
    for (const auto& n : notes)
        oldStarts.push_back (n.startBeat);

    if (s.timingOn)
    {
        const double startStep = 1.0 / std::max (sd, 1), endStep = 1.0 / std::max (ed, 1);
        std::vector<double> offsets (notes.size(), 0.0);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& n = notes[i];
            double t = n.startBeat;
            if (s.scoopAware && s.startStrength > 0.0001f)
            {
                // Limits the slide to 0.16 seconds: at 120 bpm that is 0.32 beats, or 0.32 of a
                // one-beat note.
                const double maxF = tempoBpm > 1.0 ? std::max (tempoBpm * 0.16 / 60.0 / n.lengthBeats, 1e-9) : 0.35;
                // The arrival point is aimed at the grid, so the note's start lands ahead of the
                // line by the length of the slide.
                t = n.startBeat + detectScoopArrival (n, maxF) * n.lengthBeats;
            }
            offsets[i] = s.startStrength * moveTo (t, startStep, s);
        }
        if (s.keepChordsTogether)
        {
            const double gap = std::min (0.45 * startStep, 0.1);
            for (size_t from = 0; from < notes.size();)
            {
                size_t to = from + 1;
                // Each start is compared with the one before it, so starts at 0, 0.08 and 0.16
                // form one chord when the gap is 0.1.
                while (to < notes.size() && oldStarts[to] - oldStarts[to - 1] <= gap)
                    ++to;
                if (to - from >= 2)
                {
                    // Sharing the smallest move keeps the spacing inside the chord. One note that
                    // stays put holds the whole chord in place.
                    double smallest = offsets[from];
                    for (size_t k = from + 1; k < to; ++k)
                        if (std::abs (offsets[k]) < std::abs (smallest))
                            smallest = offsets[k];
                    for (size_t k = from; k < to; ++k)
                        offsets[k] = smallest;
                }
                from = to;
            }
        }
        const double m = std::min (endStep, startStep) / 4.0;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            auto& n = notes[i];
            const double start = n.startBeat, oldEnd = start + n.lengthBeats, oldLength = n.lengthBeats;
            const double newStart = std::max (start + offsets[i], 0.0);
            // Without an anchor the end travels with the start, keeping the length before the end
            // is quantized.
            double newEnd = s.anchorEnd || s.anchorMidpoint ? oldEnd : oldEnd + (newStart - start);
            if (s.endStrength > 0.0001f && oldLength > m + 1e-12)
                if (const double d = moveTo (newEnd, endStep, s); d != 0.0)
                    newEnd = std::max (newEnd + s.endStrength * d, newStart + m);
            // An anchored end can fall before the new start; the floor keeps the length at 1/32
            // beat or more.
            const double length = std::max (newEnd - newStart, std::max (std::min (oldLength, m), 1.0 / 32.0));
            n.startBeat = newStart;
            n.lengthBeats = length;
            if (s.anchorMidpoint && length > 1e-9)
            {
                // A note from 1 to 2 now starting at 0.75 has its old middle, 1.5, at 0.6 of the
                // new length, so the curves are bent to put 0.5 there.
                const double f = ((start + oldEnd) / 2.0 - newStart) / length;
                if (f > 0.02 && f < 0.98 && std::abs (f - 0.5) > 1e-6)
                    remapNoteTimes (n, { { 0.5, f } });
            }
        }
    }

    if (s.humanizeOn && tempoBpm > 1.0)
    {
        const double beatsPerMs = tempoBpm / 60000.0;
        // Separate engines keep the timing offsets the same whether or not velocity is humanized.
        std::mt19937 first (seed), second (seed ^ 0x9E3779B9u);
        PolarNormal timing { first }, velocity { second };
        double drift = 0.0, previous = 0.0;
        for (auto& n : notes)
        {
            const double z1 = timing.next(), z2 = timing.next();
            // Drift keeps nine tenths of its last value, so it wanders slowly. Taking off part of
            // the previous offset makes neighbouring notes lean opposite ways.
            drift = 0.9 * drift + 0.45 * s.humanizeDriftMs * z1;
            const double offset = (s.humanizeJitterMs * z2 + drift) - 0.35 * previous;
            previous = offset;
            n.startBeat = std::max (n.startBeat + offset * beatsPerMs, 0.0);
            if (s.humanizeVelocity > 0.001f)
                n.velocity = std::clamp (n.velocity + (int) roundAway (velocity.next() * s.humanizeVelocity * 24.0), 1, 127);
        }
    }
    for (size_t i = 0; i < notes.size(); ++i)
        result.startShifts.push_back (notes[i].startBeat - oldStarts[i]);
    result.notes = std::move (notes);
    return result;
}

} // namespace quillotone
