/*
 * Draws the live voice trace by walking its points as neighbouring pairs: once for the pitch and
 * guide lines, once per band for the ribbons, and once more for the lane line inside the
 * expression panel. A pair that is off the clip or has a broken value ends the current run, and
 * the next good pair starts a new one from its left point, so gaps are never bridged. Nothing is
 * kept between calls. The returned counts tell how many pairs passed the tests, whether or not
 * thinning left out their vertex.
 */
#include "pianoroll/voice/VoiceTracePaint.h"

#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/paint/RollFrame.h"

#include <algorithm>
#include <vector>

namespace quillotone
{
namespace
{
    // The pointer to member lets one loop serve all three outputs. The factor is the ribbon's full
    // width in row heights at value 1, so with 20 px rows a pressure of 1 reaches 20 * 0.95 * 0.5
    // = 9.5 px to either side of the pitch.
    struct Band
    {
        float VoiceTrace::Point::*value;
        juce::uint32 colour;
        float factor;
    };
    // The order is the paint order, widest factor first, so the narrower ribbons land on top of
    // the wider ones. The colours are ARGB with a low alpha, which lets the lines underneath show
    // through.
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
    // A segment needs two points, and the loops below start at index 1.
    if (points.size() < 2)
        return drawn;
    const auto& v = s.view;
    const auto area = v.getNoteArea();
    const float gridTop = area[1], gridBottom = area[1] + area[3];
    // The band reaches 64 px past the note area on both sides, so strokes and ribbons near the
    // edge are still built and then cut by the clip region.
    const float bandTop = gridTop - 64.0f, bandBottom = gridBottom + 64.0f;
    const float rowH = v.getRowHeight();
    const auto clip = g.getClipBounds().toFloat();
    const float clipLeft = clip.getX() - 2.0f, clipRight = clip.getRight() + 2.0f;
    // Adds half a row to the row position, so the line runs through the middle of the row.
    const auto yOf = [&] (float pitch) { return v.pitchToY (pitch) + rowH * 0.5f; };
    // Off the clip sideways, or wholly above or below the visible band.
    const auto culled = [&] (float x0, float x1, float y0, float y1)
    {
        // Both ends must lie on the same side to be skipped. A steep segment from above the band
        // to below it crosses the visible part and is kept.
        return x1 < clipLeft || x0 > clipRight || (y0 < bandTop && y1 < bandTop) || (y0 > bandBottom && y1 > bandBottom);
    };

