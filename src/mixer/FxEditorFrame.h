#pragma once

#include "mixer/FxMixerPanel.h"

#include <functional>
#include <memory>

// A docked FX editor: the plug-in's editor (owned) under a header with its title and the MIDI,
// float and close buttons, laid over the hosted synth's panel and dragged by the header within its
// parent. It follows an editor that resizes itself, and a press or a focus inside the plug-in's own
// native window lifts the frame above the other frames. The mixer panel owns it. Message thread.
class FxMixerPanel::FxEditorFrame : public juce::Component, private juce::ComponentListener, private juce::Timer
{
public:
    enum Hover { hoverNone = 0, hoverFloat = 1, hoverClose = 2, hoverMidi = 3 };
    static constexpr int noEditorWidth = 200, noEditorHeight = 120, minEditorWidth = 80, minEditorHeight = 60;
    static constexpr int shadowRoom = 24; // what a parent repaints around the frame for its shadow
    static constexpr int focusPollMs = 100;

    explicit FxEditorFrame (juce::String title = {}, std::unique_ptr<juce::Component> editor = nullptr,
                            std::function<void()> onCloseClicked = {}, std::function<void()> onFloatClicked = {});
    ~FxEditorFrame() override;

    std::function<bool()> isMidiOn;
    std::function<void (bool)> setMidiOn;
    std::function<void()> onCloseClicked, onFloatClicked;

    // The frame takes the editor's size plus its border and header, keeping its own position.
    void layoutAroundEditor();
    // The parent repaints the previous and current bounds, grown for the shadow.
    void repaintParentAround (juce::Rectangle<int> previous);
    // Gives the editor up (it stops being followed and leaves the frame); null when there is none.
    std::unique_ptr<juce::Component> takeEditor();
    juce::Component* getEditor() const noexcept { return editor.get(); }
    const juce::String& getTitle() const noexcept { return title; }

    static int headerHeight (float s) { return (int) (30.0f * s); }
    static int borderWidth (float s) { return (int) (5.0f * s); }
    // The three buttons for a frame width (the painter and the presses share them).
    struct Buttons
    {
        juce::Rectangle<float> floatButton, closeButton, midiButton;
    };
    static Buttons buttonsFor (float width, float s);
    const Buttons& getButtons() const noexcept { return buttons; }
    int getHover() const noexcept { return hover; }
    bool isDragging() const noexcept { return dragging; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;

    // The 100 ms poll of the plug-in window's focus (the timer runs it; tests call it).
    void pollChildFocus();

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void timerCallback() override { pollChildFocus(); }
    int hoverAt (juce::Point<float> p) const;
    void boundsChanged();

    juce::Rectangle<int> lastBounds;
    juce::String title;
    std::unique_ptr<juce::Component> editor;
    Buttons buttons;
    int hover = hoverNone;
    bool childHadFocus = false, dragging = false;
    juce::Point<int> dragAnchor;
};
