// The hosted plug-ins' editors hidden around the editor's own modal panels and menus: the roll
// strip's editor window and the synth view's docked one (a native window would cover the panel).
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "editor/HostedSynthStrip.h"

void QuillotoneAudioProcessorEditor::hidePluginEditorsForModal()
{
    if (synthStrip != nullptr)
        synthStrip->hidePluginEditor();
    hostedPanel.hideForModal();
}

void QuillotoneAudioProcessorEditor::showPluginEditorsAfterModal()
{
    if (synthStrip != nullptr)
        synthStrip->showPluginEditor();
    hostedPanel.showAfterModal();
}

int QuillotoneAudioProcessorEditor::hostedPanelInset (float scale)
{
    return juce::jmax (28, juce::roundToInt (28.0f * scale));
}
