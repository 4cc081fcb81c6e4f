#include "pianoroll/paint/RollPasses.h"
#include "pianoroll/paint/RollColours.h"
#include "pianoroll/paint/TimelinePaint.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
const juce::Colour red (0xFFEF4444u), lightRed (0xFFF87171u);

void drawPasteCursor (juce::Graphics& g, const RollFrame& f, const TransportPaint& in)
{
    const auto& v = f.view;
    const float K = (float) v.keyColumnWidth, W = (float) v.width, T = (float) v.noteAreaTop, H = (float) v.height;
    const float x = v.beatToX (f.state.playMarkerBeat);
    if (x < K || x > W)
        return;
    const float w = in.playheadWidth, s = (w - 1.0f) * 0.15f + 0.85f;
    juce::Path tri;
    tri.addTriangle (x - 4.0f * s, T - 7.0f * s, x + 4.0f * s, T - 7.0f * s, x, T);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillPath (tri, juce::AffineTransform::translation (1.0f, 1.0f));
    const bool dragged = f.state.playMarkerDragged;
    g.setColour (dragged ? rollBrighter (in.playheadColour, 0.3f) : in.playheadColour);
    g.fillPath (tri);
    const float lw = std::max (0.5f * w, 1.0f);
    g.setColour (in.playheadColour.withAlpha (dragged ? 0.3f : 0.1f));
    g.fillRect (juce::Rectangle<float> (x - lw / 2.0f, T, lw, H - T));
}

void drawTimeRange (juce::Graphics& g, const RollFrame& f, TimelinePaint& t)
{
    t.rangeClearButton = t.rangeStartHandle = t.rangeEndHandle = {};
    const auto& range = f.state.rulerRange;
    if (!range.active || range.end <= range.start)
        return;
    const auto& v = f.view;
    const float K = (float) v.keyColumnWidth, W = (float) v.width, T = (float) v.noteAreaTop, H = (float) v.height;
    const float R = (float) v.timelineHeight, k = f.uiScale;
    const float xs = std::max (K, v.beatToX (range.start)), xe = std::min (W, v.beatToX (range.end));
    if (xs >= xe)
        return;
    g.setColour (red.withAlpha (0.35f));
    g.fillRect (juce::Rectangle<float> (xs, T - R, xe - xs, R));
    g.setColour (red.withAlpha (0.06f));
    g.fillRect (juce::Rectangle<float> (xs, T, xe - xs, H - T));
    g.setColour (red.withAlpha (0.5f));
    g.fillRect (juce::Rectangle<float> (std::floor (xs), T - R, 1.0f, H - T + R));
    g.fillRect (juce::Rectangle<float> (std::floor (xe), T - R, 1.0f, H - T + R));

    // Edge handles: flags pointing outwards, tips on the edge's x.
    const float s = std::min (R - 4.0f, 11.0f * k), hw = 7.0f * k, y0 = T - 1.0f, yt = y0 - s;
    for (int i = 0; i < 2; ++i)
    {
        const double beat = i == 0 ? range.start : range.end;
        const float x = v.beatToX (beat), d = i == 0 ? -1.0f : 1.0f;
        auto& rect = i == 0 ? t.rangeStartHandle : t.rangeEndHandle;
        if (x < K || x > W)
            continue;
        rect = { x - hw - 3.0f, yt - 2.0f, 2.0f * hw + 6.0f, s + 4.0f };
        const bool hot = range.dragging ? std::abs (beat - range.anchor) > 1e-9 : range.hoveredHandle == i;
        juce::Path flag;
        flag.addTriangle (x, yt, x + d * hw, yt + s / 2.0f, x, y0);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillPath (flag, juce::AffineTransform::translation (0.0f, 1.0f));
        g.setColour (hot ? lightRed : red.withAlpha ((juce::uint8) 0xE0));
        g.fillPath (flag);
        g.setColour (juce::Colours::white.withAlpha (hot ? 0.7f : 0.4f));
        g.drawLine (x, yt, x + d * hw, yt + s / 2.0f, 1.0f);
    }

    // The clear button, when the selection leaves room for it.
    const float b = std::min (12.0f * k, R - 4.0f);
    if (xe - xs <= 2.5f * b)
        return;
    t.rangeClearButton = { xe - b - 2.0f, T - R + 2.0f, b, b };
    const bool hovered = t.rangeClearButton.contains (t.in.mouse);
    g.setColour (red.withAlpha ((juce::uint8) (hovered ? 0xFF : 0xB0)));
    g.fillRoundedRectangle (t.rangeClearButton, 2.0f);
    const auto cross = t.rangeClearButton.reduced (std::min (0.3f * b, b / 2.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (hovered ? 0xFF : 0xE6)));
    g.drawLine (cross.getX(), cross.getY(), cross.getRight(), cross.getBottom(), 1.4f);
    g.drawLine (cross.getRight(), cross.getY(), cross.getX(), cross.getBottom(), 1.4f);
}
} // namespace

// The band along the ruler's foot, the ruler's ticks, the scrub line, the paste cursor and the
// time-range selection with its handles and clear button.
void drawTimelineBar (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    if (f.timeline == nullptr)
        return;
    auto& t = *f.timeline;
    const auto& v = f.view;
    const float K = (float) v.keyColumnWidth, W = (float) v.width, T = (float) v.noteAreaTop, H = (float) v.height;
    g.setColour (juce::Colour (f.colours.rulerBg));
    g.fillRect (juce::Rectangle<float> (K, T - 6.0f, W - K, 6.0f));
    g.setColour (juce::Colour (0xFF1E293Bu).withAlpha (0.6f));
    g.fillRect (juce::Rectangle<float> (K, std::floor (T - 6.0f), W - K, 1.0f));
    for (const auto& tick : t.rulerTicks)
    {
        g.setColour (juce::Colour (tick.colour));
        g.fillRect (juce::Rectangle<float> (tick.x, tick.yTop, 1.0f, tick.yBottom - tick.yTop));
    }
    if (t.in.scrubActive && t.in.scrubX >= K)
    {
        g.setColour (juce::Colour (f.colours.accent).withAlpha (0.7f));
        g.fillRect (juce::Rectangle<float> (t.in.scrubX - 0.75f, T, 1.5f, H - T));
    }
    drawPasteCursor (g, f, t.in);
    drawTimeRange (g, f, t);
}

} // namespace quillotone
