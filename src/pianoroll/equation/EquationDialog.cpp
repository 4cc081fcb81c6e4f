#include "pianoroll/equation/EquationDialog.h"

#include <cmath>

namespace quillotone
{

EquationDialog::EquationDialog (equation::Settings initial) : settings (std::move (initial))
{
    setWantsKeyboardFocus (false);
    equationEditor.setMultiLine (true, true);
    equationEditor.setReturnKeyStartsNewLine (false);
    equationEditor.setText (settings.equation, false);
    equationEditor.onEscapeKey = [this] { cancel(); };
    equationEditor.onReturnKey = [this]
    {
        if (juce::ModifierKeys::currentModifiers.isCommandDown())
            return place();
        if (onFocusRoll)
            onFocusRoll();
    };
    equationEditor.onTextChange = [this] { refresh(); };
    addAndMakeVisible (equationEditor);

    for (auto* field : {&startBarEditor, &lengthEditor})
    {
        field->setInputRestrictions (8, "0123456789.");
        field->onEscapeKey = [this] { cancel(); };
        field->onTextChange = [this] { refresh(); };
        addAndMakeVisible (*field);
    }
    startBarEditor.setText (juce::String (settings.startBeat / beatsPerBar + 1.0, 2), false);
    lengthEditor.setText (juce::String (settings.lengthBeats / beatsPerBar, 2), false);

    modeButton.setButtonText (settings.notePerStep ? "Notes" : "Glide");
    modeButton.onClick = [this]
    {
        settings.notePerStep = !settings.notePerStep;
        modeButton.setButtonText (settings.notePerStep ? "Notes" : "Glide");
        refresh();
    };
    addAndMakeVisible (modeButton);
    placeButton.onClick = [this] { place(); };
    addAndMakeVisible (placeButton);
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (cancelButton);
    setSize (preferredWidth, preferredHeight);
    refresh();
}

equation::Settings EquationDialog::currentSettings() const
{
    auto s = settings;
    s.equation = equationEditor.getText();
    const double bar = startBarEditor.getText().getDoubleValue();
    const double bars = lengthEditor.getText().getDoubleValue();
    s.startBeat = (std::max (bar, 1.0) - 1.0) * beatsPerBar;
    s.lengthBeats = bars * beatsPerBar;
    return s;
}

void EquationDialog::setStatus (const juce::String& text, bool isError)
{
    statusText = text;
    statusIsError = isError;
    repaint();
}

void EquationDialog::refresh()
{
    const auto s = currentSettings();
    if (!(s.lengthBeats > 0.0))
        return setStatus ("The length must be above 0 bars", true);
    const auto result = equation::generate (s);
    if (result.error.isNotEmpty())
        return setStatus (result.error, true);
    setStatus (juce::String ((int) result.notes.size()) + (result.notes.size() == 1 ? " note" : " notes") + " from bar "
                   + juce::String (s.startBeat / beatsPerBar + 1.0, 2) + " over " + juce::String (s.lengthBeats / beatsPerBar, 2) + " bars",
               false);
}

void EquationDialog::place()
{
    const auto s = currentSettings();
    if (statusIsError || !(s.lengthBeats > 0.0))
        return;
    // The callback may delete this dialog: nothing of it is touched afterwards.
    if (onPlace)
        onPlace (s);
}

void EquationDialog::cancel()
{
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
    g.drawText ("Start bar", 14, 104, 70, 24, juce::Justification::centredLeft);
    g.drawText ("Length (bars)", 164, 104, 90, 24, juce::Justification::centredLeft);
    g.setColour (statusIsError ? juce::Colour (0xFFF87171) : juce::Colour (0xFF94A3B8));
    g.drawText (statusText, 14, 132, getWidth() - 28, 20, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xFF94A3B8));
    const auto c = closeCross.toFloat().reduced (6.0f);
    g.drawLine ({c.getTopLeft(), c.getBottomRight()}, 1.5f);
    g.drawLine ({c.getTopRight(), c.getBottomLeft()}, 1.5f);
}

void EquationDialog::resized()
{
    closeCross = {getWidth() - 34, 6, 26, 26};
    equationEditor.setBounds (44, 40, getWidth() - 58, 52);
    startBarEditor.setBounds (86, 104, 64, 24);
    lengthEditor.setBounds (256, 104, 64, 24);
    modeButton.setBounds (getWidth() - 100, 104, 86, 24);
    placeButton.setBounds (getWidth() - 196, getHeight() - 40, 86, 28);
    cancelButton.setBounds (getWidth() - 100, getHeight() - 40, 86, 28);
}

void EquationDialog::mouseDown (const juce::MouseEvent& e)
{
    if (closeCross.contains (e.getPosition()))
        cancel();
}

} // namespace quillotone
