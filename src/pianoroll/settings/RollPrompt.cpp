// The roll's text prompt: the house-style confirm dialog with a name field laid over the whole
// roll. Its answer reaches the caller only while the roll still exists.

#include "pianoroll/PianoRollEditor.h"

#include "dialogs/ConfirmDialog.h"

void PianoRollEditor::showConfirmDialog (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                                         const juce::String& initialText, const juce::String& fieldLabel,
                                         std::function<void (const juce::String&)> onConfirm)
{
    closeConfirmDialog();
    confirmDialog = quillotone::makeConfirmDialog (title, message, confirmText, false);
    confirmDialog->showNamePrompt (initialText, fieldLabel);
    juce::Component::SafePointer<PianoRollEditor> self (this);
    confirmDialog->onResult = [self, onConfirm] (bool confirmed)
    {
        if (self == nullptr)
            return;
        const auto text = self->confirmDialog != nullptr ? self->confirmDialog->getNamePromptText() : juce::String();
        self->closeConfirmDialog();
        if (confirmed && onConfirm)
            onConfirm (text);
        self->repaint();
    };
    addAndMakeVisible (*confirmDialog);
    confirmDialog->setBounds (getLocalBounds());
    confirmDialog->toFront (true);
}

void PianoRollEditor::closeConfirmDialog()
{
    // Out of the slot first, so a close from inside the dialog's own handler finds it empty; the
    // dialog is deleted once its handler has returned.
    quillotone::closeDialogSlot (*this, confirmDialog);
}
