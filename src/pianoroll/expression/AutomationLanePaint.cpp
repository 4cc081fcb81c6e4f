// The automation lane of the expression panel: one CC, bend or pressure lane of the sketch drawn
// in beats over the roll's timeline, with its LFO segments, points, handles and box.
#include "pianoroll/expression/ExpressionLayout.h"
#include "pianoroll/expression/ExpressionPaint.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/paint/DrawingPrimitives.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
using namespace expression;

namespace
{
const CCAutomationLane* shownLane (const RollFrame& f, int id)
{
    for (const auto& l : f.model.localCcLanes)
        if (l.id == id)
            return &l;
    return nullptr;
}

// Where an LFO segment with a curve covers the beat it gives the value, else the points do.
double curveValueAt (const CCAutomationLane& lane, double beat)
{
    for (const auto& l : lane.lfos)
        if (!l.generatedPoints.empty() && beat >= l.startTime && beat <= l.endTime)
            return evaluateUnitCurve (l.generatedPoints, beat);
    return evaluateUnitCurve (lane.points, beat);
}

void dashedSegments (juce::Graphics& g, const RollView& v, const CCAutomationLane& lane, juce::Rectangle<float> r, juce::Colour colour)
{
    for (const auto& l : lane.lfos)
    {
        const float a = v.beatToX (l.startTime), b = v.beatToX (l.endTime);
        if (l.generatedPoints.empty() || b - a < 2.0f)
            continue;
        juce::Path line;
        const int segs = std::max (2, (int) ((b - a) / 2.0f));
        for (int k = 0; k <= segs; ++k)
        {
            const double t = l.startTime + (l.endTime - l.startTime) * k / segs;
            const juce::Point<float> pt (v.beatToX (t), expressionValueToY (evaluateUnitCurve (l.generatedPoints, t), r));
            k == 0 ? line.startNewSubPath (pt) : line.lineTo (pt);
        }
        juce::Path dashed;
        const float pattern[] = { 4.0f, 3.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, pattern, 2);
        g.setColour (colour.withAlpha ((juce::uint8) 0x73));
        g.fillPath (dashed);
    }
}
} // namespace

void drawAutomationLane (juce::Graphics& g, const RollFrame& f, juce::Rectangle<float> lane)
{
    // The background reaches the roll's bottom so a short reveal leaves no gap under the lane.
    drawLaneBackground (g, f, lane.withBottom (std::max (lane.getBottom(), (float) f.view.height)));
    drawLaneGrids (g, f, lane);
    if (f.notePass == nullptr)
        return;
    const auto& p = f.notePass->expression;
    const auto* l = shownLane (f, p.ccLaneId);
    if (l == nullptr)
        return;
    const auto& v = f.view;
    const auto colour = juce::Colour (l->colour);
    const auto& pts = l->points;
    const float left = std::max ((float) v.keyColumnWidth, lane.getX()), right = lane.getRight();

    if (!pts.empty())
    {
        juce::Path curve, area;
        const auto add = [&] (juce::Point<float> pt, bool first) {
            if (first)
            {
                curve.startNewSubPath (pt);
                area.startNewSubPath (pt.x, lane.getBottom());
            }
            else
                curve.lineTo (pt);
            area.lineTo (pt);
        };
        const float firstX = v.beatToX (pts.front().time), lastX = v.beatToX (pts.back().time);
        const float firstY = expressionValueToY (pts.front().value, lane), lastY = expressionValueToY (pts.back().value, lane);
        if (pts.size() == 1)
        {
            add ({ left, firstY }, true);
            add ({ right, firstY }, false);
        }
        else
        {
            // Flat before the first point and after the last; between them every 2 px.
            add ({ std::min (left, firstX), firstY }, true);
            add ({ firstX, firstY }, false);
            const int segs = std::max (2, (int) ((lastX - firstX) / 2.0f));
            const double t0 = pts.front().time, t1 = pts.back().time;
            for (int k = 1; k < segs; ++k)
            {
                const double t = t0 + (t1 - t0) * k / segs;
                add ({ v.beatToX (t), expressionValueToY (curveValueAt (*l, t), lane) }, false);
            }
            add ({ lastX, lastY }, false);
            add ({ std::max (right, lastX), lastY }, false);
        }
        area.lineTo (area.getCurrentPosition().x, lane.getBottom());
        area.closeSubPath();
        g.setColour (colour.withAlpha ((juce::uint8) 0x14));
        g.fillPath (area);
        g.setColour (colour.withAlpha ((juce::uint8) 0xCC));
        g.strokePath (curve, juce::PathStrokeType (1.5f));
    }
    if (!f.state.lfoDisplayOff)
        dashedSegments (g, v, *l, lane, colour);

    const float ppb = v.getPixelsPerBeat();
    const bool ownSelection = p.ccPointSelectionLaneId == l->id;
    for (int i = 0; i < (int) pts.size(); ++i)
    {
        const auto& pt = pts[(size_t) i];
        const juce::Point<float> at (v.beatToX (pt.time), expressionValueToY (pt.value, lane));
        const bool selected = ownSelection && p.ccPointSelection.count (i) != 0;
        const bool dragged = p.ccPointDragging && p.ccGestureLaneId == l->id && p.ccPointDragIndex == i;
        const bool nearHandleDrag = p.ccHandleDragging && p.ccGestureLaneId == l->id && std::abs (p.ccHandlePointIndex - i) <= 1;
        const bool bentEnd = p.ccBendDragging && p.ccGestureLaneId == l->id && (i == p.ccBendSegment || i == p.ccBendSegment + 1);
        if (pt.hasHandles() && (selected || dragged || nearHandleDrag || bentEnd))
            for (const bool in : { true, false })
            {
                const double hx = in ? pt.handleInX : pt.handleOutX, hy = in ? pt.handleInY : pt.handleOutY;
                if (hx == 0.0 && hy == 0.0)
                    continue;
                const juce::Point<float> end (at.x + (float) hx * ppb, at.y - lane.getHeight() * (float) hy / 1.1f);
                g.setColour (colour.withAlpha ((juce::uint8) 0x80));
                if (pt.handlesBroken)
                {
                    const float dashes[] = { 4.0f, 3.0f };
                    g.drawDashedLine ({ at, end }, dashes, 2, 1.0f);
                }
                else
                    g.drawLine ({ at, end }, 1.0f);
                g.setColour (colour.withAlpha ((juce::uint8) 0xCC));
                g.fillPath (diamondPath (end, 3.8f));
                g.setColour (juce::Colours::white.withAlpha (0.7f));
                g.strokePath (diamondPath (end, 3.8f), juce::PathStrokeType (1.0f));
            }
        const float r = dragged ? 3.0f : 2.25f;
        g.setColour (selected ? juce::Colour (0xFFFBBF24u) : colour);
        g.fillEllipse (at.x - r, at.y - r, 2.0f * r, 2.0f * r);
    }
    if (p.ccBoxSelecting)
    {
        const auto box = juce::Rectangle<float> (p.ccBoxStart, p.ccBoxEnd);
        g.setColour (juce::Colour (0x30FBBF24u));
        g.fillRect (box);
        g.setColour (juce::Colour (0x90FBBF24u));
        g.drawRect (box, 1.0f);
    }
}

} // namespace quillotone
