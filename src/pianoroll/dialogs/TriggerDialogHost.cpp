// The roll's side of the MIDI trigger dialog: what it copies in on opening, what every edit and
// the closing hand back to the processor, and the move between the roll and the pop-out window.
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/dialogs/MidiTriggerDialog.h"
#include "pianoroll/dialogs/TriggerPopoutWindow.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "ui/UiScale.h"

#include <algorithm>
#include <limits>

namespace
{
    // Put into the dialog when its list is empty, so that there is at least one cue to edit. It
    // lives in the dialog's copy until an edit or the closing stores the list.
    quillotone::TriggerCue defaultTriggerCue()
    {
        quillotone::TriggerCue cue;
        cue.note = 60;
        cue.beat = 0.0;
        cue.endBeat = -1.0;
        cue.allOctaves = 1;
        cue.anyKey = 1;
        cue.enabled = 1;
        cue.colorIndex = 0;
        cue.loopDur = -1.0;
        cue.loopBack = -1.0;
        cue.sync = 0;
        cue.name = "Trigger 1";
        return cue;
    }

    // The cues and the three switches into the processor (the learn index is handed over apart).
    void storeTriggerState (QuillotoneAudioProcessor& p, const quillotone::MidiTriggerDialog& d)
    {
        p.getTriggerCues() = d.cues;
        auto& sketch = p.getSketchSettings();
        sketch.triggerEnabled = d.triggerEnabled;
        sketch.triggerLoopWhileHeld = d.loopWhileHeld;
        sketch.triggerTieAtLoop = d.tieAtLoop;
        // The two loop switches are held both in the sketch settings and in the trigger block, so
        // the pairs must be written together or they would disagree. The enabled switch has no
        // field here; the callers turn it into the playback mode.
        auto& block = p.getTriggerBlock();
        block.loopWhileHeld.store (d.loopWhileHeld);
        block.tieAtLoop.store (d.tieAtLoop);
    }
} // namespace

void PianoRollEditor::toggleTriggerDialog()
{
    // The same call opens and closes: with a dialog present, docked or floating, it goes through
    // closeTriggerDialog, which also stores its state.
    if (triggerDialog != nullptr)
    {
        closeTriggerDialog();
        return;
    }
    triggerDialog = std::make_unique<quillotone::MidiTriggerDialog>();
    auto& d = *triggerDialog;
    if (processor != nullptr)
    {
        // The dialog edits copies. Nothing it changes reaches the processor before
        // applyTriggerDialog or closeTriggerDialog writes it back.
        d.cues = processor->getTriggerCues();
        const auto& sketch = processor->getSketchSettings();
        d.triggerEnabled = sketch.triggerEnabled;
        d.loopWhileHeld = sketch.triggerLoopWhileHeld;
        d.tieAtLoop = sketch.triggerTieAtLoop;
        d.sketchLengthBeats = quillotone::getSketchLengthBeats (view, state, model.localNotes, isPlaying());
        // Bars count from 1 and beats from 0: with 4 beats to the bar, a start at bar 3 gives beat
        // 4 * (3 - 1) = 8.
        d.playbackStartBeat = view.beatsPerBar() * (state.playbackStartBar - 1.0);
        d.processor = processor;
    }
    if (d.cues.empty())
        d.cues.push_back (defaultTriggerCue());

    // The callbacks hold a SafePointer, which turns null when the roll is deleted, so a late call
    // does nothing.
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    d.onClose = [safe] { if (safe != nullptr) safe->closeTriggerDialog(); };
    d.onPopOut = [safe]
    {
        if (safe == nullptr)
            return;
        // The window's existence is what tells floating from docked, so one callback serves both
        // directions.
        if (safe->triggerPopoutWindow != nullptr)
            safe->dockTriggerDialog();
        else
            safe->popOutTriggerDialog();
    };
    d.onChanged = [safe] { if (safe != nullptr) safe->applyTriggerDialog(); };
    d.getSelectionRange = [safe]
    {
        return safe != nullptr ? safe->getTriggerSelectionRange() : std::pair<double, double> (-1.0, -1.0);
    };
    // The ruler edits the same cues while the dialog is open.
    panels.topBar.triggerList = &d;

    // addChildComponent leaves the visible flag as it is, so the dialog has to be made visible
    // itself.
    d.setVisible (true);
    addChildComponent (d);
    placeDockedTriggerDialog();
    d.toFront (false);
    repaint();
}

void PianoRollEditor::placeDockedTriggerDialog()
{
    // Needs a dialog in triggerDialog; both callers make sure of it first.
    auto& d = *triggerDialog;
    d.updateSize();
    const int w = juce::roundToInt (currentUiScaleFactor() * 492.0f);
    // Leaves 52 px to the roll's right edge and centres vertically: at scale 1 in a roll 1200 px
    // wide, w is 492 and x is 656. The height is read after updateSize, which has to come first.
    d.setBounds (getWidth() - w - 52, (getHeight() - d.getHeight()) / 2, w, d.getHeight());
}

