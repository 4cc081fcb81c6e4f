#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The one yes/no question: a dimmed overlay over its opener with a card of title, message, an
// optional name field, Cancel and a filled confirm button. It answers once through onResult and
// never closes itself; the opener removes and deletes it (posted, never inside onResult).
class ConfirmDialog : public juce::Component
{
public:
    ConfirmDialog (juce::String title, juce::String message, juce::String confirmText, bool destructive,
                   juce::String cancelText = "Cancel");
    ~ConfirmDialog() override;

    std::function<void (bool)> onResult;

    // The one-line name field: shown with its initial text and caption (Return confirms, Escape
    // cancels); showing it again replaces the field.
    void showNamePrompt (const juce::String& initialText, const juce::String& labelText);
    // The field's text, or empty when no prompt was shown.
    juce::String getNamePromptText() const;
    juce::TextEditor* getNameEditor() const noexcept { return inputEditor.get(); }
    bool isResolved() const noexcept { return resolved; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    const juce::String& getConfirmText() const noexcept { return confirmText; }
    const juce::String& getCancelText() const noexcept { return cancelText; }

    juce::Rectangle<float> getCardBounds() const;
    juce::Rectangle<float> getConfirmBounds() const;
    juce::Rectangle<float> getCancelBounds() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;

private:
    void resolve (bool confirmed);
    float messageExtra() const;

    juce::String title, message, confirmText, cancelText;
    bool destructive = false;
    std::unique_ptr<juce::TextEditor> inputEditor;
    juce::String inputLabel;
    int hoverPart = 0;
    bool resolved = false;
};
