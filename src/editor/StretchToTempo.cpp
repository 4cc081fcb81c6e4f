// Stretching the sketch to a new tempo: the panel over the roll and the stretch itself (notes, CC
// lanes, cues and the explicit length keep their length in seconds).
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "dialogs/StretchTempoPanel.h"
#include "ui/PlatformWindowing.h"
#include "ui/UiScale.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <cmath>

void QuillotoneAudioProcessorEditor::showRollView()
{
    if (activeTab == pianoRollTab && pianoRoll.isVisible())
        return;
    // The one switch between the views: the synth view's panels go out of the way too.
    setActiveTab (pianoRollTab);
}

void QuillotoneAudioProcessorEditor::exportMpeFile()
{
    noteFileActions->exportMpeSketch();
}

void QuillotoneAudioProcessorEditor::handleExportPrompt (juce::Component::SafePointer<QuillotoneAudioProcessorEditor> editor,
                                                         int result)
{
    if (editor == nullptr)
        return;
    if (result == 1)
        editor->exportMpeFile();
    else if (result == 2)
    {
        editor->showRollView();
        auto& panels = editor->pianoRoll.getPanels();
        panels.exportModalOpen = true;
        panels.exportModalTab = 0;
        editor->pianoRoll.repaint();
    }
}

void QuillotoneAudioProcessorEditor::showStretchToBpmPanel()
{
    showRollView();
    pianoRoll.openFromToFields (processor.getTempoBpm());
}

void QuillotoneAudioProcessorEditor::openStretchPanelAt (double bpm)
{
    closeStretchPanel();
    const bool standalone = PlatformWindowing::get().isStandalone();
    stretchPanel = std::make_unique<StretchTempoPanel> (bpm, standalone, currentUiScaleFactor());
    stretchPanel->onStretch = [this] (double from, double to, bool apply) { stretchMidiToBpm (from, to, apply); };
    stretchPanel->onClosed = [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this)]
    {
        // Posted: the panel's own button is still in its click when this comes.
        juce::MessageManager::callAsync ([safe]
        {
            if (safe != nullptr)
                safe->closeStretchPanel();
        });
    };
    pianoRoll.getPanels().stretchOpen = true;
    pianoRoll.addAndMakeVisible (*stretchPanel);
    stretchPanel->setBounds (pianoRoll.getLocalBounds());
    stretchPanel->getToField().grabKeyboardFocus();
    pianoRoll.repaint();
}

void QuillotoneAudioProcessorEditor::closeStretchPanel()
{
    if (stretchPanel == nullptr)
        return;
    stretchPanel.reset();
    pianoRoll.getPanels().stretchOpen = false;
    pianoRoll.repaint();
    pianoRoll.grabKeyboardFocus();
}

void QuillotoneAudioProcessorEditor::stretchMidiToBpm (double from, double to, bool applyTempo)
{
    // The fields take 0: a ratio of 0 or infinity would collapse or blow up the sketch, and a tempo
    // under 1 BPM is no tempo anyone played at.
    if (!(from >= 1.0) || !(to >= 1.0) || !std::isfinite (from) || !std::isfinite (to))
    {
        showStatusMessage ("Stretch needs two tempos above 1 BPM", 4000);
        return;
    }
    const double r = to / from;
    if (std::abs (r - 1.0) < 1.0e-9)
        return;

    auto& notes = processor.getLiveSequence();
    notes.pushUndoState();
    notes.scaleTimes (0.0, r);
    pianoRoll.resyncFromSequence();

    for (auto& cue : processor.getTriggerCues())
    {
        cue.beat = std::max (0.0, cue.beat * r);
        if (cue.endBeat > 0.0)
            cue.endBeat = std::max (0.0, cue.endBeat * r);
        if (cue.loopBack >= 0.0)
            cue.loopBack = std::max (0.0, cue.loopBack * r);
        if (cue.loopDur > 0.0)
            cue.loopDur *= r;
    }
    processor.publishTriggerState();

    auto& state = pianoRoll.getState();
    if (state.explicitSketchLength > 0.0)
        state.explicitSketchLength = std::max (0.0, state.explicitSketchLength * r);

    const auto summary = "Stretched " + juce::String (from, 1) + " -> " + juce::String (to, 1) + " BPM";
    if (applyTempo && PlatformWindowing::get().isStandalone())
    {
        processor.setTempoBpm (to);
        const double set = processor.getTempoBpm();
        processor.getSketchSettings().tempoBpm = set;
        if (bpmDisplay.getTypeEditor().isVisible())
            bpmDisplay.commitTypedTempo (false);
        bpmDisplay.tempo = bpmDisplay.hostTempo = set;
        bpmDisplay.repaint();
    }
    pianoRoll.repaint();
    resized();
    // Inside a host one message carries both: the status line shows one message at a time.
    if (applyTempo && !PlatformWindowing::get().isStandalone())
        showStatusMessage (summary + " - MIDI stretched - now set your DAW tempo to " + juce::String (to, 2), 6000);
    else
        showStatusMessage (summary, 4000);
}
