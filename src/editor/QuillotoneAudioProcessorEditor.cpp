#include "editor/QuillotoneAudioProcessorEditor.h"
#include "pianoroll/eyedropper/ScreenSampler.h"
#include "editor/InstallEditor.h"

#include "editor/loop/PerfTrace.h"
#include "ui/PlatformWindowing.h"
#include "ui/StyleLookAndFeels.h"
#include "ui/UiScale.h"
#include "hosting/LoadBreadcrumbs.h"
#include "pianoroll/keys/KeyboardNotes.h"
#include "pianoroll/keys/NoteKeys.h"
#include "pianoroll/keys/SpaceTransport.h"
#include "processor/EditorMaker.h"
#include "processor/PendingSketchFiles.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "processor/diagnostics/DebugLog.h"
#include "settings/AppSettings.h"

void quillotone::installQuillotoneEditor() noexcept
{
    setEditorMaker ([] (QuillotoneAudioProcessor& p) -> juce::AudioProcessorEditor* { return new QuillotoneAudioProcessorEditor (p); });
}

namespace
{
    // Linked in with the editor's class, so a program that can make the window also gets it made.
    [[maybe_unused]] const bool editorInstalled = (quillotone::installQuillotoneEditor(), true);
} // namespace

QuillotoneAudioProcessorEditor::QuillotoneAudioProcessorEditor (QuillotoneAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), mixerPanel (p), pianoRoll (p.getLiveSequence(), &p),
      builtInShell (&synthPanel, &samplerPanel, &soundFontPanel, &kitPanel)
{
    auto& settings = AppSettings::instance();
    auto& sketch = processor.getSketchSettings();
    openLink = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    installSafeFontLookAndFeel();
    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 700);
    tooltipWindow->setLookAndFeel (&tipLook);

    // Size limits, then the start size fitted to the display.
    const float s = uiScaleFactor (settings);
    const auto& windowing = PlatformWindowing::get();
    const auto display = windowing.isStandalone() ? windowing.mainDisplay() : windowing.displayUnderMouse();
    const auto start = chooseStartSize (sketch.editorW, sketch.editorH, s,
                                        display ? std::optional<juce::Rectangle<int>> (display->user) : std::nullopt);
    setResizable (true, false);
    updateResizeLimits (0, 0);

    grips[0] = makeWindowGrip (*this, 0);
    addAndMakeVisible (*grips[0]);
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnit)
        for (int kind : {1, 2})
        {
            grips[(size_t)kind] = makeWindowGrip (*this, kind);
            addAndMakeVisible (*grips[(size_t)kind]);
        }

    setSize (start.width, start.height);
    postInitialWindowSize (*this, start.width, start.height, start.minWidth, start.minHeight);

    addChildComponent (updateBanner);
    updateSynthTabLabel ("SYNTH");
    buildHeader();

    // The roll on the current pattern's notes; it fills the area below the header.
    processor.ensureBoundPattern();
    addAndMakeVisible (pianoRoll);
    pianoRoll.getPanels().topBar.playbackEnabled = &processor.getOutputEnabledFlag(); // the bar's OFF switch
    pianoRoll.onStatusMessage = [this] (const juce::String& text, int)
    {
        if (text.isEmpty())
            statusBar.clearMessage();
        else
            statusBar.setMessage ({}, text);
    };
    // Files dropped on the roll: a sketch opens here, a notes clip is placed where it was dropped.
    pianoRoll.onOpenSketchFile = [this] (const juce::File& file) { openSketchFile (file); };
    // The status bar sits in the strip's free area right of the expression tab.
    pianoRoll.getNotePass().expression.onFreeStripAreaChanged = [this] (juce::Rectangle<int> area) { setStatusAnchor (area); };
    pianoRoll.onOpenNotesClip = [this] (const juce::File& file) { quillotone::drop::importNotesClip (pianoRoll, file); };
    // The status bar's chord readouts: what is held now, and what sounds at the playhead.
    chordReadoutText = [this] { return pianoRoll.getHeldChordText(); };
    playheadChordText = [this] { return pianoRoll.getPlayheadChordText(); };
    activeTab = sketch.uiTab == 1 ? synthViewTab : pianoRollTab;
    // A floating plug-in window steps behind the editor while the pointer works here.
    zOrderListener = std::make_unique<SmartZOrderListener> (*this, hostedPanel);
    installPerfTrace();
    addMouseListener (zOrderListener.get(), true);
    setWantsKeyboardFocus (true);

    synthStrip = std::make_unique<quillotone::HostedSynthStrip> (processor.getSynthHost());
    addChildComponent (*synthStrip);
    // The roll's strip learns through the mapping strip, so a learn there binds an automation slot.
    synthStrip->onLearnClicked = [this] { paramStrip.toggleLearn(); };
    synthStrip->learnCaption = [this] { return paramStrip.getLearnCaption(); };
    synthStrip->resized();
    installVoiceStrip();
    installVoiceTakes();

    SketchFileActions::Hooks hooks;
    hooks.showStatus = [this] (const juce::String& text, int ms) { showStatusMessage (text, ms > 0 ? ms : 4000); };
    hooks.repaintRoll = [this] { pianoRoll.repaint(); };
    hooks.showToast = [this] (const juce::String& title, const juce::String& subtitle) { showToast (title, subtitle); };
    hooks.showWarning = [this] (const juce::String& title, const juce::String& text) { warnBox (title, text); };
    hooks.interfaceScale = [] { return currentUiScaleFactor(); };
    hooks.hostedPluginName = [this] { return processor.getSynthHost().getPluginName(); };
    hooks.hidePluginEditor = [this]
    {
        hidePluginEditorsForModal();
    };
    hooks.showPluginEditor = [this]
    {
        showPluginEditorsAfterModal();
    };
    fileActions = std::make_unique<SketchFileActions> (processor, settings, std::move (hooks), this);
    NoteFileActions::Hooks noteHooks;
    noteHooks.repaintRoll = [this] { pianoRoll.repaint(); };
    noteHooks.showWarning = [this] (const juce::String& title, const juce::String& text) { warnBox (title, text); };
    noteHooks.showInfo = [this] (const juce::String& title, const juce::String& text) { infoBox (title, text); };
    // The file's tempo is taken only where the program keeps its own clock.
    noteHooks.isStandalone = [this]
    {
        return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone || PlatformWindowing::get().isStandalone();
    };
    // The saved file is the one a drag out of the roll makes.
    noteHooks.writeExportFile = [this] (int layout) { return pianoRoll.writeExportDragFile (0, layout); };
    // The roll's export panel edits the render values in place.
    pianoRoll.getPanels().exportAudio = {&exportSettings.sampleRate, &exportSettings.bitDepth, &exportSettings.compressed,
                                         &exportSettings.secondFlag, &exportSettings.effectsIncluded, &exportSettings.rangeMode,
                                         &exportSettings.tailSeconds};
    noteFileActions = std::make_unique<NoteFileActions> (processor, settings, std::move (noteHooks));

    installSynthHostHandlers();
    installRollKeyActions();
    installHeaderActions();
    attachHeaderHints();
    installTransport();
    installSynthView();
    seenLoadSerial = processor.getSynthHost().loadSerial.load();
    updateHostedSynthLabel();
    addChildComponent (toast);
    deviceSaver = std::make_unique<quillotone::DeviceStateSaver> (QuillotoneAudioProcessor::getStandaloneDeviceManager());
    onShowAudioSettings = [this] { showAudioSettingsWindow(); };
    applyDefaultTemplateIfEmpty();
    startTimerHz (30);
    editorStartMs = juce::Time::getMillisecondCounter();
    resized();
    pianoRoll.grabKeyboardFocus();

    if (PlatformWindowing::get().isStandalone())
        delayedCalls.after (400, [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this)]
        {
            if (safe != nullptr)
                quillotone::hideStandaloneOptionsButton (*safe);
        });
    // A fresh start asks once how notes should leave the program.
    delayedCalls.after (600, [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this)]
    {
        if (safe != nullptr)
            safe->showModeOnboarding();
    });

    // A plug-in tells support, a few seconds in, what window and displays its host gave it.
    // The program says, at the same moment, that it leaves the report out.
    delayedCalls.after (4000, [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this)]
    {
        if (safe == nullptr)
            return;
        if (PlatformWindowing::get().isStandalone())
            juce::Logger::writeToLog ("Quillotone: no start-up window report in the program");
        else
            safe->writeStartupWindowReport();
    });
}

