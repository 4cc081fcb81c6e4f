#pragma once

#include "audiosend/VoiceSendProcessor.h"
#include "editor/voice/VoiceKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillotone
{
    // The Send window's look: the shared button boxes for the bus chooser and the switch, dark
    // popup menus with the accent as highlight.
    class FxLnF : public juce::LookAndFeel_V4
    {
    public:
        explicit FxLnF (juce::Colour accent);

        void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox& box) override;
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

        juce::Colour getAccent() const noexcept { return accent; }

    private:
        juce::Colour accent;
    };

    // The accent the Send paints with: the active theme's, read once when a window opens.
    juce::Colour sendWindowAccent();

    // The Send's window: bus chooser, sending switch, gain knob, level meter and one status line
    // that tells whether an instrument listens on the bus. Polls the processor every 50 ms.
    class VoiceSendEditor : public juce::AudioProcessorEditor, private juce::Timer
    {
    public:
        // Milliseconds of a monotonic clock; the high-resolution counter unless a test brings one.
        using Clock = std::function<double()>;

        explicit VoiceSendEditor (VoiceSendProcessor& processor, Clock clock = {});
        ~VoiceSendEditor() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        // One poll of the bus and the processor, as the timer runs it.
        void tick() { timerCallback(); }

        static constexpr juce::uint32 greyColour = 0xFF555568u;
        static constexpr juce::uint32 redColour = 0xFFEF4444u;
        static constexpr juce::uint32 greenColour = 0xFF22C55Eu;
        static constexpr juce::uint32 yellowColour = 0xFFEAB308u;

        // For tests and the window rig.
        const juce::String& getStatusText() const noexcept { return statusText; }
        juce::Colour getStatusColour() const noexcept { return statusColour; }
        juce::ComboBox& getBusChooser() noexcept { return busChooser; }
        juce::TextButton& getSendButton() noexcept { return sendButton; }
        VoiceKnob& getGainKnob() noexcept { return gainKnob; }
        juce::Rectangle<float> getMeterBounds() const noexcept { return meterBounds; }
        juce::Rectangle<int> getLevelTextBounds() const noexcept { return levelTextBounds; }
        // The strip the status is fitted into.
        juce::Rectangle<int> getStatusBounds() const;
        // The title's rectangle.
        juce::Rectangle<int> getTitleBounds() const;
        juce::Colour getAccent() const noexcept { return lookAndFeel.getAccent(); }

        // The level the meter shows for a peak: dB, floored at -100 (also for silence).
        static float levelDb (float peak) noexcept;

    private:
        void timerCallback() override;
        juce::Rectangle<int> contentBounds() const;

        VoiceSendProcessor& sendProcessor;
        int lastConflictCount = 0;
        FxLnF lookAndFeel;
        juce::ComboBox busChooser;
        juce::TextButton sendButton;
        VoiceKnob gainKnob{"SEND"};
        juce::Rectangle<float> meterBounds;
        juce::Rectangle<int> levelTextBounds;
        std::uint64_t lastHeartbeat = 0;
        // Counted from "never moved", so no reader is assumed until its heartbeat changes.
        int ticksSinceHeartbeat = 3;
        juce::String statusText{"Starting..."};
        juce::Colour statusColour{greyColour};
        Clock clock;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceSendEditor)
    };
} // namespace quillotone
