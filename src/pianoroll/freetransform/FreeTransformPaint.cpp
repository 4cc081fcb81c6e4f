/*
 * Draws the Free Transform mesh over the piano roll, and its toolbar on top. drawFreeTransform is
 * the entry point: it takes the tool's state from the frame, maps mesh points to pixels with
 * toScreen, and paints edges, previews, nodes, handles and the rotation label in that order, so
 * later items cover earlier ones. All of that is clipped to the roll; the clip is then lifted for
 * the toolbar, whose rectangles come from toolbarLayout. The tool and its mesh are only read here,
 * never changed.
 */
#include "pianoroll/freetransform/FreeTransformPaint.h"

#include "pianoroll/freetransform/FreeTransformTool.h"
#include "pianoroll/paint/DrawingPrimitives.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"

#include <cmath>

namespace quillotone::freetransform
{
namespace
{
    const juce::Colour amber (0xFFFBBF24u), orange (0xFFF97316u);

    // Divides each channel's distance from white by the factor, so values above 1 lighten: 120
    // with 1.35 becomes 255 - 135 / 1.35 = 155. Alpha is kept, and the factor must not be zero.
    juce::Colour lightened (juce::Colour c, float by)
    {
        const auto up = [by] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (255.0f - (255.0f - v) / by)); };
        return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
    }
    // The counterpart of lightened: divides the channel itself, so 130 with 1.3 becomes 100. Alpha
    // is kept.
    juce::Colour darkened (juce::Colour c, float by)
    {
        const auto down = [by] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v / by)); };
        return juce::Colour (down (c.getRed()), down (c.getGreen()), down (c.getBlue()), c.getAlpha());
    }

    // The gradient spans r, not the bounds of the shape, so callers pass the rectangle the shape
    // was built from.
    void fillVertical (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom)
    {
        g.setGradientFill (juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
        g.fillPath (shape);
    }

    juce::Path rounded (juce::Rectangle<float> r, float corner)
    {
        juce::Path p;
        p.addRoundedRectangle (r, corner);
        return p;
    }

    // One edge: the chord when both ends are straight, else its cubic mapped point by point.
    juce::Path edgePath (const RollView& v, const FreeTransformState& m, int c, int r, bool horizontal)
    {
        // The edge runs to the next node along the chosen axis, so that node must exist; the
        // callers' loops stop one short of the last column or row.
        const int c1 = horizontal ? c + 1 : c, r1 = horizontal ? r : r + 1;
        const auto a = m.node (c, r), b = m.node (c1, r1);
        const auto ha = m.nodeHandles (c, r), hb = m.nodeHandles (c1, r1);
        juce::Path p;
        p.startNewSubPath (toScreen (v, a));
        if (!ha.curved && !hb.curved)
            p.lineTo (toScreen (v, b));
        else
        {
            // Handles are offsets from their node, hence the additions. An end without handles
            // gets a control point a third of the way along the chord, so it leaves straight
            // towards the other end: between 0 and 9 the two points would be 3 and 6.
            const auto p1 = ha.curved ? a + (horizontal ? ha.outH : ha.outV) : a + (b - a) * (1.0 / 3.0);
            const auto p2 = hb.curved ? b + (horizontal ? hb.inH : hb.inV) : b - (b - a) * (1.0 / 3.0);
            p.cubicTo (toScreen (v, p1), toScreen (v, p2), toScreen (v, b));
        }
        return p;
    }

    void strokeEdge (juce::Graphics& g, const juce::Path& edge, bool border, bool highlight, juce::Colour accent2)
    {
        // A highlight outranks a border, in width here and in colour below.
        const float w = highlight ? 2.6f : border ? 2.0f : 1.2f;
        g.setColour (juce::Colour (0x73000000u));
        // The shadow is 1 px wider than the line and 1 px lower, and has to go down first so that
        // the line covers its middle.
        g.strokePath (edge, juce::PathStrokeType (w + 1.0f), juce::AffineTransform::translation (0.0f, 1.0f));
        g.setColour (highlight ? amber : accent2.withAlpha (border ? 0.95f : 0.7f));
        g.strokePath (edge, juce::PathStrokeType (w));
    }

    // Fills the dashes with whatever colour is current, so callers set it beforehand.
    void dashed (juce::Graphics& g, const juce::Path& path, float width, float dash, float gap)
    {
        juce::Path out;
        const float lengths[] = {dash, gap};
        juce::PathStrokeType (width).createDashedStroke (out, path, lengths, 2);
        g.fillPath (out);
    }

    void drawSegment (juce::Graphics& g, juce::Rectangle<float> r, bool selected, const juce::String& text, juce::Colour accent)
    {
        if (selected)
        {
            const auto inner = r.reduced (1.5f);
            fillVertical (g, rounded (inner, 4.0f), inner, accent.withAlpha ((juce::uint8) 0x8C), accent.withAlpha ((juce::uint8) 0x4C));
            g.setColour (accent.withAlpha ((juce::uint8) 0xE6));
            g.drawRoundedRectangle (inner, 4.0f, 0.8f);
        }
        g.setColour (selected ? juce::Colours::white : juce::Colour (0xFF9FB0C6u));
        g.setFont (sairaSemiBoldFont (10.5f));
        g.drawText (text, r, juce::Justification::centred, false);
    }

    void drawRotationLabel (juce::Graphics& g, const FreeTransformTool& tool)
    {
        const auto text = rotationLabel (tool.rotation);
        const auto font = sairaSemiBoldFont (11.0f);
        // Leaves 7 px on either side of the text. The box is centred on the rotation's centre and
        // so changes width with the number shown.
        const float w = font.getStringWidthFloat (text) + 14.0f;
        const juce::Rectangle<float> box (tool.rotateCentre.x - w * 0.5f, tool.rotateCentre.y - 10.0f, w, 20.0f);
        g.setColour (juce::Colour (0xE0101623u));
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (amber);
        g.setFont (font);
        g.drawText (text, box, juce::Justification::centred, false);
    }

    void drawToolbar (juce::Graphics& g, const FreeTransformTool& tool, const Toolbar& bar, juce::Colour accent)
    {
        const auto& m = tool.mesh;
        const auto panel = bar.panel;
        const float x0 = panel.getX(), y0 = panel.getY();
        g.setColour (juce::Colour (0x55000000u));
        g.fillRoundedRectangle (panel.translated (0.0f, 2.0f), 7.0f);
        fillVertical (g, rounded (panel, 7.0f), panel, juce::Colour (0xF4141C2Cu), juce::Colour (0xF40B111Cu));
        g.setColour (juce::Colour (0x2AFFFFFFu));
        g.drawRoundedRectangle (panel, 7.0f, 1.0f);
        g.setColour (juce::Colour (0x12FFFFFFu));
        g.fillRect (juce::Rectangle<float> (x0 + 7.0f, y0 + 1.0f, 437.0f, 1.0f));

        // This frame and the divider further down are placed by fixed offsets from the panel's
        // corner, while the buttons come from toolbarLayout. If the layout moves its buttons,
        // these numbers have to move with them.
        const juce::Rectangle<float> segments (x0 + 8.0f, y0 + 6.0f, 166.0f, 24.0f);
        g.setColour (juce::Colour (0x12FFFFFFu));
        g.fillRoundedRectangle (segments, 5.0f);
        g.setColour (juce::Colour (0x22FFFFFFu));
        g.drawRoundedRectangle (segments, 5.0f, 0.8f);
        // Every mode other than refit lights the first segment, so exactly one of the two is shown
        // as selected.
        drawSegment (g, bar.buttons[movePoints], m.transformMode != FreeTransformState::refit, "MOVE POINTS", accent);
        drawSegment (g, bar.buttons[refitButton], m.transformMode == FreeTransformState::refit, "REFIT", accent);

        float x = bar.buttons[snapTimeButton].getX();
        drawFreeTransformSnapChip (g, bar.buttons[snapTimeButton], m.snapTime, true, x);
        drawFreeTransformSnapChip (g, bar.buttons[snapPitchButton], m.snapPitch, false, x);

        g.setColour (juce::Colour (0x22FFFFFFu));
        g.fillRect (juce::Rectangle<float> (x0 + 248.0f, y0 + 7.0f, 1.0f, 22.0f));

        x = bar.buttons[applyButton].getX();
        drawFreeTransformButton (g, bar.buttons[applyButton], true, "APPLY", "Enter", accent, x);
        drawFreeTransformButton (g, bar.buttons[cancelButton], false, "CANCEL", "Esc", accent, x);

        // An empty tip rectangle means there is no hint to show, and the close mark is left out
        // with it.
        if (bar.tip.isEmpty())
            return;
        g.setColour (juce::Colour (0xE00B111Cu));
        g.fillRoundedRectangle (bar.tip, 4.0f);
        g.setColour (juce::Colour (0x1EFFFFFFu));
        g.drawRoundedRectangle (bar.tip, 4.0f, 0.8f);
        g.setColour (juce::Colour (0xFFB6C2D4u));
        g.setFont (sairaSemiBoldFont (11.0f));
        // The text starts 7 px in and is 28 px narrower than the tip, which leaves 21 px on the
        // right for the close mark.
        g.drawFittedText (tipText, juce::Rectangle<float> (bar.tip.getX() + 7.0f, bar.tip.getY(), bar.tip.getWidth() - 28.0f, bar.tip.getHeight()).toNearestInt(),
                          juce::Justification::centredLeft, bar.twoLineTip ? 2 : 1, 1.0f);
        // The close mark, drawn as two strokes: the UI font has no multiplication sign.
        const auto mark = bar.tipClose.getCentre();
        g.setColour (juce::Colour (0xFF8A98ADu));
        g.drawLine (mark.x - 3.0f, mark.y - 3.0f, mark.x + 3.0f, mark.y + 3.0f, 1.2f);
        g.drawLine (mark.x - 3.0f, mark.y + 3.0f, mark.x + 3.0f, mark.y - 3.0f, 1.2f);
    }
} // namespace

