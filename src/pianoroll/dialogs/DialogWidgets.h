#pragma once

#include "model/PitchPoint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quillotone
{

// The square picker button of the shape dialogs: a miniature of a shape (the LFO dialog's wave and
// envelope pickers, the ramp shapes) or, with a glyph, a small arrow ('U' 'E' import / export,
// 'V' 'H' flips, '<' '>' nudges). Lit in the accent while `selected`. A release inside clicks it.
// Message thread.
class WaveformIconButton : public juce::Component
{
public:
    WaveformIconButton();

    bool selected = false;
    std::vector<float> miniature; // t0, v0, t1, v1, ... with t 0..1 and v -1..1
    char glyph = 0;               // 0 draws the miniature
    std::function<void()> onClick;

    // 41 samples of the curve, a 0..1 shape stretched to -1..1 when unipolar, clamped; repaints.
    void setCurve (const std::vector<PitchPoint>& points, bool unipolar);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void paintGlyph (juce::Graphics&, float w, float h, juce::Colour) const;
};

// The dialogs' horizontal slider: a hairline track, the accent up to the thumb, a small lit thumb
// with a halo while pressed. Held by its dialog, which outlives the sliders using it.
class PitchPointSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    // The same track and thumb for a dialog that paints its sliders itself (the thumb at pos).
    static void paintTrack (juce::Graphics&, int x, int y, int width, int height, float pos, bool pressed);
};

// One row of the saved-shapes menu: thumbnail, name, and a delete cross in the rightmost 26 pixels.
// A release there records the delete through onDelete, then every release closes the menu with the
// row's item, so the owner tells a deletion from a choice. Owned by the menu (reference counted).
class SavedShapeRow : public juce::PopupMenu::CustomComponent
{
public:
    SavedShapeRow (juce::String name, juce::Image thumbnail, std::function<void()> onDelete);

    juce::String name;
    juce::Image thumbnail;
    std::function<void()> onDelete;
    bool deleteHovered = false;

    // The delete zone: the rightmost min(width, 26) pixels.
    juce::Rectangle<int> deleteZone() const noexcept;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
};

} // namespace quillotone
