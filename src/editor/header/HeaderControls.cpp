/*
 * Turns mouse events into the header controls' callbacks and paints the frame and glyph strokes
 * they share. The click rule given at construction decides what a press and a release do, so
 * mouseDown and mouseUp handle two halves of one gesture and must be changed together. Hover isn't
 * stored: enter and exit only ask for a repaint, and painting then queries the state through a
 * virtual method that a subclass can narrow.
 */
#include "editor/header/HeaderControls.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "settings/ThemeColours.h"

#include <cmath>
#include <limits>

namespace
{
    const juce::Colour labelColour (0xFFD0D8E0u), hoverGlyph (0xFFE0E8F0u), idleGrey (0xFFB4B4B4u), red (0xFFEF4444u),
        darkRed (0xFFDC2626u), amber (0xFFF59E0Bu);

    // The half-pixel inset puts a thin outline on pixel centres: a 34 by 28 control gives a 33 by
    // 27 frame at 0.5. The clamp keeps a control without size from getting a negative frame.
    juce::Rectangle<float> frameBounds (const juce::Component& c)
    {
        return {0.5f, 0.5f, (float)std::max (0, c.getWidth() - 1), (float)std::max (0, c.getHeight() - 1)};
    }
} // namespace

//==================================================================================================
HeaderControl::HeaderControl (HeaderClickRule r, bool hoverRepaint, const juce::String& tooltip)
    : rule (r), repaintsOnHover (hoverRepaint)
{
    if (tooltip.isNotEmpty())
        setTooltip (tooltip);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void HeaderControl::mouseEnter (const juce::MouseEvent&)
{
    if (repaintsOnHover)
        repaint();
}

void HeaderControl::mouseExit (const juce::MouseEvent&)
{
    if (repaintsOnHover)
        repaint();
}

void HeaderControl::mouseDown (const juce::MouseEvent& e)
{
    // The two releaseInside rules without an enabled check have no case here, so a press does
    // nothing for them until mouseUp.
    switch (rule)
    {
        case HeaderClickRule::pressAny:
            repaint();
            call (onClick);
            break;
        case HeaderClickRule::pressAnyNoRepaint:
            call (onClick);
            break;
        case HeaderClickRule::releaseInsideEnabled:
            repaint();
            break;
        case HeaderClickRule::rightPressElseRelease:
            if (e.mods.isRightButtonDown())
                call (onRightClick);
            repaint();
            break;
        default:
            break;
    }
}

void HeaderControl::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // JUCE sends the release to the control that was pressed even if the pointer has left it,
    // hence the test. The far edges are outside: at width 28, x = 27 counts and x = 28 doesn't.
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight();
    switch (rule)
    {
        case HeaderClickRule::pressAny:
            repaint();
            break;
        case HeaderClickRule::releaseInside:
            if (inside)
                call (onClick);
            break;
        case HeaderClickRule::releaseInsideEnabled:
            repaint();
            // Asked at release, so a control disabled while held down doesn't fire, though it
            // still repaints.
            if (clickEnabled() && inside)
                call (onClick);
            break;
        case HeaderClickRule::rightPressElseRelease:
            repaint();
            // JUCE's release event still names the button let go, so a right click that already
            // fired on press isn't followed by onClick.
            if (!e.mods.isRightButtonDown() && inside)
                call (onClick);
            break;
        case HeaderClickRule::releaseInsideSplit:
            if (inside)
                call (e.mods.isRightButtonDown() ? onRightClick : onClick);
            break;
        default:
            break;
    }
}

void paintHeaderFrame (juce::Graphics& g, int width, int height, bool hovered, juce::uint32 outlineColour, float thickness)
{
    const float w = (float)std::max (0, width - 1), h = (float)std::max (0, height - 1);
    const auto path = chamferedPanelPath ({0.5f, 0.5f, w, h}, 4.0f, 7.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (PianoColors::buttonColour (hovered ? 0xE8101820u : 0xE0080C14u, hovered)),
                                             0.5f, 0.5f, juce::Colour (PianoColors::buttonPressedColour (0xF0040810u)), 0.5f,
                                             h + 0.5f, false));
    g.fillPath (path);
    g.setColour (juce::Colour (PianoColors::buttonHoverOverlay (0x15FFFFFFu)));
    // At width 34 the strip runs from 4.5 to 28.5, ending 5 pixels short of the frame's right
    // edge.
    g.fillRect (4.5f, 0.5f, std::max (0.0f, w - 9.0f), 1.0f);
    g.setColour (juce::Colour (outlineColour != 0 ? outlineColour : PianoColors::buttonOutlineColour (0xFF475569u)));
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void HeaderControl::paintFrame (juce::Graphics& g, FrameOutline outline) const
{
    paintHeaderFrame (g, getWidth(), getHeight(), isHoveredForFrame(), outline.colour, outline.thickness);
}

