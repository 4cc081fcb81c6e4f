/*
 * Draws and handles small custom widgets for the shape dialogs: an icon button, a slider look and
 * a menu row. The button samples a curve once into a flat list of pairs, and painting just scales
 * those pairs, so a changed curve must go through setCurve again. The slider look hands its
 * drawing to a static routine that dialogs without slider components can call too. The menu row
 * keeps track of whether the mouse is over its delete zone and closes the menu itself on release.
 */
#include "pianoroll/dialogs/DialogWidgets.h"

#include "model/CurveEvaluation.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"

#include <algorithm>

namespace quillotone
{

// paint() picks its colours from isMouseOver(), so entering and leaving must cause a repaint.
WaveformIconButton::WaveformIconButton() { setRepaintsOnMouseActivity (true); }

void WaveformIconButton::setCurve (const std::vector<PitchPoint>& points, bool unipolar)
{
    miniature.clear();
    // 41 samples of two floats each.
    miniature.reserve (82);
    for (int i = 0; i <= 40; ++i)
    {
        const double t = i / 40.0;
        double v = evaluateEnvelopeCurve (points, t);
        // Maps 0..1 onto -1..1: 0.25 becomes -0.5, and 0.5 lands on the middle line.
        if (unipolar)
            v = 2.0 * v - 1.0;
        miniature.push_back ((float) t);
        // Clamped so that a curve overshooting its range stays inside the button's frame.
        miniature.push_back ((float) std::clamp (v, -1.0, 1.0));
    }
    repaint();
}

void WaveformIconButton::paint (juce::Graphics& g)
{
    const bool hovered = isMouseOver (false);
    // One pixel less than the size, because the box starts at 0.5: its outline then runs along
    // pixel centres and stays inside the bounds. The max keeps an unsized button from going
    // negative.
    const float w = (float) std::max (0, getWidth() - 1), h = (float) std::max (0, getHeight() - 1);
    const auto accent = juce::Colour (PianoColors::accent());
    const juce::Rectangle<float> box (0.5f, 0.5f, w, h);
    if (selected)
        g.setGradientFill ({ accent.withAlpha ((juce::uint8) 0x4C), 0.0f, 0.5f, accent.withAlpha ((juce::uint8) 0x1F), 0.0f, h + 0.5f, false });
    else
        g.setGradientFill ({ juce::Colour (hovered ? 0xE8101722 : 0xE0080C14), 0.0f, 0.5f, juce::Colour (hovered ? 0xF0060D18 : 0xF0040810), 0.0f,
                             h + 0.5f, false });
    g.fillRoundedRectangle (box, 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (selected ? 0x22 : 0x15)));
    g.fillRect (2.5f, 0.5f, w - 4.0f, 1.0f);
    g.setColour (selected ? accent : juce::Colour (hovered ? 0xFF64748B : 0xFF475569));
    g.drawRoundedRectangle (box, 2.0f, selected ? 1.2f : 0.8f);
    if (glyph != 0)
        return paintGlyph (g, w, h, hovered ? accent : juce::Colour (0xFFCBD5E1));
    // No curve has been set yet, so the frame stays empty.
    if (miniature.size() < 2)
        return;
    juce::Path line;
    for (size_t i = 0; i + 1 < miniature.size(); i += 2)
    {
        // Leaves 5 pixels on each side: with w = 40, t 0..1 runs from 5.5 to 35.5.
        const float x = (w - 10.0f) * miniature[i] + 5.5f;
        // Subtracted because y grows downwards. With h = 40 the middle is 20.5 and the reach 14.4,
        // so v = 1 sits at 6.1 and v = -1 at 34.9.
        const float y = (h * 0.5f + 0.5f) - (h - 8.0f) * 0.45f * miniature[i + 1];
        if (i == 0)
            line.startNewSubPath (x, y);
        else
            line.lineTo (x, y);
    }
    g.setColour (selected ? accent : juce::Colour (0xFFCBD5E1));
    g.strokePath (line, juce::PathStrokeType (selected ? 2.5f : 1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void WaveformIconButton::paintGlyph (juce::Graphics& g, float w, float h, juce::Colour colour) const
{
    // Sizes follow the shorter side, so the arrows keep their proportions in a button that is not
    // square.
    const float cx = w * 0.5f + 0.5f, cy = h * 0.5f + 0.5f, m = std::min (w, h);
    g.setColour (colour);
    const auto line = [&g] (float x1, float y1, float x2, float y2, float width) { g.drawLine (x1, y1, x2, y2, width); };
    switch (glyph)
    {
        case 'U':
        case 'E':
        {
            // An arrow up from (or down onto) a base line.
            const float r = 0.25f * m, d = glyph == 'U' ? -1.0f : 1.0f;
            // `d` turns the arrow over: with m = 40, r is 10 and the 'U' tip lies 10 above the
            // centre, its wings ending 3 above. The base line stays 12 below the centre for both
            // glyphs.
            line (cx, cy - d * r, cx, cy + d * r, 1.8f);
            line (cx - 0.7f * r, cy + d * 0.3f * r, cx, cy + d * r, 1.8f);
            line (cx + 0.7f * r, cy + d * 0.3f * r, cx, cy + d * r, 1.8f);
            line (cx - r, cy + r + 2.0f, cx + r, cy + r + 2.0f, 1.5f);
            break;
        }
        case 'V':
        {
            const float r = 0.28f * m;
            // Two arrows pointing away from each other; the shafts stop 0.2 r from the centre,
            // which leaves a gap between them.
            line (cx, cy - r, cx, cy - 0.2f * r, 1.5f);
            line (cx - 0.5f * r, cy - 0.5f * r, cx, cy - r, 1.5f);
            line (cx + 0.5f * r, cy - 0.5f * r, cx, cy - r, 1.5f);
            line (cx, cy + 0.2f * r, cx, cy + r, 1.5f);
            line (cx - 0.5f * r, cy + 0.5f * r, cx, cy + r, 1.5f);
            line (cx + 0.5f * r, cy + 0.5f * r, cx, cy + r, 1.5f);
            break;
        }
        case 'H':
        {
            const float r = 0.28f * m;
            line (cx - r, cy, cx - 0.2f * r, cy, 1.5f);
            line (cx - 0.5f * r, cy - 0.5f * r, cx - r, cy, 1.5f);
            line (cx - 0.5f * r, cy + 0.5f * r, cx - r, cy, 1.5f);
            line (cx + 0.2f * r, cy, cx + r, cy, 1.5f);
            line (cx + 0.5f * r, cy - 0.5f * r, cx + r, cy, 1.5f);
            line (cx + 0.5f * r, cy + 0.5f * r, cx + r, cy, 1.5f);
            break;
        }
        case '<':
        case '>':
        {
            const float r = 0.28f * m, d = glyph == '<' ? -1.0f : 1.0f;
            line (cx - d * r, cy, cx + d * r, cy, 1.5f);
            // The wings start at 0.4 r on the tip's side, so flipping `d` mirrors the whole arrow.
            line (cx + 0.4f * d * r, cy - 0.5f * r, cx + d * r, cy, 1.5f);
            line (cx + 0.4f * d * r, cy + 0.5f * r, cx + d * r, cy, 1.5f);
            break;
        }
        default:
            break; // an unknown glyph leaves the frame alone
    }
}

void WaveformIconButton::mouseUp (const juce::MouseEvent& e)
{
    // A press that is dragged off the button and released outside does nothing.
    if (getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

//==================================================================================================
void PitchPointSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float pos, float, float,
                                                     juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The unused arguments are the range positions and the style: this look draws one thumb,
    // whatever the style.
    paintTrack (g, x, y, width, height, pos, slider.isMouseButtonDown());
}

// `pos` is the thumb's centre in pixels, in the same coordinates as `x`, not a 0..1 value. The
// order of drawing matters: halo, shadow, thumb, then the highlight on top.
void PitchPointSliderLookAndFeel::paintTrack (juce::Graphics& g, int x, int y, int width, int height, float pos, bool pressed)
{
    const auto accent = juce::Colour (PianoColors::accent());
    const float cy = (float) y + (float) height / 2.0f;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x26));
    g.fillRoundedRectangle ((float) x, cy - 0.5f, (float) width, 1.0f, 0.5f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x8C));
    // A thumb left of the track's start gives no accent part instead of a negative width.
    g.fillRoundedRectangle ((float) x, cy - 0.5f, std::max (0.0f, pos - (float) x), 1.0f, 0.5f);
    if (pressed)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x40));
        g.fillRoundedRectangle (pos - 5.0f, cy - 10.4f, 10.0f, 20.8f, 4.0f);
    }
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    // The thumb's own shape moved by 0.6 and 0.9 pixels, so a thin edge shows as a shadow at the
    // right and below.
    g.fillRoundedRectangle (pos - 1.9f, cy - 7.1f, 5.0f, 16.0f, 2.0f);
    const float k = pressed ? 0.5f : 0.25f;
    // Shrinks the distance to 255, so a channel can't overflow: 100 becomes 131 at rest and 151
    // when pressed, and 255 stays 255.
    const auto lift = [k] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - c) / (1.0f + k)); };
    const auto top = juce::Colour (lift (accent.getRed()), lift (accent.getGreen()), lift (accent.getBlue()), accent.getAlpha());
    const auto bottom = juce::Colour ((juce::uint8) (accent.getRed() * 0.8f), (juce::uint8) (accent.getGreen() * 0.8f),
                                      (juce::uint8) (accent.getBlue() * 0.8f), accent.getAlpha());
    g.setGradientFill ({ top, 0.0f, cy - 8.0f, bottom, 0.0f, cy + 8.0f, false });
    g.fillRoundedRectangle (pos - 2.5f, cy - 8.0f, 5.0f, 16.0f, 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4C));
    g.fillRect (pos - 1.5f, cy - 7.0f, 3.0f, 1.2f);
}

