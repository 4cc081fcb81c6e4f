/*
 * Paints the interface's shared shapes with free functions whose only cached result is the gear
 * outline. Icons are described on a 24-unit grid: parsed path text and hand-built segments both
 * end in strokeOnGrid, which scales them into the area, while the gear scales itself round its
 * centre. Boxes share a half-pixel inset and border colours, captions a font and a rule colour.
 * The drawing functions leave their last colour or font set on the Graphics, so callers must set
 * their own afterwards.
 */
#include "ui/StyleDrawing.h"

#include "ui/StyleFonts.h"
#include "settings/ThemeColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <iterator>

// A weighted root mean square of the channels. The weights add up to 1, so black gives 0 and white
// 1; pure blue gives only sqrt(0.068), about 0.26. Alpha is ignored.
float perceivedBrightness (juce::Colour c)
{
    const double r = c.getRed() / 255.0, g = c.getGreen() / 255.0, b = c.getBlue() / 255.0;
    return (float)std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b);
}

juce::Colour ensureReadableTextColour (juce::Colour colour, juce::Colour background)
{
    const float bg = perceivedBrightness (background);
    if (std::abs (perceivedBrightness (colour) - bg) >= 0.3f)
        return colour;
    // Both slates clear the 0.3 threshold themselves: the light one is about 0.91 bright and used
    // below 0.5, the dark one about 0.16 and used from 0.5 up, so the gap is at least 0.34.
    return juce::Colour (bg < 0.5f ? 0xFFE2E8F0u : 0xFF1E293Bu);
}

// Runs clockwise from the end of the top-left curve, with the rectangle's own corner as control
// point of both curves. Nothing is clamped: r + c must fit into the width and the height, or the
// straight edges run backwards.
juce::Path chamferedPanelPath (juce::Rectangle<float> rect, float r, float c)
{
    const float x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();
    juce::Path p;
    p.startNewSubPath (x + r, y);
    p.lineTo (x + w - c, y);
    p.lineTo (x + w, y + c);
    p.lineTo (x + w, y + h - r);
    p.quadraticTo (x + w, y + h, x + w - r, y + h);
    p.lineTo (x + c, y + h);
    p.lineTo (x, y + h - c);
    p.lineTo (x, y + r);
    p.quadraticTo (x, y, x + r, y);
    p.closeSubPath();
    return p;
}

void fillTopBarGradient (juce::Graphics& g, juce::Rectangle<float> rect)
{
    fillTopBarGradient (g, rect, themeTopBarColour (PianoColors::currentTheme()));
}

// The span keeps a partial repaint in step with the rest. With a bar from y 0 to 40 and a rect
// from 10 to 20, a span of 0 to 40 repeats the colours already there; without it the whole
// gradient would be squeezed into those 10 pixels.
void fillTopBarGradient (juce::Graphics& g, juce::Rectangle<float> rect, juce::uint32 topBar, juce::Rectangle<float> span)
{
    if (span.isEmpty())
        span = rect;
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (lightenArgb (topBar, 0.97276264)), span.getY(),
                                                       juce::Colour (darkenArgb (topBar, 0.95969284)), span.getBottom()));
    g.fillRect (rect);
}

namespace
{
    // Tells a path that has a line or curve from one holding only moves and closes, or nothing,
    // which isEmpty() need not do.
    bool hasDrawingSegment (const juce::Path& p)
    {
        for (juce::Path::Iterator it (p); it.next();)
            if (it.elementType != juce::Path::Iterator::startNewSubPath && it.elementType != juce::Path::Iterator::closePath)
                return true;
        return false;
    }

    // Scales by the smaller side and centres the square. A 48 x 24 area at the origin gives scale
    // 1 and a shift of 12 to the right, so grid point (12, 12) lands on (24, 12), the area's
    // centre.
    juce::AffineTransform gridTransform (juce::Rectangle<float> a)
    {
        const float s = std::min (a.getWidth(), a.getHeight());
        return juce::AffineTransform::scale (s / 24.0f)
            .translated (a.getX() + a.getWidth() / 2 - s / 2, a.getY() + a.getHeight() / 2 - s / 2);
    }

