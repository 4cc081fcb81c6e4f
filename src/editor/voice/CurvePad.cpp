/*
 * Draws a response curve and lets the mouse edit it. A press picks either a point or a segment to
 * bend and keeps its index; the drag then changes that one item, and the release clears both
 * indices. Every edit works on the pad's own point list and ends in publish(), which updates the
 * owner's list and sends out fresh samples, followed by a repaint. Hit tests and painting share
 * the same value-to-pixel conversion, so what is drawn is what can be grabbed.
 */
#include "editor/voice/CurvePad.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
    // The plot keeps inset free on all four sides, so that points at 0 and 1 stay easy to grab,
    // and leaves the lowest meterBand pixels to the strip below it.
    constexpr float inset = 6.0f, meterBand = 9.0f;
    constexpr int maxPoints = 12;
} // namespace

CurvePad::CurvePad()
{
    publish();
}

// The pad keeps the bare pointer and writes through it on every publish, so the list must outlive
// the pad or be detached first by passing nullptr.
void CurvePad::setCurveStorage (CurvePoints* storage)
{
    curveStorage = storage;
    if (storage == nullptr)
        return;
    // A list with a single point counts as empty too, since a segment needs two. This branch fills
    // the list without calling onCurveChanged; the other one does call it.
    if (storage->size() < 2)
        *storage = points;
    else
    {
        points = *storage;
        publish();
        repaint();
    }
}

// The owner's list is written before the callback runs, so a callback that reads the list sees the
// new points.
void CurvePad::publish()
{
    if (curveStorage != nullptr)
        *curveStorage = points;
    if (onCurveChanged)
        onCurveChanged (sampleCurvePoints (points));
}

// Pixel y grows downwards, so the value is subtracted from the bottom edge. On a pad of 112 by 121
// the plot is 112 high, and the value (0.25, 0.25) lands at x = 6 + 25 = 31 and y = 106 - 25 = 81.
juce::Point<float> CurvePad::toPixel (float x, float y) const noexcept
{
    const float w = (float)getWidth(), h = (float)getHeight() - meterBand;
    return {inset + (w - 2.0f * inset) * x, h - inset - (h - 2.0f * inset) * y};
}

juce::Point<float> CurvePad::toValue (juce::Point<float> p) const noexcept
{
    const float w = (float)getWidth(), h = (float)getHeight() - meterBand;
    // The floor of 1 avoids dividing by zero or a negative size while the pad is smaller than its
    // insets.
    const float x = (p.x - inset) / std::max (1.0f, w - 2.0f * inset);
    const float y = (h - inset - p.y) / std::max (1.0f, h - 2.0f * inset);
    return {std::clamp (x, 0.0f, 1.0f), std::clamp (y, 0.0f, 1.0f)};
}

// Lies inside the plot, 2 pixels from its right and bottom edges, which is why mouseDown tests it
// before any point.
juce::Rectangle<float> CurvePad::snapButtonBounds() const noexcept
{
    const float plotBottom = (float)getHeight() - meterBand;
    return {(float)getWidth() - 34.0f, plotBottom - 14.0f, 32.0f, 12.0f};
}

// Needs a following point, so i may be at most size - 2. The handle sits on the curve at half the
// segment's width: with a bend of 1 on a segment rising from 0 to 1 it is at height 0.5^4 =
// 0.0625.
juce::Point<float> CurvePad::handlePixel (int i) const noexcept
{
    const auto& a = points[(size_t)i];
    const auto& b = points[(size_t)i + 1];
    return toPixel ((a.x + b.x) * 0.5f, a.y + shapeCurve (0.5f, a.bend) * (b.y - a.y));
}