//==================================================================================================
SavedShapeRow::SavedShapeRow (juce::String n, juce::Image picture, std::function<void()> deleted)
    : juce::PopupMenu::CustomComponent (false), name (std::move (n)), thumbnail (std::move (picture)), onDelete (std::move (deleted))
{
}

juce::Rectangle<int> SavedShapeRow::deleteZone() const noexcept
{
    // A row narrower than 26 pixels is all delete zone. paint() works out the same width for the
    // cross, so the two must stay equal.
    const int zone = std::min (getWidth(), 26);
    return { getWidth() - zone, 0, zone, getHeight() };
}

void SavedShapeRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    // At 214 pixels the name gets 116, from 68 to 184, which ends 4 pixels before the delete zone.
    idealWidth = 214;
    idealHeight = 24;
}

void SavedShapeRow::paint (juce::Graphics& g)
{
    // Highlighting also comes from the keyboard, so the row can be active without the mouse on it.
    const bool active = isItemHighlighted() || isMouseOver (true);
    const int width = getWidth(), height = getHeight(), zone = std::min (width, 26);
    if (active)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x22));
        g.fillRoundedRectangle (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, 3.0f);
    }
    // Without a picture its space stays blank, and the names still line up at 68.
    if (thumbnail.isValid())
        g.drawImageWithin (thumbnail, 5, 1, 56, std::max (0, height - 2), juce::RectanglePlacement::centred);
    g.setFont (juraMediumFont (12.0f));
    g.setColour (active ? juce::Colours::white : juce::Colour (0xFFCBD5E1));
    g.drawText (name, 68, 0, std::max (10, width - zone - 72), height, juce::Justification::centredLeft, true);
    if (!active)
        return;
    g.setColour (juce::Colour (deleteHovered ? 0xFFF87171 : 0xFF64748B));
    // In a row of 214 by 24 the cross spans x 197 to 205 and y 9 to 15.
    const float x0 = (float) (width - zone + 9), x1 = x0 + (float) std::max (0, zone - 18);
    const float y0 = 9.0f, y1 = (float) std::max (0, height - 18) + 9.0f;
    g.drawLine (x0, y0, x1, y1, 1.4f);
    g.drawLine (x0, y1, x1, y0, 1.4f);
}

void SavedShapeRow::mouseMove (const juce::MouseEvent& e)
{
    const bool over = deleteZone().contains (e.getPosition());
    // Repaints when the zone is entered or left, not on each mouse move.
    if (over != deleteHovered)
    {
        deleteHovered = over;
        repaint();
    }
}

void SavedShapeRow::mouseExit (const juce::MouseEvent&)
{
    // Leaving the row sends no further mouseMove, so the red cross is reset here.
    deleteHovered = false;
    repaint();
}

void SavedShapeRow::mouseUp (const juce::MouseEvent& e)
{
    // The delete is recorded before the menu is triggered, so the owner already knows of it when
    // the menu's result arrives. The base class was told not to trigger by itself, which leaves
    // this order to the row.
    if (deleteZone().contains (e.getPosition()) && onDelete)
        onDelete();
    triggerMenuItem();
}

} // namespace quillotone
