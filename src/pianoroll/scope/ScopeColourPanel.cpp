/*
 * Draws the colour picker and turns presses and drags on it into hue, saturation and brightness.
 * paint lays out every rectangle and stores it, and press and drag test against those stored
 * rectangles, so hits follow what was last painted. press decides which area a drag belongs to and
 * drag then writes the values, which the next paint shows through its markers. The two gradients
 * are costly per-pixel images, so they are rebuilt only when their inputs change.
 */
#include "pianoroll/scope/ScopeColourPanel.h"

#include "pianoroll/scope/ScopeStyle.h"
#include "ui/StyleFonts.h"

#include <algorithm>

namespace quillotone::scope
{
    void ScopeColourPanel::paint (juce::Graphics& g, juce::Rectangle<float> swatch, float windowWidth, float s, bool byVolume, bool customOn,
                                  juce::Colour accent)
    {
        const float w = 160.0f * s, h = 130.0f * s, margin = 4.0f * s;
        float x = swatch.getCentreX() - w / 2.0f;
        // The left margin is applied last and wins if the window is too narrow for both. With s =
        // 1, a window 300 wide and a swatch centred at 280, x goes from 200 to 136, which puts the
        // right edge at 296.
        x = std::max (margin, std::min (x, windowWidth - margin - w));
        bounds = { x, swatch.getBottom() + 4.0f * s, w, h };
        g.setColour (juce::Colour (0xF0101824u));
        g.fillRect (bounds);
        g.setColour (juce::Colour (0x44FFFFFFu));
        g.drawRect (bounds, 1.0f);
        const auto inner = bounds.reduced (4.0f * s);
        const float scale = pixelScaleOf (g);

        // The 38 s taken from the height hold the paddings, the strip and the bottom row: at s = 1
        // the square is 152 by 92, and 4 + 92 + 4 + 12 + 3 + 14 = 129 of the 130 are used.
        square = { inner.getX(), inner.getY(), w - 8.0f * s, h - 38.0f * s };
        const int sw = imagePixels (square.getWidth(), scale), sh = imagePixels (square.getHeight(), scale);
        // The square shows one hue, so a hue change rebuilds it while saturation and brightness
        // only move the marker. squareHue starts at -1, outside the hue range, and cannot match
        // before the first build.
        if (!squareImage.isValid() || squareImage.getWidth() != sw || squareImage.getHeight() != sh || squareHue != hue)
        {
            squareImage = juce::Image (juce::Image::RGB, sw, sh, false);
            // Saturation grows to the right and brightness falls downwards; the marker below and
            // drag use the same directions, so all three have to change together.
            for (int j = 0; j < sh; ++j)
                for (int i = 0; i < sw; ++i)
                    squareImage.setPixelAt (i, j, juce::Colour::fromHSV (hue, (float) i / (float) sw, 1.0f - (float) j / (float) sh, 1.0f));
            squareHue = hue;
            ++squareBuilds;
        }
        g.drawImage (squareImage, square, juce::RectanglePlacement::stretchToFit);
        g.setColour (juce::Colours::white);
        g.drawEllipse (juce::Rectangle<float> (8.0f * s, 8.0f * s)
                           .withCentre ({ square.getX() + saturation * square.getWidth(), square.getY() + (1.0f - brightness) * square.getHeight() }),
                       1.5f * s);

        strip = { square.getX(), square.getBottom() + 4.0f * s, square.getWidth(), 12.0f * s };
        const int hw = imagePixels (strip.getWidth(), scale), hh = imagePixels (strip.getHeight(), scale);
        // The strip shows every hue at full strength, so only its pixel size can make it stale.
        if (!stripImage.isValid() || stripImage.getWidth() != hw || stripImage.getHeight() != hh)
        {
            stripImage = juce::Image (juce::Image::RGB, hw, hh, false);
            for (int i = 0; i < hw; ++i)
            {
                const auto c = juce::Colour::fromHSV ((float) i / (float) hw, 1.0f, 1.0f, 1.0f);
                for (int j = 0; j < hh; ++j)
                    stripImage.setPixelAt (i, j, c);
            }
            ++stripBuilds;
        }
        g.drawImage (stripImage, strip, juce::RectanglePlacement::stretchToFit);
        g.setColour (juce::Colours::white);
        g.drawRect (juce::Rectangle<float> (4.0f * s, 14.0f * s).withCentre ({ strip.getX() + hue * strip.getWidth(), strip.getCentreY() }), 1.5f * s);

        const auto row = juce::Rectangle<float> (inner.getX(), strip.getBottom() + 3.0f * s, inner.getWidth(), 14.0f * s);
        const float box = 9.0f * s;
        const auto boxRect = juce::Rectangle<float> (row.getX(), row.getCentreY() - box / 2.0f, box, box);
        if (byVolume)
        {
            g.setColour (accent);
            g.fillRect (boxRect.reduced (1.0f));
        }
        g.setColour (juce::Colour (0x88FFFFFFu));
        g.drawRect (boxRect, 1.0f);
        const auto labelFont = juraMediumFont (8.0f * s);
        g.setFont (labelFont);
        // The cast selects the 0 to 255 overload of withAlpha rather than the float one. A custom
        // colour only dims the label; press still reports a hit on it.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (customOn ? 0x55 : 0xAA)));
        const float lw = labelFont.getStringWidthFloat ("By volume") + 2.0f;
        g.drawText ("By volume", juce::Rectangle<float> (boxRect.getRight() + 4.0f * s, row.getY(), lw, row.getHeight()),
                    juce::Justification::centredLeft, false);
        // Covers the box, the gap and the label, so a press on the text counts as well.
        byVolumeButton = { boxRect.getX(), row.getY(), box + 4.0f * s + lw, row.getHeight() };

        const auto resetFont = juraSemiBoldFont (8.0f * s);
        // The width follows the text but never goes below 40 s, and the button grows leftwards
        // from a fixed right edge.
        const float rw = std::max (resetFont.getStringWidthFloat ("Reset") + 10.0f * s, 40.0f * s);
        resetButton = { bounds.getRight() - 4.0f * s - rw, row.getY(), rw, row.getHeight() };
        g.setColour (juce::Colour (0x22FFFFFFu));
        g.fillRect (resetButton);
        g.setColour (juce::Colour (0x88FFFFFFu));
        g.setFont (resetFont);
        g.drawText ("Reset", resetButton, juce::Justification::centred, false);
    }

