#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace VoiceStyle
{
    // The framework's audio device selector in the dark voice style: boxed combo boxes with a
    // chevron, boxed buttons and tick boxes, small Jura fonts, a dark popup menu.
    class AudioSetupLnF : public juce::LookAndFeel_V4
    {
    public:
        // The one instance of the process, made (with its colour table) on first use.
        static AudioSetupLnF& instance();

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool enabled,
                          bool highlighted, bool down) override;
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                           int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
        juce::Font getLabelFont (juce::Label&) override;
        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

        // The font heights before the interface scale (clamped as the fonts are).
        static float comboFontHeight (int boxHeight, float scale);
        static float labelFontHeight (int labelHeight, float scale);
        static float buttonFontHeight (int buttonHeight, float scale);

    private:
        AudioSetupLnF();
    };

    // The buttons of modal dialogs in the chamfered house shape; a primary one in the accent colour.
    class ModalBtnLF : public juce::LookAndFeel_V4
    {
    public:
        ModalBtnLF (juce::uint32 accentColour, bool primary);
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

        // The text's colour (disabled: alpha times 0.45).
        juce::Colour textColour (bool highlighted, bool enabled) const;

        juce::uint32 accent;
        bool primary;
        float fontHeight = 11.0f;
    };
} // namespace VoiceStyle