    // The path is taken by value because it is transformed in place. It is scaled before stroking,
    // so the line width needs the same factor by hand: in a 48-pixel square one unit is 2 pixels
    // and a 2-unit line is 4 wide.
    void strokeOnGrid (juce::Graphics& g, juce::Path p, juce::Rectangle<float> a, juce::Colour colour, float units)
    {
        if (!hasDrawingSegment (p))
            return;
        const float u = std::min (a.getWidth(), a.getHeight()) / 24.0f;
        p.applyTransform (gridTransform (a));
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (units * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
} // namespace

// Finds the circle's centre, then bends one cubic between the end points. From (0, 0) to (2, 0)
// with radius 1 and sweep set, the centre is (1, 0), the angle runs from pi by +pi, k is 4/3, and
// the control points are (0, -1.33) and (2, -1.33): a half circle bulging upwards on screen.
void appendSvgArc (juce::Path& path, float x1, float y1, float x2, float y2, float radius, bool sweep)
{
    const double mx = (x1 + x2) * 0.5, my = (y1 + y2) * 0.5;
    const double hx = (x2 - x1) * 0.5, hy = (y2 - y1) * 0.5;
    const double d2 = hx * hx + hy * hy;
    // Written as a negated test so that NaN coordinates leave here too, before the divisions by d.
    if (!(d2 > 0.0) || !std::isfinite (d2))
        return; // no chord: nothing to bend
    const double d = std::sqrt (d2), r = std::max ((double)std::abs (radius), d);
    // The centre's distance from the chord, sqrt(r * r - d2). It is 0 when the radius was raised
    // to half the chord, and the max keeps rounding from putting a negative number under the root.
    const double along = std::sqrt (std::max (0.0, (r * r - d2) / d2)) * d;
    // Unit normal of the chord; the sweep flag puts the centre on its positive side.
    const double nx = -hy / d, ny = hx / d, side = sweep ? 1.0 : -1.0;
    const double cx = mx + side * along * nx, cy = my + side * along * ny;
    const double a1 = std::atan2 (y1 - cy, x1 - cx), a2 = std::atan2 (y2 - cy, x2 - cx);
    // The difference of two atan2 results can have the wrong sign for the wanted direction; one
    // full turn corrects it. With the centre on the side chosen above, the result is the shorter
    // arc, at most half a turn, which one cubic follows closely.
    double sweepAngle = a2 - a1;
    if (sweep && sweepAngle < 0.0)
        sweepAngle += juce::MathConstants<double>::twoPi;
    else if (!sweep && sweepAngle > 0.0)
        sweepAngle -= juce::MathConstants<double>::twoPi;
    // The usual handle length for a circular arc. It carries the sign of the angle, so the same
    // tangent formulas serve both directions.
    const double k = 4.0 / 3.0 * std::tan (sweepAngle / 4.0) * r;
    path.cubicTo ((float)(x1 - k * std::sin (a1)), (float)(y1 + k * std::cos (a1)),
                  (float)(x2 + k * std::sin (a2)), (float)(y2 - k * std::cos (a2)), x2, y2);
}

const juce::Path& gearOutlinePath()
{
    static const juce::Path gear = []
    {
        static constexpr float points[][2] = {{9.671f, 4.136f},   {14.33f, 4.136f},   {17.649f, 6.051f},  {19.979f, 10.084f},
                                              {19.979f, 13.915f}, {17.649f, 17.948f}, {14.33f, 19.863f},  {9.671f, 19.863f},
                                              {6.351f, 17.948f},  {4.021f, 13.915f},  {4.021f, 10.084f},  {6.35f, 6.051f},
                                              {9.669f, 4.136f}};
        juce::Path p;
        p.startNewSubPath (points[0][0], points[0][1]);
        bool sweep = true; // a tooth's cap, then the hollow to the next tooth
        // Passing the previous point as the start meets appendSvgArc's demand that the path
        // already stands there. The last point stops 0.002 units short of the first, and closing
        // the path bridges that.
        for (size_t i = 1; i < std::size (points); ++i, sweep = !sweep)
            appendSvgArc (p, points[i - 1][0], points[i - 1][1], points[i][0], points[i][1], 2.34f, sweep);
        p.closeSubPath();
        return p;
    }();
    return gear;
}

void drawGearGlyph (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const float unit = 0.58f * std::min (area.getWidth(), area.getHeight()) / 24.0f;
    if (!(unit > 0.0f))
        return;
    const auto c = area.getCentre();
    // A copy, since the outline is shared. Its grid centre (12, 12) goes to the origin first, so
    // that scaling keeps it centred; the hub is added afterwards, already in pixels.
    juce::Path p (gearOutlinePath());
    p.applyTransform (juce::AffineTransform::translation (-12.0f, -12.0f).scaled (unit).translated (c.x, c.y));
    p.addEllipse (c.x - 3.0f * unit, c.y - 3.0f * unit, 6.0f * unit, 6.0f * unit);
    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (1.5f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// The text is parsed on every call; if it yields no line or curve, nothing is drawn.
void drawSvgIcon (juce::Graphics& g, const char* pathData, juce::Rectangle<float> area, juce::Colour colour, float strokeUnits)
{
    strokeOnGrid (g, juce::Drawable::parseSVGPath (pathData), area, colour, strokeUnits);
}

void drawCloseIcon (juce::Graphics& g, juce::Rectangle<float> a, bool hovered)
{
    if (hovered)
    {
        g.setColour (juce::Colour (0x18FFFFFFu));
        g.fillRoundedRectangle (a, 4.0f);
    }
    const float w = a.getWidth();
    const juce::Rectangle<float> inner (a.getX() + 0.2f * w, a.getY() + 0.2f * w, std::max (0.0f, w - 0.4f * w),
                                        std::max (0.0f, a.getHeight() - 0.4f * w));
    drawSvgIcon (g, "M18 6 L6 18 M6 6 L18 18", inner, hovered ? juce::Colours::white : juce::Colour (0xFF7C8AA0u), 2.0f);
}

void drawLinkIcon (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour colour)
{
    juce::Path p;
    p.startNewSubPath (8, 12);
    p.lineTo (16, 12);
    p.startNewSubPath (9, 17);
    // The left half of the link is two quarter circles of radius 5 round (7, 12), from (7, 17)
    // through (2, 12) to (7, 7). Their handles are 5 * 0.5523 = 2.7615 long, hence 7 - 2.7615 =
    // 4.2385; the right half mirrors them.
    p.lineTo (7, 17);
    p.cubicTo (4.2385f, 17, 2, 14.7615f, 2, 12);
    p.cubicTo (2, 9.2385f, 4.2385f, 7, 7, 7);
    p.lineTo (9, 7);
    p.startNewSubPath (15, 7);
    p.lineTo (17, 7);
    p.cubicTo (19.7615f, 7, 22, 9.2385f, 22, 12);
    p.cubicTo (22, 14.7615f, 19.7615f, 17, 17, 17);
    p.lineTo (15, 17);
    strokeOnGrid (g, p, a, colour, 2.0f);
}

//==================================================================================================
namespace VoiceStyle
{
    juce::Colour borderColour() { return juce::Colour (0xFF252530u); }
    juce::Colour borderHoverColour() { return juce::Colour (0xFF3A3A48u); }
    juce::Colour textColour() { return juce::Colour (0xFFCBD5E1u); }
    juce::Colour dimTextColour() { return juce::Colour (0xFFA0AEC0u); }
    juce::Colour mutedTextColour() { return juce::Colour (0xFF555568u); }

    namespace
    {
        const juce::Colour ruleColour (0xFF1C1C26u);

        // Puts thin outlines on pixel centres: (0, 0, 20, 10) becomes (0.5, 0.5, 19, 9). The
        // clamps keep a box narrower than a pixel from getting a negative size.
        juce::Rectangle<float> halfPixelInset (juce::Rectangle<float> r)
        {
            return {r.getX() + 0.5f, r.getY() + 0.5f, std::max (0.0f, r.getWidth() - 1.0f), std::max (0.0f, r.getHeight() - 1.0f)};
        }

        // This scale comes on top of the interface scale, which the font function applies itself.
        juce::Font captionFont (float scale)
        {
            return juraSemiBoldFont (9.0f * scale);
        }
    } // namespace

    // Fill, top highlight and border go on in that order, so the border stays uppermost. Hovering
    // changes the fill in both states, but the border only when inactive. A fully transparent
    // activeColour stands for the theme's accent.
    void drawButtonBox (juce::Graphics& g, juce::Rectangle<float> r, bool active, bool hovered, juce::Colour activeColour)
    {
        const auto b = halfPixelInset (r);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (hovered ? 0xFF141420u : 0xFF0F0F14u), b.getY(),
                                                           juce::Colour (hovered ? 0xFF0F0F18u : 0xFF0A0A10u), b.getBottom()));
        g.fillRoundedRectangle (b, 2.0f);
        g.setColour (juce::Colour (0x10FFFFFFu));
        // Shortened by the corner radius at both ends, so the highlight does not stick out of the
        // rounded corners.
        g.fillRect (b.getX() + 2.0f, b.getY(), std::max (0.0f, b.getWidth() - 4.0f), 1.0f);
        if (active)
        {
            g.setColour (activeColour.isTransparent() ? juce::Colour (PianoColors::accent()) : activeColour);
            g.drawRoundedRectangle (b, 2.0f, 1.5f);
        }
        else
        {
            g.setColour (hovered ? borderHoverColour() : borderColour());
            g.drawRoundedRectangle (b, 2.0f, 0.8f);
        }
    }

    void drawFieldBox (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour tint)
    {
        const auto b = halfPixelInset (r);
        g.setColour (juce::Colour (0xFF07070Cu));
        g.fillRoundedRectangle (b, 2.0f);
        // A fully transparent tint means the plain border; otherwise the tint's own alpha is
        // replaced by 0x73, about 45 percent.
        g.setColour (tint.isTransparent() ? borderColour() : tint.withAlpha ((juce::uint8)0x73));
        g.drawRoundedRectangle (b, 2.0f, 0.8f);
    }

    void drawSectionLabel (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, float scale)
    {
        const auto font = captionFont (scale);
        // Letter spacing is made with real spaces, "ABC" becoming "A B C", so the width must be
        // measured on the spread text.
        juce::String spread;
        for (int i = 0; i < text.length(); ++i)
        {
            if (i > 0)
                spread << ' ';
            spread << juce::String::charToString (text[i]);
        }
        const int tw = (int)font.getStringWidthFloat (spread);
        g.setFont (font);
        g.setColour (mutedTextColour());
        g.drawText (spread, juce::Rectangle<int> (r.getX(), r.getY(), tw + 2, r.getHeight()), juce::Justification::centredLeft, false);
        // The rule starts 8 pixels after the text and runs to the right edge: a width of 100 with
        // tw 40 leaves 52 pixels. The threshold of 14 avoids a stub, as the shortest rule is 7
        // pixels.
        if (r.getWidth() > tw + 14)
        {
            g.setColour (ruleColour);
            g.fillRect (r.getX() + tw + 8, r.getY() + r.getHeight() / 2, r.getRight() - (r.getX() + tw + 8), 1);
        }
    }

    void drawCentredSectionLabel (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, float scale)
    {
        const auto font = captionFont (scale);
        // Capped at the available width, so left cannot go negative and a long caption stays
        // within its box.
        const int tw = std::min (r.getWidth(), (int)font.getStringWidthFloat (text) + 2);
        const int left = (r.getWidth() - tw) / 2;
        g.setFont (font);
        g.setColour (mutedTextColour());
        g.drawText (text, juce::Rectangle<int> (r.getX() + left, r.getY(), tw, r.getHeight()), juce::Justification::centred, false);
        // At scale 1, a width of 100 and tw 40 give left 30 and gap 5: one rule covers 0 to 25,
        // the other 75 to 100. The right one is measured from the right edge, so an odd leftover
        // pixel is still covered.
        const int gap = (int)(5.0f * scale);
        const int y = r.getY() + r.getHeight() / 2;
        g.setColour (ruleColour);
        if (left > gap + 2)
            g.fillRect (r.getX(), y, left - gap, 1);
        if (r.getWidth() - left - tw > gap + 2)
            g.fillRect (r.getX() + left + tw + gap, y, r.getRight() - (r.getX() + left + tw + gap), 1);
    }
} // namespace VoiceStyle