    {
        // The saved state ends with this block. Without that the lane line further down would be
        // clipped to the note area as well as to its panel.
        juce::Graphics::ScopedSaveState saved (g);
        // The smaller of the two keeps the clip height from going negative: with gridTop 120 and a
        // roll height of 100, top becomes 100 and the height 0.
        const float top = std::min (gridTop, (float) s.rollHeight);
        g.reduceClipRegion (juce::Rectangle<float> (area[0], top, area[2], (float) s.rollHeight - top).getSmallestIntegerContainer());
        // Each kind is gathered into one path and drawn once: the voiced runs as polylines, the
        // ribbons as one quad per segment. Lines first, the ribbons over them.
        juce::Path pitchLine, guideLine;
        bool pitchOpen = false, guideOpen = false;
        float lastPitchX = 0.0f, lastGuideX = 0.0f;
        for (size_t i = 1; i < points.size(); ++i)
        {
            const auto& a = points[i - 1];
            const auto& b = points[i];
            // Written as a negated test so that a level that is not a number also breaks the line.
            if (!(a.level2 > 0.0f && b.level2 > 0.0f))
            {
                pitchOpen = guideOpen = false;
                continue;
            }
            const float x0 = v.beatToX (a.beat), x1 = v.beatToX (b.beat);
            const float y0 = yOf (a.level2), y1 = yOf (b.level2);
            // The test uses the pitch alone, so the guide segment is dropped together with its
            // pitch segment.
            if (culled (x0, x1, y0, y1))
            {
                pitchOpen = guideOpen = false;
                continue;
            }
            if (a.level1 > 0.0f && b.level1 > 0.0f)
            {
                if (!guideOpen)
                {
                    guideLine.startNewSubPath (x0, yOf (a.level1));
                    lastGuideX = x0;
                }
                if (x1 - lastGuideX >= 0.5f || i + 1 == points.size())
                {
                    guideLine.lineTo (x1, yOf (b.level1));
                    lastGuideX = x1;
                }
                // Set even when the vertex was thinned out, because the run goes on and the next
                // pair must not start a new subpath.
                guideOpen = true;
            }
            else
                guideOpen = false;
            if (!pitchOpen)
            {
                pitchLine.startNewSubPath (x0, y0);
                lastPitchX = x0;
            }
            // The distance is measured from the last vertex kept, so small steps add up. With
            // points at x 10.0, 10.2, 10.4 and 10.6 the line goes straight from 10.0 to 10.6. The
            // trace's last point is exempt, so the line reaches the newest value.
            if (x1 - lastPitchX >= 0.5f || i + 1 == points.size())
            {
                pitchLine.lineTo (x1, y1);
                lastPitchX = x1;
            }
            pitchOpen = true;
            ++drawn.lines;
        }
        // The guide is stroked before the pitch, which keeps the pitch line on top where they
        // cross.
        if (!guideLine.isEmpty())
        {
            g.setColour (juce::Colour (0x6694A3B8u));
            g.strokePath (guideLine, juce::PathStrokeType (1.0f));
        }
        if (!pitchLine.isEmpty())
        {
            g.setColour (juce::Colour (0xCC22C55Eu));
            g.strokePath (pitchLine, juce::PathStrokeType (1.6f));
        }
        // A ribbon is one outline per unbroken run (its upper edge forward, its lower edge back), and
        // frames closer than half a pixel to the last one kept add nothing a screen can show.
        std::vector<juce::Point<float>> upper, lower;
        // The two edge lists are shared by the bands; closeRun empties them before the next band
        // starts.
        for (const auto& band : bands)
        {
            juce::Path shape;
            const auto closeRun = [&]
            {
                if (upper.size() >= 2)
                {
                    shape.startNewSubPath (upper.front());
                    for (size_t k = 1; k < upper.size(); ++k)
                        shape.lineTo (upper[k]);
                    // The index is tested before it is decremented, so the unsigned count runs
                    // from the last element down to 0 and stops without wrapping.
                    for (size_t k = lower.size(); k-- > 0;)
                        shape.lineTo (lower[k]);
                    shape.closeSubPath();
                }
                upper.clear();
                lower.clear();
            };
            const auto keep = [&] (float x, float y, float w)
            {
                if (!upper.empty() && x - upper.back().x < 0.5f)
                {
                    upper.back() = {x, y - w};
                    lower.back() = {x, y + w};
                    return;
                }
                upper.push_back ({x, y - w});
                lower.push_back ({x, y + w});
            };
            for (size_t i = 1; i < points.size(); ++i)
            {
                const auto& a = points[i - 1];
                const auto& b = points[i];
                const float va = a.*(band.value), vb = b.*(band.value);
                // A value of 0 does not break the ribbon, it pinches it to no width; negative
                // values break it.
                if (!(a.level2 > 0.0f && b.level2 > 0.0f) || va < 0.0f || vb < 0.0f)
                {
                    closeRun();
                    continue;
                }
                const float x0 = v.beatToX (a.beat), x1 = v.beatToX (b.beat);
                const float y0 = yOf (a.level2), y1 = yOf (b.level2);
                if (culled (x0, x1, y0, y1))
                {
                    closeRun();
                    continue;
                }
                // A new run needs its left point too. Later pairs add just their right point,
                // since their left one is the previous pair's right.
                if (upper.empty())
                {
                    upper.push_back ({x0, y0 - va * rowH * band.factor * 0.5f});
                    lower.push_back ({x0, y0 + va * rowH * band.factor * 0.5f});
                }
                keep (x1, y1, vb * rowH * band.factor * 0.5f);
                ++drawn.ribbons;
            }
            // The last run is still open when the points end, and would otherwise be lost and leak
            // into the next band.
            closeRun();
            if (!shape.isEmpty())
            {
                g.setColour (juce::Colour (band.colour));
                g.fillPath (shape);
            }
        }
    }

    const auto& lane = s.panelContent;
    if (!s.panelOpen || s.trace.laneMode < 0 || lane.getHeight() < 8.0f)
        return drawn;
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (lane.getSmallestIntegerContainer());
    // Value 0 lies on the panel's bottom and 1 on its top: with bottom 300 and height 80, 0.25
    // gives y 280. Clamping holds larger values inside the panel.
    const auto laneY = [&] (float value) { return lane.getBottom() - lane.getHeight() * std::clamp (value, 0.0f, 1.0f); };
    juce::Path laneLine;
    bool open = false;
    float lastLaneX = 0.0f;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& a = points[i - 1];
        const auto& b = points[i];
        const float x0 = v.beatToX (a.beat), x1 = v.beatToX (b.beat);
        // The voiced levels are not tested here, so the lane line continues where the pitch line
        // breaks.
        if (a.laneValue < 0.0f || b.laneValue < 0.0f || x1 < clipLeft || x0 > clipRight)
        {
            open = false;
            continue;
        }
        if (!open)
        {
            laneLine.startNewSubPath (x0, laneY (a.laneValue));
            lastLaneX = x0;
        }
        // Like the pitch line: steps closer than half a pixel to the last one kept add nothing.
        if (x1 - lastLaneX >= 0.5f || i + 1 == points.size())
        {
            laneLine.lineTo (x1, laneY (b.laneValue));
            lastLaneX = x1;
        }
        open = true;
        ++drawn.laneLines;
    }
    if (!laneLine.isEmpty())
    {
        g.setColour (juce::Colour (0xAA38BDF8u));
        g.strokePath (laneLine, juce::PathStrokeType (1.4f));
    }
    return drawn;
}

void drawVoiceTracePass (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    if (f.voiceTrace == nullptr)
        return;
    // The scene is filled by position, so these values must keep the order of VoiceTraceScene's
    // members.
    drawVoiceTrace (g, {f.view, *f.voiceTrace, f.view.height, f.state.expressionPanelOpen, getExpressionPanelBounds (f.view)});
}
} // namespace quillotone
