// The guide and release-note dialogs' slots over the editor: the dialogs are made by their own code,
// which hands them in here; closing lets go of them and hands the screen back.
#include "editor/QuillotoneAudioProcessorEditor.h"


namespace
{
    // The slot lets go at once; the dialog itself goes once the handler that asked has returned.
    void retire (QuillotoneAudioProcessorEditor& editor, std::unique_ptr<juce::Component>& slot)
    {
        if (slot == nullptr)
            return;
        editor.removeChildComponent (slot.get());
        // Owned by the posted call, so a call dropped at shutdown still deletes it.
        std::shared_ptr<juce::Component> dialog (slot.release());
        juce::MessageManager::callAsync ([dialog] {});
    }
} // namespace

void QuillotoneAudioProcessorEditor::showGuideDialog (std::unique_ptr<juce::Component> dialog)
{
    hidePluginEditorsForModal();
    retire (*this, guideDialog);
    guideDialog = std::move (dialog);
    if (guideDialog == nullptr)
        return;
    addAndMakeVisible (*guideDialog);
    guideDialog->setBounds (getLocalBounds());
    guideDialog->toFront (true);
}

void QuillotoneAudioProcessorEditor::closeGuideDialog()
{
    retire (*this, guideDialog);
    // Also without a guide: whatever hid the plug-in's editor for it is over.
    showPluginEditorsAfterModal();
}

void QuillotoneAudioProcessorEditor::showWhatsNewDialog (std::unique_ptr<juce::Component> dialog)
{
    retire (*this, whatsNewDialog);
    whatsNewDialog = std::move (dialog);
    if (whatsNewDialog == nullptr)
        return;
    addAndMakeVisible (*whatsNewDialog);
    whatsNewDialog->setBounds (getLocalBounds());
    whatsNewDialog->toFront (true);
}

void QuillotoneAudioProcessorEditor::closeWhatsNewDialog()
{
    retire (*this, whatsNewDialog);
}
