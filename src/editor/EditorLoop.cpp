// The interface's main loop: every tick runs the steps below in this order. Steps that later work
// fills are here already, empty, at their place; each step tests its own preconditions. The later
// half of the loop is in EditorLoopLate.cpp.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "editor/loop/FirstRunMidi.h"
#include "ui/PlatformWindowing.h"
#include "ui/UiScale.h"
#include "pianoroll/expression/ExpressionRecord.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "processor/diagnostics/DebugLog.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <cmath>

namespace
{
    // Runs when the tick ends, however it ends: the tick's time since the guard was made.
    template <typename Fn> struct TickGuard
    {
        explicit TickGuard (Fn f) : done (std::move (f)), start (juce::Time::getMillisecondCounterHiRes()) {}
        ~TickGuard() { done (juce::Time::getMillisecondCounterHiRes() - start); }
        TickGuard (const TickGuard&) = delete;
        Fn done;
        double start;
    };

    void raiseToMax (std::atomic<float>& figure, float value)
    {
        auto seen = figure.load();
        while (value > seen && !figure.compare_exchange_weak (seen, value))
        {
        }
    }
} // namespace

namespace
{
    // The editor's constructor grabs the keys for the roll before the editor is on screen, where the
    // framework gives no focus: keys typed before a first click went to no component (a Ctrl+A, then
    // a nudge of nothing). Once the editor shows, the roll takes them unless something of the editor
    // has them already; a property of the editor remembers that it was done.
    void giveRollFirstFocus (juce::Component& editor, juce::Component& roll)
    {
        static const juce::Identifier given ("rollFocusGiven");
        if (editor.getProperties().contains (given) || !editor.isShowing())
            return;
        if (editor.hasKeyboardFocus (true))
            editor.getProperties().set (given, true);
        else if (roll.isShowing())
        {
            roll.grabKeyboardFocus();
            editor.getProperties().set (given, true);
        }
    }
} // namespace

void QuillotoneAudioProcessorEditor::timerCallback()
{
    PlatformWindowing::get().deliverQueuedInput (*this); // input read but not dispatched acts now
    stepViewSwitchTip();                                        // 1
    giveRollFirstFocus (*this, pianoRoll);
    loop.tickStartSeconds = juce::Time::getMillisecondCounterHiRes() / 1000.0; // 2
    const bool tracing = loop.perfOverlayOn;
    TickGuard longest ([this, tracing] (double ms)
    {
        if (tracing)
            raiseToMax (processor.tickDurationMax, (float)ms);
    });
    stepPerfTrace();                                            // 3
    stepHostMenu();                                             // 4
    stepNotePreview();                                          // 5
    shrinkToFitDisplay();                                       // 6
    stepHostedSynthSetup();                                     // 7
    stepHostedPanelStrip();                                     // 8
    followExportModal();
    stepLoopButton();                                           // 9
    stepReportedLatency();                                      // 10
    stepAutosave();                                             // 11
    stepVoiceRoutes();                                          // 12
    TickGuard peak ([this] (double ms)                          // 13
    {
        processor.tickDurationPeak.store (std::max (processor.tickDurationPeak.load() * 0.995f, (float)ms));
    });
    stepNativeTitleBar();                                       // 14
    stepInputWanted();                                          // 15
    stepFeedbackCheck();                                        // 16
    stepVoiceTake();                                            // 17
    stepLiveTakeSegments();                                     // 18
    stepFirstRunMidi();                                         // 19
    stepHeldNotes();                                            // 20
    stepVoiceCaptureState();                                    // 21
    stepVoiceInputRestart();                                    // 22
    stepVoicePreview();                                         // 23
    stepDebugLog();                                             // 24
    stepThemeMenus();                                           // 25
    stepUndoRedoButtons();                                      // 26
    stepHeaderPlayingPair();                                    // 27
    stepQuickStartPanel();                                      // 28
    stepRecordButton();                                         // 29
    stepOutputPill();                                           // 30
    stepUpdateAndWhatsNew();                                    // 31
    stepQuickStartCard();                                       // 32
    stepHeaderPlayingFlag();                                    // 33
    stepTempoDisplay();                                         // 34
    stepPerfOverlay();                                          // 35
    stepToastsAndHints();                                       // 36
    stepActiveNotes();                                          // 37
    stepRollLayoutCheck();                                      // 38
    stepKeyboardNotes();                                        // 39
    stepMetronomeFlash();                                       // 40
    stepFilesHandedOver();                                      // 41
    pianoRoll.refreshLiveInputNotes();                          // the voice's note for the chord readout
    if (pianoRoll.takeHostBypassChange())                       // the roll's "disabled" card in or out
        pianoRoll.repaint();
    stepStatusBar();                                            // 42
    if (!stepHostedSynth())                                     // 43
        return;
    stepTransportAndPlayhead();                                 // 44
    stepSpaceLock();                                            // 45
    stepSoundButton();                                          // 46
    stepPlayheadRepaint();                                      // 47
    stepTimerRate();                                            // 48
    stepRollInvalidation();                                     // 49
    stepMidiSettingsRefresh();                                  // 50
    stepRecordedNotes();                                        // 51
    stepCcLearn();                                              // 52
    pianoRoll.getPanels().topBar.playbackMode = processor.getPlaybackMode(); // as a loaded sketch or the trigger dialog set it
    stepRollFocus();
    pianoRoll.advanceOverlayAnimation();                        // the animated reference picture
    quillotone::expression::handRecordFlags (pianoRoll, processor); // the expression panel's REC switches
}                                                               // 53: the two guards run