// The header's controls, in the order they are added; hidden ones wait for their turn.
void QuillotoneAudioProcessorEditor::buildHeader()
{
    const bool standalone = PlatformWindowing::get().isStandalone();
    addChildComponent (viewSwitchTip);
    addAndMakeVisible (synthTab);
    addAndMakeVisible (fileButton);
    undoButton.isRedo = false;
    undoButton.setTooltip ("Undo (Ctrl+Z)");
    addAndMakeVisible (undoButton);
    redoButton.isRedo = true;
    redoButton.setTooltip ("Redo (Ctrl+Shift+Z)");
    addAndMakeVisible (redoButton);
    addAndMakeVisible (settingsButton);
    if (standalone)
    {
        fullscreenButton.isFullscreen = [this] { return fullscreenOn; };
        fullscreenButton.onClick = [this]
        {
            toggleFullscreen();
            fullscreenButton.repaint();
        };
        addAndMakeVisible (fullscreenButton);
        // The roll's preferences offer the same switch, in the standalone program only.
        pianoRoll.getHooks().onToggleFullscreen = [this] { toggleFullscreen(); };
        pianoRoll.getHooks().isFullscreenQuery = [this] { return fullscreenOn; };
    }
    pianoRoll.getHooks().isSizeLocked = [this] { return sizeLocked != nullptr && sizeLocked(); };
    pianoRoll.getHooks().makeScreenSampler = [] { return quillotone::makeX11ScreenSampler(); };
    addAndMakeVisible (followButton);
    addAndMakeVisible (revealButton);
    addChildComponent (headerScope);
    recordButton.setTooltip (juce::String::fromUTF8 ("Arm MIDI recording \xe2\x80\x94 right-click for record options"));
    micButton.setTooltip ("Voice input on/off - right-click for voice settings");
    addAndMakeVisible (statusBar);
    addAndMakeVisible (recordButton);
    addAndMakeVisible (playButton);
    addAndMakeVisible (loopButton);
    soundButton.lit = !processor.isOutputMuted();
    addAndMakeVisible (soundButton);
    addAndMakeVisible (micButton);

    const auto& sketch = processor.getSketchSettings();
    bpmDisplay.hostDriven = bpmDisplay.canFollowHost = !standalone;
    if (!standalone)
        bpmDisplay.setTooltip ("Tempo - follows your DAW");
    bpmDisplay.tempo = bpmDisplay.hostTempo = sketch.tempoBpm;
    addAndMakeVisible (bpmDisplay);

    outputPill.singleChannel = sketch.midiOutputMode == 1;
    outputPill.bendRange = outputPill.singleChannel ? sketch.monoBendRange : sketch.mpePitchBendRange;
    outputPill.masterRange = sketch.mpeWheelEnabled ? sketch.mpeManagerBendRange : 0;
    outputPill.multiChannel = sketch.multiChannelOut;
    outputPill.firstChannel = sketch.multiChLo;
    outputPill.lastChannel = sketch.multiChHi;
    addAndMakeVisible (outputPill);

    pillCalloutHit.setAlwaysOnTop (true);
    pillCalloutHit.onDismiss = [this]
    {
        calloutArea = calloutCloseArea = {};
        repaint();
    };
    addChildComponent (pillCalloutHit);
    addAndMakeVisible (metronomeButton);
    addAndMakeVisible (mixerNavButton);
    addAndMakeVisible (playlistNavButton);

    // The controls keep their drawing in an image until they repaint; the scope draws every frame.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &synthTab, &fileButton, &undoButton, &redoButton, &settingsButton, &fullscreenButton, &mixerNavButton,
             &playlistNavButton, &followButton, &revealButton, &recordButton, &micButton, &playButton, &soundButton,
             &bpmDisplay, &metronomeButton, &loopButton, &outputPill})
        c->setBufferedToImage (true);
}

