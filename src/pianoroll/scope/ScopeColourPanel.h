#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The oscilloscope window's colour panel: a saturation/brightness square and a hue strip, each an
// image at the display's pixel scale kept between paints, with "By volume" and "Reset". Owned by
// its window; message thread.
namespace quillotone::scope
{
    struct ScopeColourPanel
    {
        bool open = false;
        float hue = 0.0f, saturation = 1.0f, brightness = 1.0f;
        int dragging = 0; // 1 the square, 2 the strip: a press there keeps setting while dragged
        juce::Rectangle<float> bounds, square, strip, resetButton, byVolumeButton;
        int squareBuilds = 0, stripBuilds = 0;

        // Placed under the swatch, kept 4 px inside the window's width.
        void paint (juce::Graphics&, juce::Rectangle<float> swatch, float windowWidth, float s, bool byVolume, bool customOn,
                    juce::Colour accent);
        enum class Hit
        {
            none,
            colour, // hue, saturation or brightness set: a new custom colour
            reset,
            byVolume,
            inside // on the panel, nothing to do
        };
        Hit press (juce::Point<float>);
        Hit drag (juce::Point<float>);
        juce::Colour colour() const { return juce::Colour::fromHSV (hue, saturation, brightness, 1.0f); }
        void clearHits() { bounds = square = strip = resetButton = byVolumeButton = {}; }

    private:
        juce::Image squareImage, stripImage;
        float squareHue = -1.0f;
    };
} // namespace quillotone::scope