// The view-switch tip follows the overlays once the synth view and its overlays exist.
void QuillotoneAudioProcessorEditor::stepViewSwitchTip()
{
    // Only when the tip shows over an open overlay, or hides while none is open.
    if (viewSwitchTip.isVisible() == isAnyOverlayOpen() && !AppSettings::instance().viewTipDismissed)
        updateViewSwitchTip();
}

// The once-a-second performance trace comes with the timing overlay (F10).
void QuillotoneAudioProcessorEditor::stepPerfTrace()
{
    if (loop.perfOverlayOn)
        updatePerfTrace();
}

// Closing a host's menu bar over the editor is needed only in AAX hosts, which have no Linux build.
void QuillotoneAudioProcessorEditor::stepHostMenu() {}

void QuillotoneAudioProcessorEditor::stepNotePreview()
{
    processor.refreshNotePreview();
}

void QuillotoneAudioProcessorEditor::shrinkToFitDisplay()
{
    // A host may open the plug-in window larger than its display; once the window has settled
    // (no resize for 2.5 s, two checks in a row too large) the editor shrinks itself to fit, once.
    if (PlatformWindowing::get().isStandalone() || !loop.fitToDisplay)
        return;
    const auto now = nowMs();
    if (loop.lastShrinkCheckMs != 0 && now - loop.lastShrinkCheckMs < 500)
        return;
    loop.lastShrinkCheckMs = now;
    if (now - loop.lastResizeMs < 2500 || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        loop.shrinkMisses = 0;
        return;
    }
    auto* top = getTopLevelComponent();
    if (top == nullptr || top->getWidth() < 100 || top->getHeight() < 100)
        return;
    const auto& windowing = PlatformWindowing::get();
    auto usable = windowing.screenBoundsOf (*top);
    int usableW = usable.getWidth(), usableH = usable.getHeight();
    if (const auto display = windowing.displayFor (usable))
    {
        usableW = std::min (usableW, display->user.getWidth());
        usableH = std::min (usableH, display->user.getHeight());
    }
    if (getWidth() <= usableW + 2 && getHeight() <= usableH + 2)
    {
        loop.shrinkMisses = 0;
        return;
    }
    if (++loop.shrinkMisses < 2)
        return;
    if (usableW == loop.actedW && usableH == loop.actedH)
        return;
    loop.actedW = usableW;
    loop.actedH = usableH;
    const int targetW = std::max (480, usableW), targetH = std::max (320, usableH);
    if (std::abs (getWidth() - targetW) <= 2 && std::abs (getHeight() - targetH) <= 2)
        return;
    loop.fitLog << "fit " << getWidth() << "x" << getHeight() << " -> view " << targetW << "x" << targetH << "; ";
    if (auto* limits = getConstrainer())
        if (limits->getMinimumWidth() > targetW || limits->getMinimumHeight() > targetH)
            setResizeLimits (std::min (limits->getMinimumWidth(), targetW), std::min (limits->getMinimumHeight(), targetH),
                             limits->getMaximumWidth(), limits->getMaximumHeight());
    loop.fitToDisplay = false;
    setBounds (getX(), getY(), std::min (targetW, getWidth()), std::min (targetH, getHeight()));
}