    ScopeColourPanel::Hit ScopeColourPanel::press (juce::Point<float> p)
    {
        // A press anywhere else sets this to 0, which also ends an earlier drag. After clearHits
        // the rectangles are empty and contain no point, so a press gives none.
        dragging = square.contains (p) ? 1 : strip.contains (p) ? 2 : 0;
        // The value is set at the press itself, without waiting for the pointer to move.
        if (dragging != 0)
            return drag (p);
        if (resetButton.contains (p))
            return Hit::reset;
        if (byVolumeButton.contains (p))
            return Hit::byVolume;
        // Tested last because the panel's bounds also contain the controls above.
        return bounds.contains (p) ? Hit::inside : Hit::none;
    }

    ScopeColourPanel::Hit ScopeColourPanel::drag (juce::Point<float> p)
    {
        if (dragging == 0)
            return Hit::none;
        // The pointer may leave the area during a drag, so the value is held at the nearest end.
        // For a strip from x = 10 and 152 wide, x = 86 gives hue 0.5 and x = 200 gives 1.
        if (dragging == 2)
            hue = std::clamp ((p.x - strip.getX()) / strip.getWidth(), 0.0f, 1.0f);
        else
        {
            saturation = std::clamp ((p.x - square.getX()) / square.getWidth(), 0.0f, 1.0f);
            brightness = std::clamp (1.0f - (p.y - square.getY()) / square.getHeight(), 0.0f, 1.0f);
        }
        return Hit::colour;
    }
} // namespace quillotone::scope
