/*
 * Joins notes into one long note whose pitch curve follows the originals. joinNotesBySettings
 * copies the chosen notes out of the sequence, sorts them and either joins them all or first
 * splits them into voices; joinNoteGroup then builds each joined note and swaps it in for its
 * sources. bridgeJoinedNote and mergePitchPoints work on notes alone, without a sequence.
 * Throughout, curve times run 0..1 over the joined span and curve values are semitones above the
 * first note's base pitch, so whatever comes from a source note is rescaled in time and raised by
 * that note's interval.
 */
#include "pianoroll/core/NoteJoin.h"

#include "model/NoteSequence.h"
#include "model/PointOrder.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quillotone
{
namespace
{
// The numbers are the sort order at near-equal times. A start goes before an end, so where one
// note ends as the next begins the active list never runs empty; a curve point goes after a start,
// so a point at its note's very beginning finds the note already active.
enum EventKind { noteStart = 0, noteEnd = 1, curvePoint = 2 };

// Time is in absolute beats, value in semitones from the first note's base pitch; pointIndex stays
// -1 except for curve points.
struct JoinEvent
{
    double time = 0.0, value = 0.0;
    int kind = noteStart, noteIndex = 0, pointIndex = -1;
};

// fromSource separates points copied from a note's own curve from those made for a transition; the
// final thinning gives up only the made ones.
struct JoinCurvePoint
{
    PitchPoint point;
    bool fromSource = false;
};

double basePitch (const NoteData& n) noexcept { return n.noteNumber + n.microPitch; }
// Each edited expression lane: the edited notes' points in the joined note's time (start0 over
// total beats), padded to both ends with their first and last values.
void joinExpressionLanes (const std::vector<NoteData>& notes, double start0, double total, NoteData& joined)
{
    // Pointers to members let one routine serve three lanes. Notes whose lane is not edited add
    // nothing, even if they hold points.
    const auto joinLane = [&] (bool NoteData::*edited, std::vector<PitchPoint> NoteData::*lane) {
        std::vector<PitchPoint> collected;
        for (const auto& n : notes)
            if (n.*edited)
                for (auto p : n.*lane)
                {
                    // A point at 0.5 of a note at beat 2 with length 2, in a join from beat 0 over
                    // 4 beats, lands at (2 + 1) / 4 = 0.75. The handles' x parts are fractions of
                    // the note's length, so they shrink by 2 / 4 as well.
                    p.time = std::clamp ((n.startBeat + n.lengthBeats * p.time - start0) / total, 0.0, 1.0);
                    p.handleInX *= n.lengthBeats / total;
                    p.handleOutX *= n.lengthBeats / total;
                    collected.push_back (p);
                }
        // No edited source: the joined lane keeps its default points and flag.
        if (collected.empty())
            return;
        sortPointsByTime (collected);
        if (collected.front().time > 0.001)
        {
            PitchPoint p;
            p.value = collected.front().value;
            collected.insert (collected.begin(), p);
        }
        if (collected.back().time < 0.999)
        {
            PitchPoint p;
            p.time = 1.0;
            p.value = collected.back().value;
            collected.push_back (p);
        }
        joined.*lane = std::move (collected);
        joined.*edited = true;
    };
    joinLane (&NoteData::pressureEdited, &NoteData::pressurePoints);
    joinLane (&NoteData::slideEdited, &NoteData::slidePoints);
    joinLane (&NoteData::panEdited, &NoteData::panPoints);
}

// The joined note starts like its first source and ends like its last, so only the release
// velocity comes from the last.
void copyLook (const NoteData& first, const NoteData& last, NoteData& joined)
{
    joined.velocity = first.velocity;
    joined.customColours = first.customColours;
    joined.colourA = first.colourA;
    joined.colourB = first.colourB;
    joined.outputChannel = first.outputChannel;
    joined.colourStops = first.colourStops;
    joined.lineWidth = first.lineWidth;
    joined.pointColourOn = first.pointColourOn;
    joined.pointColour = first.pointColour;
    joined.exprColourMode = first.exprColourMode;
    joined.exprGradientMode = first.exprGradientMode;
    joined.exprGradientStops = first.exprGradientStops;
    joined.exprCCLane = first.exprCCLane;
    joined.releaseVelocity = last.releaseVelocity;
}
} // namespace

// Depends on nothing but the settings, the seed and the event index, so the same join gives the
// same curve each time.
double joinTransitionLengthAt (const JoinSettings& s, std::uint32_t seed, int k) noexcept
{
    if (!s.randomize)
        return s.transitionBeats;
    std::uint32_t x = ((std::uint32_t) k * 0x9E3779B1u) ^ seed;
    x = ((x >> 16) ^ x) * 0x45D9F3Bu;
    x = ((x >> 16) ^ x) * 0x45D9F3Bu;
    // The low 16 bits of the mixed value pick a place in the range: h = 0 gives the minimum, 65535
    // the maximum, both reachable. The unsigned arithmetic before it may wrap freely.
    const std::uint32_t h = ((x >> 16) ^ x) & 0xFFFFu;
    return s.randomMinBeats + (s.randomMaxBeats - s.randomMinBeats) * h / 65535.0;
}

// Sweeps over starts, ends and curve points in time order and lets the most recently started
// sounding note lead. Needs the notes sorted by start, as the front one supplies the origin.
// Example without curves, transition 0.25: note 60 over beats 0..4 and note 64 over 1..2 give 0 at
// time 0, 0 at 0.1875, 4 at 0.25, 4 at 0.4375, 0 at 0.5 and 0 at 1.
std::vector<PitchPoint> joinedPitchCurve (const std::vector<NoteData>& notes, const JoinSettings& settings, std::uint32_t seed)
{
    if (notes.size() < 2)
        return {};
    const double base = basePitch (notes.front());
    const double start0 = notes.front().startBeat;
    // The last note to start need not be the last to end, so all ends are compared.
    double end = start0;
    for (const auto& n : notes)
        end = std::max (end, n.startBeat + n.lengthBeats);
    const double total = end - start0;
    // Written as a negation so that a NaN span is turned away too, before anything divides by it.
    if (!(total > 0.0))
        return {};
    const auto norm = [&] (double beat) { return (beat - start0) / total; };

    std::vector<JoinEvent> events;
    for (int i = 0; i < (int) notes.size(); ++i)
    {
        const auto& n = notes[(size_t) i];
        const double rel = basePitch (n) - base;
        events.push_back ({ n.startBeat, rel, noteStart, i, -1 });
        events.push_back ({ n.startBeat + n.lengthBeats, rel, noteEnd, i, -1 });
        for (int j = 0; j < (int) n.pitchPoints.size(); ++j)
            events.push_back ({ n.startBeat + n.lengthBeats * n.pitchPoints[(size_t) j].time,
                                rel + n.pitchPoints[(size_t) j].value, curvePoint, i, j });
    }
    // Near-equal times go by kind; otherwise the order of creation holds.
    std::stable_sort (events.begin(), events.end(), [] (const JoinEvent& a, const JoinEvent& b) {
        if (std::abs (a.time - b.time) <= 0.001)
            return a.kind < b.kind;
        return a.time < b.time;
    });

    // Looks at the source points of all notes, whether or not they lead at that time; the distance
    // is in beats.
    const auto nearCurvePoint = [&] (double time, double distance) {
        for (const auto& e : events)
            if (e.kind == curvePoint && std::abs (e.time - time) < distance)
                return true;
        return false;
    };
    // Keeps transition points off the exact ends, which belong to the opening and closing points.
    const auto clampInside = [] (double t) { return std::clamp (t, 0.001, 0.999); };

    // Indices of the sounding notes in order of their starts; the back one leads.
    std::vector<int> active;
    bool first = true;
    // The pitch the line holds at this stage of the sweep; each transition leaves from it.
    double current = notes.front().pitchPoints.empty() ? 0.0 : notes.front().pitchPoints.front().value;
    // The beat of the latest transition's arrival; the next one may not begin before it.
    double lastTime = start0;
    std::vector<JoinCurvePoint> points;
    const auto made = [&] (double t, double v) {
        PitchPoint p;
        p.time = t;
        p.value = v;
        points.push_back ({ p, false });
    };

    for (int k = 0; k < (int) events.size(); ++k)
    {
        const auto& e = events[(size_t) k];
        const auto& n = notes[(size_t) e.noteIndex];
        if (e.kind == noteStart)
        {
            active.push_back (e.noteIndex);
            const double target = e.value;
            // The opening note needs no transition. Without a curve it gets one point at its
            // start; with one, its own points open the line.
            if (first)
            {
                first = false;
                if (n.pitchPoints.empty())
                {
                    made (norm (e.time), target);
                    current = target;
                }
            }
            else if (std::abs (target - current) > 0.01)
            {
                const double length = joinTransitionLengthAt (settings, seed, k);
                const double lb = std::max (lastTime + 0.001, start0);
                // The slide begins its length before the new note, but no earlier than just after
                // the previous arrival. With an arrival at beat 1 and a note at beat 2, a length
                // of 0.25 starts at 1.75, while 1.5 is cut to start at 1.001. The outer minimum
                // holds when the two notes start almost together.
                const double ts = std::min (std::max (e.time - length, lb), e.time);
                const double u = norm (ts);
                // The hold point is left out at the ends of the span and where a source point
                // within half the slide's length already shapes the line.
                if (u > 0.001 && u < 0.999 && !nearCurvePoint (ts, std::max (0.5 * length, 0.005)))
                    made (clampInside (u), current); // the held pitch up to the slide
                // A note whose own curve begins within 0.05 beat of its start brings its arrival
                // with it; a second point there would compete with it.
                if (!(!n.pitchPoints.empty() && n.lengthBeats * n.pitchPoints.front().time < 0.05))
                    made (clampInside (norm (e.time)), target); // the arrival
                current = target;
                lastTime = e.time;
            }
        }
        else if (e.kind == noteEnd)
        {
            // When a note ends and others still sound, the line returns to the base pitch of the
            // latest started of them. When none is left, the held pitch simply carries across the
            // gap to the next start.
            active.erase (std::remove (active.begin(), active.end(), e.noteIndex), active.end());
            if (active.empty())
                continue;
            const double target = basePitch (notes[(size_t) active.back()]) - base;
            if (std::abs (target - current) > 0.01)
            {
                const double length = joinTransitionLengthAt (settings, seed, k);
                const double lb = std::max (lastTime + 0.001, start0);
                const double ts = std::min (std::max (e.time - length, lb), e.time);
                if (!nearCurvePoint (ts, 0.05))
                    made (clampInside (norm (ts)), current);
                if (!nearCurvePoint (e.time, 0.05))
                    made (clampInside (norm (e.time)), target);
                current = target;
                lastTime = e.time;
            }
        }
        else if (!active.empty() && active.back() == e.noteIndex && e.pointIndex >= 0
                 && e.pointIndex < (int) n.pitchPoints.size())
        {
            // Only the leading note's points get here; those of a note covered by a later one are
            // dropped. The copy keeps the point's other properties, and e.value already includes
            // the interval.
            auto p = n.pitchPoints[(size_t) e.pointIndex];
            p.time = std::clamp (norm (e.time), 0.0, 1.0);
            p.value = e.value;
            p.handleInX *= n.lengthBeats / total;
            p.handleOutX *= n.lengthBeats / total;
            points.push_back ({ p, true });
            current = p.value;
        }
    }
    // The line always closes at the end of the span, on the last held pitch.
    made (1.0, current);

    // Slide starts are dated back from the event that made them, so they can lie before points
    // added earlier.
    std::stable_sort (points.begin(), points.end(),
                      [] (const JoinCurvePoint& a, const JoinCurvePoint& b) { return a.point.time < b.point.time; });
    // Points closer than 0.001: a made one gives way to its neighbour.
    std::vector<PitchPoint> curve;
    // Of two neighbours closer than 0.001, a made first one is dropped and a made second one is
    // skipped; two source points both stay. Made at 0.5000 and source at 0.5004 leaves only the
    // source point.
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i + 1 < points.size() && points[i + 1].point.time - points[i].point.time < 0.001)
        {
            if (!points[i].fromSource)
                continue;
            if (!points[i + 1].fromSource)
            {
                curve.push_back (points[i].point);
                ++i;
                continue;
            }
        }
        curve.push_back (points[i].point);
    }
    return curve;
}