// Each hit shrinks the search distance, so the nearest point wins, and of two equally near the
// later one. Gives -1 if none lies within radius.
int CurvePad::pointNear (juce::Point<float> pixel, float radius) const
{
    int best = -1;
    float bestDistance = radius;
    for (int i = 0; i < (int)points.size(); ++i)
        if (const float d = toPixel (points[(size_t)i].x, points[(size_t)i].y).getDistanceFrom (pixel); d <= bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    return best;
}

// Unlike pointNear, this returns the first handle within radius, not the nearest.
int CurvePad::handleNear (juce::Point<float> pixel, float radius) const
{
    for (int i = 0; i + 1 < (int)points.size(); ++i)
        if (handlePixel (i).getDistanceFrom (pixel) <= radius)
            return i;
    return -1;
}

void CurvePad::movePoint (int i, juce::Point<float> pixel)
{
    const auto v = toValue (pixel);
    auto& p = points[(size_t)i];
    p.y = v.y;
    // The end points move only up and down, so the curve keeps its full width.
    if (i > 0 && i + 1 < (int)points.size())
    {
        // With snapping, 0.3 becomes round (2.4) / 8 = 0.25. The clamp comes after it, so the 0.02
        // gap to the neighbours wins over the grid and x stays ascending, as the segment search
        // needs.
        float x = snapEnabled ? std::round (v.x * 8.0f) / 8.0f : v.x;
        const float lo = points[(size_t)i - 1].x + 0.02f, hi = points[(size_t)i + 1].x - 0.02f;
        // std::clamp is undefined when its limits cross. Between neighbours at 0.50 and 0.53 they
        // would be 0.52 and 0.51, so x stays put and only y moves.
        if (lo <= hi)
            p.x = std::clamp (x, lo, hi);
    }
    publish();
    repaint();
}

void CurvePad::mouseDown (const juce::MouseEvent& e)
{
    draggedPoint = bendSegment = -1;
    const auto at = e.position;
    if (snapButtonBounds().contains (at))
    {
        snapEnabled = !snapEnabled;
        repaint();
        return;
    }
    if (e.mods.isPopupMenu())
    {
        // Only interior points can be removed, so two points always remain. A right click on an
        // end point goes on to the handle test.
        if (const int i = pointNear (at, 9.0f); i > 0 && i + 1 < (int)points.size())
            points.erase (points.begin() + i);
        else if (const int s = handleNear (at, 12.0f); s >= 0)
            points[(size_t)s].bend = 0.0f;
        else
            return;
        publish();
        repaint();
        return;
    }
    // Points are tested before handles, so a point wins where the two overlap.
    if (const int i = pointNear (at, 9.0f); i >= 0)
    {
        draggedPoint = i;
        movePoint (i, at);
        return;
    }
    if (const int s = handleNear (at, 8.0f); s >= 0)
    {
        bendSegment = s;
        // The starting bend and height make the drag relative, so the segment does not jump when
        // it is grabbed.
        bendStartValue = points[(size_t)s].bend;
        bendStartY = at.y;
        return;
    }
    // Anywhere else the nearest point follows the mouse.
    draggedPoint = pointNear (at, 1.0e9f);
    if (draggedPoint >= 0)
        movePoint (draggedPoint, at);
}

void CurvePad::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedPoint >= 0)
        movePoint (draggedPoint, e.position);
    else if (bendSegment >= 0)
    {
        const auto& a = points[(size_t)bendSegment];
        const auto& b = points[(size_t)bendSegment + 1];
        // A positive bend lowers the middle of a rising segment but raises that of a falling one;
        // the sign makes the handle follow the mouse in both. Dragging down 35 pixels on a rising
        // segment adds 35 / 70 = 0.5.
        const float direction = b.y >= a.y ? 1.0f : -1.0f;
        points[(size_t)bendSegment].bend = std::clamp (bendStartValue + (e.position.y - bendStartY) * direction / 70.0f, -1.0f, 1.0f);
        publish();
        repaint();
    }
}

void CurvePad::mouseUp (const juce::MouseEvent&)
{
    draggedPoint = bendSegment = -1;
}