juce::String rotationLabel (double radians)
{
    // Shown to one decimal: pi / 4 reads 45.0 before the sign is appended, and a negative angle
    // keeps its minus.
    return juce::String (radians * 180.0 / juce::MathConstants<double>::pi, 1) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
}

// Samples the warp at 25 points, because a line that is straight in the mesh's own parameters can
// be bent on screen. For a column the first parameter stays at position while the second runs from
// 0 to 1; for a row the roles swap.
void drawFreeTransformSlicePreview (juce::Graphics& g, const RollView& v, const FreeTransformState& m, bool column, double position)
{
    juce::Path line;
    for (int k = 0; k <= 24; ++k)
    {
        const double t = k / 24.0;
        const auto s = toScreen (v, column ? m.warp (position, t) : m.warp (t, position));
        if (k == 0)
            line.startNewSubPath (s);
        else
            line.lineTo (s);
    }
    g.setColour (amber.withAlpha (0.9f));
    dashed (g, line, 1.6f, 5.0f, 4.0f);
}

void drawFreeTransformSnapChip (juce::Graphics& g, juce::Rectangle<float> chip, bool on, bool time, float& x)
{
    if (on)
    {
        fillVertical (g, rounded (chip, 5.0f), chip, amber.withAlpha ((juce::uint8) 0x6B), amber.withAlpha ((juce::uint8) 0x38));
        g.setColour (amber.withAlpha ((juce::uint8) 0xE6));
    }
    else
    {
        g.setColour (juce::Colour (0x12FFFFFFu));
        g.fillRoundedRectangle (chip, 5.0f);
        g.setColour (juce::Colour (0x22FFFFFFu));
    }
    g.drawRoundedRectangle (chip, 5.0f, 0.8f);

    // A padlock, shut while the snap is on, and an arrow along the snapped axis.
    const float cx = chip.getCentreX(), cy = chip.getCentreY();
    g.setColour (on ? juce::Colours::white : juce::Colour (0xFF9FB0C6u));
    const juce::PathStrokeType stroke (1.4f);
    juce::Path body;
    body.addRectangle (cx - 9.5f, cy + 0.5f, 8.0f, 6.5f);
    g.strokePath (body, stroke);
    // The shackle is centred over the 8 px wide body. When on, both legs reach the body's top at
    // cy + 0.5. When off, the arc rises 2 px, the left leg ends at cy - 1.5 and the right one at
    // cy - 2.5, so the lock reads as open.
    const float lift = on ? 0.0f : 2.0f, sx = cx - 5.5f, sy = cy - 1.9f - lift, radius = 2.6f;
    juce::Path shackle;
    shackle.startNewSubPath (sx - radius, cy + 0.5f - (on ? 0.0f : lift));
    shackle.lineTo (sx - radius, sy);
    // JUCE measures these angles clockwise from the top, so the arc goes from the left leg over to
    // the right one. It continues the current sub-path, which joins it to both legs.
    shackle.addCentredArc (sx, sy, radius, radius, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi);
    shackle.lineTo (sx + radius, on ? cy + 0.5f : sy + (cy + 0.5f - sy) - 3.0f);
    g.strokePath (shackle, stroke);

    // The arrow spans cx + 1 to cx + 11 when horizontal, clear of the padlock, which ends near cx
    // - 1.5. Either direction gets a head at both ends.
    const float ax = cx + 6.0f, ay = cy + 1.5f, half = 5.0f, head = 2.4f;
    juce::Path arrow;
    if (time)
    {
        arrow.startNewSubPath (ax - half, ay);
        arrow.lineTo (ax + half, ay);
        arrow.startNewSubPath (ax - half + head, ay - head);
        arrow.lineTo (ax - half, ay);
        arrow.lineTo (ax - half + head, ay + head);
        arrow.startNewSubPath (ax + half - head, ay - head);
        arrow.lineTo (ax + half, ay);
        arrow.lineTo (ax + half - head, ay + head);
    }
    else
    {
        arrow.startNewSubPath (ax, ay - half);
        arrow.lineTo (ax, ay + half);
        arrow.startNewSubPath (ax - head, ay - half + head);
        arrow.lineTo (ax, ay - half);
        arrow.lineTo (ax + head, ay - half + head);
        arrow.startNewSubPath (ax - head, ay + half - head);
        arrow.lineTo (ax, ay + half);
        arrow.lineTo (ax + head, ay + half - head);
    }
    g.strokePath (arrow, stroke);
    // Moves the caller's x past this chip and a 2 px gap; the chip itself is placed by its
    // rectangle alone.
    x += chip.getWidth() + 2.0f;
}

