#pragma once

#include "pianoroll/paint/ReferenceImage.h"

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{
    struct RollFrame;
    class HitZones;
} // namespace quillotone

// The IMAGE panel at the note area's right edge while a reference picture shows: opacity,
// position and scale sliders, the Locked / Free switch and "Clear Image". The paint records the
// panel's rectangles in the picture's state; the presses read them. Message thread.
namespace quillotone::imagepanel
{
    // The pass: nothing, and every rectangle empty, while no picture shows.
    void drawImageOverlayPanel (juce::Graphics&, const RollFrame&, HitZones&);

    // What one slider row shares with the pass.
    struct SliderMetrics
    {
        float contentX = 0.0f, contentWidth = 0.0f, labelHeight = 12.0f, trackOffset = 13.0f, k = 1.0f;
        bool lightTheme = false;
    };
    // One row: label and value text, the track, its fill to t and the knob; the row's hit
    // rectangle written to hit.
    void drawImagePanelSlider (juce::Graphics&, const SliderMetrics&, float y, const juce::String& label, float t, juce::Colour fill,
                               juce::Rectangle<float>& hit, const juce::String& valueText);

    // The value text of a slider row (0..4) as the panel shows it: "37%", "4.0b", "-30", "1.25x".
    juce::String sliderValueText (const ReferenceImage&, int row);

    // A press inside the panel (false outside it, or while it is not shown): a slider takes the
    // value under the press and becomes the dragged one; the switch flips the lock (locking copies
    // W into H); "Clear Image" lets the picture go. Any other press inside is taken too.
    bool press (ReferenceImage&, juce::Point<float> p, int canvasLengthBeats);
    // The position sliders (1 X, 2 Y) move the picture; the others change how it looks.
    constexpr bool movesPicture (int slider) noexcept { return slider == 1 || slider == 2; }
    // The dragged slider follows x; false when none is dragged.
    bool drag (ReferenceImage&, float x, int canvasLengthBeats);
} // namespace quillotone::imagepanel
