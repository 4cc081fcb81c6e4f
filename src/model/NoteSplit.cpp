#include "model/CurveEvaluation.h"
#include "model/NoteSequence.h"

#include <algorithm>

namespace
{
    // The points of one side of a cut at note time f, re-timed onto that side: a point at the cut
    // carries the curve's value there. Handles keep their drawn length (they count in note lengths).
    std::vector<PitchPoint> cutPoints (const std::vector<PitchPoint>& points, double f, bool left)
    {
        if (points.empty())
            return {};
        const double scale = left ? 1.0 / f : 1.0 / (1.0 - f);
        const auto retime = [&] (PitchPoint p)
        {
            p.time = left ? p.time * scale : (p.time - f) * scale;
            p.handleInX *= scale;
            p.handleOutX *= scale;
            return p;
        };
        PitchPoint edge;
        edge.value = evaluatePitchPoints (points, f);
        std::vector<PitchPoint> out;
        if (!left)
        {
            edge.time = 0.0;
            out.push_back (edge);
        }
        for (const auto& p : points)
            if (left ? p.time < f - 1e-9 : p.time > f + 1e-9)
                out.push_back (retime (p));
        if (left)
        {
            edge.time = 1.0;
            out.push_back (edge);
        }
        return out;
    }

    // The LFOs of one side of a cut at note time f, re-timed onto that side. One that spans the cut
    // is cut too: each side keeps its part of the span, of the cycles, of the depth and speed
    // envelopes and of the generated curve, so both halves sound as the whole did.
    template <typename Lfo>
    void keepLfosOfSide (std::vector<Lfo>& lfos, double f, bool left)
    {
        std::erase_if (lfos, [&] (const Lfo& l) { return left ? l.startTime >= f - 1e-9 : l.endTime <= f + 1e-9; });
        const double scale = left ? 1.0 / f : 1.0 / (1.0 - f);
        const auto map = [&] (double t) { return std::clamp (left ? t * scale : (t - f) * scale, 0.0, 1.0); };
        for (auto& l : lfos)
        {
            const double span = l.endTime - l.startTime;
            if (span > 1e-9 && l.startTime < f - 1e-9 && l.endTime > f + 1e-9)
            {
                const double g = (f - l.startTime) / span; // where the cut falls in the span
                const double cutValue = l.startValue + (l.endValue - l.startValue) * g;
                (left ? l.endValue : l.startValue) = cutValue;
                l.cycles *= left ? g : 1.0 - g;
                l.depthPoints = cutPoints (l.depthPoints, g, left);
                l.speedPoints = cutPoints (l.speedPoints, g, left);
                l.generatedPoints = cutPoints (l.generatedPoints, f, left);
                (left ? l.endTime : l.startTime) = f;
            }
            else
                for (auto& p : l.generatedPoints)
                    p.time = map (p.time);
            l.startTime = map (l.startTime);
            l.endTime = map (l.endTime);
            l.startAnchor = l.endAnchor = -1;
        }
    }

    NoteData sideOf (const NoteData& n, double beat, bool left)
    {
        const double f = (beat - n.startBeat) / n.lengthBeats;
        NoteData side = n;
        if (left)
            side.lengthBeats = beat - n.startBeat;
        else
        {
            side.startBeat = beat;
            side.lengthBeats = n.endBeat() - beat;
            side.stackGroup = 0;
        }
        side.pitchPoints = cutPoints (n.pitchPoints, f, left);
        side.pressurePoints = cutPoints (n.pressurePoints, f, left);
        side.slidePoints = cutPoints (n.slidePoints, f, left);
        side.panPoints = cutPoints (n.panPoints, f, left);
        keepLfosOfSide (side.pitchLfos, f, left);
        keepLfosOfSide (side.exprLfos, f, left);
        side.reanchorLfos();
        return side;
    }
} // namespace

std::pair<int, int> NoteSequence::splitNoteAt (int id, double beat)
{
    const auto found = findNote (id);
    if (!found || found->lengthBeats <= 0.0 || beat <= found->startBeat + 1e-9 || beat >= found->endBeat() - 1e-9)
        return {-1, -1};
    const NoteData left = sideOf (*found, beat, true), right = sideOf (*found, beat, false);
    beginBatch();
    editNote (id, [&left] (NoteData& n) { n = left; });
    const int rightId = insertNote (right);
    endBatch();
    return {id, rightId};
}