// Takes the notes by value because it sorts them. Returns -1 with the sequence untouched for fewer
// than two notes or an empty span.
int joinNoteGroup (NoteSequence& sequence, std::vector<NoteData> notes, std::uint32_t seed, const JoinSettings& settings)
{
    // A stable sort by start alone, so an order the caller set among simultaneous notes survives
    // and decides which note lends its number and look.
    std::stable_sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
    if (notes.size() < 2)
        return -1;
    const auto& firstNote = notes.front();
    const double start0 = firstNote.startBeat;
    double end = start0;
    for (const auto& n : notes)
        end = std::max (end, n.startBeat + n.lengthBeats);
    const double total = end - start0;
    if (!(total > 0.0))
        return -1;
    const double base = basePitch (firstNote);

    NoteData joined;
    joined.noteNumber = firstNote.noteNumber;
    // The joined note must have the first note's base pitch, since the curve values are measured
    // from it.
    joined.microPitch = firstNote.microPitch;
    joined.startBeat = start0;
    joined.lengthBeats = total;
    joined.pitchPoints = joinedPitchCurve (notes, settings, seed);

    joinExpressionLanes (notes, start0, total, joined);

    // Pitch LFOs move into the joined time, raised by their note's interval.
    for (const auto& n : notes)
    {
        if (!(n.lengthBeats > 0.0))
            continue;
        const double rel = basePitch (n) - base;
        const auto remap = [&] (double t) { return std::clamp ((n.startBeat + n.lengthBeats * t - start0) / total, 0.0, 1.0); };
        for (auto lfo : n.pitchLfos)
        {
            lfo.startTime = remap (lfo.startTime);
            lfo.endTime = remap (lfo.endTime);
            lfo.startValue += rel;
            lfo.endValue += rel;
            // Anchors are indices into the source note's points, which mean nothing in the newly
            // built curve; -1 detaches the LFO, and its remapped times and values stand alone.
            lfo.startAnchor = lfo.endAnchor = -1;
            for (auto& p : lfo.generatedPoints)
            {
                p.time = remap (p.time);
                p.value += rel;
                p.handleInX *= n.lengthBeats / total;
                p.handleOutX *= n.lengthBeats / total;
            }
            joined.pitchLfos.push_back (std::move (lfo));
        }
    }

    // The back note is the last to start, even when an earlier one sounds longer.
    copyLook (firstNote, notes.back(), joined);

    std::set<int> removed;
    for (const auto& n : notes)
        removed.insert (n.id);
    NoteSequence::NoteList added { joined };
    const auto ids = sequence.replaceNotes (removed, added);
    return ids.empty() ? -1 : *ids.begin();
}

