/*
 * Draws what the mouse gestures and the selection put over the notes: rubber band, selection boxes
 * with handles, razor line, hold ring, camera path, trace preview and repeat span. Each draw
 * function reads the frame, returns early when its gesture is not live, and converts beats and
 * pitches to pixels through the frame's view, so marks tied to content follow scrolling and
 * zooming. Two of them also write back: the warp hint's rectangles go to the panels and the repeat
 * span's to the mouse state, and both are emptied before the early returns so that none outlives
 * its drawing.
 */
#include "pianoroll/paint/GestureOverlays.h"

#include "ui/StyleFonts.h"
#include "settings/AppSettings.h"
#include "pianoroll/mouse/BoxGeometry.h"
#include "pianoroll/mouse/CameraTool.h"
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/mouse/RollPointer.h"
#include "pianoroll/mouse/ToolHandles.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace
    {
        RollTool toolOf (const RollFrame& f) { return static_cast<RollTool> (f.state.currentTool); }

        // Gathers what the box geometry needs from the frame. It dereferences f.mouse, so callers
        // test that for null first. The two lambdas hold the view by reference, so the result must
        // not outlive the frame.
        boxes::Inputs inputsOf (const RollFrame& f)
        {
            const auto& m = *f.mouse;
            const auto tool = toolOf (f);
            const auto& view = f.view;
            // The last flag is true only while the selected points are exactly the ones the box
            // gesture picked; adding or dropping a single point turns it off, as does an empty
            // selection.
            return {f.model.localNotes, f.state.selection.noteIds, m.selectedPoints, m.selectedSegments,
                    [&view] (double b) { return view.beatToX (b); }, [&view] (double p) { return view.pitchToY (p); },
                    view.getRowHeight(), tool == RollTool::pencil || tool == RollTool::point, tool == RollTool::point,
                    !m.selectedPoints.empty() && m.selectedPoints == m.gestures.pointsFromBox};
        }

        juce::Rectangle<float> visibleArea (const RollFrame& f)
        {
            const auto a = f.view.getNoteArea();
            return {a[0], a[1], a[2], a[3]};
        }

        // Edges as 5 px dashes every 10 px from the box's own corner (so they do not crawl when the
        // view cuts the box), each edge only while it lies inside the visible area.
        void dashedBox (juce::Graphics& g, juce::Rectangle<float> box, juce::Rectangle<float> visible, juce::Colour colour)
        {
            g.setColour (colour);
            g.saveState();
            // The clip cuts the dashes instead of the lines being shortened, which keeps their
            // phase. With a box top at -20 and a visible top at 0, the side edges still start at
            // -20 and the top edge is skipped.
            g.reduceClipRegion (visible.toNearestIntEdges());
            const float dashes[] = {5.0f, 5.0f};
            const auto edge = [&] (juce::Point<float> a, juce::Point<float> b, bool inside)
            {
                if (inside)
                    g.drawDashedLine ({a, b}, dashes, 2, 1.0f);
            };
            const float l = box.getX(), r = box.getRight(), t = box.getY(), b = box.getBottom();
            // Each edge is tested only on its fixed coordinate; how far it runs along the other
            // axis is left to the clip.
            edge ({l, t}, {r, t}, t >= visible.getY() && t <= visible.getBottom());
            edge ({r, t}, {r, b}, r >= visible.getX() && r <= visible.getRight());
            edge ({l, b}, {r, b}, b >= visible.getY() && b <= visible.getBottom());
            edge ({l, t}, {l, b}, l >= visible.getX() && l <= visible.getRight());
            g.restoreState();
        }

        void handles (juce::Graphics& g, juce::Rectangle<float> box, juce::Rectangle<float> visible, float size, int count)
        {
            // A handle counts as visible until its centre is more than half its size outside, so
            // one sitting on the border is drawn whole. No clip is set here, and squares may
            // therefore reach a little past the visible area.
            const auto reach = visible.expanded (size * 0.5f);
            for (int h = 0; h < count; ++h)
            {
                const auto p = press::boxHandlePosition (box, h);
                if (!reach.contains (p))
                    continue;
                const auto square = juce::Rectangle<float> (size, size).withCentre (p);
                g.setColour (juce::Colours::white);
                g.fillRect (square);
                g.setColour (juce::Colour (0xFFFBBF24u));
                g.drawRect (square, 1.0f);
            }
        }

        // Reads f.mouse unchecked; callers put the null test before it in the same condition.
        bool rubberBandActive (const RollFrame& f) { return f.mouse->gestures.boxActive || f.mouse->gestures.pointBoxActive; }

        // The "Ctrl+T to Warp" pill over the note box (below it when there is no room above), kept
        // 4 px inside the visible area; records its rectangle and its close square.
        void drawWarpHint (juce::Graphics& g, const RollFrame& f, juce::Rectangle<float> box, juce::Rectangle<float> visible)
        {
           #if JUCE_MAC
            const juce::String text ("Cmd+T to Warp");
           #else
            const juce::String text ("Ctrl+T to Warp");
           #endif
            const auto font = sairaSemiBoldFont (11.5f);
            const float textW = font.getStringWidthFloat (text);
            // The 42 px beyond the text hold the 9 px left margin, the 24 px close square and some
            // air between them.
            const float w = textW + 42.0f, h = 24.0f;
            // The left limit is applied last and wins when the area is narrower than the pill.
            // With an area of 0 to 800 and a 120 px pill, a box starting at 750 puts the pill at
            // 676.
            const float x = std::max (visible.getX() + 4.0f, std::min (box.getX(), visible.getRight() - w - 4.0f));
            // 40 px up leaves a 16 px gap under the 24 px pill. While the repeat span is shown the
            // pill moves up 14 px more, as that span's handles also sit above the notes.
            float y = box.getY() - 40.0f - (f.mouse->gestures.repeat.shown ? 14.0f : 0.0f);
            // Below the box the gap is again 16 px, but the pill is held 2 px above the visible
            // bottom, so it can overlap a box that reaches down there.
            if (y < (float) f.view.noteAreaTop + 2.0f)
                y = std::min (box.getBottom() + 16.0f, visible.getBottom() - 26.0f);
            // Returning here leaves both rectangles empty, as the caller cleared them, so a hint
            // that does not fit has no area to click.
            if (y < visible.getY() || y + h > visible.getBottom())
                return;
            const juce::Rectangle<float> pill (x, y, w, h);
            const auto close = pill.withTrimmedLeft (w - 24.0f);
            f.panels->warpHintChip = pill;
            f.panels->warpHintDismiss = close;
            g.setColour (juce::Colour (0xEA0F1523u));
            g.fillRoundedRectangle (pill, 5.0f);
            // The cast picks the overload that takes alpha as 0 to 255; a plain float would be
            // read as 0 to 1. 0x73 is 115 of 255, about 45 %.
            g.setColour (juce::Colour (f.colours.accent).withAlpha ((juce::uint8) 0x73));
            g.drawRoundedRectangle (pill, 5.0f, 0.8f);
            g.setColour (juce::Colour (0xFFDBE4F0u));
            g.setFont (font);
            g.drawText (text, juce::Rectangle<float> (x + 9.0f, y, textW + 2.0f, h), juce::Justification::centredLeft, false);
            g.setColour (juce::Colour (0x33FFFFFFu));
            g.fillRect (juce::Rectangle<float> (close.getX(), close.getY() + 5.0f, 1.0f, close.getHeight() - 10.0f));
            const auto c = close.getCentre();
            g.setColour (juce::Colour (0xFFC3CFDDu));
            g.drawLine (c.x - 4.0f, c.y - 4.0f, c.x + 4.0f, c.y + 4.0f, 1.7f);
            g.drawLine (c.x - 4.0f, c.y + 4.0f, c.x + 4.0f, c.y - 4.0f, 1.7f);
        }
    } // namespace

    void drawHighlightRect (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.mouse == nullptr || !rubberBandActive (f))
            return;
        const auto& gs = f.mouse->gestures;
        // The point box wins if both flags are set; its press position and its amber colours then
        // go together. The moving corner is the same pair of fields for both kinds.
        const bool points = gs.pointBoxActive;
        const double beat = points ? gs.pointBoxPressBeat : gs.boxPressBeat;
        const double pitch = points ? gs.pointBoxPressPitch : gs.boxPressPitch;
        // The start corner stays on the content it was pressed on while the view scrolls.
        const juce::Point<float> a (f.view.beatToX (beat), f.view.pitchToY (pitch) + f.view.getRowHeight() * 0.5f);
        // Built from two opposite corners, so dragging up or left of the press gives a proper
        // rectangle too.
        const auto rect = juce::Rectangle<float> (a, {gs.boxX, gs.boxY});
        g.setColour (juce::Colour (points ? 0x21FBBF24u : 0x2052A0FFu));
        g.fillRect (rect);
        g.setColour (juce::Colour (points ? 0xABFBBF24u : 0xAA52A0FFu));
        g.drawRect (rect, 1.5f);
    }

    void drawSelectionBoundingBox (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        // Runs before every early return: otherwise a hint drawn in an earlier frame would keep
        // its rectangles after the box is gone.
        if (f.panels != nullptr)
            f.panels->warpHintChip = f.panels->warpHintDismiss = {};
        if (f.mouse == nullptr || f.state.selection.noteIds.empty() || rubberBandActive (f) || f.state.freeTransform.active())
            return;
        const auto tool = toolOf (f);
        // The tools whose presses grab the box: Highlight and Stamp, the Pencil while its box selection is live.
        if (!(tool == RollTool::highlight || tool == RollTool::stamp || (tool == RollTool::pencil && f.mouse->gestures.selectionLatch)))
            return;
        const auto box = boxes::noteBox (inputsOf (f));
        const auto visible = visibleArea (f);
        // Only a box without width is dropped here; one that has width but no height goes on. The
        // point box below is stricter and drops both.
        if (box.isEmpty() && box.getWidth() <= 0.0f)
            return;
        // The 1 px margin lets a box that merely touches the border count as visible, since
        // rectangles that only share an edge do not intersect.
        if (!box.expanded (1.0f).intersects (visible))
            return;
        dashedBox (g, box, visible, juce::Colour (0xCC52A0FFu));
        handles (g, box, visible, 8.0f, 8);
        if (f.panels != nullptr && !AppSettings::instance().warpHintDismissed)
            drawWarpHint (g, f, box, visible);
    }

    void drawPointSelectionBoundingBox (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.mouse == nullptr || f.state.freeTransform.active())
            return;
        // The note box takes precedence in the Pencil while its selection is live.
        if (toolOf (f) == RollTool::pencil && f.mouse->gestures.selectionLatch && !f.state.selection.noteIds.empty())
            return;
        const auto box = boxes::pointBox (inputsOf (f));
        if (box.isEmpty())
            return;
        const auto visible = visibleArea (f);
        dashedBox (g, box, visible, juce::Colour (0xCCFBBF24u));
        g.setColour (juce::Colour (0x0FFBBF24u));
        // The fill is cut by intersecting rectangles, as dashedBox has already restored the clip
        // it set.
        g.fillRect (box.getIntersection (visible));
        handles (g, box, visible, 7.0f, 8);
        const auto c = box.getCentre();
        // The centre mark is all or nothing: it disappears once the box's centre leaves the
        // visible area, even if part of the 14 px disc would still show.
        if (!visible.contains (c))
            return;
        g.setColour (juce::Colour (0x40FBBF24u));
        g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (c));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xE6));
        g.drawLine (c.x - 5.0f, c.y, c.x + 5.0f, c.y, 1.5f);
        g.drawLine (c.x, c.y - 5.0f, c.x, c.y + 5.0f, 1.5f);
        g.setColour (juce::Colour (0xFFFBBF24u));
        g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (c));
    }

    void drawRazorLine (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.mouse == nullptr || !f.mouse->gestures.razorActive)
            return;
        const auto& gs = f.mouse->gestures;
        const juce::Line<float> line (gs.razorX0, gs.razorY0, gs.razorX1, gs.razorY1);
        // Under 3 px the stroke has no clear direction yet, so a press that has hardly moved shows
        // no line.
        if (line.getLength() < 3.0f)
            return;
        const float dashes[] = {6.0f, 4.0f};
        g.setColour (juce::Colour (0x73FF3333u));
        g.drawDashedLine (line, dashes, 2, 1.0f);
    }

    void drawSegmentHoldRing (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.mouse == nullptr || !f.mouse->gestures.segmentHoldActive)
            return;
        const auto& hold = f.mouse->gestures.segmentHold;
        const float fraction = std::clamp (hold.progress, 0.0f, 1.0f);
        // Fades in between 12 % and 35 % of the hold, so a quick drag never shows it.
        const float alpha = std::clamp ((fraction - 0.12f) / 0.23f, 0.0f, 1.0f);
        if (alpha <= 0.0f)
            return;
        // Placed 16 px right of and above the press, so the pointer does not cover it.
        const juce::Point<float> centre (hold.pressX + 16.0f, hold.pressY - 16.0f);
        const float radius = 7.0f;
        g.setColour (juce::Colours::black.withAlpha (0.45f * alpha));
        g.drawEllipse (juce::Rectangle<float> (2 * radius, 2 * radius).withCentre (centre), 3.0f);
        juce::Path arc;
        // Angle 0 is at twelve o'clock and the arc grows clockwise over the dark full ring,
        // reaching six o'clock at half progress.
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.0f, juce::MathConstants<float>::twoPi * fraction, true);
        g.setColour (juce::Colour (0xFFFBBF24u).withAlpha (alpha));
        g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void drawCameraPath (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        const auto& path = f.state.cameraPath;
        // Hidden while a take records (its voices are being drawn).
        const bool recording = f.liveVoices != nullptr
                               && std::any_of (f.liveVoices->begin(), f.liveVoices->end(), [] (const auto& voice) { return voice.active; });
        if (path.empty() || recording)
            return;
        const auto& v = f.view;
        const auto tool = toolOf (f);
        const bool editing = tool == RollTool::point || tool == RollTool::camera;
        const float base = editing ? 0.9f : 0.35f;
        // Row height and pixels per beat are kept at 1 or more, so the geometry does not collapse
        // at extreme zoom. Keyframes are placed relative to the visible area's middle height.
        const camerapath::Geometry geo {visibleArea (f).getCentreY(), std::max (1.0f, v.getRowHeight()),
                                        std::max (1.0f, v.getPixelsPerBeat()), [&v] (double b) { return v.beatToX (b); }};
        // -1 matches no index, so without a mouse state no keyframe is drawn enlarged.
        const int dragged = f.mouse != nullptr ? f.mouse->gestures.later.cameraPathDragIndex : -1;
        const int hovered = f.mouse != nullptr ? f.mouse->gestures.later.cameraHoverKeyframe : -1;
        const juce::Colour violet (0xFFB36BFFu), amber (0xFFFBBF24u);

        g.saveState();
        g.reduceClipRegion (visibleArea (f).toNearestIntEdges());
        if (path.size() >= 2)
        {
            juce::Path curve;
            curve.startNewSubPath (geo.keyframe (path.front()));
            for (size_t i = 1; i < path.size(); ++i)
            {
                const auto& a = path[i - 1];
                const auto& b = path[i];
                // One keyframe with handles is enough to make the segment a cubic, from the
                // outgoing handle of its first end to the incoming handle of its second.
                if (!a.hasHandles() && !b.hasHandles())
                    curve.lineTo (geo.keyframe (b));
                else
                    curve.cubicTo (geo.handleEnd (a, false), geo.handleEnd (b, true), geo.keyframe (b));
            }
            // The same curve is stroked twice, a wide faint halo first and the solid line on top.
            // With the 0.35 base of the other tools the halo drops to about 0.1 alpha.
            const auto stroke = [&] (float width, float alpha)
            {
                g.setColour (violet.withAlpha (alpha));
                g.strokePath (curve, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
            };
            stroke (5.0f, 0.3f * base);
            stroke (2.0f, base);
        }
        for (size_t i = 0; i < path.size(); ++i)
        {
            const auto& p = path[i];
            const auto k = geo.keyframe (p);
            const bool large = (int) i == dragged || (int) i == hovered;
            const float r = large ? 7.0f : 5.5f;
            if (editing)
                for (bool out : {false, true})
                {
                    // A handle exists when either of its offsets is non-zero. One lying exactly on
                    // its keyframe is skipped, as it would have no line to show.
                    const bool present = out ? (p.handleOutX != 0.0 || p.handleOutY != 0.0) : (p.handleInX != 0.0 || p.handleInY != 0.0);
                    if (!present)
                        continue;
                    const auto end = geo.handleEnd (p, out);
                    g.setColour (juce::Colour (0x80FBBF24u));
                    // Dashes mark a keyframe whose two handles are broken apart; otherwise the
                    // line is solid. Handles are drawn before the disc, which then covers the end
                    // of the line at the keyframe.
                    if (p.handlesBroken)
                    {
                        const float dashes[] = {3.0f, 3.0f};
                        g.drawDashedLine ({k, end}, dashes, 2, 1.0f);
                    }
                    else
                        g.drawLine ({k, end}, 1.0f);
                    juce::Path diamond;
                    const float d = 4.55f;
                    diamond.addQuadrilateral (end.x, end.y - d, end.x + d, end.y, end.x, end.y + d, end.x - d, end.y);
                    g.setColour (juce::Colour (0xE6FBBF24u));
                    g.fillPath (diamond);
                    g.setColour (amber.withAlpha (0.6f));
                    g.strokePath (diamond, juce::PathStrokeType (1.0f));
                }
            const auto disc = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (k);
            if (large)
            {
                // This wider disc goes under the amber one and shows as a 3 px violet rim around a
                // dragged or hovered keyframe.
                g.setColour (juce::Colour (0x66B36BFFu));
                g.fillEllipse (disc.expanded (3.0f));
                g.setColour (amber);
            }
            else
                g.setColour (violet.withAlpha (base));
            g.fillEllipse (disc);
            g.setColour (juce::Colours::white.withAlpha (0.8f * base));
            g.drawEllipse (disc, 1.5f);
            // The Camera tool labels every keyframe with its time; with other tools only the
            // enlarged one gets a label, which keeps the dimmed path quiet.
            if (tool == RollTool::camera || large)
            {
                auto font = juraMediumFont (9.0f * f.uiScale);
                font.setExtraKerningFactor (0.01f);
                g.setFont (font);
                g.setColour (juce::Colours::white.withAlpha (0.7f * base));
                g.drawText (juce::String (p.time, 1) + "b", juce::Rectangle<float> (k.x - 18.0f, k.y - 18.0f, 36.0f, 12.0f),
                            juce::Justification::centred, true);
            }
        }
        g.restoreState();
    }

    void drawTracePreview (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.mouse == nullptr || !f.mouse->gestures.trace.active)
            return;
        const auto& t = f.mouse->gestures.trace;
        if (t.candidates.empty())
            return;
        // What the ridge follower made of the stroke, not the raw pointer line: the user sees the
        // note the release will insert. A point's value is semitones above its candidate's row.
        juce::Path line;
        const float rowHeight = f.view.getRowHeight();
        for (const auto& c : t.candidates)
        {
            const float x0 = f.view.beatToX (c.start), x1 = f.view.beatToX (c.start + c.length);
            // Skipped before any point is added, so a candidate under 1 px wide leaves no speck in
            // the path.
            if (x1 - x0 < 1.0f || c.curve.empty())
                continue;
            const float rowCentre = f.view.pitchToY (c.pitch) + rowHeight * 0.5f;
            // u is a fraction of the candidate's length and v semitones upwards, hence the minus.
            // With a start of 4, a length of 2 and rows of 20 px, (0.5, 1.5) lands on beat 5, 30
            // px above the row's centre.
            const auto at = [&] (double u, double v)
            { return juce::Point<float> (f.view.beatToX (c.start + u * c.length), rowCentre - (float) v * rowHeight); };
            for (size_t i = 0; i < c.curve.size(); ++i)
            {
                const auto& p = c.curve[i];
                const auto here = at (p.t, p.value);
                // Every candidate opens its own subpath, so the end of one note is not joined to
                // the start of the next.
                if (i == 0)
                    line.startNewSubPath (here);
                else if (p.hasHandles)
                {
                    // The handle flag of a point governs the segment arriving at it: the curve
                    // leaves the previous point by its out offsets and enters this one by its in
                    // offsets.
                    const auto& q = c.curve[i - 1];
                    line.cubicTo (at (q.t + q.outDx, q.value + q.outDy), at (p.t + p.inDx, p.value + p.inDy), here);
                }
                else
                    line.lineTo (here);
            }
        }
        if (line.isEmpty())
            return;
        // This phase is in radians. The pulse moves only the two wide glow strokes; the thin line
        // on top keeps a fixed alpha so the shape stays readable.
        const float pulse = 0.5f + 0.5f * std::sin (t.phase);
        const juce::Colour accent (f.colours.accent);
        g.saveState();
        g.reduceClipRegion (visibleArea (f).toNearestIntEdges());
        const auto stroke = [&] (float width, juce::Colour c)
        {
            g.setColour (c);
            g.strokePath (line, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        };
        stroke (6.0f, accent.withAlpha (0.15f + 0.15f * pulse));
        stroke (3.0f, accent.withAlpha (0.35f + 0.1f * pulse));
        stroke (1.5f, accent.withAlpha ((juce::uint8) 0xE6));
        g.restoreState();
    }

    void drawRepeatSpan (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.mouse == nullptr)
            return;
        auto& s = f.mouse->gestures.repeat;
        // Emptied first, so every return below leaves the button and both handles without an area
        // to press. The rectangles set later are the full ones, not cut to the visible area.
        s.buttonRect = s.startHandleRect = s.endHandleRect = {};
        // Written as a negated "less than" so that an empty, reversed or NaN span is turned away
        // alike.
        if (!s.shown || s.noteIds.empty() || !(s.start < s.end))
            return;
        const auto& v = f.view;
        const auto bounds = boxes::selectedNoteBounds (inputsOf (f));
        // The frame covers both the selected notes and the span, as either can stick out beyond
        // the other.
        const float leftX = std::min (v.beatToX (bounds.start), v.beatToX (s.start));
        const float rightX = std::max (v.beatToX (bounds.end), v.beatToX (s.end));
        const auto area = visibleArea (f);
        const float row = v.getRowHeight();
        // Lower pitches lie further down, so yLow is the bottom edge. With 20 px rows, a low row
        // at 200 and a high row at 100 give 217 and 103.
        const float yLow = v.pitchToY (bounds.low) + 0.85f * row, yHigh = v.pitchToY (bounds.high) + 0.15f * row;
        // The 50 px on the right leave room for the duplicate button, which reaches 45 px past the
        // notes; it stays visible after they have scrolled out to the left.
        if (area.getX() > rightX + 50.0f || leftX > area.getRight() || yLow < area.getY() || yHigh > area.getBottom())
            return;
        g.saveState();
        g.reduceClipRegion (area.toNearestIntEdges());
        const auto c = juce::Colour (f.colours.accent);
        const int activePart = s.dragPart, hoverPart = s.hoverPart;
        // Parts are 1 for the start handle, 2 for the end handle and 3 for the button, with 0 for
        // none. During a drag only the dragged part lights up, whatever the pointer passes over.
        const auto lit = [&] (int part) { return activePart == part || (activePart == 0 && hoverPart == part); };

        // Ghosts of the copies a button drag would make.
        if (activePart == 3 && s.copyCount != 0)
        {
            // The sign of the count chooses the side. A span from 4 to 8 with a count of -2 gives
            // a period of -4, so the ghosts lie 4 and 8 beats earlier.
            const double period = (s.end - s.start) * (s.copyCount > 0 ? 1.0 : -1.0);
            g.setColour (c.withAlpha (0.4f));
            for (int k = 1; k <= std::abs (s.copyCount); ++k)
                for (const auto& n : f.model.localNotes)
                    if (std::binary_search (s.noteIds.begin(), s.noteIds.end(), n.id))
                    {
                        const float x0 = v.beatToX (n.startBeat + k * period), x1 = v.beatToX (n.endBeat() + k * period);
                        g.fillRoundedRectangle ({x0, v.pitchToY (n.exactPitch()) + 1.0f, std::max (1.0f, x1 - x0), row - 2.0f}, 2.0f);
                    }
        }

        const float b = std::max (area.getY() + 10.5f, yHigh - 17.0f); // the buttons' vertical centre
        const float dashes[] = {4.0f, 3.0f};
        for (const double beat : {s.start, s.end})
        {
            const float x = v.beatToX (beat);
            g.setColour (c.withAlpha ((juce::uint8) 140));
            g.drawDashedLine ({x, b + 7.5f, x, yLow + 6.0f}, dashes, 2, 1.0f);
        }
        // Weighted perceived brightness, used to pick the bracket's colour. Pure green gives about
        // 0.83 and gets the dark bracket, pure blue about 0.26 and gets white.
        const float brightness = std::sqrt (0.241f * c.getFloatRed() * c.getFloatRed() + 0.691f * c.getFloatGreen() * c.getFloatGreen()
                                            + 0.068f * c.getFloatBlue() * c.getFloatBlue());
        const auto lighter = [] (juce::Colour k)
        {
            // Keeps about 69 % of each channel's distance to 255, so 0 becomes 79 and 100 becomes
            // 148, while 255 stays as it is.
            const auto up = [] (juce::uint8 ch) { return (juce::uint8) (255 - (255 - ch) * 0.689655f); };
            return juce::Colour (up (k.getRed()), up (k.getGreen()), up (k.getBlue()));
        };
        for (int part = 1; part <= 2; ++part)
        {
            const float x = v.beatToX (part == 1 ? s.start : s.end);
            const juce::Rectangle<float> r (x - 6.5f, b - 7.5f, 13.0f, 15.0f);
            (part == 1 ? s.startHandleRect : s.endHandleRect) = r;
            g.setColour (lit (part) ? lighter (c) : c);
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
            g.drawRoundedRectangle (r, 3.0f, 0.8f);
            g.setColour (brightness <= 0.55f ? juce::Colours::white : juce::Colour (0xFF0B1020u));
            g.setFont (juce::Font (12.0f, juce::Font::bold));
            g.drawText (part == 1 ? "[" : "]", juce::Rectangle<float> (x - 6.5f, b - 8.0f, 13.0f, 15.0f), juce::Justification::centred, false);
        }

        // The duplicate button right of the selection, at its middle height.
        const float hx = rightX + 15.0f;
        // The limits apply to the button's centre, and taking off half its 24 px height gives the
        // top. It therefore keeps 2 px from the area's edges while the selection's middle is
        // scrolled out.
        const float hy = juce::jlimit (area.getY() + 14.0f, area.getBottom() - 14.0f, (yLow + yHigh) * 0.5f) - 12.0f;
        const juce::Rectangle<float> button (hx, hy, 30.0f, 24.0f);
        s.buttonRect = button;
        const bool active = lit (3);
        if (active)
        {
            g.setGradientFill (juce::ColourGradient (c.withMultipliedBrightness (0.833333f), hx, hy, c.withMultipliedBrightness (0.645161f), hx, hy + 24.0f, false));
            g.fillRoundedRectangle (button, 5.0f);
            // Sets the border colour for the outline drawn after the branches; the gradient has to
            // be used up by the fill before this replaces it.
            g.setColour (c.withMultipliedBrightness (0.588235f));
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF0A0E18u).brighter (0.3f), hx, hy, juce::Colour (0xFF0A0E18u), hx, hy + 24.0f, false));
            g.fillRoundedRectangle (button, 5.0f);
            g.setColour (juce::Colours::white.withAlpha (0.25f));
        }
        g.drawRoundedRectangle (button, 5.0f, 0.8f);
        const auto icon = active ? juce::Colours::white : juce::Colour (0xFFDBE4F0u);
        // One pixel left of the button's centre, because the icon reaches 11 px to the left and 13
        // px to the right; that leaves 3 px on both sides. Filled bars stand for the notes,
        // outlined ones for their copy.
        const float cx = hx + 14.0f, cy = hy + 12.0f;
        g.setColour (icon);
        g.fillRoundedRectangle ({cx - 11.0f, cy - 4.5f, 7.0f, 3.2f}, 1.2f);
        g.fillRoundedRectangle ({cx - 9.5f, cy + 1.5f, 7.0f, 3.2f}, 1.2f);
        juce::Path arrow;
        arrow.startNewSubPath (cx - 1.5f, cy);
        arrow.lineTo (cx + 2.5f, cy);
        arrow.startNewSubPath (cx + 0.5f, cy - 2.2f);
        arrow.lineTo (cx + 2.8f, cy);
        arrow.lineTo (cx + 0.5f, cy + 2.2f);
        g.strokePath (arrow, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
        g.drawRoundedRectangle ({cx + 4.5f, cy - 4.5f, 7.0f, 3.2f}, 1.2f, 1.0f);
        g.drawRoundedRectangle ({cx + 6.0f, cy + 1.5f, 7.0f, 3.2f}, 1.2f, 1.0f);

        if (activePart == 3)
        {
            // A count of 3 reads "×3" and -2 reads "before ×2"; at 0 the text tells the user which
            // way to drag. The sign is given as UTF-8 bytes, so it needs the explicit UTF-8
            // pointer.
            const juce::String text = s.copyCount == 0 ? juce::String ("drag left / right")
                                                       : (s.copyCount < 0 ? "before " : "") + juce::String (juce::CharPointer_UTF8 ("\xc3\x97"))
                                                             + juce::String (std::abs (s.copyCount));
            const juce::Font font (11.5f, juce::Font::bold);
            const juce::Rectangle<float> box (hx + 36.0f, hy - 10.0f, (float) font.getStringWidth (text) + 12.0f, 20.0f);
            g.setColour (juce::Colour (0xEA0F1523u));
            g.fillRoundedRectangle (box, 5.0f);
            g.setColour (c.withAlpha ((juce::uint8) 153));
            g.drawRoundedRectangle (box, 5.0f, 1.0f);
            g.setColour (juce::Colour (0xFFDBE4F0u));
            g.setFont (font);
            g.drawText (text, box, juce::Justification::centred, false);
        }
        g.restoreState();
    }
} // namespace quillotone
