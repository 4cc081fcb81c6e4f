#include "pianoroll/paint/PointMarkers.h"

#include "model/CCAutomationLane.h"
#include "model/CurveEvaluation.h"
#include "pianoroll/core/RollGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
juce::Colour darkOf (juce::Colour c)
{
    return juce::Colour ((juce::uint8) (c.getRed() * 2 / 3), (juce::uint8) (c.getGreen() * 2 / 3), (juce::uint8) (c.getBlue() * 2 / 3),
                         c.getAlpha());
}

juce::Colour pointColour (const NoteData& n, const NotePaintStyle& style)
{
    if (n.pointColourOn)
        return juce::Colour (n.pointColour);
    if (n.customColours)
        return juce::Colour (n.colourA).interpolatedWith (juce::Colour (n.colourB), 0.5f);
    return style.highlight.interpolatedWith (style.noteColour, 0.5f);
}

float alphaOf (float a) { return std::clamp (a, 0.0f, 1.0f); }
} // namespace

NotePaintMetrics getNotePaintMetrics (const RollView& v)
{
    NotePaintMetrics m;
    m.rowHeight = v.getRowHeight();
    m.pixelsPerBeat = v.getPixelsPerBeat();
    m.labelScale = std::clamp (m.rowHeight / 22.0f, 0.45f, 1.0f);
    m.detailFade = std::clamp ((m.rowHeight - 7.0f) / 6.0f, 0.0f, 1.0f);
    const auto a = v.getNoteArea();
    m.areaX = a[0];
    m.areaY = a[1];
    m.areaWidth = a[2];
    m.areaHeight = a[3];
    return m;
}

bool isMarkerDrawn (int index, int count, bool highlighted) noexcept
{
    if (count <= 800 || highlighted)
        return true;
    const int step = (count + 799) / 800;
    return index % step == 0;
}

float markerDiameter (const NotePaintMetrics& m, float pointSize, bool showPoints, bool hovered) noexcept
{
    const float d = showPoints ? m.labelScale * pointSize : 0.0f;
    return hovered ? d + 1.5f : d;
}

void drawNotePitchPoints (juce::Graphics& g, const RollView& v, const RollState& s, const NotePaintStyle& style,
                          const NoteData& n, const NotePaintMetrics& m, bool soloActive, bool showPoints)
{
    if (n.ghosted || (soloActive && !n.solo) || n.pitchPoints.empty())
        return;
    const float x0 = v.beatToX (n.startBeat), w = m.pixelsPerBeat * (float) n.lengthBeats;
    if (!(m.areaX <= x0 + w && x0 <= m.areaX + m.areaWidth))
        return;
    const double base = n.exactPitch();
    const float centreY = v.pitchToY (base) + m.rowHeight * 0.5f;
    const bool noteSelected = s.selection.isSelected (n.id);
    const auto c = pointColour (n, style);
    const int count = (int) n.pitchPoints.size();

    for (int i = 0; i < count; ++i)
    {
        const auto& p = n.pitchPoints[(size_t) i];
        const bool dragged = s.pointDragActive && s.selection.primaryNoteId == n.id && s.draggedPointIndex == i;
        if (!isMarkerDrawn (i, count, dragged))
            continue;
        const float x = x0 + w * (float) p.time;
        if (x < m.areaX - 12.0f || x > m.areaX + m.areaWidth + 12.0f)
            continue;
        const double value = p.autoEndPoint ? evaluatePitchPoints (n.pitchPoints, p.time) : p.value;
        const float y = centreY + v.pitchSpanToPixels (base, value);
        const bool emphasised = dragged;
        const bool hovered = s.hoveredPointNote == n.id && s.hoveredPointIndex == i;
        const float d = markerDiameter (m, s.pitchPointSize, showPoints, hovered);
        const float r = d * 0.5f;

        float a = noteSelected || s.pointToolActive ? 1.0f : 0.6f;
        if (!noteSelected && !emphasised && !s.pointToolActive)
        {
            a *= m.detailFade;
            if (a <= 0.02f)
                continue;
        }
        if (p.autoEndPoint)
            a *= 0.5f;
        juce::Colour col = emphasised ? juce::Colour (0xFFFBBF24u) : (hovered ? c.interpolatedWith (juce::Colours::white, 0.38f) : c);
        if (d <= 0.5f)
            continue;
        const juce::Rectangle<float> box (x - r, y - r, d, d);
        if (noteSelected || emphasised)
        {
            if (p.autoEndPoint)
            {
                g.setColour (darkOf (col).withAlpha (alphaOf (a)));
                g.drawEllipse (box, 1.8f);
                g.setColour (col.withAlpha (alphaOf (0.15f * a)));
                g.fillEllipse (box);
                continue;
            }
            g.setColour (juce::Colours::black.withAlpha (alphaOf (0.35f * a)));
            g.fillEllipse (box.translated (1.0f, 1.5f));
            g.setColour (col.withAlpha (alphaOf (a)));
            g.fillEllipse (box);
            g.setColour (darkOf (col).withAlpha (alphaOf (a)));
            g.drawEllipse (box, 1.2f);
            if (d >= 8.0f)
            {
                const float hd = 1.1f * r;
                g.setColour (juce::Colours::white.withAlpha (alphaOf (0.45f * a)));
                g.fillEllipse (x - 0.77f * r, y - 0.77f * r, hd, hd);
                g.setColour (col.withAlpha (alphaOf (a)));
                g.fillEllipse (x - 0.495f * r, y - 0.495f * r, hd, hd);
            }
            g.setColour (darkOf (col).withAlpha (alphaOf (0.7f * a)));
            g.drawEllipse (box, 1.0f);
        }
        else
        {
            if (hovered)
                a = 1.0f;
            const float k = p.autoEndPoint ? 0.45f : 0.75f;
            g.setColour (juce::Colours::black.withAlpha (alphaOf (0.35f * k * a)));
            g.drawEllipse (box.translated (0.8f, 0.8f), 1.6f);
            g.setColour (col.withAlpha (alphaOf (0.55f * k * a)));
            g.drawEllipse (box, 1.6f);
        }
    }
}

