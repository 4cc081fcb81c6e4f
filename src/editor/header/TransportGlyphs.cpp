// The transport group's controls: a glyph each over the group's panel, no background of their own,
// plus the follow and reveal pair that shares one split frame.
#include "editor/header/HeaderControls.h"

#include "ui/UiScale.h"
#include "settings/ThemeColours.h"

#include <cmath>

namespace
{
    const juce::Colour idleGrey (0xFFB4B4B4u), red (0xFFEF4444u), darkRed (0xFFDC2626u), amber (0xFFF59E0Bu);
    const juce::Colour shadowBlack (0x4C000000u);

    // Functions, not constants like the colours above, so the theme is read anew at each paint.
    juce::Colour play() { return juce::Colour (PianoColors::playColour()); }
    juce::Colour accent() { return juce::Colour (PianoColors::accent()); }
    juce::Colour lightened (juce::Colour c, double k) { return juce::Colour (lightenArgb (c.getARGB(), k)); }
    juce::Colour darkened (juce::Colour c, double k) { return juce::Colour (darkenArgb (c.getARGB(), k)); }
    bool lightToolbar() { return isThemeToolbarLight (PianoColors::currentTheme()); }

    // The transport glyphs' measures: the area inside a one-pixel margin and its centre.
    struct GlyphBox
    {
        // A 30 by 26 component gives w = 28, h = 24 and the centre (15, 13). The clamp keeps w and
        // h from going negative in a component under 2 pixels.
        explicit GlyphBox (const juce::Component& c)
            : w ((float)std::max (0, c.getWidth() - 2)), h ((float)std::max (0, c.getHeight() - 2)), cx (w / 2 + 1), cy (h / 2 + 1)
        {
        }
        // cx and cy are computed from w and h, and members are initialised in declaration order,
        // so w and h must stay first.
        float w, h, cx, cy;
    };
} // namespace