void QuillotoneAudioProcessorEditor::updateSynthTabLabel (const juce::String& name)
{
    synthTab.setLabel (activeTab == synthViewTab ? juce::String ("Piano Roll") : name);
}

void QuillotoneAudioProcessorEditor::setScaleFactor (float newScale)
{
    hostScaleHistory << juce::String (newScale, 3) << " ";
    // The framework's own handling: a uniform transform, and its resize corner moved along.
    juce::AudioProcessorEditor::setScaleFactor (newScale);
}

bool QuillotoneAudioProcessorEditor::openSketchFile (const juce::File& file, bool quiet)
{
    if (file.isDirectory())
        return false;
    auto fail = [&]
    {
        if (!quiet)
            showStatusMessage ("Failed to read file: " + file.getFullPathName(), 4000);
        return false;
    };
    juce::MemoryBlock data;
    if (!file.existsAsFile() || !file.loadFileAsData (data) || data.getSize() > (size_t)std::numeric_limits<int>::max())
        return fail();
    if (!processor.loadSketchState (data.getData(), (int)data.getSize()))
        return fail();
    fileActions->noteSketchOpened (file);
    return true;
}

void QuillotoneAudioProcessorEditor::installSynthHostHandlers()
{
    // The host's notices before an unload and after a crash are among the hosted panel's rows.
    installHostedPanelRows();
}

