/*
 * Paints small controls, markers, lines and text onto a juce::Graphics from its arguments alone.
 * Segmented controls are built in layers: the bar works out each segment's state and place in the
 * row, the button turns these into a shape and a body colour, and the bevel fill paints them
 * before the label goes on top. The check box reuses that button as a lone segment. Several
 * routines leave their last colour or font set on the context, so a caller must set its own before
 * drawing on.
 */
#include "pianoroll/paint/DrawingPrimitives.h"

#include "ui/StyleFonts.h"
#include "pianoroll/paint/RollColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

// The straight line between two neighbouring tips passes 0.707 r from the centre, so waists at
// 0.62 r bend the sides inward. With r = 10, w is about 4.38, which puts each waist 6.2 from the
// centre.
juce::Path diamondPath (juce::Point<float> c, float r)
{
    juce::Path p;
    const float w = 0.62f * r * std::sqrt (0.5f); // waist at 0.62 r on the 45° lines
    p.startNewSubPath (c.x, c.y - r);
    p.lineTo (c.x + w, c.y - w);
    p.lineTo (c.x + r, c.y);
    p.lineTo (c.x + w, c.y + w);
    p.lineTo (c.x, c.y + r);
    p.lineTo (c.x - w, c.y + w);
    p.lineTo (c.x - r, c.y);
    p.lineTo (c.x - w, c.y - w);
    p.closeSubPath();
    return p;
}

void drawBevelBox (juce::Graphics& g, const juce::Path& shape, juce::Colour c)
{
    const auto b = shape.getBounds();
    g.setGradientFill (juce::ColourGradient (rollBrighter (c, 0.05f), b.getX(), b.getY(), rollDarker (c, 0.3f), b.getX(),
                                             b.getBottom(), false));
    g.fillPath (shape);

    // The highlights are plain rectangles, so they are clipped to the shape to keep them from
    // spilling past rounded corners. The clip is dropped again before the outline, whose stroke
    // lies half outside the shape and would lose that half.
    g.saveState();
    g.reduceClipRegion (shape);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
    g.drawRect (juce::Rectangle<float> (b.getX() + 1.0f, b.getY() + 1.0f, std::max (b.getWidth() - 2.0f, 0.0f),
                                        std::max (b.getHeight() - 2.0f, 0.0f)),
                1.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x29));
    g.fillRect (juce::Rectangle<float> (b.getX() + 1.0f, b.getY() + 1.0f, b.getWidth() - 2.0f, 1.0f));
    g.restoreState();

    // The outline takes its alpha from c itself, so a translucent body gets an equally translucent
    // edge.
    g.setColour (rollDarker (c, 0.55f).withAlpha (c.getAlpha()));
    g.strokePath (shape, juce::PathStrokeType (0.8f));
}

void drawDiamondMarker (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour fill, float outlineAlpha,
                        float thickness)
{
    const auto path = diamondPath (centre, radius);
    if (!g.getClipBounds().isEmpty() && !path.isEmpty())
    {
        g.setColour (fill);
        g.fillPath (path);
    }
    if (outlineAlpha > 0.0f)
    {
        // Alpha of 1 or more becomes 255 before the narrowing cast, which would otherwise wrap.
        // Below that it is rounded: 0.5 gives 128.
        const int a = outlineAlpha >= 1.0f ? 255 : (int) std::lround (outlineAlpha * 255.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) a));
        g.strokePath (path, juce::PathStrokeType (thickness));
    }
}

void drawStyledLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour c, float thickness,
                     bool dashed, float dashUnit)
{
    g.setColour (c);
    if (!dashed)
    {
        g.drawLine ({ from, to }, thickness);
        return;
    }
    // Dash and gap keep a 4 to 3 ratio, so a dashUnit of 2 draws 8 and skips 6. JUCE needs dash
    // lengths above zero, so dashUnit must be positive for a dashed line.
    const float pattern[] = { 4.0f * dashUnit, 3.0f * dashUnit };
    g.drawDashedLine ({ from, to }, pattern, 2, thickness);
}

