// What the header's buttons do: the closures the editor gives them, and the loop's steps that keep
// their flags (loop button, follow and reveal from the roll).
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "dialogs/MpeGuideDialog.h"

#include "editor/header/LoopButtonActions.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "ui/UiScale.h"
#include "settings/AppSettings.h"

void QuillotoneAudioProcessorEditor::installHeaderActions()
{
    undoButton.onClick = [this] { undoOrRedo (false); };
    redoButton.onClick = [this] { undoOrRedo (true); };

    followButton.onClick = [this]
    {
        auto& state = pianoRoll.getState();
        const int mode = pianoRoll.getFollowMode() != 0 ? 0 : 1;
        if (mode == 0)
            state.followedNoteId = -1;
        pianoRoll.setFollowMode (mode);
        processor.getSketchSettings().uiFollow = mode;
        followButton.active = mode;
        followButton.repaint();
    };
    revealButton.onClick = [this]
    {
        auto& state = pianoRoll.getState();
        state.revealMode = !state.revealMode;
        processor.getSketchSettings().uiReveal = state.revealMode;
        revealButton.active = state.revealMode;
        revealButton.repaint();
        pianoRoll.repaint();
    };

    recordButton.onClick = [this]
    {
        auto& armed = processor.getTriggerBlock().record.armed;
        const bool wasOn = armed.load();
        // A preview still sounding would be recorded: it stops before the switch goes on.
        if (!wasOn)
            processor.stopPreview (-1);
        armed.exchange (!wasOn);
        recordButton.armed = !wasOn;
        recordButton.repaint();
        pianoRoll.grabKeyboardFocus();
    };

    playButton.onClick = [this] { togglePlaybackFromHeader(); };
    loopButton.onClick = [this] { clickLoop(); };

    soundButton.outputOn = !processor.isOutputMuted();
    soundButton.onClick = [this]
    {
        const bool mutedNow = !processor.isOutputMuted();
        processor.setOutputMuted (mutedNow);
        soundButton.outputOn = !mutedNow;
        soundButton.repaint();
        pianoRoll.repaint();
    };

    bpmDisplay.onTempoChanged = [this] (double bpm)
    {
        processor.setTempoBpm (bpm);
        processor.getSketchSettings().tempoBpm = bpm;
        resized();
    };
    bpmDisplay.onHostTempoClick = [this] { showStatusMessage ("Tempo follows your DAW - change it there", 4000); };
    bpmDisplay.onStretchToTempo = [this] { showStretchToBpmPanel(); };
    pianoRoll.getHooks().openStretchPanel = [this] (double bpm) { openStretchPanelAt (bpm); };

    fileButton.onClick = [this] { showFileMenu(); };
    settingsButton.onClick = [this] { showSettingsMenu(); };
    recordButton.onRightClick = [this] { showRecordMenu(); };
    synthTab.onRightClick = [this] { showSynthTabMenu(); };
    outputPill.onClick = [this] { openRoutingDialog (0); };
    pianoRoll.onOpenRouting = [this] { openRoutingDialog (1); };
    pianoRoll.onNoteExpressions = [this] (bool on) { setNoteExpressions (on, NoteExpressionsFrom::preferences); };
    paramStrip.onRouting = [this] { openRoutingDialog (2); };
    paramStrip.onSwitchSynth = [this] { confirmSwitchSynth(); };
    // The guides the strip and the hosted panel ask for are setup-step dialogs.
    makeGuideDialog = [] (const juce::String& title, const juce::String& text, std::function<void()> onClose)
    {
        auto dialog = std::make_unique<MpeGuideDialog> (title, text);
        dialog->onClose = std::move (onClose);
        return std::unique_ptr<juce::Component> (std::move (dialog));
    };
    openAddress = [] (const juce::String& address) { juce::URL (address).launchInDefaultBrowser(); };

    // The two panel buttons show and hide the floating mixer and the playlist strip.
    mixerNavButton.isActive = [this] { return mixerPanel.isVisible(); };
    mixerNavButton.onClick = [this] { setMixerPanelOpen (!mixerPanel.isVisible()); };
    playlistNavButton.isActive = [this] { return playlistView.isVisible(); };
    playlistNavButton.onClick = [this] { setPlaylistOpen (!playlistView.isVisible()); };
    addChildComponent (playlistView);
    addChildComponent (mixerPanel);
    mixerPanel.onClosed = [this] { setMixerPanelOpen (false); };
    mixerPanel.onMoveEnded = [] (juce::Point<int> at)
    {
        auto& settings = AppSettings::instance();
        settings.mixerPanelX = at.x;
        settings.mixerPanelY = at.y;
        settings.save();
    };
    playlistView.setVisible (AppSettings::instance().playlistOpen);
    playlistShown = playlistView.isVisible();
    mixerPanel.setVisible (AppSettings::instance().mixerPanelOpen);

    headerScope.setProcessor (&processor);
    headerScope.getSoundingPitches = [this] { return soundingPitches(); };
    headerScope.onHide = [this] { resized(); };
    headerScope.onOpenVisualizer = [this]
    {
        pianoRoll.openOscilloscope();
        pianoRoll.repaint();
    };
    headerScope.hasVisualizer = [this] { return pianoRoll.getOscilloscopes().count() > 0; };
    headerScope.onTuningSnap = [this]
    {
        pianoRoll.getPanels().tuningPanelOpen = true;
        pianoRoll.repaint();
    };
    // The last visualiser closed: the tap stays on only for the header's own scope.
    pianoRoll.getOscilloscopes().onAllClosed = [this]
    {
        if (!headerScope.isRunning())
            processor.setScopeActive (false);
    };

    metronomeButton.on = processor.getMetronome().isEnabled();
    metronomeButton.onClick = [this]
    {
        auto& metronome = processor.getMetronome();
        metronome.setEnabled (!metronome.isEnabled());
        metronomeButton.on = metronome.isEnabled();
        metronomeButton.repaint();
    };
    metronomeButton.onRightClick = [this] { showMetronomePopup(); };
}

