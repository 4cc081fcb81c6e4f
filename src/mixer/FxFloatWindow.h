#pragma once

#include "mixer/FxMixerPanel.h"

#include <functional>
#include <memory>

// The content of a floating FX window: a header with the "RE-DOCK", "PINNED"/"AUTO" and "MIDI"
// pills and a caption, above the editor (not owned), which it centres below the header.
class FxMixerPanel::FxFloatHost : public juce::Component
{
public:
    enum Hover { hoverNone = 0, hoverRedock = 1, hoverPin = 2, hoverMidi = 3 };

    FxFloatHost();

    std::function<void()> onRedock;
    std::function<void (bool)> onPinChanged;
    std::function<bool()> isMidiOn;
    std::function<void (bool)> setMidiOn;
    bool pinned = true;

    void setContent (juce::Component* c);
    juce::Component* getContent() const noexcept { return content; }

    static int headerHeight (float s) { return (int) (30.0f * s); }
    // The pills for the pin state (the painter and the presses share them).
    struct Pills
    {
        juce::Rectangle<float> redock, pin, midi;
    };
    static Pills pillsFor (bool pinned, float s);
    static juce::String captionFor (bool pinned) { return pinned ? "Stays above all windows" : "Normal stacking"; }
    int getHover() const noexcept { return hover; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    int hoverAt (juce::Point<float> p) const;
    int pressedPill = hoverNone; // the pill whose action runs at the release

    juce::Component* content = nullptr;
    Pills pills;
    int hover = hoverNone;
};

// A floating FX editor: a desktop window with a native title bar and a close button only, not
// resizable, which owns the editor and its host. Closing it runs onClose (the panel deletes the
// window at once). Message thread.
class FxMixerPanel::FxEditorWindow : public juce::DocumentWindow
{
public:
    explicit FxEditorWindow (const juce::String& name, std::unique_ptr<juce::Component> editor = nullptr,
                             std::unique_ptr<FxFloatHost> host = nullptr);
    ~FxEditorWindow() override;

    std::function<void()> onClose;
    void closeButtonPressed() override;

    FxFloatHost* getHost() const noexcept { return host.get(); }
    juce::Component* getEditor() const noexcept { return editor.get(); }
    // Gives the editor up: it leaves the host and the window no longer owns it.
    std::unique_ptr<juce::Component> takeEditor();

private:
    std::unique_ptr<juce::Component> editor;
    std::unique_ptr<FxFloatHost> host;
};
