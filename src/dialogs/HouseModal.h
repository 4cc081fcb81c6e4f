#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The house frame around a body component of its own: a dimmed overlay over its opener, a centred
// card sized to the body with a title band above and a button band below (a text-only cancel
// button, an optional filled primary button). It answers once through onResult (true: primary)
// and never closes itself; the opener removes it and deletes it by a posted call. Message thread.
class HouseModal : public juce::Component
{
public:
    HouseModal (juce::String title, std::unique_ptr<juce::Component> body, juce::String confirmText, juce::String cancelText);
    ~HouseModal() override;

    std::function<void (bool)> onResult;
    // A click beside the frame cancels (the render's progress frame turns this off).
    bool dismissOnBackdropClick = true;
    float sideMargin = 18.0f, headerHeight = 44.0f, footerHeight = 52.0f;

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getCancelText() const noexcept { return cancelText; }
    juce::Component* getBody() const noexcept { return content.get(); }
    bool isResolved() const noexcept { return resolved; }

    juce::Rectangle<float> getFrameBounds() const;
    juce::Rectangle<float> getPrimaryBounds() const;
    juce::Rectangle<float> getCancelBounds() const;
    // Delivers the answer once; later answers are ignored.
    void resolve (bool confirmed);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;

private:
    juce::String title;
    std::unique_ptr<juce::Component> content;
    juce::String confirmText, cancelText;
    int hoverPart = 0; // 1 cancel, 2 primary
    bool resolved = false;
};
