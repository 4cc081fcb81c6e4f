// The guide and release-note dialogs' slots over the editor: the dialogs are made by their own code,
// which hands them in here; closing lets go of them and hands the screen back.
#include "editor/QuillotoneAudioProcessorEditor.h"

void QuillotoneAudioProcessorEditor::showGuideDialog (std::unique_ptr<juce::Component> dialog)
{
    hidePluginEditorsForModal();
    dismissOverlay (guideDialog);
    guideDialog = std::move (dialog);
    if (guideDialog == nullptr)
        return;
    addAndMakeVisible (*guideDialog);
    guideDialog->setBounds (getLocalBounds());
    guideDialog->toFront (true);
}

void QuillotoneAudioProcessorEditor::closeGuideDialog()
{
    dismissOverlay (guideDialog);
    // Also without a guide: whatever hid the plug-in's editor for it is over.
    showPluginEditorsAfterModal();
}

void QuillotoneAudioProcessorEditor::showWhatsNewDialog (std::unique_ptr<juce::Component> dialog)
{
    dismissOverlay (whatsNewDialog);
    whatsNewDialog = std::move (dialog);
    if (whatsNewDialog == nullptr)
        return;
    addAndMakeVisible (*whatsNewDialog);
    whatsNewDialog->setBounds (getLocalBounds());
    whatsNewDialog->toFront (true);
}

void QuillotoneAudioProcessorEditor::closeWhatsNewDialog()
{
    dismissOverlay (whatsNewDialog);
}