// The sounding pitch at the start, not the written one: number 60, micro-pitch 0.25 and a first
// point of -2 give 58.25.
double noteStartPitch (const NoteData& n) noexcept
{
    return basePitch (n) + (n.pitchPoints.empty() ? 0.0 : n.pitchPoints.front().value);
}

double noteEndPitch (const NoteData& n) noexcept
{
    return basePitch (n) + (n.pitchPoints.empty() ? 0.0 : n.pitchPoints.back().value);
}

// Notes starting together go from low to high number, so the lowest leads a plain join.
// splitJoinVoices relies on the order by start.
void sortForJoin (std::vector<NoteData>& notes)
{
    std::stable_sort (notes.begin(), notes.end(), [] (const NoteData& a, const NoteData& b)
    {
        if (a.startBeat != b.startBeat)
            return a.startBeat < b.startBeat;
        return a.noteNumber < b.noteNumber;
    });
}

namespace
{
// The end values always describe the voice's latest note; later chords are matched against them.
struct JoinVoice
{
    std::vector<NoteData> notes;
    double endTime = 0.0, endPitch = 0.0, lastLength = 0.0;
};

// The choices of the alignment: skip leaves a voice without a note from this chord, newVoice gives
// a note a voice of its own, match continues a voice.
enum class Step { none, skip, newVoice, match };

// Which eligible voice (index into eligible, -1 none) each chord note continues.
std::vector<int> alignChord (const std::vector<const NoteData*>& chord, const std::vector<const JoinVoice*>& eligible)
{
    // cost[i][j] is the cheapest way to place the first i notes with the first j voices. Both
    // lists must ascend in pitch: the table only pairs them in order, so matched voices never
    // cross.
    const size_t n = chord.size(), m = eligible.size();
    std::vector<std::vector<double>> cost (n + 1, std::vector<double> (m + 1, 0.0));
    std::vector<std::vector<Step>> choice (n + 1, std::vector<Step> (m + 1, Step::none));
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = 0; j <= m; ++j)
        {
            if (i == 0 && j == 0)
                continue;
            double best = 1e300;
            Step step = Step::none;
            if (j > 0)
                best = cost[i][j - 1], step = Step::skip;
            if (i > 0)
            {
                // Opening a voice costs 14 while passing one over is free, which caps what a match
                // may cost. The strict comparisons let earlier choices win ties, so a lone match
                // at exactly 14 becomes a new voice.
                const double a = cost[i - 1][j] + 14.0;
                if (best > a)
                    best = a, step = Step::newVoice;
            }
            if (i > 0 && j > 0)
            {
                const auto& note = *chord[i - 1];
                const auto& voice = *eligible[j - 1];
                // Pitch leap in semitones plus the silent gap in beats; an overlap adds nothing.
                // From a voice ending on 60 at beat 3.5 to a note on 62 at beat 4 it is 2 + 0.5 =
                // 2.5, well below 14; a leap of 16 is not.
                const double b = std::abs (noteStartPitch (note) - voice.endPitch)
                                 + std::max (0.0, note.startBeat - voice.endTime) + cost[i - 1][j - 1];
                if (best > b)
                    best = b, step = Step::match;
            }
            cost[i][j] = best;
            choice[i][j] = step;
        }
    std::vector<int> assigned (n, -1);
    size_t i = n, j = m;
    // Walks the choices back from the full problem. Row 0 holds only skips and column 0 only new
    // voices, so neither index can pass below 0.
    while (i > 0 || j > 0)
    {
        const auto step = choice[i][j];
        if (step == Step::match)
            assigned[i - 1] = (int) j - 1, --i, --j;
        else if (step == Step::newVoice)
            --i;
        else
            --j;
    }
    return assigned;
}
} // namespace

