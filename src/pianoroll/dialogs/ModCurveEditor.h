#pragma once

#include "pianoroll/dialogs/WaveformCanvas.h"
#include "processor/ProcessorRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quillotone
{
    // The floating panel that shapes one modulation route's transfer curve (normalised input to
    // normalised output) and the output range it spans. It edits its own copy; every change is
    // reported through onCurveChanged so the route follows live, Apply and Cancel are the owner's.
    // Owned by the trigger dialog, one at a time. Message thread.
    class ModCurveEditor : public juce::Component, private juce::Timer
    {
    public:
        ModCurveEditor();
        ~ModCurveEditor() override;

        std::function<void()> onApply, onCancel, onCurveChanged;
        // The route's current input, 0..1; without it there is no live readout.
        std::function<double()> liveInputValue;
        juce::String inputName = "Input", outputName = "Output";
        double anchorInput = 0.5;
        bool overrideMode = false;

        WaveformCanvas canvas;
        juce::Label minField, maxField;
        int targetKind = 1; // 1: pitch in semitones
        double outputMin = -12.0, outputMax = 12.0;

        enum Preset { linear, invert, sCurve, steps };

        // Takes the route's range and curve (an empty one as Linear) and the target kind to use.
        void loadRoute (const TriggerModRoute& route, int target);
        static juce::String formatRangeValue (double value);
        juce::String unitSuffix() const;
        // One vertical grid division per semitone for pitch (2..48), else 8.
        void updateSnapLevels();
        int snapLevels() const;
        void applyPreset (Preset);
        // What the live readout reads ("In: 0.50  Out: 0.0 st"), empty without a live input.
        juce::String readoutText() const;
        // Where the live dot sits, in the editor's pixels.
        juce::Point<float> liveDotPosition() const;

        const std::array<juce::Rectangle<float>, 4>& getPresetButtons() const noexcept { return presetButtons; }
        juce::Rectangle<float> getApplyButton() const noexcept { return applyButton; }
        juce::Rectangle<float> getCancelButton() const noexcept { return cancelButton; }

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;
        void resized() override;

    private:
        void timerCallback() override;
        void rangeEdited (juce::Label& field, double& value);
        double liveInput() const;
        double curveAt (double x) const;

        int rangeRowY = 0, rangeLabelWidth = 95, valueColumnWidth = 28, widestValueWidth = 28, headerHeight = 42;
        std::array<juce::Rectangle<float>, 4> presetButtons{};
        juce::Rectangle<float> applyButton, cancelButton;
        juce::ComponentDragger dragger;
        bool dragging = false;
        juce::Point<float> hover{-1.0f, -1.0f};

        JUCE_DECLARE_NON_COPYABLE (ModCurveEditor)
    };
} // namespace quillotone
