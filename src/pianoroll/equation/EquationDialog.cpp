#include "pianoroll/equation/EquationDialog.h"

namespace quillotone
{

EquationDialog::EquationDialog()
{
    setWantsKeyboardFocus (false);
    equationEditor.setMultiLine (true, true);
    equationEditor.setReturnKeyStartsNewLine (false);
    equationEditor.setText ("sin(x)", false);
    equationEditor.onEscapeKey = [this] { cancel(); };
    equationEditor.onReturnKey = [this]
    {
        if (onFocusRoll)
            onFocusRoll();
    };
    addAndMakeVisible (equationEditor);
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (cancelButton);
    setSize (preferredWidth, preferredHeight);
}

void EquationDialog::cancel()
{
    // The callback may delete this dialog: nothing of it is touched afterwards.
    if (onCancel)
        onCancel();
}

void EquationDialog::paint (juce::Graphics& g)
{
    auto b = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xF0161B26));
    g.fillRoundedRectangle (b, 10.0f);
    g.setColour (juce::Colour (0xFF3A4356));
    g.drawRoundedRectangle (b.reduced (0.5f), 10.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText ("Equation to MIDI", 14, 8, getWidth() - 60, 24, juce::Justification::centredLeft);
    g.setColour (juce::Colour (0xFF94A3B8));
    g.setFont (12.0f);
    g.drawText ("y =", 14, 40, 30, 22, juce::Justification::centredLeft);
    const auto c = closeCross.toFloat().reduced (6.0f);
    g.drawLine ({c.getTopLeft(), c.getBottomRight()}, 1.5f);
    g.drawLine ({c.getTopRight(), c.getBottomLeft()}, 1.5f);
}

void EquationDialog::resized()
{
    closeCross = {getWidth() - 34, 6, 26, 26};
    equationEditor.setBounds (44, 40, getWidth() - 58, 52);
    cancelButton.setBounds (getWidth() - 100, getHeight() - 40, 86, 28);
}

void EquationDialog::mouseDown (const juce::MouseEvent& e)
{
    if (closeCross.contains (e.getPosition()))
        cancel();
}

} // namespace quillotone
