/*
 * Draws the building blocks of the scan panel: chips, buttons, and labelled rows stacked from top
 * to bottom. The PanelRows methods share a cursor: each row is painted at x, y across the width w
 * and then moves y down, so the order of calls is the order on screen. The rows with controls
 * return the rectangles that a later press or hover is tested against, which may differ from what
 * was painted. Lengths are multiplied by the scale s, while the font sizes are passed without it.
 * Apart from the rows, ColumnPicture keeps a costly drawing as an image until its key changes, and
 * sliderValueAt turns a pointer position back into a slider value.
 */
#include "pianoroll/scan/ScanPanelRows.h"

#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone::scan
{
    // Multiplies red, green and blue by f and keeps the alpha. A factor above 1 is allowed because
    // of the clamp: 200 at 1.5 gives 300 and is stored as 255 instead of wrapping round in the
    // byte.
    juce::Colour scaledColour (juce::Colour c, float f)
    {
        const auto ch = [f] (juce::uint8 v) { return (juce::uint8)juce::jlimit (0, 255, juce::roundToInt (v * f)); };
        return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
    }

    // keep is the share of the distance to white that remains: 1 leaves the colour as it is, 0
    // gives white. A channel of 34 at 0.8 becomes 255 - 221 * 0.8 = 78.2, stored as 78. The alpha
    // is untouched.
    juce::Colour lightened (juce::Colour c, float keep)
    {
        const auto ch = [keep] (juce::uint8 v) { return (juce::uint8)juce::jlimit (0, 255, juce::roundToInt (255.0f - (255.0f - v) * keep)); };
        return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
    }

    // Runs from a slightly darkened accent at the top to a darker one at the bottom. It is tied to
    // the top and bottom of r, so it has to be made for each chip's own rectangle.
    juce::ColourGradient selectedChipGradient (juce::Colour accent, juce::Rectangle<float> r)
    {
        return juce::ColourGradient::vertical (scaledColour (accent, 0.909f), r.getY(), scaledColour (accent, 0.714f), r.getBottom());
    }

    void drawChip (juce::Graphics& g, juce::Rectangle<float> r, bool selected, juce::Colour accent, float corner, float s)
    {
        if (selected)
            g.setGradientFill (selectedChipGradient (accent, r));
        else
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (panelcolours::chipTop), r.getY(),
                                                               juce::Colour (panelcolours::chipBottom), r.getBottom()));
        g.fillRoundedRectangle (r, corner);
        g.setColour (selected ? scaledColour (accent, 0.667f) : juce::Colour (panelcolours::chipOutline));
        // The stroke is 0.8 wide and centred on its path, so the inset of half that puts its outer
        // edge on r and nothing spills over a neighbour.
        g.drawRoundedRectangle (r.reduced (0.4f * s), corner, 0.8f * s);
    }

    void drawFooterChip (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool selected, juce::Colour accent,
                         float s)
    {
        drawChip (g, r, selected, accent, 3.0f * s, s);
        g.setFont (juraSemiBoldFont (10.5f));
        g.setColour (selected ? juce::Colours::white : juce::Colour (panelcolours::chipText));
        g.drawText (text, r, juce::Justification::centred, false);
    }

    // Draws at the cursor without moving it; the calling row does that once its control is drawn
    // too. Long text is squeezed to 80 percent of its width before it is cut short.
    void PanelRows::label (const juce::String& text, float rowHeight, float labelWidth, juce::Colour colour)
    {
        g.setFont (sairaSemiBoldFont (12.0f));
        g.setColour (colour);
        g.drawFittedText (text, juce::Rectangle<float> (x, y, labelWidth, rowHeight).toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
    }

    // boxWidth is given unscaled and multiplied by s here. With w = 300, s = 1 and a box of 60,
    // the box starts at x + 240 and the label may use 234, which leaves a gap of 6.
    juce::Rectangle<float> PanelRows::valueRow (const juce::String& text, const juce::String& value, float boxWidth)
    {
        // The font size carries no s, so at a small scale the text can be taller than the scaled
        // 19; the larger of the two keeps it inside the box.
        const float h = std::max (sairaSemiBoldFont (12.0f).getHeight(), 19.0f * s);
        const float bw = boxWidth * s;
        label (text, h, std::max (0.0f, w - bw - 6.0f * s), juce::Colour (panelcolours::label));
        const juce::Rectangle<float> box (x + w - bw, y, bw, h);
        g.setColour (juce::Colour (0x1AFFFFFFu));
        g.fillRoundedRectangle (box, 4.0f * s);
        g.setColour (juce::Colour (0x22FFFFFFu));
        g.drawRoundedRectangle (box.reduced (0.5f * s), 4.0f * s, 1.0f * s);
        g.setFont (juraSemiBoldFont (11.0f));
        g.setColour (juce::Colour (panelcolours::value));
        g.drawFittedText (value, box.reduced (4.0f * s, 0.0f).toNearestInt(), juce::Justification::centred, 1, 0.7f);
        y += 24.0f * s;
        return box;
    }

    // The chips come back in the order of the options, although they are laid out from the right.
    // An index that matches no option, such as -1, leaves them all unselected.
    std::vector<juce::Rectangle<float>> PanelRows::choiceRow (const juce::String& text, const juce::StringArray& options, int selected)
    {
        const float h = std::max (sairaSemiBoldFont (12.0f).getHeight(), 19.0f * s);
        label (text, h, w * 0.45f, juce::Colour (panelcolours::label));
        const auto font = juraSemiBoldFont (10.5f);
        std::vector<juce::Rectangle<float>> chips ((size_t)options.size());
        float right = x + w;
        // Going from the last option to the first aligns the group with the right edge. For texts
        // 30 and 40 wide with w = 300 and s = 1, the second chip covers x + 244 to x + 300 and the
        // first x + 194 to x + 240.
        for (int i = options.size(); --i >= 0;)
        {
            const float cw = font.getStringWidthFloat (options[i]) + 16.0f * s;
            const juce::Rectangle<float> chip (right - cw, y + (h - 19.0f * s) / 2.0f, cw, 19.0f * s);
            drawChip (g, chip, i == selected, accent, 3.0f * s, s);
            g.setFont (font);
            g.setColour (i == selected ? juce::Colours::white : juce::Colour (panelcolours::chipText));
            g.drawText (options[i], chip, juce::Justification::centred, false);
            chips[(size_t)i] = chip;
            right = chip.getX() - 4.0f * s;
        }
        y += 24.0f * s;
        return chips;
    }

    juce::Rectangle<float> PanelRows::toggleRow (const juce::String& text, bool on)
    {
        const float h = std::max (sairaSemiBoldFont (12.0f).getHeight(), 18.0f * s);
        label (text, h, w - 44.0f * s, juce::Colour (on ? panelcolours::toggleOnLabel : panelcolours::label));
        const juce::Rectangle<float> track (x + w - 36.0f * s, y + (h - 18.0f * s) / 2.0f, 36.0f * s, 18.0f * s);
        // The cast selects the overload that takes alpha as 0 to 255; a float would be read as 0
        // to 1.
        g.setColour (on ? accent.withAlpha ((juce::uint8)0xD9) : juce::Colour (0x26FFFFFFu));
        g.fillRoundedRectangle (track, track.getHeight() / 2.0f);
        const float knob = 14.0f * s, inset = 2.0f * s;
        // At s = 1 the knob's left edge is 2 from the track's left when off, and at 36 - 2 - 14 =
        // 20 when on, so the margin is the same on both sides.
        const float kx = on ? track.getRight() - inset - knob : track.getX() + inset;
        g.setColour (on ? juce::Colours::white : juce::Colour (0xFF8B99ADu));
        g.fillEllipse (kx, track.getCentreY() - knob / 2.0f, knob, knob);
        y += 26.0f * s;
        // The area to press is larger than the track: 36 by 18 becomes 44 by 24 at s = 1.
        return track.expanded (4.0f * s, 3.0f * s);
    }

    juce::Rectangle<float> PanelRows::panelButton (const juce::String& text, bool enabled, bool highlighted)
    {
        // The gap above belongs to the button, so a call uses 34 scaled units in all, 6 before the
        // box and 28 for it.
        y += 6.0f * s;
        const juce::Rectangle<float> box (x, y, w, 28.0f * s);
        if (highlighted)
        {
            g.setColour (accent.withAlpha (enabled ? 0.16f : 0.06f));
            g.fillRoundedRectangle (box, 6.0f * s);
            g.setColour (accent.withAlpha (enabled ? 0.55f : 0.2f));
        }
        else
        {
            g.setColour (juce::Colour (enabled ? 0x18FFFFFFu : 0x08FFFFFFu));
            g.fillRoundedRectangle (box, 6.0f * s);
            g.setColour (juce::Colour (enabled ? 0x33FFFFFFu : 0x14FFFFFFu));
        }
        g.drawRoundedRectangle (box.reduced (0.5f * s), 6.0f * s, 1.0f * s);
        g.setFont (sairaSemiBoldFont (12.0f));
        g.setColour (!enabled ? juce::Colour (panelcolours::disabledText)
                              : highlighted ? lightened (accent, 0.833f) : juce::Colour (panelcolours::value));
        g.drawFittedText (text, box.reduced (8.0f * s, 0.0f).toNearestInt(), juce::Justification::centred, 1, 0.8f);
        y += 28.0f * s;
        // A disabled button is drawn but returns an empty rectangle, which is what keeps it from
        // being hit.
        return enabled ? box : juce::Rectangle<float>();
    }

    juce::Rectangle<float> PanelRows::sliderRow (const juce::String& text, float value, const juce::String& valueText)
    {
        // The fill and the knob are both placed from this value, so the clamp keeps them on the
        // track.
        value = juce::jlimit (0.0f, 1.0f, value);
        const float h = std::max (sairaSemiBoldFont (12.0f).getHeight(), 16.0f * s);
        label (text, h, w * 0.62f, juce::Colour (panelcolours::label));
        g.setFont (juraSemiBoldFont (11.0f));
        g.setColour (juce::Colour (panelcolours::value));
        g.drawText (valueText, juce::Rectangle<float> (x + w * 0.5f, y, w * 0.5f, h), juce::Justification::centredRight, false);
        const juce::Rectangle<float> track (x, y + 21.0f * s, w, 5.0f * s);
        g.setColour (juce::Colour (0x1EFFFFFFu));
        g.fillRoundedRectangle (track, 2.5f * s);
        g.setColour (accent.withAlpha ((juce::uint8)0xD9));
        // Leaves a sliver of at least 3 scaled units, so the filled part can still be seen at 0.
        g.fillRoundedRectangle (track.withWidth (std::max (value * w, 3.0f * s)), 2.5f * s);
        const float kx = x + value * w, ky = track.getCentreY();
        g.setColour (accent.withAlpha ((juce::uint8)0x2E));
        g.fillEllipse (kx - 8.0f * s, ky - 8.0f * s, 16.0f * s, 16.0f * s);
        g.setColour (juce::Colours::white);
        g.fillEllipse (kx - 5.0f * s, ky - 5.0f * s, 10.0f * s, 10.0f * s);
        // Taller than the 5-unit track so it is easier to grab, but with the same x and width,
        // which sliderValueAt relies on: at 0.25 and w = 300 the knob is at x + 75, and 75 / 300
        // gives 0.25 again. It ends at 33, inside the row's step of 34, so it stays clear of the
        // next row.
        const juce::Rectangle<float> hitArea (x, y + 14.0f * s, w, 19.0f * s);
        y += 34.0f * s;
        return hitArea;
    }

    // Placed from the right edge inwards. With w = 300, s = 1 and valueWidth 50, plus starts at x
    // + 282, the value box at x + 230 and minus at x + 210, which leaves 204 for the label.
    std::pair<juce::Rectangle<float>, juce::Rectangle<float>> PanelRows::stepperRow (const juce::String& text, const juce::String& value,
                                                                                     float valueWidth)
    {
        const float h = std::max (sairaSemiBoldFont (12.0f).getHeight(), 19.0f * s);
        const float bw = 18.0f * s, vw = valueWidth * s, gap = 2.0f * s;
        const juce::Rectangle<float> plus (x + w - bw, y, bw, h);
        const juce::Rectangle<float> box (plus.getX() - gap - vw, y, vw, h);
        const juce::Rectangle<float> minus (box.getX() - gap - bw, y, bw, h);
        label (text, h, std::max (0.0f, minus.getX() - x - 6.0f * s), juce::Colour (panelcolours::label));
        g.setColour (juce::Colour (0x14FFFFFFu));
        g.fillRoundedRectangle (box, 4.0f * s);
        g.setFont (juraSemiBoldFont (11.0f));
        g.setColour (juce::Colour (panelcolours::value));
        g.drawFittedText (value, box.toNearestInt(), juce::Justification::centred, 1, 0.7f);
        g.setFont (juraSemiBoldFont (12.0f));
        for (const auto& [r, t] : {std::pair { minus, "-" }, std::pair { plus, "+" }})
        {
            g.setColour (juce::Colour (0x22FFFFFFu));
            g.fillRoundedRectangle (r, 4.0f * s);
            g.setColour (juce::Colour (panelcolours::toggleOnLabel));
            g.drawText (t, r, juce::Justification::centred, false);
        }
        y += 24.0f * s;
        // Minus comes first, then plus; both are plain rectangles, so a swap would compile and
        // reverse the stepper.
        return {minus, plus};
    }

    // x and centreY are final coordinates, while width is unscaled and multiplied by s here.
    // Unlike the rows it moves no cursor, so the caller places the next button from the returned
    // box.
    juce::Rectangle<float> drawTagButton (juce::Graphics& g, float x, float centreY, const juce::String& text, float width, bool highlighted,
                                          juce::Colour colour, float s)
    {
        const juce::Rectangle<float> box (x, centreY - 8.0f * s, width * s, 16.0f * s);
        g.setColour (highlighted ? colour : juce::Colour (0x12FFFFFFu));
        g.fillRoundedRectangle (box, 3.0f * s);
        g.setFont (sairaSemiBoldFont (8.5f));
        g.setColour (highlighted ? lightened (colour, 0.8f) : juce::Colour (0xFF8291A6u));
        // The triangles are drawn as shapes: the panel's faces have no glyphs for them.
        const auto c0 = text.isNotEmpty() ? text[0] : 0;
        // Only the first character is looked at, and a text that starts with a triangle shows
        // nothing else. An empty text gives 0 and goes to drawText.
        if (c0 == 0x25B2 || c0 == 0x25BC)
        {
            const float tw = 6.0f * s, th = 5.0f * s, cx = box.getCentreX(), cy = box.getCentreY();
            juce::Path t;
            if (c0 == 0x25B2)
                t.addTriangle (cx - tw / 2, cy + th / 2, cx + tw / 2, cy + th / 2, cx, cy - th / 2);
            else
                t.addTriangle (cx - tw / 2, cy - th / 2, cx + tw / 2, cy - th / 2, cx, cy + th / 2);
            g.fillPath (t);
        }
        else
            g.drawText (text, box, juce::Justification::centred, false);
        return box;
    }

    // Takes the running hash and returns the new one, so several pieces of data can be chained by
    // passing the result on. The order of the pieces matters, the unsigned product wraps by
    // definition, and a size of 0 returns the hash unchanged.
    juce::uint64 hashBytes (juce::uint64 hash, const void* data, size_t size) noexcept
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 0x100000001B3ull;
        return hash;
    }

    // Calls paint only when the key, the place or the device scale has changed, and otherwise
    // draws the stored image. contentKey must therefore cover everything that paint reads; a value
    // left out of it would go on showing the old picture.
    void ColumnPicture::draw (juce::Graphics& g, juce::Rectangle<float> area, juce::uint64 contentKey,
                              const std::function<void (juce::Graphics&)>& paint)
    {
        // The lower limit keeps the scale above zero, since the final draw divides by it.
        const float device = std::max (0.25f, std::abs (g.getInternalContext().getPhysicalPixelScaleFactor()));
        const auto around = area.getSmallestIntegerContainer();
        const float where[] = {area.getX(), area.getY(), area.getWidth(), area.getHeight(), device};
        // Mixing in the exact floats also catches moves of less than a pixel, which the rounded
        // rectangle would not show.
        contentKey = hashBytes (contentKey, where, sizeof (where));
        if (!image.isValid() || contentKey != key || around != covered)
        {
            key = contentKey;
            deviceScale = device;
            covered = around;
            // At least one pixel each way, so an empty area still gives a valid image. It starts
            // out cleared, so whatever paint leaves alone stays transparent.
            image = juce::Image (juce::Image::ARGB, std::max (1, juce::roundToInt ((float) around.getWidth() * device)),
                                 std::max (1, juce::roundToInt ((float) around.getHeight() * device)), true);
            juce::Graphics picture (image);
            // Lets paint use the panel's own coordinates. With covered starting at x = 100 and a
            // device scale of 2, x = 110 lands on image pixel 20; the draw below undoes this, 20 /
            // 2 + 100 = 110.
            picture.addTransform (juce::AffineTransform::translation ((float) -around.getX(), (float) -around.getY()).scaled (device));
            paint (picture);
        }
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / deviceScale).translated ((float) covered.getX(), (float) covered.getY()));
    }

    // A position past either end gives 0 or 1, so a drag may leave the track. The minimum width of
    // 1 avoids a division by zero for an empty rectangle.
    float sliderValueAt (juce::Rectangle<float> r, float px) { return juce::jlimit (0.0f, 1.0f, (px - r.getX()) / std::max (r.getWidth(), 1.0f)); }

    // Height is used as given, without s, and is also the whole step down, so the caller passes a
    // scaled value that includes any spacing.
    void PanelRows::textLine (const juce::String& text, juce::Colour colour, float height)
    {
        g.setFont (juraMediumFont (10.5f));
        g.setColour (colour);
        // One line, squeezed to fit.
        g.drawFittedText (text, juce::Rectangle<float> (x, y, w, height).toNearestInt(), juce::Justification::centredLeft, 1, 0.5f);
        y += height;
    }
} // namespace quillotone::scan
