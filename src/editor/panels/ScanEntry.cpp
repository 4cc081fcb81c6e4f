// The Scan Audio entry over the editor and the render's progress and result frames: each frame
// in its own slot, every callback through a weak reference to the editor.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "editor/panels/ScanEntryComp.h"
#include "hosting/SynthHost.h"
#include "pianoroll/core/RollGeometry.h"
#include "processor/QuillotoneAudioProcessor.h"

namespace
{
    using SafeEditor = juce::Component::SafePointer<QuillotoneAudioProcessorEditor>;
}

void QuillotoneAudioProcessorEditor::showHouseModal (std::unique_ptr<HouseModal>& slot, std::unique_ptr<HouseModal> modal)
{
    // Closing comes first because it may bring the plug-in editors back; the hide that follows
    // then has the last word.
    closeHouseModal (slot);
    // The plug-in's native editor would stay on top of the frame.
    hidePluginEditorsForModal();
    slot = std::move (modal);
    slot->setVisible (true);
    addChildComponent (*slot);
    slot->setBounds (getLocalBounds());
    slot->toFront (true);
}

// An empty slot is a no-op, so a second close of the same frame does no harm.
void QuillotoneAudioProcessorEditor::closeHouseModal (std::unique_ptr<HouseModal>& slot)
{
    if (slot == nullptr)
        return;
    // The call may come from inside the frame's own click or its body's button.
    dismissOverlay (slot);
    // Tested after the dismissal, so the frames that are left decide: while another slot is filled
    // or the export panel covers the editor, the plug-in editors stay hidden.
    if (scanAudioModal == nullptr && audioResultModal == nullptr && renderProgressModal == nullptr && guideDialog == nullptr
        && !exportModalCovering)
        showPluginEditorsAfterModal();
}

// The export panel has no slot of its own here. Its open flag is compared with the last state
// seen, so repeated calls without a change do nothing.
void QuillotoneAudioProcessorEditor::followExportModal()
{
    const bool open = pianoRoll.getPanels().exportModalOpen;
    if (open == exportModalCovering)
        return;
    // closeHouseModal reads this flag too, which keeps the plug-in editors hidden when a frame
    // closes under an open export panel.
    exportModalCovering = open;
    if (open)
        hidePluginEditorsForModal();
    else if (scanAudioModal == nullptr && audioResultModal == nullptr && renderProgressModal == nullptr && guideDialog == nullptr)
        showPluginEditorsAfterModal();
}

void QuillotoneAudioProcessorEditor::closeScanAudioModal() { closeHouseModal (scanAudioModal); }
void QuillotoneAudioProcessorEditor::closeAudioResultModal() { closeHouseModal (audioResultModal); }
void QuillotoneAudioProcessorEditor::closeRenderProgressModal() { closeHouseModal (renderProgressModal); }

// Busy starts before a job exists (renderPreparing) and also covers a render reported by the
// optional callback; an unset callback counts as not running.
bool QuillotoneAudioProcessorEditor::isRenderBusy() const
{
    return renderPreparing || (renderJob != nullptr && renderJob->isRunning()) || (isAudioRenderRunning && isAudioRenderRunning());
}

void QuillotoneAudioProcessorEditor::cancelRender()
{
    // Set even without a job, since a render already counts as busy while it is being prepared.
    renderCancelRequested = true;
    if (renderJob != nullptr)
        renderJob->requestCancel();
}

void QuillotoneAudioProcessorEditor::openScanEntry()
{
    if (isRenderBusy())
    {
        showToast ("A render is already running", "Wait for it to finish or cancel it");
        return;
    }
    if (activeTab != pianoRollTab)
        setActiveTab (pianoRollTab);
    const bool canRender = processor.getSynthHost().isReady() || processor.hasBuiltInInstrument();
    const double length = quillotone::getSketchLengthBeats (pianoRoll.getView(), pianoRoll.getState(), pianoRoll.getLocalNotes(), false);
    // A length of 100000 beats or more is taken as no loop. The stored range then returns to 0, so
    // a loop chosen earlier does not carry over.
    const bool loopAvailable = length < 100000.0;
    if (!loopAvailable)
        scanRangeMode = 0;
    const bool hasLayers = !processor.scanLayers.layers.empty();

    auto entry = std::make_unique<quillotone::ScanEntryComp> (canRender, loopAvailable, hasLayers, &scanRangeMode, &scanReplaceLayer);
    const SafeEditor safe (this);
    entry->onRenderCurrentTrack = [safe]
    {
        if (safe == nullptr)
            return;
        safe->closeScanAudioModal();
        safe->startAudioExportRender (true);
    };
    entry->onLoadFile = [safe]
    {
        if (safe == nullptr)
            return;
        safe->closeScanAudioModal();
        safe->showScanAudioDialog();
    };
    entry->onFileDropped = [safe] (const juce::File& file)
    {
        if (safe == nullptr)
            return;
        safe->closeScanAudioModal();
        safe->getPianoRoll().beginAudioScan (file);
    };
    auto modal = std::make_unique<HouseModal> ("Scan Audio", std::move (entry), juce::String(), "Close");
    // The result flag is ignored: the range and layer choices are written at each click, so
    // closing has nothing to apply or undo.
    modal->onResult = [safe] (bool)
    {
        if (safe != nullptr)
            safe->closeScanAudioModal();
    };
    showHouseModal (scanAudioModal, std::move (modal));
}
