#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The hosted plug-in's panel in the synth view: a strip on top with the plug-in's name and the
// synth button (which picks another synth), and under it the plug-in's own editor. It can float in
// a window of its own, hides its editor while a modal panel is over it, and says when a load runs.
class HostedPluginEditor : public juce::Component
{
public:
    HostedPluginEditor();
    ~HostedPluginEditor() override;

    // The plug-in's editor, owned here (null: none), under the given name.
    void setPluginEditor (std::unique_ptr<juce::AudioProcessorEditor> editor, const juce::String& name);
    void clearPluginEditor();
    juce::AudioProcessorEditor* getPluginEditor() const noexcept { return pluginEditor.get(); }
    bool hasPluginEditor() const noexcept { return pluginEditor != nullptr; }
    const juce::String& getPluginName() const noexcept { return pluginName; }

    // A modal panel over the synth view hides the plug-in's editor (a native window would stay on
    // top of it); showAfterModal brings it back only when it was hidden so.
    void hideForModal();
    void showAfterModal();
    bool isHiddenForModal() const noexcept { return hiddenForModal; }

    // While a load runs the panel says so instead of showing an editor.
    void setLoading (bool loading, const juce::String& text = {});
    bool isLoading() const noexcept { return loading; }
    const juce::String& getLoadingText() const noexcept { return loadingText; }

    bool floating = false;
    static int stripHeight();
    juce::Rectangle<int> getSynthButtonArea() const;

    std::function<void()> onSynthButton; // the picker (or the chooser) for another synth
    std::function<void()> onFitWindow;   // size the window to show the plug-in's editor whole

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    std::unique_ptr<juce::AudioProcessorEditor> pluginEditor;
    juce::String pluginName;
    bool hiddenForModal = false;
    bool loading = false;
    juce::String loadingText;
};