void QuillotoneAudioProcessorEditor::showMetronomePopup()
{
    auto& sketch = processor.getSketchSettings();
    // 214 x 148 at the interface scale (72 high in the MIDI-effect build, which has no audio part).
    auto popup = std::make_unique<MetronomeVolumePopup> (
        (float)juce::jlimit (0.0, 2.0, sketch.metroVol), sketch.metroSound, MetronomeVolumePopup::MidiClick {sketch.midiClickCh, sketch.midiClickNote},
        processor.isMidiEffect());
    popup->onVolumeChanged = [this] (float v)
    {
        processor.getSketchSettings().metroVol = v;
        processor.getMetronome().setVolume (v);
    };
    popup->onModeChanged = [this] (int mode)
    {
        processor.getSketchSettings().metroSound = mode;
        processor.getMetronome().setSound (mode);
    };
    popup->onMidiClickChanged = [this] (const MetronomeVolumePopup::MidiClick& click)
    {
        processor.getSketchSettings().midiClickCh = click.channel;
        processor.getSketchSettings().midiClickNote = click.note;
        processor.getMetronome().setClickChannel (click.channel);
        processor.getMetronome().setClickNote (click.note);
    };
    if (glassLookAndFeel == nullptr)
        glassLookAndFeel = std::make_unique<GlassCallOutLookAndFeel>();
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (popup), getLocalArea (&metronomeButton, metronomeButton.getLocalBounds()), this);
    box.setLookAndFeel (glassLookAndFeel.get());
    headerCallOut = &box;
}

void QuillotoneAudioProcessorEditor::togglePlaybackFromHeader()
{
    if (headerTransportToggle)
        headerTransportToggle();
    else
        pianoRoll.togglePlaybackFromRoll();
}

