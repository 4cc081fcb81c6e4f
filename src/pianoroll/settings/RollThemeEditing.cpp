// The roll's side of the theme colour editor: the slot editor's results shown at once, and the
// hex field over the theme panel.

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/panels/DesignPanelRoll.h"

void PianoRollEditor::selectThemeColourSlot (int slot)
{
    closeThemeHexField (false);
    themeSlots.selectSlot (slot);
    repaint();
}

void PianoRollEditor::applyPickedThemeColour (juce::uint32 argb)
{
    themeSlots.applyPickedColour (argb);
    syncNoteDesignWithTheme();
    repaint();
}

void PianoRollEditor::setEditedThemeGradient (std::vector<ColourStop> stops)
{
    themeSlots.setEditedGradient (std::move (stops));
    syncNoteDesignWithTheme();
    repaint();
}

void PianoRollEditor::openThemeHexField (juce::Rectangle<int> area)
{
    closeThemeHexField (false);
    themeHexField = std::make_unique<juce::TextEditor> ("themeHex");
    const auto hsb = themeSlots.edited;
    const auto colour = juce::Colour::fromHSV (hsb.hue, hsb.saturation, hsb.brightness, 1.0f);
    themeHexField->setInputRestrictions (9, "#0123456789abcdefABCDEF");
    themeHexField->setText ("#" + colour.toDisplayString (false), juce::dontSendNotification);
    themeHexField->selectAll();
    themeHexField->setBounds (area);
    juce::Component::SafePointer<PianoRollEditor> self (this);
    themeHexField->onReturnKey = [self]
    {
        if (self != nullptr)
            self->closeThemeHexField (true);
    };
    themeHexField->onEscapeKey = [self]
    {
        if (self != nullptr)
            self->closeThemeHexField (false);
    };
    addAndMakeVisible (*themeHexField);
    themeHexField->grabKeyboardFocus();
}

void PianoRollEditor::closeThemeHexField (bool apply)
{
    if (themeHexField == nullptr)
        return;
    if (apply)
        if (const auto colour = quillotone::parseThemeHexColour (themeHexField->getText()))
        {
            themeSlots.setEditedColourHsb (*colour);
            applyPickedThemeColour (*colour);
            if (themeSlots.target == 6) // the playhead slot recolours the roll's playhead at once
            {
                viewValues.playheadColour = *colour;
                quillotone::designpanel::displayValuesChanged (*this);
            }
            if (auto* top = getTopLevelComponent())
                top->repaint();
        }
    // The field may be closing from inside its own key callback: it is deleted after that returns.
    removeChildComponent (themeHexField.get());
    juce::MessageManager::callAsync ([field = std::shared_ptr<juce::TextEditor> (themeHexField.release())] {});
    repaint();
}