// Runs clockwise from the top left. The top right and bottom left corners are cut straight by
// chamfer, the other two rounded by corner with the true corner as the curve's control point. For
// a 60 by 24 rectangle at the origin with 4 and 5, the top edge goes from x = 4 to x = 55. The
// rectangle must be large enough for a corner and a chamfer on each side.
juce::Path freeTransformButtonPath (juce::Rectangle<float> r, float corner, float chamfer)
{
    const float l = r.getX(), t = r.getY(), rt = r.getRight(), b = r.getBottom();
    juce::Path p;
    p.startNewSubPath (l + corner, t);
    p.lineTo (rt - chamfer, t);
    p.lineTo (rt, t + chamfer);
    p.lineTo (rt, b - corner);
    p.quadraticTo (rt, b, rt - corner, b);
    p.lineTo (l + chamfer, b);
    p.lineTo (l, b - chamfer);
    p.lineTo (l, t + corner);
    p.quadraticTo (l, t, l + corner, t);
    p.closeSubPath();
    return p;
}

void drawFreeTransformButton (juce::Graphics& g, juce::Rectangle<float> r, bool primary, const juce::String& label,
                              const juce::String& keyHint, juce::Colour accent, float& x)
{
    const auto shape = freeTransformButtonPath (r, 4.0f, 5.0f);
    if (primary)
    {
        fillVertical (g, shape, r, lightened (accent, 1.08f), darkened (accent, 1.3f));
        g.setColour (lightened (accent, 1.35f).withAlpha ((juce::uint8) 0xCC));
    }
    else
    {
        fillVertical (g, shape, r, juce::Colour (0xFF1C2534u), juce::Colour (0xFF101724u));
        g.setColour (juce::Colour (0xFF475569u));
    }
    g.strokePath (shape, juce::PathStrokeType (0.9f));
    const auto labelFont = sairaSemiBoldFont (10.5f), hintFont = sairaSemiBoldFont (8.5f);
    const float lw = labelFont.getStringWidthFloat (label), hw = hintFont.getStringWidthFloat (keyHint);
    // Label, 5 px gap and key hint are centred as one group. With widths of 40 and 20 the group is
    // 65 px wide and starts 32.5 px left of the centre.
    const float left = r.getCentreX() - (lw + 5.0f + hw) * 0.5f;
    g.setFont (labelFont);
    g.setColour (primary ? juce::Colours::white : juce::Colour (0xFFCBD5E1u));
    g.drawText (label, juce::Rectangle<float> (left, r.getY(), lw + 1.0f, r.getHeight()), juce::Justification::centredLeft, false);
    g.setFont (hintFont);
    g.setColour (primary ? juce::Colours::white.withAlpha ((juce::uint8) 0xB2) : juce::Colour (0xFF7C8AA0u));
    g.drawText (keyHint, juce::Rectangle<float> (left + lw + 5.0f, r.getY() + 1.0f, hw + 1.0f, r.getHeight()), juce::Justification::centredLeft, false);
    // Moves the caller's x on as the snap chip does, but with a 4 px gap.
    x += r.getWidth() + 4.0f;
}