// The shorter frame side sets the scale, so a glyph fits either way round: a 34 by 28 control at
// factor 0.5 gives 27 * 0.5 / 24 = 0.5625.
float HeaderControl::glyphScale (float factor) const
{
    const auto f = frameBounds (*this);
    return std::min (f.getWidth(), f.getHeight()) * factor / 24.0f;
}

//==================================================================================================
void strokeGridIcon (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> b, float size, juce::Colour colour)
{
    if (g.getClipBounds().isEmpty() || path.isEmpty())
        return;
    // Works on a copy, because the caller's path is const and may be reused at another size.
    auto p = path;
    // Scaling comes before the shift. At size 18 centred on (17, 14), grid point (12, 12) becomes
    // (9, 9), then moves by (8, 5) onto the centre.
    p.applyTransform (juce::AffineTransform::scale (size / 24.0f).translated (b.getCentreX() - size / 2, b.getCentreY() - size / 2));
    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (2.0f * size / 24.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void strokeGridIconHalf (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> b, float size, juce::Colour colour,
                         bool leftHalf)
{
    const float x0 = leftHalf ? b.getX() : b.getCentreX(), x1 = leftHalf ? b.getCentreX() : b.getRight();
    // Clamps first, because casting a double outside int's range is undefined behaviour.
    auto toInt = [] (double v) { return (int)juce::jlimit ((double)std::numeric_limits<int>::min(), (double)std::numeric_limits<int>::max(), v); };
    // Rounding outwards keeps partly covered pixels. With the centre at 16.5 the left half ends at
    // 17 and the right starts at 16, so both draw column 16.
    const int left = toInt (std::floor (x0)), top = toInt (std::floor (b.getY()));
    const int right = toInt (std::ceil (x1)), bottom = toInt (std::ceil (b.getBottom()));
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (juce::Rectangle<int> (left, top, right - left, bottom - top));
    strokeGridIcon (g, path, b, size, colour);
}

//==================================================================================================
SynthTabButton::SynthTabButton()
    : HeaderControl (HeaderClickRule::rightPressElseRelease, true, "Switch between Piano Roll and Synth view")
{
}
void SynthTabButton::paint (juce::Graphics& g)
{
    paintFrame (g, {(PianoColors::accent() & 0x00FFFFFFu) | 0xB2000000u, 1.0f});
    // The label and its mark, centred, cut with an ellipsis when the tab is narrow.
    const auto area = juce::Rectangle<float> (6.0f, 0.0f, (float) std::max (0, getWidth() - 12), (float) getHeight());
    const auto font = sairaBoldFont (15.0f);
    auto text = shownText();
    if (textWidthWithMarks (text, font) > area.getWidth())
    {
        auto name = label;
        // Shortens only the name, so the mark survives: "SYNTH" becomes "SYNT" plus ellipsis and
        // mark. The loop stops at an empty name, even if the rest is still too wide.
        while (name.isNotEmpty() && textWidthWithMarks (name + juce::String::fromUTF8 ("\u2026  \u25BE"), font) > area.getWidth())
            name = name.dropLastCharacters (1);
        text = name + juce::String::fromUTF8 ("\u2026  \u25BE");
    }
    drawTextWithMarks (g, text, font, juce::Colour (PianoColors::accent()), area, juce::Justification::centred);
}

void SynthTabButton::setLabel (const juce::String& text)
{
    label = text;
    repaint();
}

juce::String SynthTabButton::shownText() const
{
    return label + "  " + juce::String::charToString ((juce::juce_wchar) 0x25BE);
}