//==================================================================================================
void MicButton::paint (juce::Graphics& g)
{
    const GlyphBox b (*this);
    // The microphone is laid out in units of which 24 span 62% of the shorter side; in a 28 by 24
    // box one unit is 0.62 pixels. The stroke is 2 units but not under 1.2 pixels, so it stays
    // visible when small.
    const float s = std::min (b.w, b.h) * 0.62f / 24.0f, t = std::max (2.0f * s, 1.2f);
    juce::Colour c = idleGrey;
    if (listening)
        c = red;
    else if (voiceOn)
        c = play();
    else if (hovered())
        c = juce::Colour (lightToolbar() ? 0xFF0B1220u : 0xFFFFFFFFu).withAlpha ((juce::uint8)0xE6);
    g.setColour (c);
    g.drawRoundedRectangle (b.cx - 3 * s, b.cy - 10 * s, 6 * s, 13 * s, 3 * s, t);
    juce::Path cradle;
    cradle.startNewSubPath (b.cx + 7 * s, b.cy - 2 * s);
    cradle.lineTo (b.cx + 7 * s, b.cy);
    // JUCE measures arc angles clockwise from the top, so a quarter turn to three quarters is the
    // lower half, drawn right to left. The false makes it continue the line just added instead of
    // starting a new sub-path.
    cradle.addCentredArc (b.cx, b.cy, 7 * s, 7 * s, 0.0f, juce::MathConstants<float>::halfPi,
                          1.5f * juce::MathConstants<float>::pi, false);
    cradle.lineTo (b.cx - 7 * s, b.cy - 2 * s);
    g.strokePath (cradle, juce::PathStrokeType (t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.drawLine (b.cx, b.cy + 7 * s, b.cx, b.cy + 10 * s, t);
}

void RecordButton::paint (juce::Graphics& g)
{
    lastHover = hovered();
    const GlyphBox b (*this);
    const float k = currentUiScaleFactor();
    // At scale 1 the dot is 14 wide but leaves at least 4 pixels clear around it, so in a small
    // button d can fall to zero or below.
    const float d = std::min (14.0f * k, std::min (b.w, b.h) - 8.0f * k), r = d / 2;
    if (recording)
    {
        // The sine becomes p in 0..1, so the halo's alpha swings between 0.2 and 0.5 and its
        // radius between r + 3 and r + 5. It is filled first, so the dot lands on top.
        const float p = std::sin (pulsePhase) * 0.5f + 0.5f;
        const float a = juce::jlimit (0.0f, 1.0f, 0.2f + 0.3f * p);
        const float R = r + 3.0f + 2.0f * p;
        g.setColour (juce::Colour (0x00EF4444u).withAlpha ((juce::uint8)std::lround (a * 255.0f)));
        if (R > 0.0f)
            g.fillEllipse (b.cx - R, b.cy - R, 2 * R, 2 * R);
    }
    if (d <= 0.0f)
        return; // no room: the dot has no size
    if (armed)
    {
        g.setColour (red);
        g.fillEllipse (b.cx - r, b.cy - r, d, d);
    }
    else
    {
        const bool hov = hovered();
        g.setColour (hov ? red : idleGrey);
        g.drawEllipse (b.cx - r, b.cy - r, d, d, hov ? 2.0f : 1.6f);
    }
}

void PlayButton::paint (juce::Graphics& g)
{
    const GlyphBox b (*this);
    const bool hov = hovered();
    const auto playLight = lightened (play(), 2.0 / 3.0);
    if (playing)
    {
        const float w2 = std::max (0.0f, b.w - 6), h2 = std::max (0.0f, b.h - 6);
        // (b.w - 6) / 2 + 4 equals b.w / 2 + 1, so c is cx in a box at least 6 wide, and the bars
        // share the triangle's centre. They sit 2.5 to 5.5 pixels either side of c; only their
        // height follows the button.
        const float Hb = std::min (w2, h2) * 0.52f, c = w2 / 2 + 4, y = h2 / 2 + 4 - Hb / 2;
        g.setColour (shadowBlack);
        g.fillRoundedRectangle (c - 4.9f, y + 0.8f, 3.0f, Hb, 1.0f);
        g.fillRoundedRectangle (c + 3.1f, y + 0.8f, 3.0f, Hb, 1.0f);
        g.setColour (hov ? playLight : play());
        g.fillRoundedRectangle (c - 5.5f, y, 3.0f, Hb, 1.0f);
        g.fillRoundedRectangle (c + 2.5f, y, 3.0f, Hb, 1.0f);
        return;
    }
    const float H = std::min (b.w, b.h) * 0.46f, S = 0.8f * H;
    juce::Path tri;
    // The base lies 0.35 S left of the centre and the tip 0.65 S right, which puts the centroid at
    // (-0.35 - 0.35 + 0.65) / 3 = -0.017 S, practically on cx. Centring the bounding box instead
    // would move the triangle's mass to the left.
    tri.addTriangle (b.cx - 0.35f * S, b.cy - H / 2, b.cx - 0.35f * S, b.cy + H / 2, b.cx + 0.65f * S, b.cy);
    g.setColour (shadowBlack);
    g.fillPath (tri, juce::AffineTransform::translation (0.6f, 0.8f));
    g.setColour (hov ? playLight.withAlpha ((juce::uint8)0xE6) : idleGrey);
    g.fillPath (tri);
    const auto base = hov ? play() : juce::Colour (180, 180, 180);
    g.setColour (darkened (base, 5.0 / 7.0).withAlpha ((juce::uint8)0x66));
    g.strokePath (tri, juce::PathStrokeType (0.7f, juce::PathStrokeType::mitered));
}

void SoundButton::paint (juce::Graphics& g)
{
    const GlyphBox b (*this);
    const bool hov = hovered();
    const float u = std::min (b.w * 0.036f, b.h * 0.045f);
    // In glyph units the icon runs from the speaker's back at -5 to the outer wave at 4 + 3.8 =
    // 7.8. Its middle is 1.4, hence the shift by -1.4 u to centre it.
    const auto toPixels = juce::AffineTransform::scale (u).translated (b.cx - 1.4f * u, b.cy);
    const auto c = outputOn ? (lit ? play() : idleGrey) : (hov ? red : darkRed);
    juce::Path speaker;
    speaker.addRectangle (-5.0f, -2.5f, 3.0f, 5.0f);
    speaker.startNewSubPath (-2.0f, -2.5f);
    speaker.lineTo (2.0f, -5.0f);
    speaker.lineTo (2.0f, 5.0f);
    speaker.lineTo (-2.0f, 2.5f);
    speaker.closeSubPath();
    speaker.applyTransform (toPixels);
    if (!outputOn)
    {
        g.setColour (shadowBlack);
        g.fillPath (speaker, juce::AffineTransform::translation (0.5f, 0.8f));
        g.setColour (c);
        g.fillPath (speaker);
        juce::Path cross;
        cross.startNewSubPath (3.5f, -2.5f);
        cross.lineTo (7.0f, 2.5f);
        cross.startNewSubPath (7.0f, -2.5f);
        cross.lineTo (3.5f, 2.5f);
        cross.applyTransform (toPixels);
        g.strokePath (cross, juce::PathStrokeType (1.3f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }
    const auto playPale = lightened (play(), 5.0 / 7.0);
    g.setColour (juce::Colour (0x40000000u));
    g.fillPath (speaker, juce::AffineTransform::translation (0.8f, 1.0f));
    g.setColour (c);
    g.fillPath (speaker);
    g.setColour ((lit ? playPale : juce::Colour (0xFFC5C5C5u)).withAlpha ((juce::uint8)0x66));
    g.strokePath (speaker, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered));
    juce::Path waves;
    for (int i = 0; i < 2; ++i)
    {
        const float radius = 2.0f + 1.8f * (float)i;
        // Both arcs open 0.6 radians either side of 3 o'clock (pi / 2 = 1.5708), with radii 2 and
        // 3.8. The true starts a new sub-path, so no line joins them.
        waves.addCentredArc (4.0f, 0.0f, radius, radius, 0.0f, 0.97079635f, 2.1707964f, true);
    }
    waves.applyTransform (toPixels);
    g.setColour (lit ? playPale.withAlpha ((juce::uint8)0xD9) : juce::Colour ((juce::uint8)180, (juce::uint8)180, (juce::uint8)180, (juce::uint8)0x73));
    g.strokePath (waves, juce::PathStrokeType (u, juce::PathStrokeType::mitered));
}

void LoopButton::paint (juce::Graphics& g)
{
    const GlyphBox b (*this);
    const bool hov = hovered();
    const float k = currentUiScaleFactor();
    juce::Colour c;
    if (dimmed)
        c = juce::Colour (hov ? 0xFFCBD5E1u : 0xFF8FA0B5u).withAlpha ((juce::uint8)0x8C);
    else if (loopOn)
        c = hov ? lightened (accent(), 10.0 / 13.0) : accent();
    else
        c = juce::Colour (hov ? 0xFFCBD5E1u : 0xFF8FA0B5u);
    // Whole-pixel measures, so the lines land on pixel rows at every scale.
    const float t = std::max (1.0f, std::round (1.5f * k));
    // An odd stroke width must be centred on a half pixel to fill whole rows: t = 1 or 3 gives o =
    // 0.5, t = 2 gives 0.
    const float o = ((int)t % 2 == 1) ? 0.5f : 0.0f;
    const float rx = std::round (std::min (6.5f * k, std::min (b.w, b.h) * 0.3f));
    const float ry = std::round (std::min (0.54f * rx, 3.5f * k));
    const float a = std::round (2.0f * k), head = std::round (2.5f * k);
    const float X = std::round (b.w / 2 + 1), Y = std::round (b.h / 2 + 1);
    // At scale 1 in a 28 by 24 box, rx = 7, ry = 4, X = 15 and Y = 13, so the loop spans x 8 to 22
    // and y 9 to 17.
    const float L = X - rx + o, R = X + rx - o, T = Y - ry + o, B = Y + ry - o;
    // The frame has corners cut by a and is drawn in two pieces, leaving its top right corner
    // open. The first piece stops at R - a - t, where the arrowhead starts; the second picks up
    // lower on the right side and ends where the first began.
    juce::Path line;
    line.startNewSubPath (R - a, B);
    line.lineTo (L + a, B);
    line.lineTo (L, B - a);
    line.lineTo (L, T + a);
    line.lineTo (L + a, T);
    line.lineTo (R - a - t, T);
    line.startNewSubPath (R, T + a + std::round (k));
    line.lineTo (R, B - a);
    line.lineTo (R - a, B);
    g.setColour (c);
    g.strokePath (line, juce::PathStrokeType (t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    juce::Path arrow;
    arrow.addTriangle (R - a - t, T - head, R - a - t + 1.2f * head, T, R - a - t, T + head);
    g.fillPath (arrow);
    if (selectionLoopable && !dimmed)
    {
        g.setColour (amber);
        g.fillEllipse ((float)getWidth() - 7.0f, 2.0f, 5.0f, 5.0f);
    }
}

//==================================================================================================
const juce::Path& MetronomeButton::glyph()
{
    // Built once, on first use, in a 22 by 15 unit space; paint scales it and moves its centre
    // (11, 7.5) to the button's.
    static const juce::Path path = []
    {
        juce::Path p;
        p.startNewSubPath (15, 7);
        p.lineTo (15, 5);
        p.quadraticTo (19, 5, 22, 10);
        p.quadraticTo (18, 8, 15, 7);
        p.closeSubPath();
        p.startNewSubPath (12, 8);
        for (auto [x, y] : {std::pair {12, 15}, {10, 15}, {10, 8}, {8, 8}, {6, 2}, {10, 2}, {10, 0}, {12, 0}, {12, 2}, {15, 2}, {13, 8}})
            p.lineTo ((float)x, (float)y);
        p.closeSubPath();
        p.startNewSubPath (6, 7);
        p.quadraticTo (4, 8, 0, 10);
        p.quadraticTo (3, 5, 6, 5);
        p.lineTo (6, 7);
        p.closeSubPath();
        return p;
    }();
    return path;
}

float MetronomeButton::flashAlpha (double nowMs) const
{
    // nowMs must come from the clock that stamped lastTickMs, as only their difference counts.
    const double dt = nowMs - lastTickMs;
    if (!on || dt < 0.0 || dt >= 180.0)
        return 0.0f;
    // Fades linearly to nothing over 180 ms: an accented tick starts at 0.55 and is at 0.275 after
    // 90 ms.
    return (float)((1.0 - dt / 180.0) * (accentTick ? 0.55 : 0.28));
}

void MetronomeButton::paint (juce::Graphics& g)
{
    const float W = (float)getWidth(), H = (float)getHeight();
    if (const float flash = flashAlpha (clock != nullptr ? clock() : juce::Time::getMillisecondCounterHiRes()); flash > 0.0f)
    {
        g.setColour (accent().withMultipliedAlpha (flash));
        g.fillRoundedRectangle (1.5f, 1.5f, std::max (0.0f, W - 3), std::max (0.0f, H - 3), 3.0f);
    }
    const float k = std::min (W, H) * 0.028f;
    const auto t = juce::AffineTransform::scale (k).translated (W / 2 - 11.0f * k, H / 2 - 7.5f * k);
    if (on)
    {
        g.setColour (juce::Colour (0x80000000u));
        g.fillPath (glyph(), t.translated (0.5f, 1.0f));
        g.setColour (play());
        g.fillPath (glyph(), t);
        return;
    }
    // glyph() returns a shared static path, so a copy is transformed.
    juce::Path p (glyph());
    p.applyTransform (t);
    g.setColour (juce::Colour (0xFF2A2D3Cu));
    g.strokePath (p, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (idleGrey);
    g.fillPath (p);
}

//==================================================================================================
namespace
{
    // One half of the split frame the follow and reveal pair share.
    void paintHalfFrame (juce::Graphics& g, const HeaderControl& c, bool lit, bool leftHalf)
    {
        const float w = (float)std::max (0, c.getWidth() - 1), h = (float)std::max (0, c.getHeight() - 1);
        // The path runs on half pixels, so its stroke is centred on a pixel row or column: width
        // 30 gives w = 29 and R = 29.5, the middle of the last column.
        const float R = w + 0.5f, B = h + 0.5f;
        // The left half is rounded at the top left and cut at the bottom left; the right half is
        // the same shape turned by half a circle, cut at the top right and rounded at the bottom
        // right. The sides that meet are straight.
        juce::Path p;
        if (leftHalf)
        {
            p.startNewSubPath (4.5f, 0.5f);
            p.lineTo (R, 0.5f);
            p.lineTo (R, B);
            p.lineTo (7.5f, B);
            p.lineTo (0.5f, B - 7.0f);
            p.lineTo (0.5f, 4.5f);
            p.quadraticTo (0.5f, 0.5f, 4.5f, 0.5f);
        }
        else
        {
            p.startNewSubPath (0.5f, 0.5f);
            p.lineTo (R - 7.0f, 0.5f);
            p.lineTo (R, 7.5f);
            p.lineTo (R, B - 4.0f);
            p.quadraticTo (R, B, R - 4.0f, B);
            p.lineTo (0.5f, B);
        }
        p.closeSubPath();
        const float hx = leftHalf ? 4.5f : 0.5f;
        const auto outline = juce::Colour (PianoColors::buttonOutlineColour (0xFF475569u));
        if (lit)
        {
            g.setGradientFill (juce::ColourGradient::vertical (darkened (play(), 10.0 / 11.0), 0.5f, darkened (play(), 5.0 / 7.0), B));
            g.fillPath (p);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8)46));
            g.fillRect (hx, 0.5f, w - 4.0f, 1.5f);
            g.setColour (darkened (play(), 2.0 / 3.0));
        }
        else
        {
            const bool hovered = c.hovered();
            const auto top = juce::Colour (PianoColors::buttonColour (hovered ? 0xE8101722u : 0xE0080C14u, hovered));
            const auto bottom = juce::Colour (hovered ? 0xF0060D18u : PianoColors::buttonPressedColour (0xF0040810u));
            g.setGradientFill (juce::ColourGradient::vertical (top, 0.5f, bottom, B));
            g.fillPath (p);
            g.setColour (juce::Colour (PianoColors::buttonHoverOverlay (0x15FFFFFFu)));
            g.fillRect (hx, 0.5f, w - 4.0f, 1.0f);
            g.setColour (outline);
        }
        g.strokePath (p, juce::PathStrokeType (0.8f));
        if (B - 2.0f > 2.5f)
        {
            g.setColour (outline);
            // The seam lies in the half's own innermost pixel column: column 29 for a 30 wide left
            // half, column 0 for a right one. The check above skips it when the button is too low
            // to hold the line.
            g.fillRect (leftHalf ? std::trunc (R) : 0.0f, 2.5f, 1.0f, B - 2.0f - 2.5f);
        }
    }

    juce::Colour pairGlyphColour (bool lit)
    {
        return lit ? juce::Colour (lightToolbar() ? 0xFF0B1220u : 0xFFFFFFFFu) : idleGrey;
    }

    float pairGlyphSize (const juce::Component& c)
    {
        const float k = currentUiScaleFactor();
        // At scale 1, 4 pixels are kept free above and below, and the glyph stops growing at 16. A
        // component 8 pixels high or less gives zero or a negative size, which the callers test
        // for.
        return std::min ((float)c.getHeight() - 8.0f * k, 16.0f * k);
    }
} // namespace

void FollowButton::paint (juce::Graphics& g)
{
    const bool lit = active != 0;
    // The frame is painted before the size check, so it shows even when there is no room for the
    // glyph.
    paintHalfFrame (g, *this, lit, true);
    const float S = pairGlyphSize (*this);
    if (S <= 0.0f)
        return;
    static const juce::Path arrow = []
    {
        juce::Path p;
        p.startNewSubPath (11, 9);
        for (auto [x, y] : {std::pair {12.0f, 8.0f}, {12.0f, 4.707f}, {13.207f, 4.207f}, {20.147f, 11.147f}, {20.147f, 12.854f},
                            {13.207f, 19.794f}, {12.0f, 19.294f}, {12.0f, 16.0f}, {11.0f, 15.0f}, {9.0f, 15.0f}, {8.0f, 14.0f},
                            {8.0f, 10.0f}, {9.0f, 9.0f}})
            p.lineTo (x, y);
        p.closeSubPath();
        p.startNewSubPath (4, 9);
        p.lineTo (4, 15);
        return p;
    }();
    const auto bounds = getLocalBounds().toFloat();
    if (!lightToolbar())
        strokeGridIcon (g, arrow, bounds.translated (0.0f, 1.0f), S, juce::Colours::black.withAlpha ((juce::uint8)102));
    strokeGridIcon (g, arrow, bounds, S, pairGlyphColour (lit));
}

void RevealButton::paint (juce::Graphics& g)
{
    paintHalfFrame (g, *this, active, false);
    const float S = pairGlyphSize (*this);
    if (S <= 0.0f)
        return;
    static const juce::Path eye = []
    {
        juce::Path p;
        p.startNewSubPath (2, 12);
        p.quadraticTo (7, 4.6f, 12, 4.6f);
        p.quadraticTo (17, 4.6f, 22, 12);
        p.quadraticTo (17, 19.4f, 12, 19.4f);
        p.quadraticTo (7, 19.4f, 2, 12);
        p.closeSubPath();
        return p;
    }();
    juce::Path pupil;
    pupil.addEllipse (9, 9, 6, 6);
    const auto bounds = getLocalBounds().toFloat();
    const auto shadow = juce::Colour (0x66000000u);
    strokeGridIconHalf (g, eye, bounds.translated (0.0f, 1.0f), S, shadow, true);
    strokeGridIconHalf (g, eye, bounds.translated (0.0f, 1.0f), S, shadow, false);
    const auto c = pairGlyphColour (active);
    // The halves drawn with false get 28% of the colour's alpha, so one part of the eye looks
    // faded. Both shadow halves are equally strong, and the pupil has no shadow.
    strokeGridIconHalf (g, eye, bounds, S, c, true);
    strokeGridIconHalf (g, pupil, bounds, S, c, true);
    strokeGridIconHalf (g, eye, bounds, S, c.withMultipliedAlpha (0.28f), false);
    strokeGridIconHalf (g, pupil, bounds, S, c.withMultipliedAlpha (0.28f), false);
    g.setColour (c.withMultipliedAlpha (0.85f));
    const float cy = bounds.getCentreY();
    // The upright line through the centre reaches 0.42 S up and down, 13.44 pixels in all for S =
    // 16.
    g.drawLine (bounds.getCentreX(), cy - 0.42f * S, bounds.getCentreX(), cy + 0.42f * S, 1.4f);
}