void QuillotoneAudioProcessorEditor::undoOrRedo (bool redo)
{
    auto& notes = processor.getLiveSequence();
    // An open Free Transform ends first: its notes go back, so the step it pushed is the one undone.
    if (pianoRoll.isFreeTransformActive())
        pianoRoll.cancelFreeTransform();
    if (pianoRoll.undoInOpenToolWindow (redo))
        return; // Cancel is the undo of an edit that previews
    if (redo ? !notes.canRedo() : !notes.canUndo())
        return;
    if (redo)
        notes.redo();
    else
        notes.undo();
    pianoRoll.copyGrooveFromSequence(); // the step carries its groove back into the roll
    pianoRoll.resyncFromSequence();
    pianoRoll.repaint();
}

void QuillotoneAudioProcessorEditor::clickLoop()
{
    // The roll keeps the one loop state; the tick mirrors it into the sketch and the processor.
    pianoRoll.toggleLoop();
    stepLoopButton();
}

// 9: the loop button shows the loop, whether the selection would make a new one, and who loops.
void QuillotoneAudioProcessorEditor::stepLoopButton()
{
    const auto& state = pianoRoll.getState();
    const bool on = !state.unbounded;
    const bool loopable = pianoRoll.canLoopSelection();
    const bool dimmed = hostLoopInCharge != nullptr ? hostLoopInCharge() : pianoRoll.isHostLoopInCharge();
    if (loopButton.loopOn != on || loopButton.selectionLoopable != loopable || loopButton.dimmed != dimmed)
    {
        loopButton.loopOn = on;
        loopButton.selectionLoopable = loopable;
        loopButton.dimmed = dimmed;
        loopButton.repaint();
    }
    // The text also names the ranges, which move without a change of state.
    if (const auto tip = pianoRoll.describeLoopState(); tip != loopButton.getTooltip())
        loopButton.setTooltip (tip);
}

// 38: follow and reveal as the roll has them now.
void QuillotoneAudioProcessorEditor::stepRollLayoutCheck()
{
    const int follow = pianoRoll.getFollowMode();
    if (followButton.active != follow)
    {
        followButton.active = follow;
        followButton.repaint();
    }
    const bool reveal = pianoRoll.getState().revealMode;
    if (revealButton.active != reveal)
    {
        revealButton.active = reveal;
        revealButton.repaint();
    }
}

std::vector<double> QuillotoneAudioProcessorEditor::soundingPitches() const
{
    // The notes of the sketch under the playhead while something plays, with their fine pitch.
    std::vector<double> pitches;
    if (!(processor.isHostPlaying() || processor.isInternalTransportPlaying()))
        return pitches;
    const double beat = pianoRoll.getPlayheadBeat();
    for (const auto& n : pianoRoll.getLocalNotes())
        if (n.startBeat <= beat && beat < n.startBeat + n.lengthBeats)
            pitches.push_back (n.noteNumber + n.microPitch);
    return pitches;
}

void QuillotoneAudioProcessorEditor::setMixerPanelOpen (bool open)
{
    auto& settings = AppSettings::instance();
    settings.mixerPanelOpen = open;
    settings.save();
    mixerPanel.setVisible (open);
    placeMixerPanel();
    mixerNavButton.repaint();
}

void QuillotoneAudioProcessorEditor::syncPlaylistView()
{
    if (!playlistNavButton.isVisible())
    {
        playlistNavButton.setVisible (true);
        playlistNavButton.repaint();
    }
    const bool wanted = AppSettings::instance().playlistOpen;
    if (playlistView.isVisible() == wanted)
        return;
    playlistView.setVisible (wanted);
    if (wanted)
        playlistView.toFront (false);
    playlistShown = wanted;
    resized();
}

void QuillotoneAudioProcessorEditor::setPlaylistOpen (bool open)
{
    auto& settings = AppSettings::instance();
    settings.playlistOpen = open;
    settings.save();
    playlistView.setVisible (open);
    playlistShown = open;
    playlistNavButton.repaint();
    resized();
    repaint();
}
