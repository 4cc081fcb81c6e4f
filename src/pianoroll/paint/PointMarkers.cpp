/*
 * Paints the round markers on a note's pitch points, the dashed preview of a point range, and the
 * progress ring around a held curve handle. Metrics taken once from the view feed the marker
 * passes, which place each point by its time as a fraction of the note's length and its pitch as
 * an offset from the note's own. Markers go through a per-thread sprite cache first and are
 * painted directly when it is absent or declines. Before such direct painting the pending clip has
 * to be applied, and sprites already queued are flushed before the preview is laid over them. The
 * ring is computed from the hold state in one step and stroked in another.
 */
#include "pianoroll/paint/PointMarkers.h"

#include "pianoroll/paint/MarkerSprites.h"
#include "pianoroll/paint/NoteBounds.h"

#include "model/CCAutomationLane.h"
#include "model/CurveEvaluation.h"
#include "pianoroll/core/RollGeometry.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillotone
{
namespace
{
// Two thirds of each channel with the alpha kept. The products are computed as int, so 255 gives
// 510 / 3 = 170 without wrapping.
juce::Colour darkOf (juce::Colour c)
{
    return juce::Colour ((juce::uint8) (c.getRed() * 2 / 3), (juce::uint8) (c.getGreen() * 2 / 3), (juce::uint8) (c.getBlue() * 2 / 3),
                         c.getAlpha());
}

// The marker colour at a point's time: the note's point colour, else the note's colour there. An
// expression gradient is built once per note and sampled per point.
struct PointColours
{
    // Both references are borrowed, so the note and the style must outlive this object.
    const NoteData& note;
    const NotePaintStyle& style;
    std::optional<juce::ColourGradient> gradient;
    juce::Colour fixed; // without a gradient the colour is the same all along the note

    PointColours (const NoteData& n, const NotePaintStyle& s) : note (n), style (s)
    {
        // The order sets the priority: the note's own point colour wins over expression colouring.
        // The gradient is sampled by proportion in at() and not painted, so its box sits at the
        // origin rather than at the note's place on screen.
        if (n.pointColourOn)
            fixed = juce::Colour (n.pointColour);
        else if (n.exprColourMode != 0)
            gradient = makeNoteExpressionGradient (n, { 0.0f, 0.0f, 600.0f, 10.0f }, s.expression);
        else
            fixed = s.noteColourAt (n, 0.0);
    }
    juce::Colour at (double t) const
    {
        if (gradient)
            return gradient->getColourAtPosition (std::clamp (t, 0.0, 1.0));
        return fixed;
    }
};

// Keeps products of several opacity factors within the 0..1 that withAlpha expects.
float alphaOf (float a) { return std::clamp (a, 0.0f, 1.0f); }
} // namespace

NotePaintMetrics getNotePaintMetrics (const RollView& v)
{
    NotePaintMetrics m;
    m.rowHeight = v.getRowHeight();
    m.pixelsPerBeat = v.getPixelsPerBeat();
    // Full size from a row height of 22 px, half at 11 px, and no smaller than 0.45, which is
    // reached at 9.9 px.
    m.labelScale = std::clamp (m.rowHeight / 22.0f, 0.45f, 1.0f);
    // Fades over row heights from 7 to 13 px: 0 at 7 and below, 0.5 at 10, 1 from 13 up.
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
    // Integer ceiling of count / 800, so at most 800 markers pass by index. With 2000 points the
    // step is 3 and the indices 0, 3, 6 and so on pass; the last one, 1999, does not unless it is
    // highlighted.
    const int step = (count + 799) / 800;
    return index % step == 0;
}

float markerDiameter (const NotePaintMetrics& m, float pointSize, bool showPoints, bool hovered) noexcept
{
    // The hover growth is added after the choice of 0, so a hovered point still gets a 1.5 px
    // marker while markers are hidden.
    const float d = showPoints ? m.labelScale * pointSize : 0.0f;
    return hovered ? d + 1.5f : d;
}

void drawNotePitchPoints (juce::Graphics& g, const RollView& v, const RollState& s, const NotePaintStyle& style,
                          const NoteData& n, const NotePaintMetrics& m, bool soloActive, bool showPoints, const NoteOverlays* overlays,
                          const juce::Rectangle<int>* knownBox, PendingClip* pendingClip)
{
    if (n.ghosted || (soloActive && !n.solo) || n.pitchPoints.empty())
        return;
    // Point times are fractions of the note's length: with x0 = 100 and w = 200, a point at time
    // 0.25 lands at x = 150.
    const float x0 = v.beatToX (n.startBeat), w = m.pixelsPerBeat * (float) n.lengthBeats;
    // Written as a negated overlap test, so a position that is not a number also returns here.
    if (!(m.areaX <= x0 + w && x0 <= m.areaX + m.areaWidth))
        return;
    // A note whose markers all lie off the clip (a tile of the notes layer elsewhere) costs no more.
    // (A clip still to be applied is left out: these bounds then skip no marker it would keep.)
    const auto clip = g.getClipBounds().toFloat();
    // The note's bounds are measured here only when the caller has not passed them in.
    if (!clip.intersects ((knownBox != nullptr ? *knownBox : notePaintBounds (v, n)).toFloat().expanded (8.0f)))
        return;
    const double base = n.exactPitch();
    const float centreY = v.pitchToY (base) + m.rowHeight * 0.5f;
    const bool noteSelected = s.selection.isSelected (n.id);
    const bool pointTool = s.currentTool == 1;
    const PointColours colours (n, style);
    const int count = (int) n.pitchPoints.size();
    // Stays null unless the open dialog's range belongs to this very note, so other notes keep
    // their ordinary markers.
    const NoteOverlays::PointRange* range = overlays != nullptr && overlays->lfoDialogOpen && overlays->lfoPointRange.present
                                                    && overlays->lfoPointRange.noteId == n.id
                                                ? &overlays->lfoPointRange
                                                : nullptr;
    // Unselected markers (nearly all of them) come from cached images; the rest are stroked.
    auto* const sprites = MarkerSprites::forThisThread();
    // The preview comes before this note's own markers, so the markers at the ends of the span lie
    // over its curve. One colour, taken at the start of the span, serves the whole preview.
    if (range != nullptr)
    {
        if (sprites != nullptr)
            sprites->flush(); // the preview goes over the markers noted before
        applyClip (pendingClip);
        drawLfoRangePreview (g, v, n, m, s.pitchPointSize, *range, colours.at (range->spanStart));
    }

    // Markers off the clip are skipped before they are stroked: a repaint of a small part of the
    // roll (a tile of the notes layer) would otherwise stroke every marker in view.
    for (int i = 0; i < count; ++i)
    {
        // The tolerance of 0.0001 in the test below leaves the points at both ends of the span to
        // this loop, since the preview draws dots for the inner points only.
        const auto& p = n.pitchPoints[(size_t) i];
        // Inside the LFO's span the preview shows the points instead.
        if (range != nullptr && p.time > range->spanStart + 0.0001 && p.time < range->spanEnd - 0.0001)
            continue;
        const bool dragged = s.pointDragActive && s.selection.primaryNoteId == n.id && s.draggedPointIndex == i;
        if (!isMarkerDrawn (i, count, dragged))
            continue;
        const float x = x0 + w * (float) p.time;
        if (x < m.areaX - 12.0f || x > m.areaX + m.areaWidth + 12.0f)
            continue;
        // An automatic end point takes its height from the curve at its time, not from its stored
        // value, so its marker sits on the curve.
        const double value = p.autoEndPoint ? evaluatePitchPoints (n.pitchPoints, p.time) : p.value;
        const float y = centreY + v.pitchSpanToPixels (base, value);
        const bool emphasised = dragged;
        const bool hovered = s.hoveredPointNote == n.id && s.hoveredPointIndex == i;
        const float d = markerDiameter (m, s.pitchPointSize, showPoints, hovered);
        const float r = d * 0.5f;

        float a = noteSelected || pointTool ? 1.0f : 0.6f;
        // Markers of an unselected note vanish with small rows: at a row height of 10 px the alpha
        // is 0.6 × 0.5 = 0.3, and at 7 px it is 0. This skip comes before the hover handling, so
        // hovering cannot bring back a marker faded out here.
        if (!noteSelected && !emphasised && !pointTool)
        {
            a *= m.detailFade;
            if (a <= 0.02f)
                continue;
        }
        // Halved after the cut-off above, so an automatic end point disappears at the same row
        // height as the others.
        if (p.autoEndPoint)
            a *= 0.5f;
        const auto c = colours.at (p.time);
        // The drag colour takes precedence over the hover tint when a point is both.
        juce::Colour col = emphasised ? juce::Colour (0xFFFBBF24u) : (hovered ? c.interpolatedWith (juce::Colours::white, 0.38f) : c);
        if (d <= 0.5f)
            continue;
        const juce::Rectangle<float> box (x - r, y - r, d, d);
        if (!clip.intersects (box.expanded (4.0f))) // shadow offset and stroke included
            continue;
        if (noteSelected || emphasised)
        {
            // Relative to the box it is given, so that one image serves every marker of its look.
            const bool autoEnd = p.autoEndPoint;
            // Everything the picture depends on besides the box is captured by value here, and the
            // same values make up the cache key below. A new input to this painting must enter the
            // key too, or markers that differ would share one image.
            const auto paintSelected = [col, a, autoEnd] (juce::Graphics& mg, juce::Rectangle<float> b) {
                if (autoEnd)
                {
                    mg.setColour (darkOf (col).withAlpha (alphaOf (a)));
                    mg.drawEllipse (b, 1.8f);
                    mg.setColour (col.withAlpha (alphaOf (0.15f * a)));
                    mg.fillEllipse (b);
                    return;
                }
                const float rr = b.getWidth() * 0.5f, cx = b.getCentreX(), cy = b.getCentreY();
                mg.setColour (juce::Colours::black.withAlpha (alphaOf (0.35f * a)));
                mg.fillEllipse (b.translated (1.0f, 1.5f));
                mg.setColour (col.withAlpha (alphaOf (a)));
                mg.fillEllipse (b);
                mg.setColour (darkOf (col).withAlpha (alphaOf (a)));
                mg.drawEllipse (b, 1.2f);
                // A white disc, then a disc of the marker's colour of equal size shifted towards
                // the centre, leaves a light crescent at the upper left. For a 10 px marker both
                // are 5.5 px wide and 1.375 px apart on each axis. Markers under 8 px go without
                // it.
                if (b.getWidth() >= 8.0f)
                {
                    const float hd = 1.1f * rr;
                    mg.setColour (juce::Colours::white.withAlpha (alphaOf (0.45f * a)));
                    mg.fillEllipse (cx - 0.77f * rr, cy - 0.77f * rr, hd, hd);
                    mg.setColour (col.withAlpha (alphaOf (a)));
                    mg.fillEllipse (cx - 0.495f * rr, cy - 0.495f * rr, hd, hd);
                }
                mg.setColour (darkOf (col).withAlpha (alphaOf (0.7f * a)));
                mg.drawEllipse (b, 1.0f);
            };
            // The colour fills the upper 32 bits, the alpha as 0..65535 takes bits 1 to 16 and the
            // end-point flag bit 0, so the three fields never overlap.
            const std::uint64_t look = ((std::uint64_t) col.getARGB() << 32) ^ ((std::uint64_t) juce::roundToInt (a * 65535.0f) << 1)
                                       ^ (autoEnd ? 1u : 0u);
            if (sprites == nullptr || !sprites->drawPainted (g, box, 2.5f, look, paintSelected, pendingClip))
            {
                applyClip (pendingClip);
                paintSelected (g, box);
            }
        }
        else
        {
            // Hovering replaces the faded alpha, including the halving for an automatic end point;
            // the smaller factor k below still keeps that kind fainter. A hovered ordinary ring
            // gets a colour alpha of 0.55 × 0.75 = 0.41, an automatic one 0.25.
            if (hovered)
                a = 1.0f;
            const float k = p.autoEndPoint ? 0.45f : 0.75f;
            const RingMarker ring { box, 1.6f, { 0.8f, 0.8f }, juce::Colours::black.withAlpha (alphaOf (0.35f * k * a)),
                                    col.withAlpha (alphaOf (0.55f * k * a)) };
            if (sprites == nullptr || !sprites->draw (g, ring, pendingClip))
            {
                applyClip (pendingClip);
                strokeRingMarker (g, ring);
            }
        }
    }
}

void drawLfoRangePreview (juce::Graphics& g, const RollView& v, const NoteData& n, const NotePaintMetrics& m, float pointSize,
                          const NoteOverlays::PointRange& r, juce::Colour colour)
{
    const auto& saved = r.savedPoints;
    // The indices refer to the saved points, not to the note's present ones. An empty, reversed or
    // out-of-range span draws nothing, which also guards the accesses below.
    if (!(0 <= r.first && r.first < r.last && r.last < (int) saved.size()))
        return;
    const double base = n.exactPitch();
    const float x0 = v.beatToX (n.startBeat), w = m.pixelsPerBeat * (float) n.lengthBeats;
    const float centreY = v.pitchToY (base) + m.rowHeight * 0.5f;
    const double tA = saved[(size_t) r.first].time, tB = saved[(size_t) r.last].time;
    const float span = (float) (tB - tA) * w, xA = x0 + w * (float) tA;
    if (span > 2.0f && xA < m.areaX + m.areaWidth + 12.0f && xA + span > m.areaX - 12.0f)
    {
        // About one segment per 4 px with at least 16: a span of 200 px gets 50, one of 40 px gets
        // 16.
        const int steps = std::max (16, (int) (span / 4.0f));
        juce::Path curve;
        for (int i = 0; i <= steps; ++i)
        {
            const juce::Point<float> p (xA + span * (float) i / (float) steps,
                                        centreY + v.pitchSpanToPixels (base, evaluatePitchPoints (saved, tA + (tB - tA) * i / steps)));
            if (i == 0)
                curve.startNewSubPath (p);
            else
                curve.lineTo (p);
        }
        juce::Path dashed;
        const float dashes[] = { 5.0f, 3.0f };
        juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createDashedStroke (dashed, curve, dashes, 2);
        g.setColour (colour.withAlpha ((juce::uint8) 140));
        g.fillPath (dashed);
    }
    // Computed without markerDiameter, so hiding the markers does not shrink these dots to
    // nothing.
    const float d = m.labelScale * pointSize;
    if (d <= 0.5f)
        return;
    // Both ends are left out: a range from 2 to 5 draws dots for points 3 and 4.
    for (int i = r.first + 1; i < r.last; ++i)
    {
        const auto& p = saved[(size_t) i];
        const float x = x0 + w * (float) p.time;
        if (x < m.areaX - 12.0f || x > m.areaX + m.areaWidth + 12.0f)
            continue;
        const float y = centreY + v.pitchSpanToPixels (base, p.value);
        const juce::Rectangle<float> box (x - d * 0.5f, y - d * 0.5f, d, d);
        const auto c = r.dragging && r.draggedIndex == i ? juce::Colour (0xFFFBBF24u) : colour;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
        g.fillEllipse (box.translated (0.8f, 0.8f));
        g.setColour (c.withAlpha ((juce::uint8) 242));
        g.fillEllipse (box);
        g.setColour (darkOf (c));
        g.drawEllipse (box, 1.0f);
    }
}

std::optional<HoldRing> holdRingFor (const RollView& v, const RollState& s, const NoteSequence::NoteList& notes,
                                     const NoteSequence::CCLaneList& lanes, int mode, std::uint32_t now, float uiScale)
{
    const auto& h = s.handleHold;
    // Each mode answers to one kind of hold, so a call for one sort of handle returns nothing
    // while another sort is held.
    const int wanted = mode == 0 ? 1 : (mode == 1 ? 3 : 5);
    if (h.kind == 0 || h.kind != wanted)
        return std::nullopt;
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
    // gives 32 ms.
    const std::uint32_t elapsed = now - h.startTime;
    if (!h.completed && elapsed < 120)
        return std::nullopt;
    HoldRing ring;
    ring.completed = h.completed;
    // Progress starts at the 120 ms delay and takes 280 ms: half full at 260 ms, full at 400 ms. A
    // completed hold is full whatever the time.
    ring.progress = h.completed ? 1.0f : std::clamp ((float) (elapsed - 120) / 280.0f, 0.0f, 1.0f);
    const float ppb = v.getPixelsPerBeat(), rowH = v.getRowHeight();
    float baseRadius = 3.8f;

    if (mode == 0 || mode == 1)
    {
        // The target is looked up afresh by id, and its point index checked, because the note or
        // point may be gone since the hold began; then there is no ring.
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
            // The handle's x offset is in the same fraction of the note as the time, its y offset
            // in rows. Screen y grows downwards, hence the minus: 0.5 in a 20 px row lifts the
            // ring 10 px.
            ring.centre = { x0 + w * (float) (p.time + hx),
                            v.pitchToY (n.exactPitch()) + rowH / 2.0f + v.pitchSpanToPixels (n.exactPitch(), p.value) - (float) hy * rowH };
        }
        else
        {
            const auto panel = getExpressionPanelBounds (v);
            // The panel's height covers values from -0.1 to 1, so in a panel 110 px high the value
            // 0 lies 10 px above the bottom. Only the point's value is clamped; the handle's
            // offset may carry the ring outside the panel.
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
        // Here times are beats on the timeline rather than fractions of a note: time 4 with
        // scrollX 2, 50 px per beat and a 60 px key column gives x = 160.
        ring.centre = { (float) ((p.time + hx - v.scrollX) * ppb) + (float) v.keyColumnWidth,
                        panel.getBottom() - (float) std::clamp ((p.value + 0.1) / 1.1, 0.0, 1.0) * panel.getHeight()
                            - panel.getHeight() * (float) hy / 1.1f };
    }
    // Only the 6 px gap follows the interface scale; the base radius does not.
    ring.radius = 6.0f * uiScale + baseRadius;
    return ring;
}

void drawHoldProgressRing (juce::Graphics& g, const HoldRing& ring, float uiScale)
{
    juce::Path arc;
    // Angles run clockwise from the top, so a progress of 0.25 ends the arc at three o'clock.
    arc.addCentredArc (ring.centre.x, ring.centre.y, ring.radius, ring.radius, 0.0f, 0.0f,
                       ring.progress * juce::MathConstants<float>::twoPi, true);
    g.setColour (juce::Colour (0xFFF97316u).withAlpha (ring.completed ? 0.95f : 0.75f));
    g.strokePath (arc, juce::PathStrokeType (2.0f * uiScale, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace quillotone