void QuillotoneAudioProcessorEditor::installTransport()
{
    quillotone::EditorTransport::Hooks hooks;
    hooks.activeTab = [this] { return activeTab; };
    hooks.playingChanged = [this] (bool playing)
    {
        playButton.playing = playing;
        playButton.repaint();
    };
    hooks.pressSpace = [this] { keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)); };
    hooks.playlistView = [this] { return &playlistView; };
    hooks.syncPlaylistView = [this] { syncPlaylistView(); };
    // A freshly loaded sketch: its clips drawn afresh, its video followed, and it counts as saved.
    hooks.sketchLoaded = [this]
    {
        // An Adjust Timing edit kept notes of the sketch that was replaced: nothing is written back.
        quillotone::adjusttiming::discard (pianoRoll);
        playlistView.clearEntries();
        syncVideoWindowFromSketch();
        if (fullscreenOn)
            postFullscreenRefit (*this); // the loaded sketch keeps the display covered
        const juce::ScopedLock sl (processor.getSketchStateLock());
        processor.getSketchDocument().savedNoteVersion = processor.getLiveSequence().getVersion();
    };
    hooks.shownPatternId = [this] { return shownPatternId; };
    // A native child editor has a window of its own inside the editor's: the Space lock looks there too.
    hooks.hostedEditorWindow = [this] { return hostedPanel.getHostedEditorWindow(); };
    installVideoHooks (hooks);
    transport = std::make_unique<quillotone::EditorTransport> (processor, pianoRoll, std::move (hooks));
    transport->isPlugin = processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone;
    playlistView.setPatternBank (&processor.getPatternBank());
    playlistView.shownPatternId = [this] { return shownPatternId; };
    playlistView.cursorMoved = [this] (double beat) { transport->moveToPlaylistCursor (beat); };
    playlistView.changed = [this] { processor.refreshPlaylistSequence(); };
    playlistView.changedRelayout = [this]
    {
        processor.refreshPlaylistSequence();
        resized();
    };
    playlistView.openPatternAt = [this] (int patternId, double offset) { showPatternInRoll (patternId, offset); };
    playlistView.openPattern = [this] (int patternId)
    { showPatternInRoll (patternId, firstClipOffsetOfPattern (processor.getPatternBank(), patternId)); };
    headerTransportToggle = [this] { transport->togglePlay(); }; // the header's play button
}