std::vector<std::vector<NoteData>> splitJoinVoices (const std::vector<NoteData>& notes)
{
    std::vector<JoinVoice> voices;
    for (size_t first = 0; first < notes.size();)
    {
        const double t0 = notes[first].startBeat;
        size_t last = first + 1;
        // Measured from the group's first note, not from neighbour to neighbour: starts at 1.00,
        // 1.015 and 1.03 give a chord of two and a new group.
        while (last < notes.size() && notes[last].startBeat <= t0 + 0.02)
            ++last;
        std::vector<const NoteData*> chord;
        for (size_t k = first; k < last; ++k)
            chord.push_back (&notes[k]);
        std::stable_sort (chord.begin(), chord.end(), [] (const NoteData* a, const NoteData* b)
                          { return noteStartPitch (*a) < noteStartPitch (*b); });

        std::vector<int> eligibleIndex;
        for (int v = 0; v < (int) voices.size(); ++v)
        {
            const auto& voice = voices[(size_t) v];
            // A voice may overlap the chord by a fifth of its last note, kept within 0.02..0.25
            // beat. After a note of 1 beat the allowance is 0.2, so a voice ending at 4.15 can
            // still go on at beat 4.
            if (voice.endTime <= t0 + std::clamp (0.2 * voice.lastLength, 0.02, 0.25))
                eligibleIndex.push_back (v);
        }
        std::stable_sort (eligibleIndex.begin(), eligibleIndex.end(), [&voices] (int a, int b)
                          { return voices[(size_t) a].endPitch < voices[(size_t) b].endPitch; });
        std::vector<const JoinVoice*> eligible;
        for (int v : eligibleIndex)
            eligible.push_back (&voices[(size_t) v]);

        const auto assigned = alignChord (chord, eligible);
        for (size_t c = 0; c < chord.size(); ++c)
        {
            // Translates a position among the eligible voices into one in voices. The eligible
            // pointers are not used from here on, because emplace_back may move the voices they
            // point at.
            int v = assigned[c] >= 0 ? eligibleIndex[(size_t) assigned[c]] : -1;
            if (v < 0)
            {
                voices.emplace_back();
                v = (int) voices.size() - 1;
            }
            auto& voice = voices[(size_t) v];
            voice.notes.push_back (*chord[c]);
            voice.endTime = chord[c]->startBeat + chord[c]->lengthBeats;
            voice.endPitch = noteEndPitch (*chord[c]);
            voice.lastLength = chord[c]->lengthBeats;
        }
        first = last;
    }
    std::vector<std::vector<NoteData>> out;
    for (auto& v : voices)
        out.push_back (std::move (v.notes));
    return out;
}

