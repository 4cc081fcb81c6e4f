#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

// What the oscilloscope window's views share when they draw: the plot fill, the strip's rows,
// the slider track and the display's pixel scale of offscreen images. Message thread.
namespace quillotone::scope
{
    inline constexpr juce::uint32 plotFill = 0xFF060E18u;
    inline constexpr juce::uint32 mutedText = 0xFF94A3B8u;

    // Where a view draws and the strip's rows (empty while the controls are hidden or the strip is
    // not drawn); every length already carries the interface scale s.
    struct ViewFrame
    {
        juce::Rectangle<float> plot;
        juce::Rectangle<float> secondRow; // Wave and XY only
        juce::Rectangle<float> lastRow;   // 16 px text boxes, 4 px in from the plot's left, 8 from its right
        float s = 1.0f;
        juce::Colour accent, colour;      // the theme accent and the view's draw colour
        bool controls = false;            // the strip is drawn
    };

    // The physical pixels per component pixel of what the graphics draws to, at least 1.
    inline float pixelScaleOf (juce::Graphics& g)
    {
        return std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    }

    // An offscreen image's side in pixels for a length at the scale: rounded, at least one.
    inline int imagePixels (float length, float scale) { return std::max (1, (int) std::lround (length * scale)); }

    // A flat slider track with an accent bar from its left; the bar at least minBar wide.
    inline void paintTrack (juce::Graphics& g, juce::Rectangle<float> track, float fraction, float minBar, juce::Colour accent, float s)
    {
        g.setColour (juce::Colour (0x30FFFFFFu));
        g.fillRoundedRectangle (track, 3.0f * s);
        g.setColour (accent.withMultipliedAlpha (0.8f));
        g.fillRoundedRectangle (track.withWidth (std::max (fraction * track.getWidth(), minBar)), 3.0f * s);
    }

    // A strip slider: its label in the muted colour from the row's left, the track 2 px after it
    // (6 px high, 5 px below the row's top), then the value text. Returns the track; `end` becomes
    // the right end of the value text.
    inline juce::Rectangle<float> paintLabelledTrack (juce::Graphics& g, juce::Rectangle<float> row, const juce::Font& font,
                                                      const juce::String& label, float trackWidth, float fraction, float minBar,
                                                      const juce::String& value, juce::Colour accent, float s, float& end)
    {
        g.setFont (font);
        g.setColour (juce::Colour (mutedText));
        const float labelWidth = font.getStringWidthFloat (label);
        g.drawText (label, juce::Rectangle<float> (row.getX(), row.getY(), labelWidth + 1.0f, row.getHeight()), juce::Justification::centredLeft, false);
        const juce::Rectangle<float> track (row.getX() + labelWidth + 2.0f * s, row.getY() + 5.0f * s, trackWidth, 6.0f * s);
        paintTrack (g, track, fraction, minBar, accent, s);
        const float valueWidth = font.getStringWidthFloat (value) + 2.0f;
        g.setColour (juce::Colour (mutedText));
        g.drawText (value, juce::Rectangle<float> (track.getRight() + 4.0f * s, row.getY(), valueWidth, row.getHeight()),
                    juce::Justification::centredLeft, false);
        end = track.getRight() + 4.0f * s + valueWidth;
        return track;
    }
} // namespace quillotone::scope