void QuillotoneAudioProcessorEditor::installRollKeyActions()
{
    auto& keys = pianoRoll.getKeys();
    keys.saveAction = [this] { fileActions->saveSketch(); };
    keys.showToast = [this] (const juce::String& title, const juce::String& subtitle) { noteToast (title, subtitle); };
    // The roll asks with a start beat, or with 0.0 while something plays: then playback toggles.
    keys.transport = [this] (double startBeat)
    {
        const bool playing = processor.isInternalTransportPlaying() || processor.isHostPlaying();
        if (playing && startBeat == 0.0)
        {
            processor.stopInternalTransport();
            return;
        }
        processor.setInternalPosition (startBeat);
        processor.startInternalTransport();
    };
}

bool QuillotoneAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Keys of the whole window, in order; KeyPress equality compares the modifiers too, so
    // Shift+F10 is not F10.
    if (key == juce::KeyPress (juce::KeyPress::F10Key))
    {
        setPerfOverlay (!loop.perfOverlayOn);
        return true;
    }
    if (loop.perfOverlayOn && key.getTextCharacter() == 'c')
    {
        juce::SystemClipboard::copyTextToClipboard (buildPerfReport());
        pianoRoll.showStatusMessage ("Perf report copied to clipboard", 4000);
        return true;
    }
    if (key == juce::KeyPress (juce::KeyPress::F11Key) || (fullscreenOn && key == juce::KeyPress (juce::KeyPress::escapeKey)))
    {
        toggleFullscreen();
        return true;
    }
    auto ctx = pianoRoll.context();
    quillotone::KeyTarget target { ctx, pianoRoll.getMouse(), pianoRoll.getKeys() };
    if (activeTab == synthViewTab && pianoRoll.getKeys().keyboardMidiOn && quillotone::computerKeyDown (target, key))
        return true;
    if (key != juce::KeyPress (juce::KeyPress::spaceKey))
        return passKeyToRoll (key);
    switch (quillotone::routeSpace (processor.getSketchSettings().spaceBarDAW, isPluginBuild(), processor.isOutputEnabled(),
                                    processor.isHostPlaying(), processor.getPlaybackMode() == 1))
    {
        case quillotone::SpaceRoute::toHost:
            quillotone::forwardSpaceToHost (target);
            break;
        case quillotone::SpaceRoute::outputDisabled:
            quillotone::showOutputDisabledNotice (target);
            break;
        case quillotone::SpaceRoute::stopHost:
            quillotone::showDawStoppedNotice (target);
            quillotone::forwardSpaceToHost (target);
            break;
        case quillotone::SpaceRoute::toggleRoll:
            pianoRoll.togglePlaybackFromRoll();
            break;
    }
    return true;
}

bool QuillotoneAudioProcessorEditor::passKeyToRoll (const juce::KeyPress& key)
{
    // A click on the editor's own controls (the header's buttons) leaves the keyboard focus with the
    // editor, where the roll's keys (its shortcuts, keyboard MIDI) would go unheard until the roll
    // was clicked: while the roll shows, they are the roll's, and so is the focus from here on.
    if (activeTab != pianoRollTab || !hasKeyboardFocus (false) || !pianoRoll.isShowing()
        || pianoRoll.isCurrentlyBlockedByAnotherModalComponent())
        return false;
    pianoRoll.grabKeyboardFocus();
    return pianoRoll.keyPressed (key);
}

bool QuillotoneAudioProcessorEditor::isPluginBuild() const
{
    return processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone && !PlatformWindowing::get().isStandalone();
}

bool QuillotoneAudioProcessorEditor::keyStateChanged (bool isKeyDown)
{
    if (activeTab == synthViewTab && pianoRoll.getKeys().keyboardMidiOn)
        return pianoRoll.keyStateChanged (isKeyDown);
    return false;
}