// Index of the last point that is not an automatic end point: three points ending in one give 1. A
// single point counts even if automatic, and an empty curve gives -1.
int lastRealPointIndex (const NoteData& n) noexcept
{
    const int c = (int) n.pitchPoints.size();
    if (c <= 1)
        return c - 1;
    return n.pitchPoints.back().autoEndPoint ? c - 2 : c - 1;
}

// Replaces a's point ia and b's first point by one halfway between them; a's later points are
// dropped. On false, joined and bridgeTime stay as they were. joined must be a separate object
// from a and b, as it is reset while both are still read.
bool bridgeJoinedNote (const NoteData& a, int ia, const NoteData& b, NoteData& joined, double& bridgeTime)
{
    if (ia < 0 || ia >= (int) a.pitchPoints.size() || b.pitchPoints.empty())
        return false;
    const double offset = basePitch (b) - basePitch (a);
    const double total = b.startBeat + b.lengthBeats - a.startBeat;
    if (!(total > 0.0))
        return false;
    const auto& pa = a.pitchPoints[(size_t) ia];
    const auto& pb = b.pitchPoints.front();
    const double tA = a.startBeat + a.lengthBeats * pa.time, tB = b.startBeat + b.lengthBeats * pb.time;
    // With a at beat 0 for 1 beat ending on a point at time 1, and b four semitones higher at beat
    // 2 for 2 beats with a point at time 0, the bridge lies at beat 1.5 with value 2, which is
    // 0.375 of the joined 4 beats.
    const double tm = 0.5 * (tA + tB), vm = 0.5 * (offset + pb.value + pa.value);

    joined = NoteData {};
    joined.noteNumber = a.noteNumber;
    joined.microPitch = a.microPitch;
    joined.startBeat = a.startBeat;
    joined.lengthBeats = total;
    const auto remap = [&] (const NoteData& n, double t) { return (n.startBeat + n.lengthBeats * t - a.startBeat) / total; };
    for (int i = 0; i < ia; ++i)
    {
        auto p = a.pitchPoints[(size_t) i];
        p.time = remap (a, p.time);
        p.handleInX *= a.lengthBeats / total;
        p.handleOutX *= a.lengthBeats / total;
        joined.pitchPoints.push_back (p);
    }
    PitchPoint bridge;
    bridge.time = (tm - a.startBeat) / total;
    bridge.value = vm;
    joined.pitchPoints.push_back (bridge);
    for (size_t i = 1; i < b.pitchPoints.size(); ++i)
    {
        auto p = b.pitchPoints[i];
        p.time = remap (b, p.time);
        p.value += offset;
        p.handleInX *= b.lengthBeats / total;
        p.handleOutX *= b.lengthBeats / total;
        joined.pitchPoints.push_back (p);
    }
    sortPointsByTime (joined.pitchPoints);
    bridgeTime = bridge.time;

    joinExpressionLanes ({ a, b }, a.startBeat, total, joined);
    copyLook (a, b, joined);

    const int lastPoint = (int) joined.pitchPoints.size() - 1;
    const auto carry = [&] (const NoteData& n, double raise, const auto& mapAnchor)
    {
        if (!(n.lengthBeats > 0.0))
            return;
        const auto clamped = [&] (double t) { return std::clamp (remap (n, t), 0.0, 1.0); };
        for (auto lfo : n.pitchLfos)
        {
            lfo.startTime = clamped (lfo.startTime);
            lfo.endTime = clamped (lfo.endTime);
            lfo.startValue += raise;
            lfo.endValue += raise;
            // A negative anchor means none and stays so; the others move to the point's new index,
            // never past the last point.
            for (auto* anchor : { &lfo.startAnchor, &lfo.endAnchor })
                if (*anchor >= 0)
                    *anchor = std::min (mapAnchor (*anchor), lastPoint);
            for (auto& p : lfo.generatedPoints)
            {
                p.time = clamped (p.time);
                p.value += raise;
                p.handleInX *= n.lengthBeats / total;
                p.handleOutX *= n.lengthBeats / total;
            }
            joined.pitchLfos.push_back (std::move (lfo));
        }
    };
    // The points were added as a's first ia, the bridge, then b's from its second on. So a's
    // anchors at or after ia land on the bridge, and b's index 0 does too; with ia = 2, b's point
    // 3 becomes 5.
    carry (a, 0.0, [ia] (int index) { return std::min (index, ia); });
    carry (b, offset, [ia] (int index) { return ia + index; });
    return true;
}

