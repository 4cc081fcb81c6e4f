// Closing the editor: first everything that could still call into it is detached, then its state
// goes back into the processor for the next editor, then the children are dismantled. The
// processor lives on and may open another editor at any time.
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/loop/PerfTrace.h"

#include "ui/PlatformWindowing.h"
#include "processor/QuillotoneAudioProcessor.h"

QuillotoneAudioProcessorEditor::~QuillotoneAudioProcessorEditor()
{
    // An open header pop-up closes with the editor (its modal owner deletes it later) and lets go of
    // the look it is drawn with.
    if (auto* box = headerCallOut.getComponent())
    {
        box->setLookAndFeel (nullptr);
        box->exitModalState (0);
        removeChildComponent (box);
    }
    // 1. Nothing asks the audio thread for scope frames any more.
    headerScope.stopScope();
    headerScope.setProcessor (nullptr);
    processor.setScopeActive (false);
    // 2. The processor asks the editor nothing more.
    processor.editBlockedQuery = nullptr;
    // 3. No MIDI device of the program delivers to the processor's receiver through this editor.
    detachMidiInputCallbacks();
    // 4. The mixer and the side panel pulse no more and let go of the strip's controls.
    mixerPanel.pulse = nullptr;
    sidePanel.learnPulse = nullptr;
    mixerPanel.clearControls();
    sidePanel.clearControls();
    mixerPanel.repaint();
    // 5. The processor has no flag the roll reads and no pending fix of recorded notes yet.
    // 6. No timer of the editor fires from here on, and the pointer moves no plug-in window.
    if (zOrderListener != nullptr)
        removeMouseListener (zOrderListener.get());
    stopTimer();
    dragFlush.stopTimer();
    // 7. A running render stops and its thread is joined; the processor gets its output back. The
    // same for a running MPE check. Their hidden plug-in copies go here, before the program can
    // unload the plug-ins' code.
    if (renderJob != nullptr)
        renderJob->cancelAndJoin();
    mpeCheckJob.cancelAndJoin();
    // 8. The game controller stops delivering to this editor.
    if (gamepadStarted)
    {
        auto& pad = quillotone::GamepadManager::getInstance();
        pad.onState = nullptr;
        pad.stop();
        gamepadStarted = false;
    }
    // 9. The voice strip ends the live voice analysis and a running take.
    voiceStrip = nullptr;
    voiceSettings = nullptr;
    // 9. The voice takes stop a running take and take their frame callback away while the roll
    // they print into still exists.
    voiceTakes = nullptr;
    // 10. The editor's state, for the next editor of this processor.
    storeEditorState();
    // 11. Neither the processor, the hosted synth nor the roll can call into the editor.
    auto& host = processor.getSynthHost();
    host.onBeforeRelease = nullptr;
    host.onAudioFault = nullptr;
    pianoRoll.onStatusMessage = nullptr;
    pianoRoll.onOpenSketchFile = pianoRoll.onOpenNotesClip = pianoRoll.onAudioScan = nullptr;
    pianoRoll.editorRequests = {};
    hostedPanel.onSynthButton = nullptr;
    hostedPanel.onPluginFileChosen = nullptr;
    auto& keys = pianoRoll.getKeys();
    keys.saveAction = nullptr;
    keys.transport = nullptr;
    keys.showToast = nullptr;
    // 12. The hosted plug-in's own window closes before its strip goes.
    if (synthStrip != nullptr)
        synthStrip->closePluginEditor();
    synthStrip = nullptr;
    hostedPanel.clearPluginEditor();
    hostedPanel.destroyFloatWindow();
    mixerPanel.closeAllEditors();
    closeVideoWindow (false);
    // 13. The panels' glow ends.
    pulseOn = false;
    // 14. The children leave, last first; the editor leaves the desktop and its parent.
    removeAllChildren();
    setLookAndFeel (nullptr);
    if (isOnDesktop())
        removeFromDesktop();
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    // 15. The members go in the reverse order of their declaration: the roll first.
}

void QuillotoneAudioProcessorEditor::detachMidiInputCallbacks()
{
    std::shared_ptr<StandaloneMidiInputs> inputs = midiInputsForTests;
    if (inputs == nullptr)
    {
        if (!PlatformWindowing::get().isStandalone())
            return;
        auto* manager = QuillotoneAudioProcessor::getStandaloneDeviceManager();
        if (manager == nullptr)
            return;
        inputs = makeDeviceManagerMidiInputs (*manager);
    }
    for (const auto& id : inputs->availableIdentifiers())
        inputs->removeCallback (id, &processor.getMidiInputPorts());
}

void QuillotoneAudioProcessorEditor::storeEditorState()
{
    auto& sketch = processor.getSketchSettings();
    sketch.uiTab = activeTab;
    const auto& view = pianoRoll.getView();
    sketch.viewScrollX = view.scrollX;
    sketch.viewScrollY = view.scrollY;
    sketch.viewZoomX = view.zoomX;
    sketch.viewZoomY = view.zoomY;
    auto& state = pianoRoll.getState();
    sketch.exprPanelOpen = state.expressionPanelOpen;
    sketch.uiFollow = pianoRoll.getFollowMode();
}
