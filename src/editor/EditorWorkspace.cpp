// The File menu's two confirmations and the New Workspace reset.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "pianoroll/core/RollGeometry.h"
#include "processor/QuillotoneAudioProcessor.h"

void QuillotoneAudioProcessorEditor::showConfirm (std::unique_ptr<ConfirmDialog> dialog, std::function<void (bool)> onAnswer)
{
    closeConfirm();
    confirmDialog = std::move (dialog);
    confirmDialog->onResult = [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this), onAnswer] (bool yes)
    {
        // The dialog goes after its own handler has returned.
        juce::MessageManager::callAsync ([safe, onAnswer, yes]
        {
            if (safe == nullptr)
                return;
            safe->closeConfirm();
            onAnswer (yes);
        });
    };
    addAndMakeVisible (*confirmDialog);
    confirmDialog->setBounds (0, 0, getWidth(), getHeight());
    confirmDialog->toFront (true);
    confirmDialog->grabKeyboardFocus();
}

void QuillotoneAudioProcessorEditor::closeConfirm()
{
    if (confirmDialog == nullptr)
        return;
    removeChildComponent (confirmDialog.get());
    confirmDialog.reset();
}

void QuillotoneAudioProcessorEditor::confirmClearScans()
{
    showConfirm (std::make_unique<ConfirmDialog> ("Clear all scan layers?",
                                                  "Every spectrogram layer in this session will be removed. Your notes and synth are not affected.",
                                                  "Clear All", true, "Cancel"),
                 [this] (bool yes)
                 {
                     if (!yes)
                         return;
                     processor.scanLayers.clear();
                     pianoRoll.repaint();
                 });
}

void QuillotoneAudioProcessorEditor::confirmNewWorkspace()
{
    hidePluginEditorsForModal();
    showConfirm (std::make_unique<ConfirmDialog> ("New Workspace?",
                                                  "Clears all notes, curves, expression lanes and trigger cues, and unloads the hosted synth. "
                                                  "Cannot be undone.",
                                                  "New Workspace", true, "Cancel"),
                 [this] (bool yes)
                 {
                     showPluginEditorsAfterModal();
                     if (yes)
                         resetWorkspace();
                 });
}

void QuillotoneAudioProcessorEditor::resetWorkspace()
{
    auto& notes = processor.getLiveSequence();
    // 1. One 16-beat pattern, bound to the live notes, and nothing in it.
    processor.getPatternBank().resetToDefault (16.0);
    processor.ensureBoundPattern();
    // The roll shows the bank's first pattern with notes to show (the one bound to the live notes).
    for (const auto& pattern : processor.getPatternBank().patterns())
        if (pattern != nullptr && pattern->sequence != nullptr)
        {
            showPatternInRoll (pattern->id, 0.0);
            break;
        }
    processor.getPatternBank().freeRetired();
    notes.clearNotes();
    pianoRoll.resyncFromSequence();

    // 2. The view back to the start, an open-ended sketch, no loop or recording marks, stopped.
    auto& view = pianoRoll.getView();
    view.canvasLengthBeats = view.canvasHighWater = 64;
    view.scrollX = 0.0f;
    view.zoomX = juce::jlimit (1.0f, 8.0f, view.zoomX);
    auto& state = pianoRoll.getState();
    state.explicitSketchLength = -1.0;
    state.explicitSketchLengthSet = false;
    state.unbounded = true;
    quillotone::clearLoopMarkers (state);
    state.loopStart = 0.0;
    state.loopRangeSet = state.loopOn = false;
    processor.stopInternalTransport();
    processor.setInternalPosition (-1.0);

    // 3. The loop: wrap over the whole open sketch, the region off.
    auto& sketch = processor.getSketchSettings();
    sketch.loopStartBar = 1.0;
    state.playbackStartBar = state.startBar = 1.0; // the roll's copy, which the editor's tick writes back
    sketch.loopEndBeat = -1.0;
    sketch.loopEndManual = false;
    sketch.loopWrapStart = 0.0;
    processor.setLoopWrapRange (0.0, 999999.0);
    processor.setLoopRange (false, 0.0, -1.0);

    // 4. No lanes, scans or cues.
    notes.setCCLanes ({});
    state.ccLanesArmed.clear();
    processor.scanLayers.clear();
    processor.getTriggerCues().clear();
    processor.publishTriggerState();

    // 5. The hosted synth closes, its panel's editor first.
    if (synthStrip != nullptr)
        synthStrip->closePluginEditor();
    hostedPanel.clearPluginEditor();
    processor.getSynthHost().unloadPlugin();

    // 6. Every FX slot emptied (each clear takes the chain's slot lock).
    auto& fx = processor.getFxChain();
    for (int slot = 0; slot < quillotone::FxChain::numSlots; ++slot)
        fx.clearSlot (slot);
    processor.updateFxChainLatency();

    // 7. The built-in synth, no parameter mappings.
    processor.setRequestedInstrumentKind (quillotone::instrumentKindSynth);
    processor.clearParamMappings();
    paramStrip.refreshParamNames ([this] (int slot) { return processor.getMappedParameterName (slot); });
    paramStrip.setTarget ("Quillotone Synth", "Fully MPE compatible out of the box", 0);
    updateHostedSynthLabel();

    // 8. The instrument view, when it shows, turns to the built-in synth's page in the same place.
    if (!pianoRoll.isVisible())
    {
        const auto area = hostedPanel.getBounds();
        hostedPanel.setVisible (false);
        builtInShell.showPage (BuiltInSynthShell::synthPage);
        builtInShell.setBounds (area);
        rehomeSynthControls();
        paramStrip.setVisible (false);
        if (synthStrip != nullptr)
            synthStrip->setVisible (false);
    }
    updateSynthTabLabel (activeTab == synthViewTab ? juce::String ("Piano Roll") : soundingInstrumentName());

    // 9. No file, a new sketch identity, and what is there now counts as saved.
    fileActions->forgetCurrentSketch();
    processor.startNewSketch();

    // 10.
    pianoRoll.repaint();
    repaint();
}