int mergePitchPoints (NoteData& n, std::vector<int> indices)
{
    std::sort (indices.begin(), indices.end());
    indices.erase (std::unique (indices.begin(), indices.end()), indices.end());
    // After sorting and removing duplicates, checking the two ends covers every index. On -1 the
    // note is unchanged.
    if (indices.empty() || indices.front() < 0 || indices.back() >= (int) n.pitchPoints.size())
        return -1;
    double mt = 0.0, mv = 0.0;
    for (int i : indices)
        mt += n.pitchPoints[(size_t) i].time, mv += n.pitchPoints[(size_t) i].value;
    mt /= (double) indices.size();
    mv /= (double) indices.size();
    // Erases from the highest index down, so those still to go keep their places.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        n.pitchPoints.erase (n.pitchPoints.begin() + *it);
    // The merged point goes after the last one at or before its time, which keeps the curve
    // ordered; times 0.2 and 0.4 merge at 0.3.
    int at = 0;
    for (int i = 0; i < (int) n.pitchPoints.size(); ++i)
        if (n.pitchPoints[(size_t) i].time <= mt)
            at = i + 1;
    PitchPoint merged;
    merged.time = mt;
    merged.value = mv;
    n.pitchPoints.insert (n.pitchPoints.begin() + at, merged);
    // Done last, once the point indices are final, since the erasing and inserting shifted them.
    n.reanchorLfos();
    n.syncLfosToAnchors();
    return at;
}