std::optional<HoldRing> holdRingFor (const RollView& v, const RollState& s, const NoteSequence::NoteList& notes,
                                     const NoteSequence::CCLaneList& lanes, int mode, std::uint32_t now, float uiScale)
{
    const auto& h = s.handleHold;
    const int wanted = mode == 0 ? 1 : (mode == 1 ? 3 : 5);
    if (h.kind == 0 || h.kind != wanted)
        return std::nullopt;
    const std::uint32_t elapsed = now - h.startTime;
    if (!h.completed && elapsed < 120)
        return std::nullopt;
    HoldRing ring;
    ring.completed = h.completed;
    ring.progress = h.completed ? 1.0f : std::clamp ((float) (elapsed - 120) / 280.0f, 0.0f, 1.0f);
    const float ppb = v.getPixelsPerBeat(), rowH = v.getRowHeight();
    float baseRadius = 3.8f;

    if (mode == 0 || mode == 1)
    {
        const auto it = std::find_if (notes.begin(), notes.end(), [&] (const NoteData& n) { return n.id == h.targetId; });
        if (it == notes.end())
            return std::nullopt;
        const auto& n = *it;
        const auto& points = mode == 0 ? n.pitchPoints : n.expressionLane (s.expressionLaneShown == 1 ? 0 : (s.expressionLaneShown == 2 ? 1 : 2));
        if (h.pointIndex < 0 || h.pointIndex >= (int) points.size())
            return std::nullopt;
        const auto& p = points[(size_t) h.pointIndex];
        const double hx = h.inHandle ? p.handleInX : p.handleOutX, hy = h.inHandle ? p.handleInY : p.handleOutY;
        const float x0 = v.beatToX (n.startBeat), w = ppb * (float) n.lengthBeats;
        if (mode == 0)
        {
            baseRadius = 5.2f;
            ring.centre = { x0 + w * (float) (p.time + hx),
                            v.pitchToY (n.exactPitch()) + rowH / 2.0f + v.pitchSpanToPixels (n.exactPitch(), p.value) - (float) hy * rowH };
        }
        else
        {
            const auto panel = getExpressionPanelBounds (v);
            ring.centre = { x0 + w * (float) (p.time + hx),
                            panel.getBottom() - (float) std::clamp ((p.value + 0.1) / 1.1, 0.0, 1.0) * panel.getHeight()
                                - panel.getHeight() * (float) hy / 1.1f };
        }
    }
    else
    {
        const auto it = std::find_if (lanes.begin(), lanes.end(), [&] (const CCAutomationLane& l) { return l.id == h.targetId; });
        if (it == lanes.end() || h.pointIndex < 0 || h.pointIndex >= (int) it->points.size())
            return std::nullopt;
        const auto& p = it->points[(size_t) h.pointIndex];
        const double hx = h.inHandle ? p.handleInX : p.handleOutX, hy = h.inHandle ? p.handleInY : p.handleOutY;
        const auto panel = getExpressionPanelBounds (v);
        ring.centre = { (float) ((p.time + hx - v.scrollX) * ppb) + (float) v.keyColumnWidth,
                        panel.getBottom() - (float) std::clamp ((p.value + 0.1) / 1.1, 0.0, 1.0) * panel.getHeight()
                            - panel.getHeight() * (float) hy / 1.1f };
    }
    ring.radius = 6.0f * uiScale + baseRadius;
    return ring;
}

void drawHoldProgressRing (juce::Graphics& g, const HoldRing& ring, float uiScale)
{
    juce::Path arc;
    arc.addCentredArc (ring.centre.x, ring.centre.y, ring.radius, ring.radius, 0.0f, 0.0f,
                       ring.progress * juce::MathConstants<float>::twoPi, true);
    g.setColour (juce::Colour (0xFFF97316u).withAlpha (ring.completed ? 0.95f : 0.75f));
    g.strokePath (arc, juce::PathStrokeType (2.0f * uiScale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace quillotone
