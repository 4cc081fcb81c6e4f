// The interface's main loop: every tick runs the steps below in this order. Steps that later work
// adds go in at their place; each step tests its own preconditions.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "editor/loop/FirstRunMidi.h"
#include "editor/styles/PlatformWindowing.h"
#include "editor/styles/UiScale.h"
#include "processor/PendingSketchFiles.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "processor/diagnostics/DebugLog.h"
#include "hosting/LoadBreadcrumbs.h"
#include "settings/AppSettings.h"

#include <cmath>

void QuillotoneAudioProcessorEditor::timerCallback()
{
    stepNotePreview();         // 5
    stepAutosave();            // 11
    stepNativeTitleBar();      // 14
    stepFeedbackCheck();       // 16
    stepFirstRunMidi();        // 19
    stepHeldNotes();           // 20
    stepDebugLog();            // 24
    stepUndoRedoButtons();     // 26
    stepHeaderPlayingPair();   // 27
    stepRecordButton();        // 29
    stepOutputPill();          // 30
    stepTempoDisplay();        // 34
    stepFilesHandedOver();     // 41
    stepStatusBar();           // 42
    stepHostedSynth();         // 43
    stepRollFocus();
    stepRollPlayhead();
    stepSoundButton();         // 46
    stepTimerRate();           // 48
}

void QuillotoneAudioProcessorEditor::stepNotePreview()
{
    processor.refreshNotePreview();
}

void QuillotoneAudioProcessorEditor::stepAutosave()
{
    fileActions->autosaveIfDue();
}

void QuillotoneAudioProcessorEditor::stepNativeTitleBar()
{
    // Once per editor in the program: the system's title bar, so that without a window manager the
    // program's window is exactly the editor.
    if (nativeTitleBarDone || !PlatformWindowing::get().isStandalone())
        return;
    if (auto* window = dynamic_cast<juce::TopLevelWindow*> (getTopLevelComponent()))
    {
        nativeTitleBarDone = true;
        if (!fullscreenOn)
        {
            // The window keeps its outer size across the switch; the editor keeps its own.
            const auto size = getBounds().getUnion (juce::Rectangle<int> (getWidth(), getHeight())).getBottomRight();
            window->setUsingNativeTitleBar (true);
            if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (window))
                resizable->setContentComponentSize (size.x, size.y);
        }
    }
}

void QuillotoneAudioProcessorEditor::stepFeedbackCheck()
{
    const auto& rings = processor.getFeedbackRings();
    FeedbackReadout readout;
    readout.count = rings.getWriteCount();
    readout.output = [&rings] (std::uint32_t e) { return rings.getOutput (e); };
    readout.input = [&rings] (std::uint32_t e) { return rings.getInput (e); };
    if (feedbackWatch.tick (readout))
        showToast ("Audio feedback loop detected",
                   "The audio reaching Quillotone is its OWN output. Quillotone FX is probably on the master bus - move it to the mic track only.");
}

namespace
{
    // The program's device manager; inputs are switched by their identifiers, named by their names.
    struct DeviceManagerMidiInputs : StandaloneMidiInputs
    {
        explicit DeviceManagerMidiInputs (juce::AudioDeviceManager& m) : manager (m) {}
        juce::String idOf (const juce::String& name)
        {
            for (const auto& d : devices)
                if (d.name == name)
                    return d.identifier;
            return {};
        }
        juce::StringArray availableNames() override
        {
            devices = juce::MidiInput::getAvailableDevices();
            juce::StringArray names;
            for (const auto& d : devices)
                names.add (d.name);
            return names;
        }
        void enable (const juce::String& name) override { manager.setMidiInputDeviceEnabled (idOf (name), true); }
        bool isEnabled (const juce::String& name) override { return manager.isMidiInputDeviceEnabled (idOf (name)); }
        juce::AudioDeviceManager& manager;
        juce::Array<juce::MidiDeviceInfo> devices;
    };
} // namespace

