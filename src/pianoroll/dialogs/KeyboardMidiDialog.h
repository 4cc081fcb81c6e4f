#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>

namespace quillotone
{
    // The floating Computer Keyboard dialog: the key map of the current "keyboardLayout" with the keys
    // held now, the layout buttons, the octave and the on/off switch. It draws everything itself and
    // records each control's rectangle while painting; the state it shows lives in the roll, which
    // outlives it. Message thread.
    class KeyboardMidiDialog : public juce::Component
    {
    public:
        KeyboardMidiDialog();
        ~KeyboardMidiDialog() override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        std::function<void (bool)> onEnabledChanged;
        std::function<void()> onClose;
        std::function<void (int)> onOctaveChanged;
        const bool* enabledSource = nullptr;
        const int* octaveSource = nullptr;
        const std::map<int, int>* heldKeysSource = nullptr;

        juce::Rectangle<float> toggleButton, closeButton, octaveDownButton, octaveUpButton;
        std::array<juce::Rectangle<float>, 3> layoutButtons;

        // "C4" for 60; empty from 128.
        static juce::String noteLabel (int note);

    private:
        juce::ComponentDragger dragger;
        bool dragging = false;
        float scale() const;
        bool enabled() const { return enabledSource != nullptr && *enabledSource; }
        int octave() const { return octaveSource != nullptr ? *octaveSource : 3; }
    };
} // namespace quillotone
