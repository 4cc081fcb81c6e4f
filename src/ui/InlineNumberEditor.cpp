#include "ui/InlineNumberEditor.h"

juce::TextEditor& showInlineNumberEditor (juce::Component& parent, std::unique_ptr<juce::TextEditor>& holder,
                                          const juce::String& name, double value)
{
    if (holder == nullptr)
    {
        holder = std::make_unique<juce::TextEditor> (name);
        holder->setInputRestrictions (12, "0123456789.");
        holder->setJustification (juce::Justification::centred);
        holder->setSelectAllWhenFocused (true);
        holder->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0F172Au));
        holder->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF334155u));
        holder->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF38BDF8u));
        holder->setColour (juce::TextEditor::textColourId, juce::Colour (0xFFE2E8F0u));
        parent.addAndMakeVisible (*holder);
    }
    holder->setText (juce::String (value, 2), juce::dontSendNotification);
    holder->setVisible (true);
    return *holder;
}