void QuillotoneAudioProcessorEditor::stepFirstRunMidi()
{
    if (midiFirstRunDone)
        return;
    if (midiInputsForTests == nullptr && QuillotoneAudioProcessor::getStandaloneDeviceManager() == nullptr)
        return;
    midiFirstRunDone = true;
    std::unique_ptr<StandaloneMidiInputs> real;
    if (midiInputsForTests == nullptr)
        real = std::make_unique<DeviceManagerMidiInputs> (*QuillotoneAudioProcessor::getStandaloneDeviceManager());
    auto& inputs = midiInputsForTests != nullptr ? *midiInputsForTests : *real;
    auto& settings = AppSettings::instance();
    const auto outcome = openMidiInputsOnce (inputs, processor.getMidiInputPorts().getMidiInputDevices(), settings.midiInputsChosen);
    if (outcome.markChosen)
    {
        settings.midiInputsChosen = true;
        settings.save();
    }
    if (!outcome.enabled.isEmpty())
        processor.getMidiInputPorts().setMidiInputDevices (outcome.enabled);
    if (outcome.title.isNotEmpty())
        showToast (outcome.title, outcome.subtitle);
}

void QuillotoneAudioProcessorEditor::stepHeldNotes()
{
    const auto masks = processor.getHeldInputMasks();
    if (masks != heldNoteMasks)
    {
        heldNoteMasks = masks;
        pianoRoll.repaint (0, 0, pianoRoll.getWidth(), 48);
    }
}

void QuillotoneAudioProcessorEditor::stepDebugLog()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (debugLogLastMs != 0 && now - debugLogLastMs < 1000)
        return;
    debugLogLastMs = now;
    // Support switches the diagnostic log with marker files on the desktop.
    quillotone::pollDebugLogMarkers();
}

void QuillotoneAudioProcessorEditor::stepUndoRedoButtons()
{
    auto& notes = processor.getLiveSequence();
    const bool canUndo = notes.canUndo(), canRedo = notes.canRedo();
    if (undoButton.enabled != canUndo)
    {
        undoButton.enabled = canUndo;
        undoButton.repaint();
    }
    if (redoButton.enabled != canRedo)
    {
        redoButton.enabled = canRedo;
        redoButton.repaint();
    }
}

void QuillotoneAudioProcessorEditor::stepHeaderPlayingPair()
{
    const std::pair<bool, bool> now {processor.isInternalTransportPlaying(), processor.isHostPlaying()};
    if (now != headerPlaying)
    {
        headerPlaying = now;
        repaint (0, 0, getWidth(), (int)(48.0f * currentUiScaleFactor()));
    }
}

void QuillotoneAudioProcessorEditor::stepRecordButton()
{
    const bool recordingNow = recordButton.armed && processor.isHostPlaying();
    if (recordingNow != recordButton.recording)
    {
        recordButton.recording = recordingNow;
        recordButton.repaint();
    }
    if (recordButton.recording)
    {
        recordButton.pulsePhase = advancePulse (recordButton.pulsePhase);
        recordButton.repaint();
    }
    const bool hover = recordButton.isMouseOver (false);
    if (hover != recordButton.lastHover)
    {
        recordButton.lastHover = hover;
        recordButton.repaint();
    }
}

float QuillotoneAudioProcessorEditor::advancePulse (float phase)
{
    phase += 0.25f;
    if (phase > 6.2831855f)
        phase -= 6.2831855f;
    return phase;
}

void QuillotoneAudioProcessorEditor::stepOutputPill()
{
    const auto& sketch = processor.getSketchSettings();
    const bool single = sketch.midiOutputMode == 1;
    const int range = single ? sketch.monoBendRange : sketch.mpePitchBendRange;
    const int master = sketch.mpeWheelEnabled ? sketch.mpeManagerBendRange : 0;
    auto& p = outputPill;
    if (p.singleChannel == single && p.bendRange == range && p.masterRange == master && p.multiChannel == sketch.multiChannelOut
        && p.firstChannel == sketch.multiChLo && p.lastChannel == sketch.multiChHi)
        return;
    p.singleChannel = single;
    p.bendRange = range;
    p.masterRange = master;
    p.multiChannel = sketch.multiChannelOut;
    p.firstChannel = sketch.multiChLo;
    p.lastChannel = sketch.multiChHi;
    p.repaint();
    resized();
}

bool QuillotoneAudioProcessorEditor::tempoNeedsRelayout (double before, double after)
{
    auto fractional = [] (double t) { return std::abs (t - std::round (t)) > 0.0005; };
    return fractional (before) != fractional (after);
}