void CurvePad::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;
    if (const int i = pointNear (e.position, 9.0f); i >= 0)
    {
        // Puts the point back on the diagonal and straightens the segment that starts at it; x is
        // kept.
        points[(size_t)i].y = points[(size_t)i].x;
        points[(size_t)i].bend = 0.0f;
    }
    else if ((int)points.size() < maxPoints)
    {
        const auto v = toValue (e.position);
        auto at = points.end() - 1;
        // Finds the segment around the click, so that the insertion keeps x ascending. With the
        // default points, x = 0.3 lies between 0.25 and 0.5 and goes in at index 2.
        for (size_t k = 0; k + 1 < points.size(); ++k)
            if (points[k].x <= v.x && v.x <= points[k + 1].x)
            {
                at = points.begin() + (std::ptrdiff_t)k + 1;
                break;
            }
        draggedPoint = (int)(points.insert (at, CurvePoint{v.x, v.y, 0.0f}) - points.begin());
    }
    else
        return;
    publish();
    repaint();
}

void CurvePad::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    VoiceStyle::drawFieldBox (g, bounds, juce::Colours::transparentBlack);
    const float w = bounds.getWidth(), plotH = bounds.getHeight() - meterBand;
    g.setColour (juce::Colour (0x22334155));
    for (int i = 1; i < 8; ++i)
        g.fillRect (w * (float)i / 8.0f, 0.0f, 1.0f, plotH);
    for (int i = 1; i < 4; ++i)
        g.fillRect (0.0f, plotH * (float)i / 4.0f, w, 1.0f);
    g.setColour (juce::Colour (0x3364748B));
    g.drawLine (4.0f, plotH - 4.0f, w - 4.0f, 4.0f, 1.0f);

    juce::Path curve;
    curve.startNewSubPath (toPixel (points.front().x, points.front().y));
    // Each segment is drawn as 16 straight pieces with the formula evaluateCurvePoints uses. Step
    // 8 is t = 0.5, the spot handlePixel returns, so the diamonds lie on the line.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        for (int k = 1; k <= 16; ++k)
        {
            const float t = (float)k / 16.0f;
            const auto& a = points[i];
            const auto& b = points[i + 1];
            curve.lineTo (toPixel (a.x + (b.x - a.x) * t, a.y + shapeCurve (t, a.bend) * (b.y - a.y)));
        }
    g.setColour (juce::Colour (0xFF22C55E));
    g.strokePath (curve, juce::PathStrokeType (2.0f));

    g.setColour (juce::Colour (0xFF64748B));
    for (int i = 0; i + 1 < (int)points.size(); ++i)
    {
        const auto c = handlePixel (i);
        juce::Path diamond;
        diamond.addQuadrilateral (c.x, c.y - 3.4f, c.x + 3.4f, c.y, c.x, c.y + 3.4f, c.x - 3.4f, c.y);
        g.fillPath (diamond);
    }
    for (const auto& p : points)
    {
        const auto c = toPixel (p.x, p.y);
        g.setColour (juce::Colour (0xFFE2E8F0));
        g.fillEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f);
        g.setColour (juce::Colour (0xFF0F172A));
        g.drawEllipse (c.x - 4.0f, c.y - 4.0f, 8.0f, 8.0f, 1.0f);
    }

    const auto snap = snapButtonBounds();
    g.setColour (juce::Colour (snapEnabled ? 0x5522C55Eu : 0xFF252530u));
    g.fillRect (snap);
    g.setColour (juce::Colour (snapEnabled ? 0xFFA7F3D0u : 0xFF94A3B8u));
    g.setFont (sairaSemiBoldFont (8.0f));
    g.drawText (snapEnabled ? "SNAP" : "FREE", snap, juce::Justification::centred, false);

    g.setColour (juce::Colour (0xFF060B14));
    g.fillRect (inset, plotH + 1.5f, w - 2.0f * inset, 6.0f);
}
} // namespace quillotone