// A hosted Vital's MPE, bend range and voices, once a second.
void QuillotoneAudioProcessorEditor::stepHostedSynthSetup() { checkHostedSynthSetup(); }

// The hosted panel knows whether the mapping strip shows (with no secondary label) under it.
void QuillotoneAudioProcessorEditor::stepHostedPanelStrip()
{
    updateSynthHeader (true);
    hostedPanel.setStripFlag (paramStrip.isVisible() && paramStrip.secondaryLabel.isEmpty());
}

void QuillotoneAudioProcessorEditor::stepReportedLatency()
{
    processor.reportLatency();
}

void QuillotoneAudioProcessorEditor::stepAutosave()
{
    fileActions->autosaveIfDue();
}

// The voice routes' controller numbers come with the voice takes.
void QuillotoneAudioProcessorEditor::stepVoiceRoutes()
{
    if (processor.getVoiceRoutes().voiceRoutesChanged.exchange (false))
        voiceTakes->loadVoiceRouteLayout();
}

void QuillotoneAudioProcessorEditor::stepNativeTitleBar()
{
    // Once per editor in the program: the system's title bar, so that without a window manager the
    // program's window is exactly the editor.
    if (loop.nativeTitleBarDone || !PlatformWindowing::get().isStandalone())
        return;
    if (auto* window = dynamic_cast<juce::TopLevelWindow*> (getTopLevelComponent()))
    {
        loop.nativeTitleBarDone = true;
        if (!fullscreenOn)
        {
            // The window keeps its outer size across the switch; the editor keeps its own.
            const int w = getWidth(), h = getHeight();
            window->setUsingNativeTitleBar (true);
            if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (window))
                resizable->setContentComponentSize (w, h);
        }
    }
}

void QuillotoneAudioProcessorEditor::stepInputWanted()
{
    voiceTakes->stepInputWanted();
}

void QuillotoneAudioProcessorEditor::stepFeedbackCheck()
{
    const auto& rings = processor.getFeedbackRings();
    FeedbackReadout readout;
    if (feedbackRingsForTests != nullptr)
        readout = feedbackRingsForTests();
    else
    {
        readout.count = rings.getWriteCount();
        readout.output = [&rings] (std::uint32_t e) { return rings.getOutput (e); };
        readout.input = [&rings] (std::uint32_t e) { return rings.getInput (e); };
    }
    if (loop.feedbackWatch.tick (readout))
        showToast ("Audio feedback loop detected",
                   "The audio reaching Quillotone is its OWN output. Quillotone FX is probably on the master bus - move it to the mic track only.");
}

// The plug-in's voice take (auto start and close) comes with the voice takes.
void QuillotoneAudioProcessorEditor::stepVoiceTake()
{
    voiceTakes->stepPluginVoiceTake();
}

void QuillotoneAudioProcessorEditor::stepLiveTakeSegments()
{
    voiceTakes->stepLiveTakeSegments();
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
        juce::StringArray availableIdentifiers() override
        {
            juce::StringArray ids;
            for (const auto& d : juce::MidiInput::getAvailableDevices())
                ids.add (d.identifier);
            return ids;
        }
        void removeCallback (const juce::String& identifier, juce::MidiInputCallback* callback) override
        {
            manager.removeMidiInputDeviceCallback (identifier, callback);
        }
        juce::AudioDeviceManager& manager;
        juce::Array<juce::MidiDeviceInfo> devices;
    };
} // namespace

std::unique_ptr<StandaloneMidiInputs> makeDeviceManagerMidiInputs (juce::AudioDeviceManager& manager)
{
    return std::make_unique<DeviceManagerMidiInputs> (manager);
}

