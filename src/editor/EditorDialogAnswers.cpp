// The answers of the editor's small dialogs and of the detached instrument window's buttons. The
// guide and release-note dialogs and the detached window are shown by their own code, which puts
// them in the slots here; the answers only close, save and hand back.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "settings/AppSettings.h"

namespace
{
    // The slot lets go at once; the dialog itself goes once the handler that asked has returned.
    void retire (QuillotoneAudioProcessorEditor& editor, std::unique_ptr<juce::Component>& slot)
    {
        if (slot == nullptr)
            return;
        editor.removeChildComponent (slot.get());
        auto* dialog = slot.release();
        juce::MessageManager::callAsync ([dialog] { delete dialog; });
    }
} // namespace

void QuillotoneAudioProcessorEditor::showGuideDialog (std::unique_ptr<juce::Component> dialog)
{
    hostedPanel.hideForModal();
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
    hostedPanel.showAfterModal();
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

bool QuillotoneAudioProcessorEditor::toggleDetachedSynthOnTop()
{
    auto& settings = AppSettings::instance();
    settings.detachedSynthOnTop = !settings.detachedSynthOnTop;
    // Saved even when the window has gone meanwhile: the next one opens that way.
    settings.save();
    if (auto* window = detachedSynthWindow.getComponent())
        window->setAlwaysOnTop (settings.detachedSynthOnTop);
    return settings.detachedSynthOnTop;
}

void QuillotoneAudioProcessorEditor::detachedSpaceLockChanged()
{
    // The window's own button has switched and saved "synthSpaceLock"; the views follow it.
    if (synthStrip != nullptr)
        synthStrip->refresh();
    builtInShell.repaint();
}
