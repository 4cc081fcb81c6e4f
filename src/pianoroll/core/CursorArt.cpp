/*
 * Draws the roll's cursor pictures and icons from hard-coded coordinates and turns finished
 * pictures into mouse cursors. The cursor painters share one canvas type and mostly work in
 * layers: a wide dark stroke first, then a narrower or filled light shape that leaves the dark rim
 * showing on bright and dark backgrounds alike. The two icon painters skip that canvas and use
 * pixel coordinates. For display, a picture is brought to the common size and then wrapped with
 * its hotspot. Nothing is kept between calls.
 */
#include "pianoroll/core/CursorArt.h"

#include "ui/StyleDrawing.h"

#include <cmath>

namespace quillotone::art
{
    namespace
    {
        const juce::Colour ink (0xFF04140Au), edge (0xFFE2E8F0u);

        // A fresh cursor picture and a context that draws in the 24-unit box.
        struct CursorCanvas
        {
            // The image must be declared before the graphics context: members are initialised in
            // declaration order, and the context draws into this image. It starts out cleared, so
            // untouched pixels stay transparent.
            juce::Image image { juce::Image::ARGB, cursorPixels, cursorPixels, true };
            juce::Graphics g { image };
            // Point (12, 12) of the design lands on pixel (24, 24), the middle of the picture.
            // Stroke widths double too, so a width of 1.5 covers 3 pixels.
            CursorCanvas() { g.addTransform (juce::AffineTransform::scale (2.0f)); }
        };

        // Builds an open polyline rather than a true curve. It is meant for stroking, since the
        // sub-path is not closed.
        juce::Path arc (float cx, float cy, float r, float from, float to)
        {
            // Radians measured clockwise from three o'clock, as the picture's design gives them.
            juce::Path p;
            // 24 steps give 25 points, because the loop includes both ends. A sweep of about 2.14
            // radians then turns roughly 5 degrees per segment, too little for the corners to show
            // at cursor size.
            const int steps = 24;
            for (int i = 0; i <= steps; ++i)
            {
                const float a = from + (to - from) * (float) i / (float) steps;
                const juce::Point<float> q (cx + r * std::cos (a), cy + r * std::sin (a));
                if (i == 0)
                    p.startNewSubPath (q);
                else
                    p.lineTo (q);
            }
            return p;
        }

        // A filled arrow head with its tip at `tip`, pointing along `dir` (a unit vector).
        juce::Path arrowHeadPath (juce::Point<float> tip, juce::Point<float> dir, float length, float halfWidth)
        {
            // This is dir turned by a quarter, so it has the same length. A dir that is not a unit
            // vector would stretch both the length and the width of the head.
            const juce::Point<float> side (-dir.y, dir.x);
            // For a tip at (21.5, 12), direction (1, 0), length 7 and half width 5.5, the base
            // centre is (14.5, 12) and the other corners are (14.5, 17.5) and (14.5, 6.5).
            const auto base = tip - dir * length;
            juce::Path p;
            p.addTriangle (tip, base + side * halfWidth, base - side * halfWidth);
            return p;
        }
    } // namespace