void QuillotoneAudioProcessorEditor::stepFirstRunMidi()
{
    if (loop.midiFirstRunDone)
        return;
    if (midiInputsForTests == nullptr && QuillotoneAudioProcessor::getStandaloneDeviceManager() == nullptr)
        return;
    loop.midiFirstRunDone = true;
    std::shared_ptr<StandaloneMidiInputs> inputsHeld = midiInputsForTests;
    if (inputsHeld == nullptr)
        inputsHeld = makeDeviceManagerMidiInputs (*QuillotoneAudioProcessor::getStandaloneDeviceManager());
    auto& inputs = *inputsHeld;
    auto& settings = AppSettings::instance();
    const auto outcome = openMidiInputsOnce (inputs, processor.getChosenMidiInputs(), settings.midiInputsChosen);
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
    // Shared by every editor of the process: one change repaints each roll's strip once.
    auto& shared = SharedLoopState::get();
    const auto masks = processor.getHeldInputMasks();
    if (masks != shared.heldNotes)
    {
        shared.heldNotes = masks;
        pianoRoll.repaint (0, 0, pianoRoll.getWidth(), pianoRoll.getView().noteAreaTop + 24);
    }
}

// The voice capture state comes with the voice takes.
void QuillotoneAudioProcessorEditor::stepVoiceCaptureState()
{
    voiceTakes->updateVoiceCaptureState();
}

void QuillotoneAudioProcessorEditor::stepVoiceInputRestart()
{
    voiceTakes->stepVoiceInputRestart();
}

void QuillotoneAudioProcessorEditor::stepVoicePreview()
{
    voiceTakes->stepVoicePreview();
}

void QuillotoneAudioProcessorEditor::stepDebugLog()
{
    const auto now = nowMs();
    if (loop.debugLogLastMs != 0 && now - loop.debugLogLastMs < 1000)
        return;
    loop.debugLogLastMs = now;
    // Support switches the diagnostic log with marker files on the desktop.
    quillotone::pollDebugLogMarkers (now);
    auto& log = quillotone::DebugLog::instance();
    const bool on = log.isOpen();
    if (on && !loop.debugLogWasOn)
        if (auto* manager = QuillotoneAudioProcessor::getStandaloneDeviceManager())
        {
            for (const auto& d : juce::MidiInput::getAvailableDevices())
                log.writeLine ("MIDI-IN " + juce::String (manager->isMidiInputDeviceEnabled (d.identifier) ? "[ON ] " : "[off] ")
                               + d.name);
            // The manager keeps the output by identifier; the log names it as the device list does.
            const auto outId = manager->getDefaultMidiOutputIdentifier();
            juce::String out = outId;
            for (const auto& d : juce::MidiOutput::getAvailableDevices())
                if (d.identifier == outId)
                    out = d.name;
            log.writeLine (out.isEmpty() ? juce::String ("MIDI-OUT (none)") : "MIDI-OUT " + out);
        }
    loop.debugLogWasOn = on;
    if (on)
        log.flush();
}

void QuillotoneAudioProcessorEditor::stepThemeMenus()
{
    // Pop-up menus take the theme's colours whenever the theme changes (shared look-and-feel).
    auto& shared = SharedLoopState::get();
    const auto bg = PianoColors::background();
    std::uint64_t key = (std::uint64_t)(juce::uint32)ThemeRegistry::instance().current;
    for (auto c : {bg, PianoColors::backgroundRaised(), PianoColors::accent(), PianoColors::textPrimary(), PianoColors::textSecondary()})
        key = key * 1000003u ^ c;
    if (key == shared.themeVersion)
        return;
    shared.themeVersion = key;
    auto& lnf = getLookAndFeel();
    const bool dark = juce::Colour (bg).getBrightness() <= 0.5f;
    lnf.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (dark ? PianoColors::backgroundRaised() : 0xFFF0F0F0u));
    lnf.setColour (juce::PopupMenu::textColourId, juce::Colour (dark ? PianoColors::textPrimary() : 0xFF111111u));
    lnf.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (dark ? PianoColors::accent() : 0xFF333333u));
    lnf.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    lnf.setColour (juce::PopupMenu::headerTextColourId, juce::Colour (dark ? PianoColors::textSecondary() : 0xFF444444u));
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
    if (now != loop.headerPlaying)
    {
        loop.headerPlaying = now;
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
