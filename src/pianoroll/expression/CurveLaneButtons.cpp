// The curve-lane buttons at the grid's right edge.
#include "pianoroll/expression/CurveLaneButtons.h"

#include "ui/StyleFonts.h"
#include "pianoroll/expression/ExpressionPanel.h"

#include <array>

namespace quillotone::curvelanes
{
namespace
{
    constexpr std::array<int, buttonCount> layers { 0, 1, 3, 2 };
    const char* const labels[buttonCount] = { "Pitch", "Pan X", "Slide Y", "Press Z" };

    juce::Colour buttonColour (int button, juce::uint32 pitchColour)
    {
        switch (button)
        {
            case 1: return juce::Colour (expression::laneColours[expression::pan]);
            case 2: return juce::Colour (expression::laneColours[expression::slide]);
            case 3: return juce::Colour (expression::laneColours[expression::pressure]);
            default: return juce::Colour (pitchColour);
        }
    }
} // namespace

juce::Rectangle<float> buttonRect (int button, float rollWidth, float gridTop, float uiScale) noexcept
{
    const float w = 50.0f * uiScale, h = 20.0f * uiScale;
    return { rollWidth - 1.0f - w, gridTop + 4.0f + (float) button * (h + 2.0f), w, h };
}

int buttonAt (juce::Point<float> p, float rollWidth, float gridTop, float gridBottom, float uiScale) noexcept
{
    for (int i = 0; i < buttonCount; ++i)
    {
        const auto r = buttonRect (i, rollWidth, gridTop, uiScale);
        if (r.getBottom() > gridBottom)
            break;
        if (p.x >= r.getX() && p.x <= r.getRight() && p.y >= r.getY() && p.y <= r.getBottom())
            return i;
    }
    return -1;
}

int layerOf (int button) noexcept { return button >= 0 && button < buttonCount ? layers[(size_t) button] : 0; }

int buttonOf (int layer) noexcept
{
    for (int i = 0; i < buttonCount; ++i)
        if (layers[(size_t) i] == layer)
            return i;
    return 0;
}

void drawCurveLaneButtons (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    const float s = f.uiScale, width = (float) f.view.width, top = (float) f.view.noteAreaTop;
    const auto area = f.view.getNoteArea();
    const int chosen = buttonOf (f.state.curveLayer);
    g.setFont (juraSemiBoldFont (10.0f * s));
    for (int i = 0; i < buttonCount; ++i)
    {
        const auto r = buttonRect (i, width, top, s);
        if (r.getBottom() > area[1] + area[3])
            break; // the grid is too low for the rest
        const auto c = buttonColour (i, f.colours.accent);
        const bool on = i == chosen;
        g.setColour (on ? c.withAlpha (0.9f) : juce::Colour (0xD90F1523u));
        g.fillRoundedRectangle (r, 4.0f * s);
        g.setColour (c.withAlpha (on ? 1.0f : 0.55f));
        g.drawRoundedRectangle (r.reduced (0.5f), 4.0f * s, 1.0f);
        g.setColour (on ? juce::Colour (0xFF0B1020u) : c);
        g.drawText (labels[i], r, juce::Justification::centred, false);
    }
}
} // namespace quillotone::curvelanes
