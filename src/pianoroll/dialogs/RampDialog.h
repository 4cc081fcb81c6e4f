#pragma once

#include "pianoroll/dialogs/DialogWidgets.h"
#include "pianoroll/dialogs/WaveformCanvas.h"
#include "transforms/Ramp.h"
#include "ui/GlowButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace quillotone
{

// The floating "Ramp Generator" panel over the roll: the ramp curve on a canvas, five shape
// presets, DEPTH (slider or typed), TIME (seven chips or a slider), Start/End, "Extend MIDI" and
// "Rand. depth" with "Reseed". Every change hands the live ramp to onRampChanged; Apply and Cancel
// only run their callbacks, the owner closes the dialog. It keeps its own history of settings,
// committed by a timer once no mouse button is held, which the owner steps with stepHistory. The
// header above dragZoneHeight moves the dialog. Message thread only.
class RampDialog : public juce::Component, private juce::Timer
{
public:
    RampDialog();
    ~RampDialog() override;

    std::function<void (std::vector<PitchPoint>)> onRampChanged;
    std::function<void()> onApply, onCancel;

    std::vector<RampState> undoStack, redoStack;
    RampState committedState;
    bool hasCommittedState = false;

    int shapeIndex = 0;
    double timeBeats = 0.25;
    bool extendMidi = false, freeTime = false, anchorEnd = false, randomDepth = false;
    std::int32_t seed;
    double noteLength = 4.0, baseValue = 0.0, bpm = 120.0;

    // Whether a mouse button is held, as the history timer asks it (the framework's current
    // modifiers unless replaced).
    std::function<bool()> mouseButtonsHeld;

    // The current ramp placed into a span of lengthBeats around baseValue.
    std::vector<PitchPoint> buildRampPoints (double lengthBeats, double baseValue) const;
    // Hands the points for noteLength and baseValue to onRampChanged, when one is installed.
    void notifyRampChanged();
    void updateTimeLabel();
    double getDepth() const { return depthSlider.getValue(); }

    RampState captureState() const;
    void restoreState (const RampState& state);
    // One step of the history from `from` to `to` (undo: undoStack, redoStack); false when there
    // is nothing to step to. A change not yet committed becomes a step of its own first.
    bool stepHistory (std::vector<RampState>& from, std::vector<RampState>& to);
    // The history tick (every 100 ms).
    void timerCallback() override;

    // The controls' actions as the buttons and labels run them.
    void chooseShape (int index);
    void typeDepth (const juce::String& text);

    struct HeaderLayout
    {
        juce::Font titleFont, quickApplyFont, hintFont;
        juce::String quickApplyText;
        juce::Rectangle<float> titleRect, quickApplyRect, hintRect;
        float contentTop = 0.0f, dragZoneHeight = 0.0f;
    };
    HeaderLayout computeHeaderLayout (int width) const;
    static constexpr const char* title = "Ramp Generator";
    static constexpr const char* hint = "Click: add  |  Right: del  |  Mid: bezier  |  Shift: snap";

    // The layout's results.
    float getDragZoneHeight() const noexcept { return dragZoneHeight; }
    juce::Rectangle<float> getChipRect (int chip) const { return chipRects.at ((size_t) chip); }
    juce::Rectangle<float> getExtendRect() const noexcept { return extendRect; }
    juce::Rectangle<float> getRandomRect() const noexcept { return randomRect; }
    juce::Rectangle<float> getReseedRect() const noexcept { return reseedRect; }
    juce::Rectangle<float> getStartRect() const noexcept { return startRect; }
    juce::Rectangle<float> getEndRect() const noexcept { return endRect; }
    int getSeparatorY() const noexcept { return separatorY; }

    WaveformCanvas& getCanvas() noexcept { return canvas; }
    const std::vector<PitchPoint>& getCurve() const noexcept { return canvas.points; }
    WaveformIconButton& getShapeButton (int i) { return shapeButtons.at ((size_t) i); }
    juce::Slider& getDepthSlider() noexcept { return depthSlider; }
    juce::Slider& getTimeSlider() noexcept { return timeSlider; }
    juce::Label& getDepthLabel() noexcept { return depthValue; }
    juce::Label& getTimeLabel() noexcept { return timeValue; }
    GlowButton& getApplyButton() noexcept { return applyButton; }
    GlowButton& getCancelButton() noexcept { return cancelButton; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void depthChanged();
    void showDepth();
    void refreshShapeIcons();
    void drawSegmentToggle (juce::Graphics&, float s, juce::Colour accent) const;
    void drawSeparator (juce::Graphics&, float s) const;
    void drawTimeChips (juce::Graphics&, float s, juce::Colour accent) const;
    void drawCheckbox (juce::Graphics&, juce::Rectangle<float> r, bool on, const juce::String& label, float s, juce::Colour accent) const;

    WaveformCanvas canvas;
    std::array<WaveformIconButton, ramp::shapeCount> shapeButtons;
    juce::Label depthCaption, depthValue, timeCaption, timeValue;
    juce::Slider depthSlider, timeSlider;
    GlowButton applyButton { "Apply", 0xFF22C55E }, cancelButton { "Cancel", 0xFFEF4444 };
    PitchPointSliderLookAndFeel sliderLook;
    std::array<juce::Rectangle<float>, ramp::timeChipCount> chipRects {};
    juce::Rectangle<float> extendRect, randomRect, reseedRect, startRect, endRect;
    int separatorY = 0;
    float dragZoneHeight = 40.0f;
    juce::ComponentDragger dragger;
    bool dragging = false;
};

} // namespace quillotone
