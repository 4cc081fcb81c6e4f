/*
 * Turns a set of notes into a stepped sequence. generateArpeggio walks from the earliest start to
 * the latest end, lets patternIndex choose among the notes sounding at each step and records the
 * choice as a StepEvent. The events then become either separate notes, built from bare base copies
 * that may get sampled curves, or one long glide note whose pitch curve links them. The events
 * point into a local sorted vector, so it must not change until the output is built. The random
 * generator is local and seeded from the settings, so equal input gives equal output.
 */
#include "transforms/Arpeggiator.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace quillotone
{

namespace
{
// One sounding step, in beats. The source pointer is borrowed from generateArpeggio's sorted
// vector and later gives the index of its base by subtraction.
struct StepEvent
{
    double start = 0.0, length = 0.0;
    const NoteData* source = nullptr;
    int octave = 0;
    int velocity = 100;
};

PitchPoint point (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// The source's curves at a beat (its own reference for the fraction, LFOs over the lanes).
double bendAt (const NoteData& n, double beat) { return n.lengthBeats < 0.0001 ? 0.0 : n.pitchOffsetAt (beat); }

// Maps the running step counter k to a position among total choices. Only pattern 5 with more than
// one choice draws from rng.
int patternIndex (int pattern, int k, int total, std::mt19937& rng)
{
    if (total <= 1)
        return 0;
    const int r = k % total;
    const auto upDown = [&] {
        // The period leaves out a repeat of both turning points: a total of 4 gives period 6 and
        // the order 0 1 2 3 2 1.
        const int period = std::max (2 * total - 2, 1), q = k % period;
        return q < total ? q : period - q;
    };
    int idx = 0;
    switch (pattern)
    {
        case 0: idx = r; break;
        case 1: idx = total - r - 1; break;
        case 2: idx = upDown(); break;
        case 3: idx = total - upDown() - 1; break;
        // Even steps climb from the bottom and odd ones descend from the top: a total of 5 gives 0
        // 4 1 3 2.
        case 4: idx = (r % 2 == 0) ? r / 2 : total - r / 2 - 1; break;
        case 5: idx = (int) (rng() % (std::uint32_t) total); break;
        default: idx = 0; break;
    }
    return std::clamp (idx, 0, total - 1);
}

void addOrdered (std::vector<PitchPoint>& points, double t, double v)
{
    if (!points.empty() && points.back().time >= t)
        t = std::min (points.back().time + 0.0001, 1.0);
    points.push_back (point (t, v));
}

// Holds the outer values out to both ends: a single point at 0.3 becomes three equal ones at 0,
// 0.3 and 1.
void extendToEnds (std::vector<PitchPoint>& lane)
{
    if (lane.empty())
        return;
    if (lane.front().time > 0.0)
    {
        auto first = lane.front();
        first.time = 0.0;
        lane.insert (lane.begin(), first);
    }
    if (lane.back().time < 1.0)
    {
        auto last = lane.back();
        last.time = 1.0;
        lane.push_back (last);
    }
}

// Needs at least one event. The pitch points are semitone offsets from mid, two for the first
// event and three for each later one.
NoteData glideNote (const std::vector<StepEvent>& events, const ArpSettings& s, double step, double t1)
{
    std::vector<int> pitches;
    for (const auto& e : events)
        pitches.push_back (e.source->noteNumber + 12 * e.octave);
    int lo = 127, hi = 0;
    for (const int p : pitches)
        lo = std::min (lo, p), hi = std::max (hi, p);
    // Halfway between the extremes: pitches 60 and 67 give 63, with offsets -3 and +4.
    const int mid = std::clamp ((lo + hi) / 2, 0, 127);

    const auto& first = events.front();
    NoteData g = makeBaseArpNote (*first.source);
    g.noteNumber = mid;
    g.startBeat = first.start;
    g.lengthBeats = std::max (t1 - first.start, 0.01);
    g.velocity = first.velocity;
    const double glideTime = std::max (std::clamp (s.glide, 0.0, 1.0) * step, 0.002);
    const auto rel = [&g] (double x) { return std::clamp ((x - g.startBeat) / g.lengthBeats, 0.0, 1.0); };

    double previousEnd = 0.0, previousVE = 0.0;
    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& e = events[i];
        const double end = e.start + e.length, off = pitches[i] - mid;
        const double vS = off + bendAt (*e.source, e.start), vE = off + bendAt (*e.source, end);
        if (i == 0)
        {
            addOrdered (g.pitchPoints, 0.0, vS);
            addOrdered (g.pitchPoints, rel (end), vE);
        }
        else
        {
            // The ramp to the next pitch starts glideTime early, but not before the previous step
            // has ended. With step 0.25, gate 0.8 and glide 0.25 it would start at 0.1875 beat,
            // yet waits until 0.2.
            addOrdered (g.pitchPoints, rel (std::max (e.start - glideTime, previousEnd)), previousVE);
            addOrdered (g.pitchPoints, rel (e.start), vS);
            addOrdered (g.pitchPoints, rel (end), vE);
        }
        const bool bare = e.source->exprLfos.empty();
        const auto laneValue = [&] (const std::vector<PitchPoint>& lane, double fallback, double value)
        { return lane.empty() && bare ? fallback : value; };
        const double u = rel (e.start);
        g.pressurePoints.push_back (point (u, laneValue (e.source->pressurePoints, 1.0, e.source->pressureAt (e.start))));
        g.slidePoints.push_back (point (u, laneValue (e.source->slidePoints, 0.5, e.source->slideAt (e.start))));
        g.panPoints.push_back (point (u, laneValue (e.source->panPoints, 0.5, e.source->panAt (e.start))));
        previousEnd = end;
        previousVE = vE;
    }
    // The last step usually ends before t1, so its final pitch is held to the end.
    if (g.pitchPoints.back().time < 1.0)
        g.pitchPoints.push_back (point (1.0, previousVE));
    g.pitchPoints.front().time = 0.0;
    g.pitchPoints.back().time = 1.0;
    for (auto* lane : { &g.pressurePoints, &g.slidePoints, &g.panPoints })
        extendToEnds (*lane);
    return g;
}
} // namespace

double arpStepBeats (const ArpSettings& s) noexcept
{
    return s.rate * (s.type == 1 ? 1.5 : s.type == 2 ? 0.6666666666666666 : 1.0);
}

// Begins with a full copy, so a field that is not reset here, such as microPitch, carries over
// into the new notes.
NoteData makeBaseArpNote (const NoteData& source)
{
    NoteData n = source;
    n.id = -1;
    n.pitchPoints.clear();
    n.pitchLfos.clear();
    n.pressurePoints.clear();
    n.slidePoints.clear();
    n.panPoints.clear();
    n.chopOn = false;
    n.chop = {};
    n.stackGroup = 0;
    return n;
}

// Lane samples are appended while pitch points are replaced, so the target should arrive with
// empty lanes, as makeBaseArpNote leaves them.
void copyExpressionSegment (const NoteData& source, double segStart, double segLength, bool hold, NoteData& target)
{
    std::vector<PitchPoint> pitch;
    pitch.reserve (9);
    for (auto* lane : { &target.pressurePoints, &target.slidePoints, &target.panPoints })
        lane->reserve (lane->size() + 9);
    double largest = 0.0;
    const bool bare = source.exprLfos.empty();
    for (int i = 0; i <= 8; ++i)
    {
        const double u = i / 8.0;
        // For a source over beats 0 to 4 and a step from 1 to 1.2, u = 0.5 reads beat 2 with hold
        // and beat 1.1 without.
        const double x = hold ? source.startBeat + u * source.lengthBeats : segStart + u * segLength;
        double v = 0.0;
        if (hold)
            v = source.pitchOffsetAtFraction (std::clamp (u, 0.0, 1.0));
        else
            v = bendAt (source, x);
        pitch.push_back (point (u, v));
        largest = std::max (largest, std::abs (v));
        target.pressurePoints.push_back (point (u, source.pressurePoints.empty() && bare ? 1.0 : source.pressureAt (x)));
        target.slidePoints.push_back (point (u, source.slidePoints.empty() && bare ? 0.5 : source.slideAt (x)));
        target.panPoints.push_back (point (u, source.panPoints.empty() && bare ? 0.5 : source.panAt (x)));
    }
    if (largest > 0.005)
        target.pitchPoints = std::move (pitch);
}

std::vector<NoteData> generateArpeggio (const std::vector<NoteData>& notes, const ArpSettings& s)
{
    // The negated comparison also refuses a rate that is not a number.
    if (notes.empty() || !(s.rate > 0.0))
        return {};
    const double step = arpStepBeats (s), gateLength = std::max (step * s.gate, 0.01);
    double t0 = notes.front().startBeat, t1 = notes.front().endBeat();
    for (const auto& n : notes)
        t0 = std::min (t0, n.startBeat), t1 = std::max (t1, n.endBeat());
    // A step too small to walk the span would never end (or take forever).
    if (!(step >= 1.0e-6) || (t1 - t0) / step > 1.0e6)
        return {};

    // Equal pitches are ordered by microPitch, then by input order. StepEvents keep pointers into
    // this copy.
    std::vector<NoteData> sorted = notes;
    std::stable_sort (sorted.begin(), sorted.end(), [] (const NoteData& a, const NoteData& b)
    { return a.noteNumber != b.noteNumber ? a.noteNumber < b.noteNumber : a.microPitch < b.microPitch; });

    std::mt19937 rng (s.seed);
    const int oct = std::clamp (s.octaves, 1, 4);
    const double swingShift = std::clamp (s.swing, 0.0, 0.66) * step * 0.5;
    std::vector<StepEvent> events;
    std::vector<const NoteData*> held;
    int k = 0;
    // The 0.001 margin keeps rounding gathered in t from adding a step at the very end.
    for (double t = t0; t1 - 0.001 > t; t += step)
    {
        // Far from zero a small step can vanish in the addition; such a walk is refused too.
        if (!(t + step > t))
            return {};
        held.clear();
        for (const auto& n : sorted)
            if (n.startBeat <= t + 0.001 && t + 0.001 < n.endBeat())
                held.push_back (&n);
        // Silence does not advance k, so the pattern resumes where it stopped.
        if (held.empty())
            continue;
        const int count = (int) held.size(), total = count * oct;
        // The position counts through all held notes before going up an octave: with 3 notes and 2
        // octaves, position 4 is the second note one octave up.
        const int idx = patternIndex (s.pattern, k, total, rng);
        const int octave = idx / count;
        const NoteData& source = *held[(size_t) (idx % count)];
        const bool swung = k % 2 == 1;
        const double start = swung ? t + swingShift : t;
        // A swung step loses at its end what it was delayed by, so it still stops where the
        // unswung one would, and no step passes t1.
        const double length = std::min (t1 - start, swung ? gateLength - swingShift : gateLength);
        // A dropped step still counts in k, which keeps the pattern and the swing alternation in
        // place.
        if (length < 0.01)
        {
            ++k;
            continue;
        }
        // Accent lifts steps whose k is a multiple of total and lowers the others: 100 becomes 125
        // or 88.
        int velocity = source.velocity;
        if (s.velocityMode == 1)
            velocity = 100;
        else if (s.velocityMode == 2)
            velocity = k % total == 0 ? std::min (source.velocity + 25, 127) : std::max (source.velocity - 12, 1);
        events.push_back ({ start, length, &source, octave, velocity });
        ++k;
    }
    if (events.empty())
        return {};
    if (s.exprMode == 3)
        return { glideNote (events, s, step, t1) };

    // One base per source, copied for each of its steps (a base has no curves left to copy).
    std::vector<NoteData> bases;
    bases.reserve (sorted.size());
    for (const auto& n : sorted)
        bases.push_back (makeBaseArpNote (n));
    std::vector<NoteData> out;
    out.reserve (events.size());
    for (const auto& e : events)
    {
        // bases runs parallel to sorted, so the pointer's distance from its start is the index.
        NoteData n = bases[(size_t) (e.source - sorted.data())];
        n.startBeat = e.start;
        n.lengthBeats = e.length;
        n.noteNumber = std::clamp (e.source->noteNumber + 12 * e.octave, 0, 127);
        n.velocity = e.velocity;
        if (s.exprMode != 0)
            copyExpressionSegment (*e.source, e.start, e.length, s.exprMode == 2, n);
        out.push_back (std::move (n));
    }
    return out;
}

} // namespace quillotone
