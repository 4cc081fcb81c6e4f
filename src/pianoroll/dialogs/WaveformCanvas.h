#pragma once

#include "model/PitchPoint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quillotone
{

// The small editable curve view the shape dialogs embed: one curve of points (t 0..1 across the
// width, v in the owner's value range) on a dark grid. A left press on a point picks it up, on empty
// space adds one (t 0.01..0.99); a drag moves it (end points only vertically, inner ones kept 0.005
// from their neighbours, Shift snapping to the grid); a right press removes an inner point while
// three or more remain; a middle press gives a point smooth handles or takes them away. Every edit
// ends in onChange. The owner sets the public members and reads `points`. Message thread.
class WaveformCanvas : public juce::Component
{
public:
    WaveformCanvas();

    std::vector<PitchPoint> points;
    double minValue = -1.0, maxValue = 1.0;
    juce::String topLabel, bottomLabel;
    juce::uint32 curveColour;
    bool tiedEndpoints = false;
    int gridColumns = 8, gridRows = 8;
    std::function<void()> onChange;
    std::function<void (int, double, double)> onPointMoved;

    // Replaces the curve, drops the selection and any drag, repaints and notifies.
    void setShape (std::vector<PitchPoint> shape);
    // Mirrors the curve in time (handles swapped and negated), re-sorted; repaints and notifies.
    void reverseShape();

    int getSelectedIndex() const noexcept { return selectedIndex; }
    // Pixels of a curve position, and back.
    juce::Point<float> toPixel (double t, double v) const noexcept;
    double timeAt (float x) const noexcept;
    double valueAt (float y) const noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    int pointNear (juce::Point<float> p) const;
    void moveSelected (juce::Point<float> p, bool snap);
    void notify();

    int selectedIndex = -1;
    bool dragging = false;
};

// The square picker button of a shape: its miniature polyline (t, v pairs, v -1..1), lit while
// `selected`. A release inside the button clicks it.
class WaveformIconButton : public juce::Component
{
public:
    bool selected = false;
    std::vector<float> miniature; // t0, v0, t1, v1, ...
    std::function<void()> onClick;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent&) override;
};

// The dialogs' horizontal slider: a hairline track, the accent up to the thumb, a small lit thumb.
class PitchPointSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};

} // namespace quillotone