void drawStartLine (juce::Graphics& g, const RollView& v, juce::Rectangle<float> area, double playheadBeat, float t,
                    double s, juce::Colour accent)
{
    // A negative playheadBeat switches off the overlap test, so the start line still shows. The
    // 1e-6 beat tolerance absorbs rounding between the two positions.
    if (s < 0.0 || s > v.canvasLengthBeats || (playheadBeat >= 0.0 && std::abs (s - playheadBeat) <= 1e-6))
        return;
    const float x = v.beatToX (s);
    if (x < area.getX() || x > area.getRight())
        return;
    g.setColour (accent.withAlpha ((juce::uint8) 0x73));
    const float dashes[] = { 3.0f, 5.0f };
    // The line runs down to the view's height, not to the bottom of the area. Its width is three
    // quarters of t but at least 1: t = 2 gives 1.5, t = 1 gives 1.
    g.drawDashedLine ({ x, area.getY(), x, (float) v.height }, dashes, 2, std::max (t * 0.75f, 1.0f));
}

void drawSegmentedButton (juce::Graphics& g, juce::Rectangle<float> r, bool selected, juce::Colour accent, int position,
                          bool hovered)
{
    // Capped at half the height, so an 8 px tall segment gets a radius of 4.
    const float radius = std::min (6.0f, r.getHeight() * 0.5f);
    const bool roundLeft = position == 0 || position == 1, roundRight = position == 0 || position == 3;
    juce::Path shape;
    shape.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), radius, radius, roundLeft, roundRight,
                               roundLeft, roundRight);
    // Selection wins over hover, so a selected segment looks the same under the mouse.
    const juce::Colour body = selected ? accent : (hovered ? juce::Colour (0xFF1E293Bu) : juce::Colour (0xFF0F172Au));
    drawBevelBox (g, shape, body);
}

void drawSegmentLabel (juce::Graphics& g, const juce::String& label, juce::Rectangle<float> r, bool selected, bool enabled,
                       float fontHeight, juce::Colour accent)
{
    // Disabled is tested first and overrides selection. A selected label contrasts with the accent
    // behind it; a transparent accent gives nothing to contrast with, so the label falls back to
    // white.
    juce::Colour c = !enabled ? juce::Colour (0xFF475569u)
                     : !selected ? juce::Colour (0xFF94A3B8u)
                     : !accent.isTransparent() ? pickReadableTextColour (accent)
                                               : juce::Colours::white;
    // Weighted brightness from 0 to 1, green counting most. The idle grey 0xFF94A3B8 comes to
    // about 0.63 and so gets the dark shadow below; a dark label would only blur with one.
    const float brightness = std::sqrt (0.241f * c.getFloatRed() * c.getFloatRed() + 0.691f * c.getFloatGreen() * c.getFloatGreen()
                                        + 0.068f * c.getFloatBlue() * c.getFloatBlue());
    g.setFont (sairaSemiBoldFont (fontHeight));
    if (brightness > 0.5f)
    {
        g.setColour (juce::Colours::black.withAlpha (enabled ? 0.4f : 0.2f));
        g.drawText (label, r.translated (0.0f, 1.0f), juce::Justification::centred, false);
    }
    g.setColour (c);
    g.drawText (label, r, juce::Justification::centred, false);
}

