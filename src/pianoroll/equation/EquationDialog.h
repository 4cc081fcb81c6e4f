#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillotone
{

// The panel that floats over the roll for writing an equation y = f(x). For now it holds the
// equation text and its close controls; the generator behind it fills in the rest of its rows.
// Not a window: the roll owns it as a child and keeps the keyboard focus itself.
class EquationDialog : public juce::Component
{
public:
    EquationDialog();

    std::function<void()> onCancel;      // the Cancel button, the close cross, Escape in the field
    std::function<void()> onFocusRoll;   // hand the keyboard focus back to the roll

    juce::TextEditor& getEquationEditor() noexcept { return equationEditor; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::Rectangle<int> getCloseCross() const noexcept { return closeCross; }

    static constexpr int preferredWidth = 420, preferredHeight = 150;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void cancel();

    juce::TextEditor equationEditor;
    juce::TextButton cancelButton {"Cancel"};
    juce::Rectangle<int> closeCross;
};

} // namespace quillotone
