/*
 * Builds the numeric field on the first call and only refreshes it afterwards. The holder decides
 * which: the limits, font and colours are applied while it is empty, so a different maxChars or
 * fontHeight passed later has no effect until the holder has been reset.
 */
#include "ui/InlineNumberEditor.h"

#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"

juce::TextEditor& showInlineNumberEditor (juce::Component& parent, std::unique_ptr<juce::TextEditor>& holder,
                                          const juce::String& name, double value, int maxChars, float fontHeight)
{
    if (holder == nullptr)
    {
        holder = std::make_unique<juce::TextEditor> (name);
        holder->setMultiLine (false);
        holder->setInputRestrictions (maxChars, "0123456789.");
        holder->setJustification (juce::Justification::centred);
        holder->setFont (juraMediumFont (fontHeight));
        holder->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0E1220u));
        holder->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF334155u));
        holder->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (PianoColors::accent()));
        holder->setColour (juce::TextEditor::textColourId, juce::Colours::white);
        parent.addAndMakeVisible (*holder);
    }
    // Runs on every call, so whatever is half typed in an open field is replaced; 3.14159 shows as
    // 3.14.
    holder->setText (juce::String (value, 2), juce::sendNotification);
    holder->setVisible (true);
    return *holder;
}