// The segments and labels arrays must hold at least count entries, and so must enabled unless it
// is null, which means every segment is on. A disabled segment is drawn neither selected nor
// hovered, even when an index points at it.
void drawSegmentedBar (juce::Graphics& g, const juce::Rectangle<float> segments[], int count, int selectedIndex,
                       const juce::String labels[], const bool enabled[], juce::Colour accent, int hoveredIndex,
                       float fontHeight)
{
    for (int i = 0; i < count; ++i)
    {
        const bool on = enabled == nullptr || enabled[i];
        const bool selected = i == selectedIndex && on;
        const bool hovered = i == hoveredIndex && on && i != selectedIndex;
        // Three segments get positions 1, 2, 3 and two get 1, 3, so just the outer ends of the bar
        // are rounded.
        const int position = count == 1 ? 0 : (i == 0 ? 1 : (i == count - 1 ? 3 : 2));
        const auto& s = segments[i];
        drawSegmentedButton (g, s, selected, accent, position, hovered);
        // The divider sits on the left edge of each segment after the first, over the finished
        // button. It is inset 2 px at top and bottom, so a height of 4 or less leaves nothing to
        // draw. Truncating x keeps it on a whole coordinate: 41.7 becomes 41.
        if (i > 0 && s.getHeight() > 4.0f)
        {
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
            g.fillRect (juce::Rectangle<float> (std::trunc (s.getX()), s.getY() + 2.0f, 1.0f, s.getHeight() - 4.0f));
        }
        drawSegmentLabel (g, labels[i], s, selected, on, fontHeight, accent);
    }
}

void drawCheckBox (juce::Graphics& g, juce::Rectangle<float> box, bool ticked, juce::Colour accent)
{
    drawSegmentedButton (g, box, ticked, accent, 0, false);
    if (!ticked)
        return;
    // The tick is laid out on a 14 unit grid measured from the width alone, so the box should be
    // square. A 28 px box has u = 2, and the tick starts 6 px in and 14 px down.
    const float u = box.getWidth() / 14.0f;
    juce::Path tick;
    tick.startNewSubPath (box.getX() + 3.0f * u, box.getY() + 7.0f * u);
    tick.lineTo (box.getX() + 6.0f * u, box.getY() + 10.0f * u);
    tick.lineTo (box.getX() + 11.0f * u, box.getY() + 3.5f * u);
    g.setColour (pickReadableTextColour (accent));
    g.strokePath (tick, juce::PathStrokeType (1.8f * u));
}

void drawShadowedText (juce::Graphics& g, const juce::String& text, float centreX, float topY, float boxWidth, float alpha,
                       const juce::Font& font, float scale)
{
    const juce::Rectangle<float> area (centreX - boxWidth / 2.0f, topY, boxWidth, font.getHeight());
    g.setFont (font);
    g.setColour (juce::Colours::black.withAlpha (0.7f * alpha));
    // The shadow goes first so the white text covers it. Both use the same box, so text too wide
    // for it is shortened with an ellipsis in the same way.
    g.drawText (text, area.translated (2.0f * scale, 2.0f * scale), juce::Justification::centred, true);
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.drawText (text, area, juce::Justification::centred, true);
}

void strokeSegment (juce::Graphics& g, float x1, float y1, float x2, float y2, float alpha, float thickness)
{
    if (g.getClipBounds().isEmpty())
        return;
    juce::Path segment;
    segment.startNewSubPath (x1, y1);
    segment.lineTo (x2, y2);
    // setOpacity replaces the alpha of the caller's current colour; the saved state puts it back
    // on return.
    juce::Graphics::ScopedSaveState keep (g);
    g.setOpacity (std::clamp (alpha, 0.0f, 1.0f));
    g.strokePath (segment, juce::PathStrokeType (thickness));
}

void drawPointRangeMarkers (juce::Graphics& g, const RollView& view, const NoteData& note, float noteX, float noteWidth, int pointIndex)
{
    // Checked before the cast to size_t, which would turn a negative index into a huge one.
    if (pointIndex < 0 || pointIndex >= (int) note.pitchPoints.size())
        return;
    const auto& point = note.pitchPoints[(size_t) pointIndex];
    // Point time is a fraction of the note's width: noteX 100, width 80 and time 0.25 give x =
    // 120.
    const float x = noteX + (float) point.time * noteWidth;
    const float y = view.noteNumberToY (note.noteNumber) + view.pitchSpanToPixels ((double) note.noteNumber + note.microPitch, point.value);
    g.setColour (juce::Colour (0x44FBBF24));
    g.fillEllipse (x - 8.0f, y - 8.0f, 16.0f, 16.0f);
    g.setColour (juce::Colour (0xFFFBBF24));
    g.fillEllipse (x - 5.0f, y - 5.0f, 10.0f, 10.0f);
}

} // namespace quillotone
