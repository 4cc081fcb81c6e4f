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

    // The synth list: a quick scan of the plug-in folders runs ("Scanning..." meanwhile) and the
    // list is rebuilt from the scan results when it ends.
    void startQuickScan (bool forced);
    void refreshSynthBrowser();
    bool isScanning() const noexcept { return scanning; }
    std::function<void (bool forced)> onQuickScan;

    bool floating = false;
    static int stripHeight();
    juce::Rectangle<int> getSynthButtonArea() const;
    juce::Rectangle<int> getGearButtonArea() const;
    juce::Rectangle<int> getBuiltInButtonArea() const;

    // The floating plug-in window: the framework hosts a Linux editor inside this panel, so the
    // window is the panel itself; these keep the flag and the layout in step.
    void setFloating (bool shouldFloat);
    void destroyFloatWindow() { setFloating (false); }
    void raiseFloatWindow() { toFront (false); }
    // The editor lowers the floating window behind its own while the pointer is over it (marked
    // here); the pointer leaving lifts it again unless a modal is open or the hold flag suspends
    // z-order changes.
    bool lowered = false, holdZOrder = false;
    void liftFloatWindow();
    // The native window registered for the plug-in window hooks (null: none).
    void* getHookedWindow() const noexcept { return hookedWindow; }
    // The top strip (name and buttons); hidden while a load runs.
    void setChromeVisible (bool visible);
    bool isChromeVisible() const noexcept { return chromeVisible; }
    // The mapping strip shows under the panel (the editor's layout reads it).
    void setStripFlag (bool on);
    bool stripFlag = false;
    int stripValue = 0;
    // The recent plug-in paths the host keeps, copied in after a load.
    juce::StringArray recentPaths;

    std::function<void()> onSynthButton; // the picker (or the chooser) for another synth
    std::function<void()> onFitWindow;   // size the window to show the plug-in's editor whole
    std::function<void()> onGear, onBackToBuiltIn, onQuickStart, onMpeGuide, onMpeCheck, onParametersChanged, onSwitchSynth;
    std::function<void (const juce::File&)> onPluginFileChosen;
    std::function<void (bool)> onStripFlag;
    std::function<juce::AudioProcessorEditor*()> createPluginEditor;
    std::function<void()> onDragResizeStart, onDragResizeEnd;
    std::function<void (int, int)> onDragResizeMove;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    std::unique_ptr<juce::AudioProcessorEditor> pluginEditor;
    juce::String pluginName;
    bool hiddenForModal = false;
    bool chromeVisible = true;
    bool loading = false;
    bool scanning = false;
    juce::String loadingText;
    void* hookedWindow = nullptr;
    void registerHookedWindow();
    void releaseHookedWindow();
};
