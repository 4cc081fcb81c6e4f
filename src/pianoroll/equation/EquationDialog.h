#pragma once

#include "pianoroll/equation/EquationGen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quillotone
{

// The panel that floats over the roll for writing an equation y = f(x): the equation, where the
// curve lands (start bar and length in bars), whether it becomes one gliding note or a note per
// step, and Place. Every edit regenerates the preview text, so a typing error shows at once.
// Not a window: the roll owns it as a child and keeps the keyboard focus itself.
class EquationDialog : public juce::Component
{
public:
    explicit EquationDialog (equation::Settings initial = {});

    std::function<void()> onCancel;      // the Cancel button, the close cross, Escape in the field
    std::function<void()> onFocusRoll;   // hand the keyboard focus back to the roll
    std::function<void (const equation::Settings&)> onPlace; // Place, and Ctrl+Return in the equation
    double beatsPerBar = 4.0;

    juce::TextEditor& getEquationEditor() noexcept { return equationEditor; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::TextButton& getPlaceButton() noexcept { return placeButton; }
    juce::TextButton& getModeButton() noexcept { return modeButton; }
    juce::TextEditor& getStartBarEditor() noexcept { return startBarEditor; }
    juce::TextEditor& getLengthEditor() noexcept { return lengthEditor; }
    juce::Rectangle<int> getCloseCross() const noexcept { return closeCross; }
    // The settings as the fields show them, and the last generation's status line.
    equation::Settings currentSettings() const;
    const juce::String& getStatusText() const noexcept { return statusText; }
    void setStatus (const juce::String& text, bool isError);

    static constexpr int preferredWidth = 460, preferredHeight = 196;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void cancel();
    void place();
    void refresh(); // regenerates to check the equation and update the status line

    equation::Settings settings;
    juce::TextEditor equationEditor, startBarEditor, lengthEditor;
    juce::TextButton cancelButton {"Cancel"}, placeButton {"Place"}, modeButton;
    juce::Rectangle<int> closeCross;
    juce::String statusText;
    bool statusIsError = false;
};

} // namespace quillotone
