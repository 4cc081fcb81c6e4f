/*
 * Paints the tool button row of the top bar, either as shapes or by copying a cached picture of
 * the finished buttons. drawToolIcons works out the row layout and the active colour, tries
 * copyToolButtons first, and calls paintToolButtons when that returns false. Both ways take their
 * boxes from toolButtonBounds, so they agree on where a button stands. The cache lives in the
 * frame's top bar record as toolsPicture and toolsKey, and starts from the bar's own picture, so
 * the copy can only be used once the bar itself has been painted.
 */
#include "pianoroll/panels/TopBarTools.h"

#include "pianoroll/core/Cursors.h"
#include "pianoroll/paint/DrawingPrimitives.h"
#include "pianoroll/paint/FramePixels.h"
#include "pianoroll/paint/RollFrame.h"
#include "pianoroll/paint/SoftwareCanvas.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace quillotone::topbar
{
    namespace
    {
        constexpr float corner = 2.5f;
    }

    float playbackLabelWidth()
    {
        // Measured at a fixed font size; the interface scale goes to the layout service separately
        // in toolRowLayout.
        return juraSemiBoldFont (15.0f).getStringWidthFloat ("Playback:");
    }

    NavButtonRowLayout toolRowLayout (const RollView& view, const RollState& state, float uiScale, bool isPlugin)
    {
        return getNavButtonRowLayout (view, state, uiScale, isPlugin, playbackLabelWidth());
    }

    juce::Rectangle<float> toolButtonBounds (const NavButtonRowLayout& l, int index)
    {
        // Each step is one button plus one gap: with 36 px buttons and 5 px gaps, index 2 starts
        // 82 px right of firstX. The index is not checked against the layout's count.
        return { l.firstX + (float) index * (l.buttonWidth + l.gap), l.y, l.buttonWidth, l.buttonHeight };
    }

    void drawToolButton (juce::Graphics& g, juce::Rectangle<float> b, bool active, const juce::Drawable* picture,
                         float pictureSize, juce::Colour activeColour)
    {
        // The 2 px growth covers the part of the outline that falls outside the box;
        // copyToolButtons grows its boxes by the same amount.
        if (!g.getClipBounds().intersects (b.expanded (2.0f).getSmallestIntegerContainer()))
            return;
        juce::Path shape;
        shape.addRoundedRectangle (b, corner);
        if (active)
            drawBevelBox (g, shape, activeColour);
        else
        {
            const juce::Colour top (PianoColors::buttonColour (0xFF0A0E18u)), bottom (PianoColors::buttonPressedColour (0xFF050810u));
            g.setGradientFill (juce::ColourGradient::vertical (top, b.getY(), bottom, b.getBottom()));
            g.fillPath (shape);
            g.setColour (juce::Colour (PianoColors::buttonHoverOverlay (0x15FFFFFFu)));
            // The light line stops short of both ends by the corner radius, so it does not stick
            // out past the rounded corners.
            g.fillRect (juce::Rectangle<float> (b.getX() + corner, b.getY(), b.getWidth() - 2.0f * corner, 1.0f));
            g.setColour (juce::Colour (PianoColors::buttonOutlineColour (0xFF475569u)));
            g.drawRoundedRectangle (b, corner, 0.8f);
        }
        if (picture != nullptr)
        {
            const juce::Rectangle<float> square (b.getX() + (b.getWidth() - pictureSize) * 0.5f,
                                                 b.getY() + (b.getHeight() - pictureSize) * 0.5f, pictureSize, pictureSize);
            picture->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
        }
    }

    namespace
    {
        void paintToolButtons (juce::Graphics& g, const RollFrame& f, const NavButtonRowLayout& layout, juce::Colour activeColour)
        {
            const float k = f.uiScale;
            for (int i = 0; i < layout.count; ++i)
            {
                const auto* picture = f.cursors != nullptr ? f.cursors->toolButtonPicture (i) : nullptr;
                // Buttons 0 and 5 get a smaller picture than the rest: at an interface scale of
                // 1.5 it is 24 px against 27.
                const float size = (i == 0 || i == 5) ? 16.0f * k : 18.0f * k;
                // A button's index in the row is also its tool's value, so reordering the row
                // means reordering the tools and their pictures.
                drawToolButton (g, toolButtonBounds (layout, i), f.state.currentTool == i, picture, size, activeColour);
            }
        }

        // The buttons copied from the bar's picture with them painted over it, where the frame
        // still holds the bar's picture under every button (no pass since the bar painted there):
        // then the copy is what painting them leaves. False, having drawn nothing, otherwise.
        bool copyToolButtons (juce::Graphics& g, const RollFrame& f, const NavButtonRowLayout& layout, juce::Colour activeColour)
        {
            if (f.panels == nullptr)
                return false;
            auto& bar = f.panels->topBar;
            const float scale = f.physicalScale;
            // Only whole scales from 1 up can be copied: a box edge on a whole unit then falls on
            // a whole pixel. At 1.5, an edge at 3 would land at 4.5.
            if (!bar.keepPicture || !bar.picture.isValid() || scale < 1.0f || scale != std::floor (scale))
                return false;
            // Every pixel a button can touch: its box and the outline's reach beyond it.
            juce::RectangleList<int> boxes;
            for (int i = 0; i < layout.count; ++i)
                boxes.add (toolButtonBounds (layout, i).expanded (2.0f).getSmallestIntegerContainer());
            const int s = (int) scale;
            const auto pictureBounds = bar.picture.getBounds();
            for (const auto& r : boxes)
            {
                // From the painter's units to the picture's pixels: at scale 2 a box at 100, 4 of
                // 40 x 28 becomes 200, 8 of 80 x 56.
                const auto px = (r.toFloat() * scale).toNearestInt();
                if (!pictureBounds.contains (px) || !framepixels::holdsPicture (g, bar.picture, scale, px))
                    return false;
            }
            // The key starts from the bar picture's own key, so a changed bar also renews the
            // buttons' picture, which contains the bar's background. Whatever alters a button's
            // look has to be added below, or a stale picture would be copied.
            std::uint64_t key = bar.pictureKey;
            const auto add = [&key] (std::uint64_t v) {
                key ^= v;
                key *= 1099511628211ull;
            };
            add ((std::uint64_t) (std::uint32_t) f.state.currentTool);
            add ((std::uint64_t) activeColour.getARGB());
            add ((std::uint64_t) (std::uint32_t) s);
            for (int i = 0; i < layout.count; ++i)
            {
                const auto b = toolButtonBounds (layout, i);
                for (const float v : { b.getX(), b.getY(), b.getWidth(), b.getHeight() })
                {
                    std::uint32_t bits = 0;
                    // The float's exact bits go into the key, so even a fraction of a pixel of
                    // movement counts as a change.
                    std::memcpy (&bits, &v, sizeof bits);
                    add (bits);
                }
                // The picture counts by its address, not by its content: another drawable object
                // gives another key, and no picture counts as 0.
                add ((std::uint64_t) reinterpret_cast<std::uintptr_t> (f.cursors != nullptr ? f.cursors->toolButtonPicture (i) : nullptr));
            }
            if (!bar.toolsPicture.isValid() || bar.toolsPicture.getBounds() != pictureBounds || bar.toolsKey != key)
            {
                // A deep copy is needed because a plain image assignment shares its pixels: the
                // buttons would then be painted into the bar's own picture, which the check above
                // compares with the frame.
                bar.toolsPicture = bar.picture.createCopy();
                juce::Graphics tg (bar.toolsPicture);
                // The layout is in the painter's units and the image in physical pixels, so the
                // same painting code needs this scale to fit both.
                tg.addTransform (juce::AffineTransform::scale (scale));
                paintToolButtons (tg, f, layout, activeColour);
                bar.toolsKey = key;
                ++bar.toolsPaints;
            }
            // The cached picture spans the whole bar, so the clip limits the copy to the button
            // boxes. The saved state drops that clip again on return, also when the copy reports
            // false and drawToolIcons paints the buttons instead.
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (boxes);
            g.setOpacity (1.0f);
            return softwarecanvas::copyColoursOpaque (g, bar.toolsPicture, juce::AffineTransform::scale (1.0f / scale));
        }
    } // namespace

    void drawToolIcons (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        const float k = f.uiScale;
        const auto layout = toolRowLayout (f.view, f.state, k, f.isPlugin);
        const auto play = juce::Colour (PianoColors::playColour());
        // The active fill is the play colour at 80 percent of its red, green and blue, with its
        // alpha unchanged.
        const auto activeColour = juce::Colour::fromFloatRGBA (play.getFloatRed() * 0.8f, play.getFloatGreen() * 0.8f,
                                                               play.getFloatBlue() * 0.8f, play.getFloatAlpha());
        if (!copyToolButtons (g, f, layout, activeColour))
            paintToolButtons (g, f, layout, activeColour);
    }
} // namespace quillotone::topbar
