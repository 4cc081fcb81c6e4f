/*
 * Trims small painted pictures to their visible pixels and copies them at full or partial opacity.
 * makeStamp paints, measures with paintedBounds and stores the trimmed image with its offset; both
 * draw functions add that offset back, so the pixels land where the whole picture would have put
 * them. drawStampKeptFade also stores a faded copy in the stamp and reuses it while the opacity
 * stays the same.
 */
#include "pianoroll/paint/KeptStamps.h"

#include "ui/DirectPixels.h"

#include <algorithm>

namespace quillotone::stamps
{
    juce::Rectangle<int> paintedBounds (const juce::Image& image)
    {
        if (!image.isValid())
            return {};
        const juce::Image::BitmapData px (image, juce::Image::BitmapData::readOnly);
        // The bounds start inside out, so x1 stays -1 when no pixel shows. Both ends are
        // inclusive: columns 3 to 7 give a width of 5.
        int x0 = image.getWidth(), y0 = image.getHeight(), x1 = -1, y1 = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (px.getPixelColour (x, y).getAlpha() != 0)
                {
                    x0 = std::min (x0, x);
                    x1 = std::max (x1, x);
                    y0 = std::min (y0, y);
                    y1 = std::max (y1, y);
                }
        return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }

    KeptStamp makeStamp (int width, int height, const std::function<void (juce::Graphics&)>& paint)
    {
        KeptStamp out;
        // Set before the early returns, so an empty result still counts as made and need not be
        // painted again.
        out.painted = true;
        if (width <= 0 || height <= 0)
            return out;
        juce::Image full (juce::Image::ARGB, width, height, true);
        {
            // The context ends with this block, before the pixels are read.
            juce::Graphics g (full);
            paint (g);
        }
        const auto used = paintedBounds (full);
        if (used.isEmpty())
            return out;
        out.offset = used.getPosition();
        // A clipped image shares the full picture's pixels; the copy lets the larger one be freed.
        out.image = used == full.getBounds() ? full : full.getClippedImage (used).createCopy();
        return out;
    }

    void drawStamp (juce::Graphics& g, const KeptStamp& stamp, int x, int y, float opacity, juce::Rectangle<int> clip)
    {
        if (!stamp.image.isValid() || opacity <= 0.0f)
            return;
        const auto at = juce::Point<int> (x, y) + stamp.offset;
        if (!clip.intersects (stamp.image.getBounds() + at))
            return;
        if (opacity >= 1.0f)
        {
            g.setOpacity (1.0f);
            pixels::drawImageAt (g, stamp.image, at.x, at.y, stamp.table);
            return;
        }
        g.setOpacity (opacity);
        g.drawImageAt (stamp.image, at.x, at.y);
        // Back to full, so the fade does not carry into the caller's next draw.
        g.setOpacity (1.0f);
    }

    void drawStampKeptFade (juce::Graphics& g, KeptStamp& stamp, int x, int y, float opacity, juce::Rectangle<int> clip)
    {
        if (opacity >= 1.0f || !stamp.image.isValid())
            return drawStamp (g, stamp, x, y, opacity, clip);
        if (opacity <= 0.0f)
            return;
        const auto at = juce::Point<int> (x, y) + stamp.offset;
        if (!clip.intersects (stamp.image.getBounds() + at))
            return;
        // Only one fade is kept and the comparison is exact: switching between two opacities
        // rebuilds the copy at each switch.
        if (stamp.fadedOpacity != opacity || !stamp.faded.isValid())
        {
            // Faded by the renderer itself onto transparent pixels, which leaves exactly the
            // faded source pixels it would blend.
            stamp.faded = juce::Image (juce::Image::ARGB, stamp.image.getWidth(), stamp.image.getHeight(), true);
            juce::Graphics gf (stamp.faded);
            gf.setOpacity (opacity);
            gf.drawImageAt (stamp.image, 0, 0);
            stamp.fadedOpacity = opacity;
        }
        g.setOpacity (1.0f);
        pixels::drawImageAt (g, stamp.faded, at.x, at.y, stamp.fadedTable);
    }
} // namespace quillotone::stamps
