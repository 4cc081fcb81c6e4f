#include "model/UnisonNotes.h"

#include "model/CurveEvaluation.h"
#include "model/LfoGeneration.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
constexpr double kNoOffset = 0.0001;
constexpr double kPointClearance = 0.005; // an envelope breakpoint this close to a point is dropped

double depthAt (const std::vector<PitchPoint>& envelope, double time)
{
    return std::clamp (evaluatePitchPoints (envelope, time), 0.0, 1.0);
}

// A point made from an envelope breakpoint: its handles keep their shape scaled by the offset.
PitchPoint envelopePoint (const PitchPoint& e, double value, double offset)
{
    PitchPoint p;
    p.time = e.time;
    p.value = value;
    if (e.hasHandles())
    {
        p.handleInX = e.handleInX;
        p.handleInY = offset * e.handleInY;
        p.handleOutX = e.handleOutX;
        p.handleOutY = offset * e.handleOutY;
        p.handlesBroken = e.handlesBroken;
    }
    return p;
}

// The time of the point nearest to t, or t itself when there is none within 0.05.
double nearestPointTime (const std::vector<PitchPoint>& points, double t)
{
    const PitchPoint* best = nullptr;
    for (const auto& p : points)
        if (best == nullptr || std::abs (p.time - t) < std::abs (best->time - t))
            best = &p;
    return best != nullptr && std::abs (best->time - t) <= 0.05 ? best->time : t;
}

// After the envelope reshaped the lane, each pitch LFO moves back onto its anchor points (or the
// points nearest its ends) and rides on the voice's new curve.
void reanchorPitchLfos (NoteData& voice)
{
    voice.relinkLfoAnchors();
    const auto& points = voice.pitchPoints; // only the LFO records change below
    const auto valid = [&points] (int index) { return index >= 0 && index < (int) points.size(); };
    for (auto& lfo : voice.pitchLfos)
    {
        double t0 = 0.0, t1 = 0.0;
        if (valid (lfo.startAnchor) && valid (lfo.endAnchor))
        {
            t0 = points[(size_t) lfo.startAnchor].time;
            t1 = points[(size_t) lfo.endAnchor].time;
        }
        else
        {
            t0 = nearestPointTime (points, lfo.startTime);
            t1 = nearestPointTime (points, lfo.endTime);
        }
        if (t0 >= t1)
        {
            t0 = lfo.startTime;
            t1 = lfo.endTime;
        }
        lfo.startTime = t0;
        lfo.endTime = t1;
        lfo.startValue = evaluatePitchPoints (points, t0);
        lfo.endValue = evaluatePitchPoints (points, t1);
        // The generator releases its base curve before it returns, so a reference is safe.
        lfo.generatedPoints = generatePitchLfoPoints (lfo, [&points] (double x) { return evaluatePitchPoints (points, x); });
    }
}

void shapeByEnvelope (NoteData& voice, const NoteData& base, double offset, const std::vector<PitchPoint>& envelope)
{
    auto& lane = voice.pitchPoints;
    if (lane.empty())
    {
        for (const auto& e : envelope)
            lane.push_back (envelopePoint (e, std::clamp (e.value, 0.0, 1.0) * offset, offset));
    }
    else
    {
        for (auto& p : lane)
            p.value += depthAt (envelope, p.time) * offset;
        const auto byTime = [] (const PitchPoint& a, const PitchPoint& b) { return a.time < b.time; };
        const bool sorted = std::is_sorted (lane.begin(), lane.end(), byTime);
        for (const auto& e : envelope)
        {
            const bool crowded = std::any_of (lane.begin(), lane.end(), [&e] (const PitchPoint& p)
                                              { return std::abs (p.time - e.time) < kPointClearance; });
            // The ends already belong to the note's own points; a breakpoint there would double them.
            if (crowded || !(e.time > 0.001 && e.time < 0.999))
                continue;
            const double value = evaluatePitchPoints (base.pitchPoints, e.time) + std::clamp (e.value, 0.0, 1.0) * offset;
            // In time order, after any point at the same time: what a stable sort gives, without
            // sorting the whole lane for a handful of breakpoints.
            const auto at = sorted ? std::upper_bound (lane.begin(), lane.end(), e.time,
                                                       [] (double t, const PitchPoint& p) { return t < p.time; })
                                   : lane.end();
            lane.insert (at, envelopePoint (e, value, offset));
        }
        if (!sorted)
            std::stable_sort (lane.begin(), lane.end(), byTime);
    }
    reanchorPitchLfos (voice);
}

void shiftWhole (NoteData& voice, double offset)
{
    if (voice.pitchPoints.empty())
    {
        PitchPoint a, b;
        a.value = b.value = offset;
        b.time = 1.0;
        voice.pitchPoints = { a, b };
    }
    else
    {
        for (auto& p : voice.pitchPoints)
            p.value += offset;
    }
    for (auto& lfo : voice.pitchLfos)
    {
        for (auto& p : lfo.generatedPoints)
            p.value += offset;
        lfo.startValue += offset;
        lfo.endValue += offset;
    }
}
} // namespace

std::vector<double> unisonOffsets (int voices, double detune)
{
    std::vector<double> offsets;
    if (voices < 2)
        return offsets;
    if (voices % 2 == 0)
    {
        const int h = voices / 2;
        for (int k = h; k >= 1; --k)
            offsets.push_back (-(2.0 * k - 1.0) / (voices - 1.0) * detune);
        for (int k = 1; k <= h; ++k)
            offsets.push_back ((2.0 * k - 1.0) / (voices - 1.0) * detune);
    }
    else
    {
        const int h = (voices - 1) / 2;
        for (int k = h; k >= 1; --k)
            offsets.push_back (-(double) k / h * detune);
        offsets.push_back (0.0);
        for (int k = 1; k <= h; ++k)
            offsets.push_back ((double) k / h * detune);
    }
    return offsets;
}

std::vector<NoteData> buildUnisonNotes (const NoteData& source, int voices, double detune,
                                        const std::vector<PitchPoint>& depthEnvelope)
{
    if (voices < 2 || !(detune >= kNoOffset))
    {
        NoteData copy = source;
        copy.id = 0;
        return { std::move (copy) };
    }

    std::vector<NoteData> out;
    for (double offset : unisonOffsets (voices, detune))
    {
        NoteData voice = source;
        voice.id = 0;
        voice.stackGroup = 0;
        if (!depthEnvelope.empty() && std::abs (offset) >= kNoOffset)
            shapeByEnvelope (voice, source, offset, depthEnvelope);
        else
            shiftWhole (voice, offset);
        out.push_back (std::move (voice));
    }
    return out;
}
} // namespace quillotone