void PianoRollEditor::applyTriggerDialog()
{
    if (processor == nullptr || triggerDialog == nullptr)
        return;
    const auto& d = *triggerDialog;
    storeTriggerState (*processor, d);
    // A new learn target (or none) makes any key captured for the previous one stale.
    if (d.learnCueIndex >= 0)
    {
        // This runs for every edit, so an unchanged target is left armed instead of being armed
        // again.
        if (processor->getArmedCueLearn() != d.learnCueIndex)
            processor->armCueLearn (d.learnCueIndex);
    }
    else if (processor->getArmedCueLearn() >= 0)
        processor->cancelCueLearn();
    // Publishing follows the storing and the learn change, so that it works from the new state.
    processor->publishTriggerState();
    // Mode 1 is also needed while a cue waits for its key with the triggers switched off.
    panels.topBar.playbackMode = (d.triggerEnabled || d.learnCueIndex >= 0) ? 1 : 0;
    processor->setPlaybackMode (panels.topBar.playbackMode);
    repaint();
}

void PianoRollEditor::closeTriggerDialog()
{
    if (triggerDialog == nullptr)
        return;
    // A floating window lets go of the dialog before either of them is closed, since the dialog is
    // only its guest.
    if (triggerPopoutWindow != nullptr)
    {
        triggerPopoutWindow->clearContentComponent();
        triggerPopoutWindow->setVisible (false);
        triggerPopoutWindow->onClose = nullptr;
        quillotone::closeDialogSlot (*this, triggerPopoutWindow);
    }
    if (processor != nullptr)
    {
        const auto& d = *triggerDialog;
        // Stored on closing too, so that a default cue nobody edited is kept.
        storeTriggerState (*processor, d);
        processor->cancelCueLearn(); // the wait for a key ends and a key already caught is dropped
        processor->publishTriggerState();
        // The learn has just been cancelled, so here the enabled switch alone decides the mode.
        panels.topBar.playbackMode = d.triggerEnabled ? 1 : 0;
        processor->setPlaybackMode (panels.topBar.playbackMode);
    }
    // The top bar holds a plain pointer to the dialog and must drop it before the dialog goes.
    panels.topBar.triggerList = nullptr;
    triggerDialog->onClose = triggerDialog->onPopOut = triggerDialog->onChanged = nullptr;
    quillotone::closeDialogSlot (*this, triggerDialog);
    repaint();
}

void PianoRollEditor::popOutTriggerDialog()
{
    if (triggerDialog == nullptr || triggerPopoutWindow != nullptr)
        return;
    auto& d = *triggerDialog;
    removeChildComponent (&d);
    d.poppedOut = true;

    auto window = std::make_unique<quillotone::TriggerPopoutWindow> (AppSettings::instance().detachedSynthOnTop);
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    // The window's close button docks the dialog again; the dialog's own onClose is what ends it.
    window->onClose = [safe] { if (safe != nullptr) safe->dockTriggerDialog(); };
    triggerPopoutWindow = std::move (window);
    // The window takes its size from the dialog (the true) without owning it. centreWithSize below
    // relies on that size.
    triggerPopoutWindow->setContentNonOwned (&d, true);
    triggerPopoutWindow->addToDesktop (triggerPopoutWindow->getDesktopWindowStyleFlags());
    triggerPopoutWindow->centreWithSize (triggerPopoutWindow->getWidth(), triggerPopoutWindow->getHeight());
    d.setVisible (true);
    triggerPopoutWindow->setVisible (true);
    triggerPopoutWindow->toFront (false);
    repaint();
}

void PianoRollEditor::dockTriggerDialog()
{
    if (triggerPopoutWindow == nullptr)
        return;
    // The window gives up the dialog before the roll takes it back as a child.
    triggerPopoutWindow->clearContentComponent();
    triggerPopoutWindow->setVisible (false);
    if (triggerDialog != nullptr)
    {
        auto& d = *triggerDialog;
        d.poppedOut = false;
        d.setVisible (true);
        addChildComponent (d);
        placeDockedTriggerDialog();
        d.toFront (false);
    }
    triggerPopoutWindow->onClose = nullptr;
    // Usually reached from the window's own close button: it goes once that call has returned.
    quillotone::closeDialogSlot (*this, triggerPopoutWindow);
    repaint();
}

std::pair<double, double> PianoRollEditor::getTriggerSelectionRange()
{
    // A range marked on the ruler wins over selected notes; an empty or reversed one is passed
    // over.
    const auto& range = state.rulerRange;
    if (range.active && range.end > range.start)
        return { range.start, range.end };
    const auto& selection = state.selection;
    if (!selection.empty() && processor != nullptr)
    {
        // Starting from the opposite extremes lets the first selected note set both ends. Notes at
        // beat 4 (length 1) and beat 6 (length 2) give 4 to 8.
        double lo = std::numeric_limits<double>::max(), hi = -std::numeric_limits<double>::max();
        for (const auto& n : sequence->getNotes())
            if (selection.isSelected (n.id))
            {
                lo = std::min (lo, n.startBeat);
                hi = std::max (hi, n.startBeat + n.lengthBeats);
            }
        // With no selected note found in the sequence, lo is still the huge start value and the
        // test fails.
        if (lo < 1e9 && hi > lo)
            return { lo, hi };
    }
    // The pair of -1.0 stands for no range, the same answer the dialog gets when the roll is gone.
    return { -1.0, -1.0 };
}