void QuillotoneAudioProcessorEditor::chooseHostedSynthFile()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
    if (!folder.isDirectory())
        folder = juce::File ("/usr/lib/vst3");
    synthChooser = std::make_unique<juce::FileChooser> ("Select a VST3 plugin", folder, "*.vst3");
    // A Linux VST3 is a bundle folder, so folders can be chosen as well as files.
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::canSelectDirectories;
    synthChooser->launchAsync (flags,
                               [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this)] (const juce::FileChooser& chooser)
                               {
                                   const auto file = chooser.getResult();
                                   if (safe != nullptr && file != juce::File())
                                       safe->startHostedLoad (file.getFullPathName(), false, false);
                               });
}

void QuillotoneAudioProcessorEditor::loadHostedSynthFile (const juce::String& path, bool markArrival)
{
    quillotone::appendHostBreadcrumb ("Load VST3 chosen: " + path);
    showStatusMessage ("Loading " + quillotone::SynthHost::pluginNameFromPath (path) + "...", 60000);
    processor.getSynthHost().loadPluginFromFile (
        path,
        [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this), markArrival] (bool ok, const juce::String& message)
        {
            quillotone::appendHostBreadcrumb (ok ? juce::String ("Load finished: OK") : "Load failed: " + message);
            if (markArrival)
                quillotone::writeLoadBreadcrumb ("  [8b] callAsync callback entered (success=" + juce::String (ok ? "true" : "false") + ")");
            if (safe == nullptr)
                return;
            safe->showStatusMessage (ok ? "Loaded " + safe->processor.getSynthHost().getDescription().name : message,
                                     ok ? 3000 : 9000);
            safe->updateHostedSynthLabel();
            safe->onHostedSynthLoaded (ok, message);
        });
}

void QuillotoneAudioProcessorEditor::updateHostedSynthLabel()
{
    auto& host = processor.getSynthHost();
    hostedSynthText = host.isReady() ? "Synth: " + host.getDescription().name : juce::String ("Synth: built-in");
    updateSynthTabLabel (soundingInstrumentName());
    updateSynthHeader (true);
}

void QuillotoneAudioProcessorEditor::showStatusMessage (const juce::String& text, int durationMs)
{
    // Through the roll, which keeps it for its time and hands it on to the status bar.
    pianoRoll.showStatusMessage (text, durationMs);
}


void QuillotoneAudioProcessorEditor::installVoiceStrip()
{
    voiceStrip = std::make_unique<VoiceStrip> (processor);
    addChildComponent (*voiceStrip);
    micButton.voiceOn = voiceStrip->isVoiceInputEnabled();
    voiceStrip->onVoiceSwitched = [this] (bool on)
    {
        micButton.voiceOn = on;
        micButton.repaint();
    };
    // The mic switches voice input and opens the strip with it; a right click only shows or hides it.
    micButton.onClick = [this]
    {
        voiceStrip->setVoiceInputEnabled (!micButton.voiceOn);
        showVoiceStrip (true);
    };
    micButton.onRightClick = [this] { showVoiceStrip (!voiceStrip->isVisible()); };
}

void QuillotoneAudioProcessorEditor::showVoiceStrip (bool show)
{
    if (voiceStrip == nullptr || voiceStrip->isVisible() == show)
        return;
    voiceStrip->setVisible (show);
    resized();
    repaint();
}

void QuillotoneAudioProcessorEditor::showAudioSettingsWindow()
{
    quillotone::showAudioSettingsWindow (QuillotoneAudioProcessor::getStandaloneDeviceManager(), currentUiScaleFactor());
}

juce::StringArray QuillotoneAudioProcessorEditor::buildWindowReportHeader() const
{
    return quillotone::buildWindowReportHeader (processor, QuillotoneAudioProcessor::getStandaloneDeviceManager(),
                                                PlatformWindowing::get().isStandalone(),
                                                juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), currentUiScaleFactor());
}
