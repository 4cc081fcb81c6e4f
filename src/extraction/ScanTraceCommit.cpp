/*
 * Turns traced pieces into sketch notes in one pass: traceNotesForSketch joins them, converts the
 * result, then thins and pulls each converted note in place. Thinning touches only the pitch
 * points and pulling only the start and length. Smoothing and quantize each switch their own step
 * off at 0.001 or below.
 */
#include "extraction/ScanTraceCommit.h"

#include <algorithm>

namespace quillotone::extract
{
    ClassicNote joinTracePieces (std::vector<ClassicNote> pieces)
    {
        if (pieces.empty())
            return {};
        // Stable, so of pieces with equal starts the one given first supplies the pitch, velocity
        // and confidence.
        std::stable_sort (pieces.begin(), pieces.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
        const auto& first = pieces.front();
        ClassicNote joined;
        joined.pitch = first.pitch;
        joined.velocity = first.velocity;
        joined.confidence = first.confidence;
        joined.start = first.start;
        double end = first.start;
        // Looks at every piece because an earlier one can outlast the last to start.
        for (const auto& p : pieces)
            end = std::max (end, p.start + p.length);
        // The minimum keeps the division by the length below from dividing by zero.
        joined.length = std::max (end - joined.start, 0.01);
        for (const auto& p : pieces)
            for (const auto& c : p.curve)
            {
                ClassicCurvePoint point;
                // Goes from the piece's 0 to 1 span to beats and back to the joined span, and
                // shifts the value by the pitch difference. With pieces of one beat at 0 (pitch
                // 60) and 1 (pitch 62), the second's point at t 0.5, value 0.1 becomes t 0.75,
                // value 2.1.
                point.t = (p.start + c.t * p.length - joined.start) / joined.length;
                point.value = c.value + (p.pitch - joined.pitch);
                joined.curve.push_back (point);
            }
        // Overlapping pieces append points out of time order.
        std::stable_sort (joined.curve.begin(), joined.curve.end(), [] (const auto& a, const auto& b) { return a.t < b.t; });
        return joined;
    }

    void thinTracePoints (NoteData& note, double smoothing)
    {
        auto& points = note.pitchPoints;
        if (!(smoothing > 0.001) || points.size() <= 2)
            return;
        std::vector<PitchPoint> kept{points.front()};
        for (size_t i = 1; i + 1 < points.size(); ++i)
        {
            // Refers into kept, so it must not be used after the push_back below, which may move
            // the storage.
            const auto& a = kept.back();
            const auto& b = points[i + 1];
            // Points sharing one time give ratio 0, which avoids a division by zero and compares
            // with the last kept value.
            const double ratio = b.time > a.time ? (points[i].time - a.time) / (b.time - a.time) : 0.0;
            const double line = a.value + (b.value - a.value) * ratio;
            if (std::abs (points[i].value - line) > 2.0 * smoothing)
                kept.push_back (points[i]);
        }
        kept.push_back (points.back());
        points = std::move (kept);
    }

    void pullTraceToGrid (NoteData& note, double quantize, const std::function<double (double)>& snap,
                          const GrooveSettings* groove)
    {
        if (!(quantize > 0.001))
            return;
        const bool grooved = groove != nullptr && groove->isActive();
        const auto onGrid = [&] (double beat)
        {
            if (!snap)
                return beat;
            return grooved ? applyGrooveToBeat (snap (removeGrooveFromBeat (beat, *groove)), *groove) : snap (beat);
        };
        const double s = note.startBeat, e = note.startBeat + note.lengthBeats;
        const double snappedStart = onGrid (s);
        double snappedEnd = onGrid (e);
        // Both ends can snap to one line. On a whole-beat grid 1.1 to 1.3 snaps to 1 and 1, and
        // snap (0.25) adds 0; at quantize 1 the length is then 0 and the fallback below makes it
        // 0.25.
        if (snappedEnd <= snappedStart)
            snappedEnd = snappedStart + (snap ? snap (0.25) : 0.25);
        // The ends move separately, so the length changes too: 1.1 to 2.2 on whole beats at
        // quantize 0.5 becomes start 1.05, length 1.05.
        const double start = s + (snappedStart - s) * quantize;
        const double length = e + (snappedEnd - e) * quantize - start;
        note.startBeat = start;
        note.lengthBeats = length < 0.01 ? 0.25 : length;
    }

    std::vector<NoteData> traceNotesForSketch (const std::vector<ClassicNote>& pieces, double smoothing, double quantize,
                                               const std::function<double (double)>& snap, const GrooveSettings* groove)
    {
        if (pieces.empty())
            return {};
        auto notes = convertClassicNotes ({joinTracePieces (pieces)});
        for (auto& n : notes)
        {
            thinTracePoints (n, smoothing);
            pullTraceToGrid (n, quantize, snap, groove);
        }
        return notes;
    }
} // namespace quillotone::extract
