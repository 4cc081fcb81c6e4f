/*
 * Computes the on-screen boxes around the selected notes and the selected points from the caller's
 * inputs, keeping no state. Both gather extremes in beats and pitch first and convert them to
 * pixels last; a higher pitch has a smaller y, so the highest pitch gives the top edge.
 */
#include "pianoroll/mouse/BoxGeometry.h"

#include <algorithm>

namespace quillotone::boxes
{
    namespace
    {
        constexpr float kMarkerHalf = 4.0f, kSmallest = 12.0f;
    } // namespace

    NoteBounds selectedNoteBounds (const Inputs& in)
    {
        NoteBounds b;
        bool any = false;
        for (const auto& n : in.notes)
        {
            if (in.selectedNotes.count (n.id) == 0)
                continue;
            // The note's own pitch seeds both extremes, so a curve lying wholly above it still
            // leaves the note inside the bounds.
            double low = n.exactPitch(), high = low;
            for (const auto& p : n.pitchPoints)
            {
                low = std::min (low, n.exactPitch() + p.value);
                high = std::max (high, n.exactPitch() + p.value);
            }
            // Sampling every twentieth of the note catches a curve that runs beyond its points.
            // The points are tested as well because one at time 0.03 would fall between two
            // samples.
            if (!n.pitchPoints.empty())
                for (int k = 0; k <= 20; ++k)
                {
                    const double v = n.exactPitch() + n.pitchOffsetAtFraction (k / 20.0);
                    low = std::min (low, v);
                    high = std::max (high, v);
                }
            // The first match replaces the zeros; otherwise the start could never rise above beat
            // 0.
            if (!any)
                b = {n.startBeat, n.endBeat(), low, high};
            b.start = std::min (b.start, n.startBeat);
            b.end = std::max (b.end, n.endBeat());
            b.low = std::min (b.low, low);
            b.high = std::max (b.high, high);
            any = true;
        }
        return b;
    }

    juce::Rectangle<float> noteBox (const Inputs& in)
    {
        if (in.selectedNotes.empty())
            return {};
        const auto b = selectedNoteBounds (in);
        const float x0 = in.beatToX (b.start), x1 = in.beatToX (b.end);
        // For one flat note with its row top at 100 and rows 10 px high, the box runs from 101.5
        // to 108.5.
        const float y0 = in.pitchToY (b.high) + 0.15f * in.rowHeight, y1 = in.pitchToY (b.low) + 0.85f * in.rowHeight;
        return {x0, y0, std::max (0.0f, x1 - x0), std::max (0.0f, y1 - y0)};
    }

    juce::Rectangle<float> pointBox (const Inputs& in)
    {
        if (!in.pencilOrPointTool)
            return {};
        const size_t count = in.selectedPoints.size();
        if (!(count >= 3 || (count == 2 && (in.pointsBoxSelected || (in.pointTool && in.selectedSegments.empty())))))
            return {};
        bool any = false;
        double lowBeat = 0, highBeat = 0, lowPitch = 0, highPitch = 0;
        for (const auto& [id, index] : in.selectedPoints)
        {
            const auto it = std::find_if (in.notes.begin(), in.notes.end(), [id = id] (const NoteData& n) { return n.id == id; });
            // A pair whose note is gone or whose index is out of range is passed over, so a stale
            // selection cannot read outside the points.
            if (it == in.notes.end() || index < 0 || index >= (int) it->pitchPoints.size())
                continue;
            const auto& p = it->pitchPoints[(size_t) index];
            // Point times are fractions of the note: start 4, length 2 and time 0.25 give beat
            // 4.5.
            const double beat = it->startBeat + p.time * it->lengthBeats, pitch = it->exactPitch() + p.value;
            if (!any)
                lowBeat = highBeat = beat, lowPitch = highPitch = pitch;
            lowBeat = std::min (lowBeat, beat);
            highBeat = std::max (highBeat, beat);
            lowPitch = std::min (lowPitch, pitch);
            highPitch = std::max (highPitch, pitch);
            any = true;
        }
        if (!any)
            return {};
        // Half a row moves from the row's top to its middle. With a row top of 100, rows of 10 px
        // and a pad of 8, a single pitch spans 97 to 113.
        const float half = in.rowHeight * 0.5f, pad = 4.0f + kMarkerHalf;
        float x0 = in.beatToX (lowBeat) - pad, x1 = in.beatToX (highBeat) + pad;
        float y0 = in.pitchToY (highPitch) + half - pad, y1 = in.pitchToY (lowPitch) + half + pad;
        if (x1 - x0 < kSmallest)
        {
            const float c = (x0 + x1) * 0.5f;
            x0 = c - kSmallest * 0.5f;
            x1 = c + kSmallest * 0.5f;
        }
        if (y1 - y0 < kSmallest)
        {
            const float c = (y0 + y1) * 0.5f;
            y0 = c - kSmallest * 0.5f;
            y1 = c + kSmallest * 0.5f;
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
} // namespace quillotone::boxes