void QuillotoneAudioProcessorEditor::stepTempoDisplay()
{
    auto& d = bpmDisplay;
    double* target = d.followHost ? &d.hostTempo : (!d.hostDriven ? &d.tempo : nullptr);
    const double tempo = processor.getSketchSettings().tempoBpm;
    if (target == nullptr || tempo <= 0.0 || tempo == *target)
        return;
    const bool relayout = tempoNeedsRelayout (*target, tempo);
    *target = tempo;
    d.repaint();
    if (relayout)
    {
        ++relayoutsForTests;
        resized();
    }
}

void QuillotoneAudioProcessorEditor::stepFilesHandedOver()
{
    auto& pending = quillotone::PendingSketchFiles::instance();
    if (fileActions->getOpenDialog() != nullptr || pending.size() == 0)
        return;
    // One sketch at a time: the first one opens, the others are only noted.
    bool opened = false;
    for (const auto& file : pending.drain())
    {
        if (!opened && file.hasFileExtension ("qo"))
        {
            opened = true;
            if (openSketchFile (file, true))
                juce::Logger::writeToLog ("Quillotone: opened sketch " + file.getFullPathName());
            else
                juce::Logger::writeToLog ("Quillotone: could not open " + file.getFullPathName());
        }
        else
            juce::Logger::writeToLog ("Quillotone: not opened (one sketch at a time) " + file.getFullPathName());
    }
}

void QuillotoneAudioProcessorEditor::stepStatusBar()
{
    if (pianoRoll.resyncFromSequence())
        pianoRoll.repaint();
    statusBar.animate();
    placeStatusBar();
}

void QuillotoneAudioProcessorEditor::stepHostedSynth()
{
    // A newly loaded or unloaded hosted synth shows in its tab.
    auto& host = processor.getSynthHost();
    const auto serial = host.loadSerial.load();
    if (serial != seenLoadSerial || host.isReady() != seenReady)
    {
        if (serial != seenLoadSerial)
            quillotone::appendHostBreadcrumb ("Hosted synth now '" + host.getDescription().name + "' (load "
                                              + juce::String (serial) + ")");
        seenLoadSerial = serial;
        seenReady = host.isReady();
        updateHostedSynthLabel();
    }
}

void QuillotoneAudioProcessorEditor::stepSoundButton()
{
    const bool on = !processor.isOutputMuted();
    if (soundButton.outputOn != on)
    {
        soundButton.outputOn = on;
        soundButton.repaint();
    }
    const float level = processor.getBlockDisplay().peakOverall();
    const bool lit = soundButton.lit ? level >= 0.0008f : level >= 0.004f;
    if (lit != soundButton.lit)
    {
        soundButton.lit = lit;
        soundButton.repaint();
    }
}

int QuillotoneAudioProcessorEditor::wantedTimerInterval (bool playing, bool mouseDownOnRoll, int tab)
{
    return (playing || mouseDownOnRoll) && tab == pianoRollTab ? 16 : 33;
}

void QuillotoneAudioProcessorEditor::stepTimerRate()
{
    const bool playing = processor.isHostPlaying() || processor.isInternalTransportPlaying();
    bool mouseOnRoll = false;
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() && source.getComponentUnderMouse() != nullptr
            && (source.getComponentUnderMouse() == &pianoRoll || pianoRoll.isParentOf (source.getComponentUnderMouse())))
            mouseOnRoll = true;
    const int target = wantedTimerInterval (playing, mouseOnRoll, activeTab);
    if (std::abs (getTimerInterval() - target) > 5)
        startTimer (target);
}

void QuillotoneAudioProcessorEditor::showToast (const juce::String& title, const juce::String& subtitle)
{
    lastToastTitle = title;
    statusBar.setMessage ({}, title + " | " + subtitle);
}

void QuillotoneAudioProcessorEditor::stepRollFocus()
{
    // The roll takes the keys while the window has them but nothing inside the editor does: when the
    // window gains the focus the framework hands it to the window itself.
    if (!pianoRoll.isShowing())
        return;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || (focused != this && focused->isParentOf (this)))
        pianoRoll.grabKeyboardFocus();
}

void QuillotoneAudioProcessorEditor::stepRollPlayhead()
{
    // The roll draws the playhead where the sounding transport is: the host's while it plays, else
    // the program's own.
    const bool hostPlays = processor.isHostPlaying();
    const bool playing = hostPlays || processor.isInternalTransportPlaying();
    if (playing)
        pianoRoll.setExternalPlayhead (hostPlays ? processor.getHostPosition() : processor.getInternalPosition());
    pianoRoll.setExternalPlayheadActive (playing);
}
