/*
 * Gives the rectangles the Perform tool's decorations cover, clears the hover's leftovers when the
 * pointer leaves, and tests the pointer against lane points, curves and nearby candidates.
 * exitRoll repaints through the same two bounds functions, so what is painted for the row and
 * label has to stay inside them. The lane and candidate tests keep no state: they write through
 * the caller's reference on a hit and leave it alone on a miss.
 */
#include "pianoroll/mouse/HoverGeometry.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/core/RollGeometry.h"

#include <cmath>

namespace quillotone::hover
{
    juce::Rectangle<int> performLabelBounds (int x, int y) noexcept { return {x + 8, y - 20, 220, 42}; }

    juce::Rectangle<int> performRowBounds (const RollView& view, int pitch) noexcept
    {
        // Starts two pixels above the pitch's y and is five taller than the row: y 100 with row
        // height 16 spans 98 to 119.
        return {view.keyColumnWidth, (int) (view.noteNumberToY (pitch) - 2.0f), view.width - view.keyColumnWidth,
                (int) view.getRowHeight() + 5};
    }

    void exitRoll (Decorations& d, const RollView& view, bool performTool, const std::function<void()>& clearToolHint,
                   const Repaint& repaint)
    {
        d.sweepLastPointValid = false;
        if (clearToolHint)
            clearToolHint();
        if (d.repeatSpanHoverPart != 0)
        {
            d.repeatSpanHoverPart = 0;
            repaint.all();
        }
        if (d.hoverHintTitle.isNotEmpty())
        {
            d.hoverHintTitle = {};
            repaint.all();
        }
        if (!performTool)
            return;
        if (d.performHoverPitch != kNone)
            repaint.area (performRowBounds (view, d.performHoverPitch));
        if (d.performHoverPitch == kNone && d.performLabelX == kNone)
            return;
        // The repaint needs the old label position, so the reset to kNone comes last.
        if (d.performLabelX != kNone)
            repaint.area (performLabelBounds (d.performLabelX, d.performLabelY));
        d.performHoverPitch = d.performLabelX = d.performLabelY = kNone;
    }

    bool updateLaneHoverHint (const RollView& view, juce::Rectangle<float> lane, float px, float py, const NoteData& note,
                              int exprPanelLane, juce::String& hint)
    {
        const float x0 = view.beatToX (note.startBeat), x1 = view.beatToX (note.endBeat());
        // A note one pixel wide or less gets no hint, which also keeps the division by x1 - x0
        // below away from zero.
        if (x1 - x0 <= 1.0f)
            return false;
        const auto& points = exprPanelLane == 1 ? note.pressurePoints : exprPanelLane == 2 ? note.slidePoints : note.panPoints;
        for (const auto& p : points)
        {
            const juce::Point<float> at (x0 + (x1 - x0) * (float) p.time, expressionValueToY (p.value, lane));
            if (at.getDistanceFrom ({px, py}) < 10.0f)
            {
                hint = "Drag to move  |  Alt+Click: bezier handles  |  RClick: menu";
                return true;
            }
        }
        if (points.size() >= 2 && x0 <= px && px <= x1)
        {
            const double t = std::clamp ((double) ((px - x0) / (x1 - x0)), 0.0, 1.0);
            const float y = expressionValueToY (evaluateUnitCurve (points, t), lane);
            if (std::abs (py - y) <= 12.0f)
            {
                hint = "Segment  |  Alt+Drag: Bend curve  |  Alt+Click: clear its handles  |  Click: Add point";
                return true;
            }
        }
        return false;
    }

    void pickCandidateByDirection (Candidate& best, int id, int kind, juce::Point<float> c, juce::Point<float> r,
                                   juce::Point<float> p, float radius) noexcept
    {
        const float d = c.getDistanceFrom (p);
        if (d >= radius)
            return;
        const float e = c.getDistanceFrom (r);
        // Positive when the pointer lies on r's side of c. Within half a pixel there is no usable
        // direction, so it counts as 0 and nothing is divided by zero.
        const float cosine = d > 0.5f && e > 0.5f ? ((r - c).getDotProduct (p - c)) / (e * d) : 0.0f;
        // Direction can outweigh almost six pixels of distance: 8 px away with cosine 1 scores -5
        // and beats 4 px away with cosine -1, which scores -7.
        const float score = 3.0f * cosine - d;
        if (score > best.score)
            best = {id, kind, score};
    }
} // namespace quillotone::hover
