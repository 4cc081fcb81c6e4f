#pragma once

#include "pianoroll/dialogs/ToolDialog.h"
#include "transforms/Quantize.h"

#include <array>

namespace quillotone
{

// The Quantize dialog, painted and hit-tested on its own: the start and end grids (a division or
// Auto, which infers one from the notes and rings what it chose), straight or triplet steps, how
// far starts and ends are pulled (two knobs) and what part of a note stays put. Every change calls
// onPreview with the settings; Apply and Enter call onApply, Cancel, the close mark and Esc
// onCancel; a press anywhere else moves the card. All geometry is in logical pixels, painted under
// a scale transform of s = max (interface scale, 0.5).
class QuantizeDialog : public ToolDialog, public juce::TooltipClient
{
public:
    QuantizeDialog();
    static constexpr int baseWidth = 568, baseHeight = 300;

    QuantizeSettings settings;
    int shownStartDivisions = 4, shownEndDivisions = 4; // what detection chose at the last preview

    std::function<void (const QuantizeSettings&)> onPreview;

    // The painted controls' rectangles in logical pixels (what paint draws and presses hit).
    struct Hits
    {
        juce::Rectangle<float> close, cancel, apply, startKnob, endKnob;
        std::array<juce::Rectangle<float>, 5> startGrid, endGrid; // Auto, 1/4, 1/8, 1/16, 1/32
        std::array<juce::Rectangle<float>, 3> tuplet, anchor;    // Str Trip Auto; None Middle End
    };
    const Hits& getHits();
    float getScale() const noexcept { return s; }
    void setScale (float scale);
    // The grid pill (1..4 of a row) that detection's choice rings: 1 -> 1/4, 2 -> 1/8, 4 -> 1/16,
    // any other -> 1/32.
    static int ringedPill (int detectedDivisions) noexcept;
    // Which knob a drag moves (0 none, 1 START, 2 END).
    int getDraggedKnob() const noexcept { return dragKnob; }
    // The tooltip at a logical point; empty where there is none.
    juce::String tooltipAt (juce::Point<float> logical);

    juce::String getTooltip() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool pressButton (const juce::String& label) override;

protected:
    std::vector<Control> controls() override { return {}; }

private:
    void layout();
    void changed();
    float s = 1.0f;
    Hits hits;
    bool laidOut = false;
    int dragKnob = 0;
    float pressY = 0.0f, valueAtPress = 0.0f;
};

} // namespace quillotone