std::vector<int> joinNotesBySettings (NoteSequence& sequence, const std::vector<int>& ids, const JoinSettings& settings)
{
    // Copies are taken before anything changes the sequence. Ids that match no note are ignored,
    // and fewer than two matches change nothing.
    std::vector<NoteData> notes;
    for (const auto& n : sequence.getNotes())
        if (std::find (ids.begin(), ids.end(), n.id) != ids.end())
            notes.push_back (n);
    sortForJoin (notes);
    if (notes.size() < 2)
        return {};
    std::vector<int> result;
    if (!settings.smartVoices)
    {
        if (const int id = joinNoteGroup (sequence, std::move (notes), settings.seed, settings); id >= 0)
            result.push_back (id);
        return result;
    }
    const auto voices = splitJoinVoices (notes);
    for (int v = 0; v < (int) voices.size(); ++v)
    {
        const auto& voice = voices[(size_t) v];
        // A voice of one note is left in place and reports its own id, so the result covers
        // unjoined notes too. The others each go in separately, with a seed derived for the voice,
        // and a failed join adds no id.
        if (voice.size() == 1)
            result.push_back (voice.front().id);
        else if (const int id = joinNoteGroup (sequence, voice, joinVoiceSeed (settings.seed, v), settings); id >= 0)
            result.push_back (id);
    }
    return result;
}

} // namespace quillotone
