#include "pianoroll/voice/VoiceTracePaint.h"

#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/paint/RollFrame.h"

#include <algorithm>

namespace quillotone
{
namespace
{
    struct Band
    {
        float VoiceTrace::Point::*value;
        juce::uint32 colour;
        float factor;
    };
    constexpr Band bands[] = {
        {&VoiceTrace::Point::pressure, 0x4DF97316u, 0.95f},
        {&VoiceTrace::Point::slide, 0x5538BDF8u, 0.62f},
        {&VoiceTrace::Point::pan, 0x66A78BFAu, 0.32f},
    };
} // namespace

VoiceTraceDrawn drawVoiceTrace (juce::Graphics& g, const VoiceTraceScene& s)
{
    VoiceTraceDrawn drawn;
    const auto& points = s.trace.points;
    if (points.size() < 2)
        return drawn;
    const auto& v = s.view;
    const auto area = v.getNoteArea();
    const float gridTop = area[1], gridBottom = area[1] + area[3];
    const float bandTop = gridTop - 64.0f, bandBottom = gridBottom + 64.0f;
    const float rowH = v.getRowHeight();
    const auto clip = g.getClipBounds().toFloat();
    const float clipLeft = clip.getX() - 2.0f, clipRight = clip.getRight() + 2.0f;
    const auto yOf = [&] (float pitch) { return v.pitchToY (pitch) + rowH * 0.5f; };
    // Off the clip sideways, or wholly above or below the visible band.
    const auto culled = [&] (float x0, float x1, float y0, float y1)
    {
        return x1 < clipLeft || x0 > clipRight || (y0 < bandTop && y1 < bandTop) || (y0 > bandBottom && y1 > bandBottom);
    };

    {
        juce::Graphics::ScopedSaveState saved (g);
        const float top = std::min (gridTop, (float) s.rollHeight);
        g.reduceClipRegion (juce::Rectangle<float> (area[0], top, area[2], (float) s.rollHeight - top).getSmallestIntegerContainer());
        // Lines, then the ribbons over them.
        for (size_t i = 1; i < points.size(); ++i)
        {
            const auto& a = points[i - 1];
            const auto& b = points[i];
            if (!(a.level2 > 0.0f && b.level2 > 0.0f))
                continue;
            const float x0 = v.beatToX (a.beat), x1 = v.beatToX (b.beat);
            const float y0 = yOf (a.level2), y1 = yOf (b.level2);
            if (culled (x0, x1, y0, y1))
                continue;
            if (a.level1 > 0.0f && b.level1 > 0.0f)
            {
                g.setColour (juce::Colour (0x6694A3B8u));
                g.drawLine (x0, yOf (a.level1), x1, yOf (b.level1), 1.0f);
            }
            g.setColour (juce::Colour (0xCC22C55Eu));
            g.drawLine (x0, y0, x1, y1, 1.6f);
            ++drawn.lines;
        }
        for (const auto& band : bands)
        {
            g.setColour (juce::Colour (band.colour));
            for (size_t i = 1; i < points.size(); ++i)
            {
                const auto& a = points[i - 1];
                const auto& b = points[i];
                const float va = a.*(band.value), vb = b.*(band.value);
                if (!(a.level2 > 0.0f && b.level2 > 0.0f) || va < 0.0f || vb < 0.0f)
                    continue;
                const float x0 = v.beatToX (a.beat), x1 = v.beatToX (b.beat);
                const float y0 = yOf (a.level2), y1 = yOf (b.level2);
                if (culled (x0, x1, y0, y1))
                    continue;
                const float w0 = va * rowH * band.factor * 0.5f, w1 = vb * rowH * band.factor * 0.5f;
                juce::Path shape;
                shape.startNewSubPath (x0, y0 - w0);
                shape.lineTo (x1, y1 - w1);
                shape.lineTo (x1, y1 + w1);
                shape.lineTo (x0, y0 + w0);
                shape.closeSubPath();
                g.fillPath (shape);
                ++drawn.ribbons;
            }
        }
    }

    const auto& lane = s.panelContent;
    if (!s.panelOpen || s.trace.laneMode < 0 || lane.getHeight() < 8.0f)
        return drawn;
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (lane.getSmallestIntegerContainer());
    g.setColour (juce::Colour (0xAA38BDF8u));
    const auto laneY = [&] (float value) { return lane.getBottom() - lane.getHeight() * std::clamp (value, 0.0f, 1.0f); };
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& a = points[i - 1];
        const auto& b = points[i];
        if (a.laneValue < 0.0f || b.laneValue < 0.0f)
            continue;
        const float x0 = v.beatToX (a.beat), x1 = v.beatToX (b.beat);
        if (x1 < clipLeft || x0 > clipRight)
            continue;
        g.drawLine (x0, laneY (a.laneValue), x1, laneY (b.laneValue), 1.4f);
        ++drawn.laneLines;
    }
    return drawn;
}

void drawVoiceTracePass (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    if (f.voiceTrace == nullptr)
        return;
    drawVoiceTrace (g, {f.view, *f.voiceTrace, f.view.height, f.state.expressionPanelOpen, getExpressionPanelBounds (f.view)});
}
} // namespace quillotone
