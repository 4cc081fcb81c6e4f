#include "pianoroll/panels/TopBarTools.h"

#include "pianoroll/core/Cursors.h"
#include "pianoroll/paint/DrawingPrimitives.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"

namespace quillotone::topbar
{
    namespace
    {
        constexpr float corner = 2.5f;
    }

    float playbackLabelWidth()
    {
        return juraSemiBoldFont (15.0f).getStringWidthFloat ("Playback:");
    }

    NavButtonRowLayout toolRowLayout (const RollView& view, const RollState& state, float uiScale, bool isPlugin)
    {
        return getNavButtonRowLayout (view, state, uiScale, isPlugin, playbackLabelWidth());
    }

    juce::Rectangle<float> toolButtonBounds (const NavButtonRowLayout& l, int index)
    {
        return { l.firstX + (float) index * (l.buttonWidth + l.gap), l.y, l.buttonWidth, l.buttonHeight };
    }

    void drawToolButton (juce::Graphics& g, juce::Rectangle<float> b, bool active, const juce::Drawable* picture,
                         float pictureSize, juce::Colour activeColour)
    {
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

    void drawToolIcons (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        const float k = f.uiScale;
        const auto layout = toolRowLayout (f.view, f.state, k, f.isPlugin);
        const auto play = juce::Colour (PianoColors::playColour());
        const auto activeColour = juce::Colour::fromFloatRGBA (play.getFloatRed() * 0.8f, play.getFloatGreen() * 0.8f,
                                                               play.getFloatBlue() * 0.8f, play.getFloatAlpha());
        for (int i = 0; i < layout.count; ++i)
        {
            const auto* picture = f.cursors != nullptr ? f.cursors->toolButtonPicture (i) : nullptr;
            const float size = (i == 0 || i == 5) ? 16.0f * k : 18.0f * k;
            drawToolButton (g, toolButtonBounds (layout, i), f.state.currentTool == i, picture, size, activeColour);
        }
    }
} // namespace quillotone::topbar