void drawFreeTransform (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    const auto& tool = f.state.freeTransform;
    const auto& m = tool.mesh;
    // Returns before the toolbar too, so an idle tool or an empty mesh paints nothing at all.
    if (!tool.active() || m.nodes.empty())
        return;
    const auto& v = f.view;
    const auto a = v.getNoteArea();
    const juce::Rectangle<float> area (a[0], a[1], a[2], a[3]);
    const auto& theme = PianoColors::currentTheme();
    const juce::Colour accent (theme.accent), accent2 (theme.accent2);
    const int cols = m.columns(), rows = m.rows();

    g.saveState();
    // The clip starts at the note area's top but runs to the bottom of the view, so the mesh may
    // extend below the notes: with a view 600 px high and an area starting at 80, it is 520 px
    // high.
    g.reduceClipRegion (juce::Rectangle<float> (area.getX(), area.getY(), area.getWidth(), v.getHeightF() - area.getY()).toNearestIntEdges());

    for (int c = 0; c < cols; ++c)
    {
        // During a line drag mirrorNode is compared with line numbers, whereas in a node drag it
        // is an index into nodes. The check on drag keeps the two readings apart.
        const bool highlight = tool.hoverColumnLine == c
                               || (tool.drag == FreeTransformTool::columnLine && (c == tool.dragLine || c == tool.mirrorNode));
        for (int r = 0; r + 1 < rows; ++r)
            strokeEdge (g, edgePath (v, m, c, r, false), c == 0 || c == cols - 1, highlight, accent2);
    }
    for (int r = 0; r < rows; ++r)
    {
        const bool highlight = tool.hoverRowLine == r
                               || (tool.drag == FreeTransformTool::rowLine && (r == tool.dragLine || r == tool.mirrorNode));
        for (int c = 0; c + 1 < cols; ++c)
            strokeEdge (g, edgePath (v, m, c, r, true), r == 0 || r == rows - 1, highlight, accent2);
    }

    // Two full lines are previewed here, a column at U and a row at V, which cross at that point
    // of the mesh.
    if (tool.crossPreview)
    {
        drawFreeTransformSlicePreview (g, v, m, true, tool.crossPreviewU);
        drawFreeTransformSlicePreview (g, v, m, false, tool.crossPreviewV);
    }
    if (tool.slicePreview)
        drawFreeTransformSlicePreview (g, v, m, tool.slicePreviewVertical, tool.slicePreviewPosition);

    const bool nodeDrag = tool.drag == FreeTransformTool::node;
    // The dashed link ties the dragged node to its mirrored partner; a negative mirrorNode draws
    // none. The range check comes before both are used as indices.
    if (nodeDrag && tool.mirrorNode >= 0 && tool.mirrorNode < (int) m.nodes.size() && tool.dragNode >= 0)
    {
        juce::Path link;
        link.startNewSubPath (toScreen (v, m.nodes[(size_t) tool.dragNode]));
        link.lineTo (toScreen (v, m.nodes[(size_t) tool.mirrorNode]));
        g.setColour (amber.withAlpha (0.6f));
        dashed (g, link, 1.2f, 4.0f, 4.0f);
    }

    // Nodes slightly outside the note area are still drawn, so those on its border do not vanish:
    // one 6 px to the left is kept, one 9 px away is skipped.
    const auto reach = area.expanded (7.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            const int i = m.nodeIndex (c, r);
            const auto s = toScreen (v, m.nodes[(size_t) i]);
            if (!reach.contains (s))
                continue;
            const bool corner = (c == 0 || c == cols - 1) && (r == 0 || r == rows - 1);
            const bool highlight = i == tool.hoverNode || (nodeDrag && (i == tool.dragNode || i == tool.mirrorNode));
            // A plain node has radius 5, a corner 6, and a highlighted corner 7.5.
            const float radius = 5.0f + (corner ? 1.0f : 0.0f) + (highlight ? 1.5f : 0.0f);
            g.setColour (juce::Colour (0x80000000u));
            g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (s.translated (0.0f, 1.0f)));
            g.setColour (juce::Colours::white);
            g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (s));
            g.setColour (highlight ? amber : corner ? accent2 : accent2.withAlpha ((juce::uint8) 0xD9));
            g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (s), corner ? 2.0f : 1.4f);
        }

    // The grabbed node's handles.
    for (int which = 0; which < 4; ++which)
    {
        // This test has to pass before lastNode is used as an index in the lines below.
        if (!handleShown (m, tool.lastNode, which))
            continue;
        const auto& h = m.handles[(size_t) tool.lastNode];
        const auto from = toScreen (v, m.nodes[(size_t) tool.lastNode]);
        const auto end = toScreen (v, m.nodes[(size_t) tool.lastNode] + handleOffset (h, which));
        const bool highlight = which == tool.hoverHandle || (tool.drag == FreeTransformTool::handle && which == tool.dragHandle);
        // Handles 0 and 1 form the horizontal pair, 2 and 3 the vertical one. A broken pair gets
        // dashed sticks instead of solid ones.
        const bool broken = which < 2 ? h.brokenH : h.brokenV;
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawLine (juce::Line<float> (from.translated (0.0f, 1.0f), end.translated (0.0f, 1.0f)), 1.6f);
        juce::Path stick;
        stick.startNewSubPath (from);
        stick.lineTo (end);
        g.setColour ((highlight ? amber : orange).withAlpha (0.7f));
        if (broken)
            dashed (g, stick, 1.0f, 4.0f, 3.0f);
        else
            g.strokePath (stick, juce::PathStrokeType (1.0f));
        // The factor applies after the highlight is added: 4 becomes 5.2, and 5.5 becomes 7.15.
        const float radius = (4.0f + (highlight ? 1.5f : 0.0f)) * 1.3f;
        drawDiamondMarker (g, end.translated (0.0f, 1.0f), radius, juce::Colours::black.withAlpha (0.5f), 0.0f, 1.0f);
        drawDiamondMarker (g, end, radius, highlight ? amber : orange, 0.8f, 1.0f);
    }

    if (tool.drag == FreeTransformTool::rotate)
        drawRotationLabel (g, tool);
    // The clip has to be lifted before the toolbar is drawn, or the parts of it outside the roll's
    // region would be cut off.
    g.restoreState();

    const auto bar = toolbarLayout (v, m, AppSettings::instance().shiftScaleHintDismissed2);
    drawToolbar (g, tool, bar, accent);
}
} // namespace quillotone::freetransform