    // Layers the picture from back to front. The sounding flag changes the speaker from grey to
    // near white and adds two waves in the accent colour; the speaker itself never takes the
    // accent.
    juce::Image makeAuditionCursorImage (juce::Colour accent, bool sounding)
    {
        CursorCanvas c;
        juce::Path speaker;
        speaker.startNewSubPath (2.0f, 8.5f);
        speaker.lineTo (5.5f, 8.5f);
        speaker.lineTo (11.0f, 4.0f);
        speaker.lineTo (11.0f, 20.0f);
        speaker.lineTo (5.5f, 15.5f);
        speaker.lineTo (2.0f, 15.5f);
        speaker.closeSubPath();
        c.g.setColour (ink);
        // The stroke is centred on the outline, so 1.3 units lie outside it. The fill that follows
        // covers the inner half and leaves those as the rim.
        c.g.strokePath (speaker, juce::PathStrokeType (2.6f, juce::PathStrokeType::curved));
        c.g.setColour (juce::Colour (sounding ? 0xFFF1F5F9u : 0xFF94A3B8u));
        c.g.fillPath (speaker);
        if (sounding)
        {
            // Subtracting a quarter turn centres both sweeps on three o'clock: 0.5 - 1.571 =
            // -1.071 and 2.64 - 1.571 = 1.069, about 61 degrees to either side. The waves
            // therefore open to the right, away from the speaker.
            const juce::Path waves[] = { arc (11.5f, 12.0f, 5.0f, 0.5f - juce::MathConstants<float>::halfPi, 2.64f - juce::MathConstants<float>::halfPi),
                                         arc (11.5f, 12.0f, 9.0f, 0.55f - juce::MathConstants<float>::halfPi, 2.59f - juce::MathConstants<float>::halfPi) };
            for (const auto& w : waves)
            {
                // Each wave is finished before the next one starts. The accent line is 1.7 units
                // narrower than the ink, which leaves 0.85 of dark rim on either side.
                c.g.setColour (ink);
                c.g.strokePath (w, juce::PathStrokeType (3.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
                c.g.setColour (accent);
                c.g.strokePath (w, juce::PathStrokeType (1.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
        }
        return c.image;
    }

    // Draws the same path twice in the same box, so the two passes line up. The wide ink pass must
    // come first or it would hide the light line.
    juce::Image makePathCursorImage (const char* svgPathData)
    {
        CursorCanvas c;
        const juce::Rectangle<float> box (1.0f, 1.0f, 22.0f, 22.0f);
        drawSvgIcon (c.g, svgPathData, box, ink, 3.6f);
        drawSvgIcon (c.g, svgPathData, box, edge, 1.8f);
        return c.image;
    }

    // Keeps a dark accent visible inside the arrow's black outline. The hue is only softened
    // towards white, and the alpha is kept.
    juce::Colour moveArrowFill (juce::Colour accent)
    {
        const float r = accent.getFloatRed(), g = accent.getFloatGreen(), b = accent.getFloatBlue();
        // The weights add up to 1, so white scores 1 and black 0. Green counts most: pure red
        // scores 0.49 and stays as it is, while pure blue scores 0.26 and is lightened.
        const float brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
        if (brightness >= 0.45f)
            return accent;
        // Moves a channel 37.5 % of the way to 255. Pure blue (0, 0, 255) becomes (96, 96, 255).
        // Results stay within 96..255, so the cast cannot overflow.
        const auto lift = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0 - (255.0 - v) * 0.625); };
        return juce::Colour (lift (accent.getRed()), lift (accent.getGreen()), lift (accent.getBlue()), accent.getAlpha());
    }

    juce::Image makeMoveArrowImage (int direction, juce::Colour accent)
    {
        CursorCanvas c;
        juce::Path arrow;
        // The shaft is long on the side without a head: 4..15 for right, 9..20 for left and 9..15
        // for both. Heads have their bases at 14.5 and 9.5, so the shaft runs half a unit into
        // each and no gap appears.
        const float left = direction == 1 ? 4.0f : 9.0f, right = direction == -1 ? 20.0f : 15.0f;
        arrow.addRectangle (left, 10.5f, right - left, 3.0f);
        // Direction 0 passes both this test and the next one, which is how the two-headed arrow
        // gets its second head.
        if (direction >= 0)
            arrow.addPath (arrowHeadPath ({ 21.5f, 12.0f }, { 1.0f, 0.0f }, 7.0f, 5.5f));
        if (direction <= 0)
            arrow.addPath (arrowHeadPath ({ 2.5f, 12.0f }, { -1.0f, 0.0f }, 7.0f, 5.5f));
        c.g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xD9));
        // Shaft and heads are separate sub-paths, so this also strokes the edges where they meet.
        // The fill has to follow to cover those inner lines and make one solid arrow.
        c.g.strokePath (arrow, juce::PathStrokeType (2.2f, juce::PathStrokeType::mitered));
        c.g.setColour (moveArrowFill (accent));
        c.g.fillPath (arrow);
        return c.image;
    }

    // Draws a pointer at the upper left and a small line badge at the lower right. Variant 0 is a
    // rounded box with a diagonal stroke; any other value gives an arch with a zigzag below it.
    juce::Image makeBadgeArrowCursorImage (juce::Colour fill, juce::Colour outline, int variant)
    {
        CursorCanvas c;
        juce::Path pointer;
        pointer.startNewSubPath (3.0f, 3.0f);
        pointer.lineTo (3.0f, 17.0f);
        pointer.lineTo (7.4f, 12.8f);
        pointer.lineTo (13.6f, 12.6f);
        pointer.closeSubPath();
        c.g.setColour (outline);
        c.g.strokePath (pointer, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved));
        c.g.setColour (fill);
        c.g.fillPath (pointer);

        juce::Path badge;
        if (variant == 0)
        {
            badge.addRoundedRectangle (15.5f, 15.5f, 11.0f, 11.0f, 2.5f);
            badge.startNewSubPath (16.8f, 25.2f);
            badge.lineTo (25.2f, 16.8f);
        }
        else
        {
            // JUCE measures these angles clockwise from twelve o'clock, unlike arc() above, so
            // minus to plus a quarter turn is the upper half of the circle.
            badge.addCentredArc (21.5f, 20.0f, 5.5f, 5.5f, 0.0f, -juce::MathConstants<float>::halfPi,
                                 juce::MathConstants<float>::halfPi, true);
            badge.startNewSubPath (24.7f, 25.0f);
            badge.lineTo (22.6f, 27.0f);
            badge.lineTo (20.4f, 25.0f);
            badge.lineTo (18.3f, 27.0f);
        }
        c.g.setColour (outline);
        c.g.strokePath (badge, juce::PathStrokeType (3.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        c.g.setColour (fill);
        c.g.strokePath (badge, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return c.image;
    }

    // The nib reuses three corners of the body's outline, so both shapes must be changed together.
    // The body colour is the only part the caller chooses.
    juce::Image makePencilCursorImage (juce::Colour body)
    {
        CursorCanvas c;
        // Tip at the lower left, the body running up to the upper right.
        juce::Path pencil;
        pencil.startNewSubPath (2.4f, 21.6f);
        pencil.lineTo (3.41f, 14.51f);
        pencil.lineTo (16.0f, 1.92f);
        pencil.lineTo (22.08f, 8.0f);
        pencil.lineTo (9.49f, 20.59f);
        pencil.closeSubPath();
        juce::Path tip;
        tip.startNewSubPath (2.4f, 21.6f);
        tip.lineTo (3.41f, 14.51f);
        tip.lineTo (9.49f, 20.59f);
        tip.closeSubPath();
        c.g.setColour (ink);
        // Half of this stroke, 1.5 units, lies outside the outline. The final light stroke covers
        // 0.5 of that, so a dark rim of one unit remains around it.
        c.g.strokePath (pencil, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved));
        c.g.setColour (body);
        c.g.fillPath (pencil);
        c.g.setColour (edge);
        c.g.fillPath (tip);
        c.g.strokePath (pencil, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved));
        return c.image;
    }

    juce::Image makeFourWayMoveImage()
    {
        CursorCanvas c;
        // The first two entries are the upright and level shafts; the other eight are the barbs,
        // two for each end, each running 3 units back and 3 sideways.
        const float lines[][4] = { { 12, 4, 12, 20 }, { 4, 12, 20, 12 },  { 12, 4, 9, 7 },   { 12, 4, 15, 7 },
                                   { 12, 20, 9, 17 }, { 12, 20, 15, 17 }, { 4, 12, 7, 9 },   { 4, 12, 7, 15 },
                                   { 20, 12, 17, 9 }, { 20, 12, 17, 15 } };
        c.g.setColour (juce::Colours::white);
        for (const auto& l : lines)
            c.g.drawLine (l[0], l[1], l[2], l[3], 1.5f);
        return c.image;
    }

    // The disc takes the header colour so that, on a bar of that colour, it looks like a hole cut
    // through the white body. The colour is baked in, so another header colour needs a new icon.
    juce::Image makeCameraStatusIcon (juce::Colour header)
    {
        juce::Image image (juce::Image::ARGB, 32, 32, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (3.0f, 9.0f, 22.0f, 15.0f, 3.0f);
        g.setColour (header);
        g.fillEllipse (9.0f, 11.5f, 11.0f, 11.0f);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.drawEllipse (9.0f, 11.5f, 11.0f, 11.0f, 1.5f);
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (11.0f, 6.0f, 8.0f, 5.0f, 2.0f);
        return image;
    }

    juce::Image makeExportGlyph()
    {
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        juce::Graphics g (image);
        // Three open sub-paths, an upright shaft, a chevron and a base line, are stroked in one
        // call. There is no scaling here, so the coordinates are pixels of the 48 x 48 image.
        juce::Path p;
        p.startNewSubPath (24.0f, 7.0f);
        p.lineTo (24.0f, 31.0f);
        p.startNewSubPath (13.0f, 21.0f);
        p.lineTo (24.0f, 32.0f);
        p.lineTo (35.0f, 21.0f);
        p.startNewSubPath (9.0f, 40.0f);
        p.lineTo (39.0f, 40.0f);
        g.setColour (juce::Colours::white);
        g.strokePath (p, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return image;
    }

    // An invalid image comes back invalid, which lets callers tell a failed picture from a blank
    // one. Other sizes are stretched to the square without keeping their proportions.
    juce::Image rescaledTo48 (const juce::Image& image)
    {
        if (!image.isValid())
            return {};
        // The returned image shares its pixels with the argument, as JUCE images are
        // reference-counted. Whoever wants to draw on the result needs createCopy() first.
        if (image.getWidth() == cursorPixels && image.getHeight() == cursorPixels)
            return image;
        juce::Image out (juce::Image::ARGB, cursorPixels, cursorPixels, true);
        juce::Graphics g (out);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (image, 0, 0, cursorPixels, cursorPixels, 0, 0, image.getWidth(), image.getHeight());
        return out;
    }

    // The hotspot is given in the 24-unit box and is not rescaled with the picture: the middle is
    // (12, 12), not (24, 24).
    juce::MouseCursor makeScaledCursor (const juce::Image& image, int hotspotX, int hotspotY)
    {
        // An empty picture still makes a cursor, an invisible one, as the framework draws nothing.
        const auto picture = image.isValid() ? rescaledTo48 (image) : juce::Image (juce::Image::ARGB, cursorPixels, cursorPixels, true);
        return juce::MouseCursor (juce::ScaledImage (picture, 2.0), { hotspotX, hotspotY });
    }
} // namespace quillotone::art
