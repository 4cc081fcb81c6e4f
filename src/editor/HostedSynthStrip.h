#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quillotone
{
    class SynthHost;

    // The hosted synth's strip in the editor: its name and latency, "Open editor" (the plug-in's
    // own editor in a window of its own) and "Learn" (which of its parameters the user touches).
    class HostedSynthStrip : public juce::Component, private juce::Timer
    {
    public:
        explicit HostedSynthStrip (SynthHost& host);
        ~HostedSynthStrip() override;

        void resized() override;

        void openPluginEditor();
        void closePluginEditor();
        bool isPluginEditorOpen() const noexcept { return window != nullptr; }
        // The sketch actions hide the plug-in's window around their dialogs and show it again.
        void hidePluginEditor();
        void showPluginEditor();

        void toggleLearn();
        juce::String getLearnedName() const { return learnedName; }
        juce::String getNameText() const { return nameLabel.getText(); }
        juce::TextButton& getLearnButton() noexcept { return learnButton; }
        juce::TextButton& getOpenButton() noexcept { return openButton; }

        // What a finished learn found (index, name); set by the editor.
        std::function<void (int, const juce::String&)> onLearned;
        // When set, Learn hands the click to the editor's mapping learn (which binds an automation
        // slot) and shows that learn's caption instead of running its own.
        std::function<void()> onLearnClicked;
        std::function<juce::String()> learnCaption;

        // The 30 Hz work: the name and latency line, and the learn poll.
        void refresh();

    private:
        void timerCallback() override { refresh(); }

        SynthHost& host;
        juce::Label nameLabel;
        juce::TextButton openButton{"Open editor"}, learnButton{"Learn"};
        std::unique_ptr<juce::DocumentWindow> window;
        bool hiddenForDialog = false;
        juce::String learnedName;
    };
} // namespace quillotone
