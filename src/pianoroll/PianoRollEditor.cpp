/*
 * Connects the piano roll component to the free functions that do its work: commands and hooks are
 * set up in the constructor, and paint, mouse, key and timer events are passed on with a
 * RollContext built for the call. Edits go to the sequence, while drawing and hit tests read the
 * local copy in model, so code that edits the sequence calls resyncFromSequence() and repaints
 * afterwards. The timer delivers queued MIDI, follows the transport and advances fades and holds.
 * The processor may be null, in which case the roll runs on its own state.
 */
#include "pianoroll/dialogs/KeyboardMidiDialog.h"
#include "pianoroll/dialogs/ScaleHighlightDialog.h"
#include "pianoroll/mouse/RollServices.h"
#include "pianoroll/dialogs/MidiTriggerDialog.h"
#include "pianoroll/dialogs/TriggerPopoutWindow.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/menus/SetPitchPanel.h"
#include "pianoroll/paint/NoteDesigner.h"
#include "pianoroll/lfo/LfoEditing.h"
#include "pianoroll/adjusttiming/AdjustTimingPanel.h"
#include "pianoroll/panels/ExportModal.h"
#include "pianoroll/panels/HelpOverlay.h"
#include "pianoroll/panels/StatesPanel.h"
#include "pianoroll/panels/ToolModals.h"
#include "pianoroll/panels/DesignPanelRoll.h"

#include "dialogs/ConfirmDialog.h"
#include "pianoroll/panels/TopBarPress.h"

#include "pianoroll/chords/AuditionKey.h"
#include "pianoroll/keys/HostKeyForwarder.h"
#include "pianoroll/keys/KeyDispatch.h"
#include "pianoroll/mouse/Wheel.h"
#include "pianoroll/keys/RollFocus.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "pianoroll/eyedropper/EyedropperOverlay.h"
#include "pianoroll/eyedropper/ScreenSampler.h"
#include "pianoroll/keys/RollFocus.h"
#include "pianoroll/keys/SpaceTransport.h"
#include "pianoroll/menus/NoteDesign.h"
#include "pianoroll/dialogs/ChopDialog.h"
#include "pianoroll/menus/NoteEdits.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/mouse/Release.h"
#include "settings/AppSettings.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeFiles.h"
#include "settings/ToolCatalog.h"

#include "pianoroll/core/FoldedRows.h"
#include "pianoroll/core/FramePrep.h"
#include "pianoroll/core/ProcessorReads.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/core/RollTick.h"
#include "pianoroll/core/ViewZoom.h"
#include "pianoroll/expression/ExpressionPresses.h"
#include "ui/UiScale.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "pianoroll/tuning/TuningSnap.h"
#include "pianoroll/voice/RollCleanUp.h"
#include "pianoroll/stamps/PatternLibrary.h"
#include "pianoroll/paint/PaintOrder.h"
#include "pianoroll/paint/RollPaint.h"
#include "pianoroll/scan/AudioScanStart.h"
#include "pianoroll/scan/RollExtraction.h"
#include "pianoroll/core/DirectionCursor.h"
#include "pianoroll/paint/PitchRangeOverlay.h"
#include "ui/StandardCursors.h"

#include <cmath>

using namespace quillotone;

// The hooks and commands capture this, so they may be called only while the roll exists. They are
// installed before the first resync and before the timer starts, since both the setup further down
// and the ticks call some of them.
PianoRollEditor::PianoRollEditor (NoteSequence& s, QuillotoneAudioProcessor* p) : sequence (&s), processor (p)
{
    // A new roll has no loop markers (state none) until a sketch, the ruler or the loop button makes them.
    quillotone::setLoopGhosted (state, true);
    hooks.statusMessage = [this] (const juce::String& text, int ms) { showStatusMessage (text, ms); };
    keys.saveSettings = [] { AppSettings::instance().save(); };
    panels.shortcuts = &keys.overlay;
    panels.voiceTraceShown = true; // the live voice trace pass runs from the start
    setPitchPanel = std::make_unique<quillotone::SetPitchPanel>();
    setPitchPanel->roll = this;
    // panels gets a plain pointer; the roll's unique_ptr keeps ownership of the panel.
    panels.setPitch = setPitchPanel.get();
    quillotone::designpanel::attachToRoll (*this);
    timeline.playheadPicture.restore();
    mouse.holdEraseKeyDown = [this] { return withKeys ([] (KeyTarget& t) { return holdEraseKeyHeld (t); }); };
    hooks.postSpaceToHostWindow = [this] { postSpaceToTopLevelWindow (*this); };
    keys.wakeTimer = [this] { wakeTimer(); };
    notePass.expression.reportPanelArea = [this] (juce::Rectangle<int> area) { setExpressionPanelArea (area); };
    keys.reloadGroove = [this] { copyGrooveFromSequence(); };
    keys.commands["Equation"] = [this] { openEquationDialog(); };
    keys.commands["Visualizer"] = [this] { runVisualizerKey(); };
    hooks.closeEyedropper = [this] { openEyedropper (false); };
    keys.commands["Close Visualizers"] = [this] { closeAllOscilloscopes(); };
    keys.commands["Free Transform"] = [this] { startFreeTransform(); };
    keys.commands["Computer Keyboard"] = [this] { openKeyboardMidiDialog(); };
    keys.commands["Scale Highlight"] = keys.commands["openScaleHighlightDialog"] = [this] { openScaleHighlightDialog(); };
    // Adjust Timing: on the lane menu's points when that menu asked, else on the selected pitch
    // points and segments, else on the selected notes.
    adjustTiming.readClock = [this] { return adjustTimingClock(); };
    panels.adjustTiming = &adjustTiming;
    keys.commands["Adjust Timing"] = [this]
    {
        // The request is read and cleared in one step, so it serves one opening; the next use of
        // the command goes by the selection again.
        const bool lane = std::exchange (notePass.expression.adjustTimingRequested, false);
        openAdjustTimingPanel ((int) (lane ? adjusttiming::lanePoints : adjusttiming::selectionTarget (*this)));
    };
    keys.commands["Adjust Timing Commit"] = [this] { closeAdjustTimingPanel (true); };
    keys.commands["Adjust Timing Cancel"] = [this] { closeAdjustTimingPanel (false); };
    keys.commands["Adjust Timing Up"] = [this] { adjusttiming::step (*this, 1); };
    keys.commands["Adjust Timing Down"] = [this] { adjusttiming::step (*this, -1); };
    keys.commands["Repeat Timing Adjust"] = [this] { repeatTimingAdjust(); };
    keys.commands["Quantize"] = [this] { openQuantizeDialog(); };
    keys.commands["Repeat Quantize"] = [this] { repeatLastQuantize(); };
    keys.commands["Strum"] = [this] { openStrumDialog(); };
    keys.commands["Repeat Strum"] = [this] { repeatLastStrum(); };
    // The Stamp tool's audition key sounds the chord while held (a repeat keeps the first press).
    keys.commands["Stamp Audition Key"] = [this]
    {
        auto& heard = plumbing.stampAudition;
        if (heard.holdOn)
            return; // a repeat while the hold runs
        const int code = quillotone::stampAuditionKeyFrom (AppSettings::instance().stampAuditionKey).getKeyCode();
        // An audition key that is already armed stays as it is. The key code is stored for the
        // hold in either case, so the hold knows which key it belongs to.
        if (!state.auditionKeyArmed)
            armChordAuditionKey (code);
        heard.holdKeyCode = code;
        heard.spaceHoldPending = false;
        startHoldToHear (false);
    };
    keys.commands["Groove"] = [this] { openGrooveDialog(); };
    keys.commands["Arpeggiate"] = [this] { openArpDialog(); };
    keys.commands["Unison"] = [this] { openUnisonDialog(); };
    keys.commands["Repeat Unison"] = [this] { repeatLastUnison(); };
    keys.commands["Tune"] = [this] { openTuneDialog(); };
    // With no earlier tune to repeat, the command opens the dialog instead of doing nothing.
    keys.commands["Repeat Tune"] = [this] { state.lastTuneApplied ? repeatLastTune() : openTuneDialog(); };
    keys.commands["Tune Points"] = [this] { openTuneDialogForPoints(); };
    keys.commands["Join"] = [this] { joinSelectedNotes(); };
    keys.commands["Join Settings"] = [this] { openJoinSettingsDialog(); };
    keys.commands["Join Points"] = [this] { joinSelectedPoints(); };
    keys.commands["Ramp"] = [this] { openRampDialog(); };
    keys.commands["LFO"] = [this] { openLfoOnSelectedPoints(); };
    keys.commands["Add LFO"] = [this] { openLfoOnSelectedPoints(); };
    keys.commands["Repeat LFO"] = [this] { repeatLastLfo(); };
    keys.commands["Repeat Ramp"] = [this] { repeatLastRamp(); };
    keys.undoInToolWindow = [this] (bool redo) { return undoInOpenToolWindow (redo); };
    // An Esc that reaches the roll (the dialog itself does not hold the keyboard) cancels the first
    // previewing dialog open, so the preview never outlives the key meant to end it.
    registerToolDialogKinds();
    keys.escapeToolWindow = [this] { return plumbing.dialogs.tools.cancelFirstForEscape(); };
    keys.commands["Repeat Chop"] = [this] { repeatLastChop(); };
    keys.commands["Chop"] = [this] { openChopDialog(); };
    // The note menu's LFO and chop items: on the point range it stored before calling.
    keys.commands["Chop on Range"] = [this] { openChopDialog (menus.entryRange.first, menus.entryRange.last); };
    keys.commands["LFO on Range"] = [this] { openLfoOnPointRange (menus.entryRange.noteId, menus.entryRange.first, menus.entryRange.last); };
    // The figure running along the current note's curve during playback: on or off, from the start.
    keys.commands["Runner"] = [this]
    {
        panels.runner.on = !panels.runner.on;
        panels.runner.resetAt = 0.0;
        repaint();
    };
    // The quick-action bar's gears open these dialogs on the selection.
    keys.commands["Chop Settings"] = [this] { openChopDialog(); };
    keys.commands["Quantize Settings"] = [this] { openQuantizeDialog(); };
    keys.commands["Detune Settings"] = [this] { openUnisonDialog(); };
    keys.commands["Ramp Settings"] = [this] { openRampDialog(); };
    keys.commands["Refresh Chop Rhythms"] = [this]
    {
        if (auto* d = getChopDialog())
            d->reloadRhythms();
    };
    keys.commands["Snap to Scale"] = [this] { snapNotesToScale (false); };
    keys.commands["Delete Notes Outside Scale"] = [this] { snapNotesToScale (true); };
    keys.commands["Remove Duplicates"] = [this]
    {
        // The selection when it holds two or more notes, else the whole pattern.
        const auto scope = state.selection.noteIds.size() >= 2 ? state.selection.noteIds : std::set<int> {};
        const int n = removeDuplicateNotes (scope);
        showStatusMessage (n == 0 ? juce::String ("No duplicates to remove")
                                  : "Removed " + juce::String (n) + (n == 1 ? " duplicate note" : " duplicate notes"),
                           4000);
        repaint();
    };
    keys.commands["Flip Horizontal"] = [this]
    {
        auto t = menus::menuTargetOf (*this);
        edits::reverseSelectionInTime (t);
    };
    // Turns an edit function into a command. The ids are collected when the command runs, not when
    // it is registered, so it works on the selection of that moment, in the order of the local
    // notes. The count the edit returns is dropped.
    const auto onSelected = [this] (int (*edit) (MenuTarget&, const std::vector<int>&))
    {
        return [this, edit]
        {
            std::vector<int> ids;
            for (const auto& n : model.localNotes)
                if (state.selection.isSelected (n.id))
                    ids.push_back (n.id);
            auto t = menus::menuTargetOf (*this);
            edit (t, ids);
        };
    };
    keys.commands["Simplify"] = [this] { simplifyBySelection(); };
    // The panel's SIMP button: a note lane's points on the selected notes, or the CC lane shown.
    keys.commands["openLaneSimplifyForNote"] = [this] { openExpressionSimplify(); };
    keys.commands["simplifyExpressionLane"] = [this] { openCCLaneSimplify(); };
    keys.commands["Simplify Expression"] = [this] { simplifyShownExpressionLane(); };
    // Follows what the lane panel shows: the CC lane's dialog for a CC lane, else the
    // simplification of the shown note lane.
    keys.commands["openExpressionSimplify"] = [this]
    {
        if (keys.lanes.showsCCLane())
            openCCLaneSimplify();
        else
            simplifyShownExpressionLane();
    };
    keys.commands["Delete LFOs"] = onSelected (&edits::removeNoteLfos);
    keys.commands["Remove Pitch Points"] = onSelected (&edits::flattenPitchPoints);
    keys.commands["Polish Take"] = onSelected (&edits::polishTakeNotes);
    keys.commands["Flip Vertical"] = [this]
    {
        auto t = menus::menuTargetOf (*this);
        edits::invertSelectionPitch (t);
    };
    keys.previewDialogOpen = [this] { return isPreviewDialogOpen() || panels.adjustTimingOpen; };
    extraction = std::make_unique<quillotone::scan::RollExtraction> (*this);
    installTuningSnap();
    quillotone::installPatternLibrary (*this);
    // The export button's click opens the export on its MIDI tab.
    keys.commands["Sketch Export"] = [this]
    {
        panels.exportModalTab = 0;
        panels.exportModalOpen = true;
        repaint();
    };
    keys.commands["Extract Notes"] = [this] { extraction->analyze(); };
    keys.commands["Extract Notes (Classic)"] = [this] { extraction->analyzeClassic(); };
    keys.commands["Accept Extracted Notes"] = [this] { extraction->accept(); };
    keys.commands["Discard Extracted Notes"] = [this] { extraction->discard(); };
    // The rebuild reports whether it did anything that needs drawing, so calls without a change
    // cost no repaint.
    hooks.rebuildFoldedRows = [this]
    {
        auto ctx = context();
        if (quillotone::rebuildFoldedRows (ctx, referenceImage.isShown()))
            repaint();
    };
    // Auditions join the keyboard's ordered queue, so a full ring never loses their note-offs.
    mouse.uiMidiOut = [this] (const juce::MidiMessage& m)
    {
        // What could not be sent at once stays queued, and the timer has to run for it, because
        // timerCallback() flushes the queue.
        keys.midi.sendUi (processor, m);
        if (!keys.midi.isEmpty())
            wakeTimer();
        return true;
    };
    // Builds a mouse move at the pointer's current position and sends it through the normal hover
    // path. That way a held erase key acts on the note under a pointer that is not moving.
    keys.eraseUnderPointer = [this]
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto pos = getMouseXYRelative().toFloat();
        const auto now = juce::Time::getCurrentTime();
        mouseMove (juce::MouseEvent (source, pos, juce::ModifierKeys::currentModifiers, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     this, this, now, pos, now, 0, false));
    };
    cursors.loadIconSet();
    hooks.showToolCursor = [this] { setMouseCursor (cursors.cursorForTool (state.currentTool)); };
    // The result tells the caller whether a dialog was open and has now been closed.
    hooks.closeEquationDialog = [this]
    {
        if (equationDialog == nullptr)
            return false;
        closeEquationDialog();
        return true;
    };
    hooks.openMidiSettings = [this]
    {
        if (onOpenRouting)
            onOpenRouting();
    };
    hooks.showToolCursor();
    state.onCountInTick = [this] { withKeys ([] (KeyTarget& t) { return advanceCountIn (t); }); };
    state.keysHaveWork = [this] { return !keys.midi.isEmpty(); };
    const auto& settings = AppSettings::instance();
    setWantsKeyboardFocus (true);
    // The second argument asks for the events of nested child components too, so a release over a
    // child also reaches the watcher.
    addMouseListener (&foldReleaseWatcher, true);
    state.scanAnchorSnap = settings.scanAnchorSnap;
    setOpaque (true);
    // Themes saved by another window or instance show in this roll's lists.
    assets.reloadCustomChords();
    reloadSavedThemes (getSavedThemeList());
    assets.gradientPresets = buildGradientPresets();
    // A design named in the design panel's name field joins the sketch's saved designs.
    keys.savedDesignCount = [this] { return countSavedDesigns(); };
    keys.saveDesign = [this] (const juce::String& name) { saveCurrentDesign (name); };
    keys.savedGradientCount = [this] { return processor != nullptr ? (int) processor->getSavedExprGradients().size() : 0; };
    keys.saveGradient = [this] (const juce::String& name)
    {
        // The lambda runs at once and looks up the note being designed by its id. It gives null
        // when no local note has that id, so the stops are then worked out without a note.
        const auto* anchor = [this]() -> const NoteData* {
            for (const auto& n : model.localNotes)
                if (n.id == menus.design.noteId)
                    return &n;
            return nullptr;
        }();
        saveCurrentGradient (name, quillotone::designer::workingExprStops (anchor, &assets.gradientPresets));
    };
    // The menus' name prompts use the house-style dialog over the roll.
    menus.confirmDialog = [this] (const quillotone::ConfirmRequest& r)
    { showConfirmDialog (r.title, r.message, r.confirmText, r.initialText, r.fieldLabel, r.onConfirm); };
    state.showQuickStart = settings.showQuickStartOnOpen && !quickStartShownInProcess();
    state.quickBarCollapsed = settings.quickBarCollapsed;
    refreshTopBarLayout();
    // Fills the local copy of notes and lanes, which the steps below and the first paint read.
    resyncFromSequence();
    quillotone::design::themeNoteFieldsMoved (menus);
    syncNoteDesignWithTheme(); // the first look only records the theme's design
    installRollPlumbing (*this);
    // Comes last, so the first tick finds the hooks, the local notes and the plumbing in place.
    startRollTimer();
}

// Runs for releases on the roll and its children, whatever gesture ended, and leaves it to the
// hook to find out whether the rows changed.
void PianoRollEditor::FoldReleaseWatcher::mouseUp (const juce::MouseEvent&)
{
    if (roll.hooks.rebuildFoldedRows)
        roll.hooks.rebuildFoldedRows();
}

void PianoRollEditor::startRollTimer()
{
    // Counts each start, also one that only changes the interval.
    ++timerStarts;
    // 33 ms gives about 30 ticks a second.
    startTimer (33);
}

// Takes things down in an order that matters: background work and sounds first, then open edits
// and previews, then the timer and the scan listeners. The steps call hooks, dialogs and the
// processor, so they have to run here in the body, while the members still exist.
PianoRollEditor::~PianoRollEditor()
{
    // The equation worker first: it is waited for, and nothing it made is delivered afterwards.
    equationGenerator.reset();
    // Nothing the roll started may keep sounding: its auditions, then the perform or preview note
    // on channel 16 with its bend centred.
    {
        auto ctx = context();
        quillotone::KeyTarget target { ctx, mouse, keys };
        quillotone::stopAllAuditions (target);
    }
    stopChordAudition();
    endStampAudition();
    stopStampDirectVoices(); // a click's voices whose delayed stop now never runs
    if (processor != nullptr)
    {
        // What a full ring still refuses dies with the roll: the audio side's panic ends it instead.
        if (keys.midi.flush (processor))
            processor->requestPanic();
        // A value of -1 means that no preview note sounds; the range check keeps it from going out
        // as a MIDI note number.
        if (state.previewNote >= 0 && state.previewNote <= 127)
        {
            processor->pushUiMidi (juce::MidiMessage::noteOff (16, state.previewNote));
            // 8192 is the middle of the 14-bit range 0 to 16383, which means no bend.
            processor->pushUiMidi (juce::MidiMessage::pitchWheel (16, 8192));
        }
    }
    // An open Adjust Timing panel leaves the notes as they were before it.
    adjusttiming::close (*this, false);
    panels.adjustTiming = nullptr;
    // Ends a tool window's edit that is still open, and clears the flag even when no hook is set.
    if (state.toolWindowEditOpen && hooks.endToolWindowEdit)
        hooks.endToolWindowEdit();
    state.toolWindowEditOpen = false;
    if (processor != nullptr)
        processor->clearNotePreview();
    state.previewNote = -1;
    removeMouseListener (&foldReleaseWatcher);
    // A dialog still previewing leaves the notes (and the running groove) as they were before it:
    // each open one goes through its own Cancel; what is kept without a dialog goes back after.
    cancelOpenToolDialogs();
    // Works on the sequence directly and comes after the dialogs' own cancelling, so it deals with
    // the originals still stored at that point.
    restoreDialogOriginals (*sequence, state.dialogOriginals, state.grooveSettings, state.grooveSettingsBeforeDialog);
    stopTimer();
    // The layers outlive the roll (the processor owns them): nothing may call back into it.
    if (processor != nullptr)
        quillotone::scan::detachScanListeners (processor->scanLayers);
}

// Made anew for each event, so it carries the current processor pointer and members; callers use
// it within that one call and do not store it.
RollContext PianoRollEditor::context()
{
    return { *this, *sequence, processor, view, model, state, panels, hooks, zones };
}

bool PianoRollEditor::resyncFromSequence()
{
    // A lane edit raises only the CC version: both copies are looked at.
    const bool notes = model.resyncFromSequence (*sequence);
    // The CC call stands to the left of || on purpose: the other way round, a change in the notes
    // would short-circuit it and leave the lanes stale for this pass.
    return model.resyncCCLanes (*sequence) || notes;
}

void PianoRollEditor::refreshTopBarLayout()
{
    const auto settings = readRollSettings();
    view.viewBeforeBarOne = settings.viewBeforeBarOne;
    view.autoExpandTimeline = settings.autoExpandTimeline;
    panels.navRowEnabled = settings.navBarVisible;
    // The row is laid out only when the settings allow it and the user has not collapsed it;
    // navRowEnabled above keeps the settings' answer alone.
    view.layoutTopBar (settings.uiScale, settings.navBarVisible && !panels.navRowCollapsed);
}

void PianoRollEditor::resized()
{
    // Open dialogs are pulled back inside the new bounds first.
    for (auto* child : getChildren())
        childBoundsChanged (child);
    view.width = getWidth();
    view.height = getHeight();
    view.centreOnFirstUsableSize (state.initialScrollDone);
}

void PianoRollEditor::childBoundsChanged (juce::Component* child)
{
    if (child == nullptr || state.childBoundsGuard || !isHostedNoteDialog (*child))
        return;
    const auto b = child->getBounds();
    const auto moved = keepDialogInsideNoteArea (b, getWidth(), getHeight(), view.noteAreaTop, readRollSettings().uiScale);
    // A dialog that already fits is left alone, so ordinary moves inside the note area cause no
    // second setBounds.
    if (moved == b)
        return;
    // setBounds reports back to this method through the parent. The guard makes that nested call
    // return at once and resets itself when the scope ends, so one correction cannot set off
    // another.
    const juce::ScopedValueSetter<bool> guard (state.childBoundsGuard, true);
    child->setBounds (moved);
}

// Joins the selected pitch points in one of three ways. Two points where one note's end meets
// another's start are bridged into one note; other selections across several notes join those
// notes as wholes; points within a single note are merged into one point. Fewer than two points do
// nothing.
void PianoRollEditor::joinSelectedPoints()
{
    auto& points = mouse.selectedPoints;
    if (points.size() < 2)
        return;
    std::map<int, std::vector<int>> byNote;
    // A copy, since points refers to the live selection and is cleared further down while the ids
    // and indices are still needed.
    std::vector<std::pair<int, int>> order (points.begin(), points.end());
    for (const auto& [id, index] : order)
        byNote[id].push_back (index);
    const auto finish = [this]
    {
        resyncFromSequence();
        repaint();
    };

    if (byNote.size() >= 2)
    {
        // Bridging needs exactly two points on two different notes and smart voices switched off;
        // with smart voices on, the selection goes to the whole-note join below.
        if (!viewValues.joinSmart && order.size() == 2 && order[0].first != order[1].first)
        {
            const auto first = sequence->findNote (order[0].first), second = sequence->findNote (order[1].first);
            if (first && second)
            {
                const NoteData* a = nullptr;
                const NoteData* b = nullptr;
                int ia = -1;
                // The pair must be the last real point of one note and point 0 of the other. The
                // selection's order says nothing about time, so both ways round are tried: with
                // point 5 as the last of the second note and point 0 of the first, a is the second
                // note and ia is 5. When neither way fits, a stays null and the whole-note join
                // takes over.
                if (order[0].second == lastRealPointIndex (*first) && order[1].second == 0)
                    a = &*first, b = &*second, ia = order[0].second;
                else if (order[1].second == lastRealPointIndex (*second) && order[0].second == 0)
                    a = &*second, b = &*first, ia = order[1].second;
                if (a != nullptr)
                {
                    sequence->pushUndoState();
                    NoteData joined;
                    double bridgeTime = 0.0;
                    if (!bridgeJoinedNote (*a, ia, *b, joined, bridgeTime))
                        return finish();
                    NoteSequence::NoteList added { joined };
                    const auto ids = sequence->replaceNotes ({ a->id, b->id }, added);
                    const int id = ids.empty() ? -1 : *ids.begin();
                    state.selection.clear();
                    state.selection.noteIds.insert (id);
                    state.selection.primaryNoteId = id;
                    // The selected indices belong to the two notes that were just replaced, so
                    // both selections are emptied before the new point is chosen.
                    points.clear();
                    mouse.selectedSegments.clear();
                    // Selects the point at the bridge. It is found by its time within 0.001 rather
                    // than by index, because the indices of the joined note differ from those of
                    // its sources; the first match ends the search.
                    if (auto made = sequence->findNote (id))
                        for (int i = 0; i < (int) made->pitchPoints.size(); ++i)
                            if (std::abs (made->pitchPoints[(size_t) i].time - bridgeTime) <= 0.001)
                            {
                                points.insert ({ id, i });
                                break;
                            }
                    return finish();
                }
            }
        }
        if (byNote.size() >= 2)
        {
            // Turns the point selection into a note selection, because joinSelectedNotes() reads
            // its notes from there. No undo step is pushed here, as that method handles its own.
            state.selection.clear();
            for (const auto& entry : byNote)
                state.selection.noteIds.insert (entry.first);
            // The map is ordered by id, so the note with the lowest id becomes the primary one
            // until the join selects its result.
            state.selection.primaryNoteId = byNote.begin()->first;
            points.clear();
            mouse.selectedSegments.clear();
            joinSelectedNotes();
            return finish();
        }
    }

    // From here on all points lie on one note. The step is pushed before the merge so that undo
    // brings back the separate points.
    sequence->pushUndoState();
    // Merging shifts the point indices, so the old selection is emptied first; byNote keeps the
    // indices the merge needs.
    points.clear();
    mouse.selectedSegments.clear();
    for (const auto& entry : byNote)
    {
        const auto id = entry.first;
        const auto& indices = entry.second;
        if (indices.size() < 2)
            continue;
        // Stays at -1 when the edit does not run, for example because the id is no longer in the
        // sequence. Then no point is selected for the note.
        int at = -1;
        sequence->editNote (id, [&] (NoteData& n) { at = mergePitchPoints (n, indices); });
        if (at >= 0)
            points.insert ({ id, at });
    }
    finish();
}

// Counterpart of setJoinSettings(): the two copy the same six values in opposite directions, so a
// new setting has to be added to both or it is lost on the way.
quillotone::JoinSettings PianoRollEditor::getJoinSettings() const noexcept
{
    JoinSettings j;
    j.transitionBeats = viewValues.joinLength;
    j.randomize = viewValues.joinRandom;
    j.randomMinBeats = viewValues.joinRandomMin;
    j.randomMaxBeats = viewValues.joinRandomMax;
    j.smartVoices = viewValues.joinSmart;
    j.seed = viewValues.joinSeed;
    return j;
}

void PianoRollEditor::setJoinSettings (const quillotone::JoinSettings& j) noexcept
{
    viewValues.joinLength = j.transitionBeats;
    viewValues.joinRandom = j.randomize;
    viewValues.joinRandomMin = j.randomMinBeats;
    viewValues.joinRandomMax = j.randomMaxBeats;
    viewValues.joinSmart = j.smartVoices;
    viewValues.joinSeed = j.seed;
}

// Mode 0 turns smart voices off for this call only, since settings is a local copy; other modes
// keep the stored choice. Returns the first resulting id, or -1 when nothing was joined. Unlike
// joinSelectedNotes() it pushes no undo step and leaves the selection and the local notes as they
// are.
int PianoRollEditor::joinNotes (const std::vector<int>& ids, int joinMode)
{
    auto settings = getJoinSettings();
    if (joinMode == 0)
        settings.smartVoices = false;
    const auto joined = joinNotesBySettings (*sequence, ids, settings);
    return joined.empty() ? -1 : joined.front();
}

void PianoRollEditor::joinSelectedNotes()
{
    // The ids are taken from the sequence itself, not from the local copy, so the join works on
    // its present notes, in list order.
    std::vector<int> ids;
    for (const auto& n : sequence->getNotes())
        if (state.selection.isSelected (n.id))
            ids.push_back (n.id);
    if (ids.size() < 2)
        return;
    std::vector<int> joined;
    {
        // The batch covers the undo step and the join, and ends with this block, before the resync
        // below reads the result.
        ModelBatch batch (*sequence);
        // No step is pushed while a join preview runs, so trying several settings does not fill
        // the undo history.
        if (!state.joinPreviewing)
            sequence->pushUndoState();
        joined = joinNotesBySettings (*sequence, ids, getJoinSettings());
    }
    // The selection is set to the ids the join returned, since the ids selected before may no
    // longer exist.
    state.selection.clear();
    state.selection.noteIds.insert (joined.begin(), joined.end());
    state.selection.primaryNoteId = joined.empty() ? -1 : joined.front();
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::setGrooveSettings (const quillotone::GrooveSettings& g)
{
    storeRunningGroove (*sequence, state.grooveSettings, g);
    repaint();
}

void PianoRollEditor::loadGrooveFromSequence()
{
    loadRunningGroove (*sequence, state.grooveSettings);
    repaint();
}

// The reveal clock is renewed on every call, but a running timer is not restarted: that would set
// the 16 ms interval used for an external playhead back to 33 ms.
void PianoRollEditor::wakeTimer()
{
    state.revealClock = hooks.clocks.millisecondCounter();
    if (!isTimerRunning())
        startRollTimer();
}

// Differs from wakeTimer() in restarting a running timer, with the given interval. Values below 1
// become 1 ms.
void PianoRollEditor::restartRollTimer (int intervalMs)
{
    state.revealClock = hooks.clocks.millisecondCounter();
    ++timerStarts;
    startTimer (std::max (1, intervalMs));
}

// One tick: queued MIDI first, then the scan, the shared roll tick, state switches and open LFO
// edits, and at the end the work that may need more ticks. Those last steps check whether the
// timer still runs and start it again if they are not finished.
void PianoRollEditor::timerCallback()
{
    auto ctx = context();
    const auto in = readTickInputs (processor, readRollSettings().uiScale);
    TickActions actions { *this,
                          [this] (int n, int d, bool fromHost) { setTimeSignature (n, d, fromHost); },
                          [this] (int count) { storeSoloCount (processor, count); },
                          [this] (int) { startRollTimer(); },
                          [this] { processor->setNoteDragFlag (false); },
                          [this] { processor->getLinks().resyncIfNeeded(); },
                          [this] { return quillotone::countOtherInstances (processor); },
                          [this] (const juce::String& title, const juce::String& text)
                          { showStatusToast (title, text); },
                          [this] (int n, int d) { setTimeSignature (n, d, true); } };
    // The watch set is brought up to date before it is published, so others do not get the
    // previous one.
    actions.refreshLinkWatch = [this]
    {
        refreshLinkWatchSet();
        publishLinkWatchSet();
    };
    keys.midi.flush (processor); // MIDI a full ring refused goes first, in order
    extraction->tick();
    runRollTick (ctx, in, actions);
    pollStateSwitch();
    // A lane LFO edit takes precedence; the open pitch LFO dialog is looked after only when no
    // lane edit is active.
    if (state.laneLfoEdit.active)
        syncLaneLfoEditFromLane();
    else if (state.lfoEditTarget.noteId >= 0 && getLfoDialog() != nullptr)
    {
        // The preview is built from the local notes, so these have to be refreshed first.
        resyncFromSequence();
        previewLfoSessionPoints(); // the curve edited under the open dialog reaches its base
    }
    if (notePass.lfo.decayFocus()) // the dimming around a newly selected LFO fades back
    {
        repaint();
        // The fade goes on over several ticks and would stop halfway if the timer had been stopped
        // during this one.
        if (!isTimerRunning())
            startRollTimer();
    }
    if (quillotone::tickPointer (ctx, mouse) && !isTimerRunning())
        startRollTimer(); // a running segment hold keeps the timer
    // The refresh stands first in the condition, so the cursor picture is updated whichever tool
    // is active. It is shown only with tool 0 and no button down, which leaves the cursor of a
    // running drag alone.
    if (cursors.refreshPencilCursor() && state.currentTool == 0 && !isMouseButtonDown())
        hooks.showToolCursor(); // the Pencil follows a new note colour
    if (quillotone::design::themeNoteFieldsMoved (menus))
        syncNoteDesignWithTheme(); // a theme change reaches the notes that follow it
}

bool PianoRollEditor::keyStateChanged (bool isKeyDown)
{
    return withKeys ([isKeyDown] (KeyTarget& t) { return rollKeyStateChanged (t, isKeyDown); });
}

void PianoRollEditor::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    withKeys ([&mods] (KeyTarget& t) { rollModifierKeysChanged (t, mods); return true; });
}

void PianoRollEditor::focusLost (FocusChangeType)
{
    withKeys ([] (KeyTarget& t) { rollFocusLost (t); return true; });
    // Restarts a sleeping timer so that whatever losing the focus left to do gets its ticks.
    wakeTimer();
}

void PianoRollEditor::visibilityChanged()
{
    const bool visible = isVisible();
    // Hiding silences the stamp and chord auditions before the key handling hears of the change;
    // showing starts nothing again by itself.
    if (!visible)
    {
        // No stamp voice outlives a hidden roll's ghost.
        clearStampGhost();
        stopStampDirectVoices();
        state.chordAuditionRunning = false;
        stopChordAudition();
    }
    withKeys ([visible] (KeyTarget& t) { rollVisibilityChanged (t, visible); return true; });
}

// Returns true when the signature is in effect afterwards, which includes a call that changes
// nothing, and false when it is invalid or held back by playback. The view, the beats per bar and
// the processor change together, so the grid and the engine keep the same bar length.
bool PianoRollEditor::setTimeSignature (int numerator, int denominator, bool fromHost)
{
    // The check takes an unsigned denominator, so a negative one is raised to 0 first, which it
    // rejects.
    if (!::isValidTimeSignature (numerator, (std::uint32_t) std::max (0, denominator)))
        return false;
    // Comes before the playback test, so repeating the current signature while playing succeeds
    // and shows no message.
    if (numerator == view.numerator && denominator == view.denominator)
        return true;
    // A roll without a processor (previews, tests) has only its own grid to change.
    if (processor != nullptr && (processor->isHostPlaying() || processor->isInternalTransportPlaying()))
    {
        // The grid, the ruler and the engine's bar lengths would change under the playing notes.
        const auto packed = ::packTimeSignature (numerator, (std::uint16_t) denominator);
        if (!fromHost)
            showStatusMessage ("Stop playback to change the time signature", 4000);
        else if (hostSignatureNoticed != packed)
        {
            // Remembers the signature that was announced, so a host that keeps reporting 3/4
            // during playback causes one message, while a change to 5/4 causes another.
            hostSignatureNoticed = packed;
            showStatusMessage ("Host changed to " + juce::String (numerator) + "/" + juce::String (denominator)
                                   + " - applies when playback stops.",
                               4000);
        }
        return false;
    }
    if (processor != nullptr)
    {
        processor->setTimeSignature (numerator, denominator);
        // A signature chosen in the roll ends following the host's meter; one that came from the
        // host leaves the setting as it is.
        if (!fromHost)
            processor->followHostMeter.store (false);
    }
    // No valid signature packs to 0, as the numerator is at least 1, so 0 means that nothing has
    // been announced and the next held-back signature is reported again.
    hostSignatureNoticed = 0;
    view.numerator = numerator;
    view.denominator = denominator;
    state.beatsPerBar = view.beatsPerBar();
    repaint();
    return true;
}

void PianoRollEditor::setScaleHighlight (bool on)
{
    state.scaleHighlight = on;
    repaint();
}

void PianoRollEditor::setKeyRoot (int pitchClass)
{
    // The remainder of a negative number is negative in C++, so 12 is added before the second one:
    // -1 gives 11, -13 also gives 11, and 14 gives 2.
    state.scaleRoot = ((pitchClass % 12) + 12) % 12;
    repaint();
}

void PianoRollEditor::setScaleIndex (int index)
{
    state.scaleIndex = juce::jlimit (0, 11, index);
    // The mask is derived from the clamped index, so the two have to be set together.
    state.scaleMask = scaleMaskOf (state.scaleIndex);
    repaint();
}

void PianoRollEditor::setFoldToScale (bool on)
{
    state.foldToScale = on;
    repaint();
}

void PianoRollEditor::setScalePredictor (bool on)
{
    state.scalePredictor = on;
    repaint();
}

bool PianoRollEditor::isPluginInstance() const
{
    return quillotone::isPluginInstance (processor);
}

// An external playhead counts as playing even when the processor's transport stands still.
bool PianoRollEditor::isPlaying() const
{
    return state.externalPlayheadActive || readTransport (processor).playing;
}

// The external beat wins while the external playhead is active, then the running transport. When
// stopped, the last external beat is returned.
double PianoRollEditor::getPlayheadBeat() const
{
    if (state.externalPlayheadActive)
        return state.externalPlayheadBeat;
    const auto t = readTransport (processor);
    return t.playing ? t.playheadBeat : state.externalPlayheadBeat;
}

void PianoRollEditor::setExternalPlayhead (double beat)
{
    if (beat == state.externalPlayheadBeat)
        return;
    const double old = state.externalPlayheadBeat;
    state.externalPlayheadBeat = beat;
    // Following can scroll the view with the playhead, so repainting the two strips would not be
    // enough.
    if (state.followPlayhead != 0)
    {
        repaint();
        return;
    }
    // Only the two playhead strips change.
    for (double b : { old, beat })
    {
        // Each strip reaches 5 pixels to either side of the line and starts below the navigation
        // bar: a playhead at x = 200 repaints 195 to 205. The old position has to be included or
        // its line would stay on screen.
        const int x = view.beatToXInt (b);
        repaint (x - 5, view.navBarHeight, 10, getHeight() - view.navBarHeight);
    }
}

void PianoRollEditor::setExternalPlayheadActive (bool active)
{
    const bool was = std::exchange (state.externalPlayheadActive, active);
    // While the editor drives the playhead the roll repaints at about 60 Hz, then back to 30 Hz.
    if (active && (!was || !isTimerRunning()))
    {
        state.revealClock = hooks.clocks.millisecondCounter();
        ++timerStarts;
        startTimer (16);
    }
    else if (!active && was && isTimerRunning())
        startTimer (33);
    if (was != active)
        repaint();
}

void PianoRollEditor::centreViewOn (double beat, double pitch)
{
    auto ctx = context();
    quillotone::centreViewOn (ctx, isPlaying(), beat, pitch);
}

void PianoRollEditor::centreViewOnBeat (double beat)
{
    auto ctx = context();
    quillotone::centreViewOnBeat (ctx, isPlaying(), beat);
}

void PianoRollEditor::scrollByBeats (float dx)
{
    auto ctx = context();
    quillotone::scrollByBeats (ctx, isPlaying(), dx);
}

float PianoRollEditor::getScrollableEndBeat()
{
    auto ctx = context();
    return quillotone::getScrollableEndBeat (ctx);
}

juce::Rectangle<int> PianoRollEditor::getGridArea() const
{
    return quillotone::getGridArea (view, readRollSettings().uiScale);
}

void PianoRollEditor::setFollowMode (int mode)
{
    // Modes outside 0 to 3 are clamped; 0 switches following off, which setExternalPlayhead()
    // relies on for its small repaints.
    state.followPlayhead = juce::jlimit (0, 3, mode);
    state.scrollRestored = true; // nothing to put back until following moves the view
    repaint();
}

// Collects in one target what the wheel may act on: the view, the chord and stamp auditions, the
// expression panel and the scan panel. The target and its lambdas refer to locals of this call, so
// nothing may keep them after it returns.
void PianoRollEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto ctx = context();
    const auto& settings = AppSettings::instance();
    quillotone::wheel::Target target { ctx, mouse, keys, [this] { return getCanvasLengthBeats(); }, settings.mouseWheelSpeed,
                                       settings.trackpadScrollSpeed };
    target.chords = &chords;
    target.audition = &plumbing.chord;
    target.uiScale = currentUiScaleFactor();
    target.expression = &notePass.expression;
    target.scanLayerCount = processor != nullptr ? (int) processor->scanLayers.layers.size() : 0;
    target.overScanPanel = [this] (float x, float y) { return extraction->panel().bounds.contains (x, y); };
    target.scrollScanPanel = [this] (float x, float y, float dy) { return extraction->panelWheel ({x, y}, dy); };
    // The adapter is made on each call from the local ctx, which is captured by reference.
    target.snapToScale = [this, &ctx] (int note) { return quillotone::RollPointerAdapter (ctx, mouse).snapNoteToScale (note); };
    target.wakeTimer = [this] {
        if (!isTimerRunning())
            startRollTimer();
    };
    // Connected before the wheel is handled, so a note the wheel moves can already be heard.
    quillotone::attachPointerAudition (ctx, mouse);
    if (state.currentTool == 5)
        mouse.stampWheel.hoverY = (float) e.getPosition().y; // the stamp follows the pointer
    // The handler decides whether anything visible changed; without that the roll is not redrawn.
    if (quillotone::wheel::handleWheel (target, quillotone::wheel::Event::from (e, wheel)).repaint)
        repaint();
}

void PianoRollEditor::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    auto ctx = context();
    const auto& settings = AppSettings::instance();
    // A smaller target than for the wheel: the chord, stamp and scan fields are left at their
    // defaults, as only the zoom is asked for here.
    quillotone::wheel::Target target { ctx, mouse, keys, [this] { return getCanvasLengthBeats(); }, settings.mouseWheelSpeed,
                                       settings.trackpadScrollSpeed };
    quillotone::wheel::handleMagnify (target, (float) e.getPosition().x, (float) e.getPosition().y, scaleFactor);
    repaint();
}

// Gathers the state first and draws afterwards. The transport is read into timeline.in before the
// key activity is added to the same record, and both are complete before the overlays are prepared
// and the passes run.
void PianoRollEditor::paint (juce::Graphics& g)
{
    auto ctx = context();
    // A relaxed load is enough, since the flag only switches the statistics on or off and no other
    // data depends on it.
    notePass.performanceStats = processor != nullptr && processor->perfOverlayOn.load (std::memory_order_relaxed);
    timings.enabled = notePass.performanceStats; // the section timers cost nothing while it is off
    notePass.midiOutputMode = processor != nullptr ? processor->getMidiOutputMode() : 0;
    readTransportPaint (timeline.in, processor);
    quillotone::topbarpress::readTriggerList (timeline.in, panels.topBar);
    fillKeyActivity();
    getKeySpelling(); // the key rows are labelled in the current key
    quillotone::prepareOverlays (ctx, mouse);
    // The values are given by position, so their order has to match the declaration of
    // PaintSupport. Many are addresses of the roll's members or of caches, and the record itself
    // lives for this paint only.
    quillotone::PaintSupport support { probe, gridCache, notesCache, chopCache, timings, referenceImage, isPlaying(), getPlayheadBeat(),
                                       isPluginInstance(), processor != nullptr, readSoloCount (processor), &mouse.selectedPoints,
                                       readLiveVoices (processor), &notePass, &timeline, &mouse.toolHint, &menus.pops, &mouse, &cursors,
                                       &keys.toast, extraction->previewNotes(), &extraction->panelPainter(), &voiceTrace };
    support.scanPaintCache = &extraction->paintCache();
    support.scanPanelBounds = &extraction->panel().bounds;
    support.scanRangeMinHz = plumbing.scanRangeMinHz;
    support.scanRangeMaxHz = plumbing.scanRangeMaxHz;
    support.hostBypassed = isHostBypassed();
    support.keyboardMidiOn = keys.keyboardMidiOn;
    support.unison = &keys.unison;
    // While the dialog is open, the roll is handed over as a callback, so the dialog decides when
    // and into which graphics the picture behind it is drawn.
    if (panels.scanConfirmOpen) // the Scan Audio dialog lies over every pass
        extraction->paintScanConfirm (g, [&] (juce::Graphics& behind) { paintRoll (behind, ctx, support); });
    else
        paintRoll (g, ctx, support);
    // Comes after all other drawing, so it lies on top, including the scan dialog.
    quillotone::drop::paintDropOverlay (g, *this);
}

std::vector<quillotone::SoundingPitch> PianoRollEditor::getSoundingPitches()
{
    // Reads into a record of its own instead of timeline.in, so a call between two paints leaves
    // the paint's data as it was.
    quillotone::TransportPaint reads;
    quillotone::readTransportPaint (reads, processor);
    return quillotone::getSoundingPitches (model.localNotes, isPlaying(), getPlayheadBeat(), processor != nullptr,
                                           reads.liveVoiceMask, reads.liveVoicePitches, state.selection);
}

// Returns true when the pitches under the playhead differ from the last call. Only their hash is
// kept, and an equal hash counts as no change.
bool PianoRollEditor::refreshSoundingPitchSignature()
{
    const auto h = quillotone::hashPlayheadPitches (quillotone::collectPlayheadPitches (model.localNotes, isPlaying(), getPlayheadBeat()));
    if (h == soundingSignature)
        return false;
    soundingSignature = h;
    // Covers the key column and 24 pixels beside it, over the full height; the grid is not redrawn
    // for this.
    repaint (0, 0, view.keyColumnWidth + 24, getHeight());
    return true;
}

// What the roll's own tools sound, for the key column and the timeline (read once per paint).
void PianoRollEditor::fillKeyActivity()
{
    auto& in = timeline.in;
    // Emptied on each fill, as the loop below only sets bits and a released key would otherwise
    // stay lit.
    in.computerKeys = {};
    // Each word holds 64 notes: note 69 goes to word 69 >> 6 = 1, bit 69 & 63 = 5. Held keys that
    // map to a note outside 0 to 127 are skipped, since they would index past the words.
    for (const auto& [code, note] : keys.keyboard.held)
        if (note >= 0 && note < 128)
            in.computerKeys[(size_t) (note >> 6)] |= std::uint64_t { 1 } << (note & 63);
    in.auditioned = { mouse.audition.auditionNote, mouse.audition.keyPreviewNote, state.previewNote };
    in.scrubPitches.clear();
    for (const auto& voice : mouse.audition.scrubVoices)
        in.scrubPitches.push_back (voice.noteNumber);
    // A scrub needs both a beat and sounding voices. scrubX is computed below in any case and has
    // a meaning only when this is true.
    in.scrubActive = mouse.audition.scrubBeat >= 0.0 && !mouse.audition.scrubVoices.empty();
    fillLiveKeyActivity (in.chordAudition, in.stampGhosts);
    in.scrubX = view.beatToX (mouse.audition.scrubBeat);
    const auto& range = state.rulerRange;
    // Playback starts at an active ruler range with a positive length, else at the play marker: a
    // range of 8 to 12 gives 8, while an empty one of 8 to 8 gives the marker.
    in.playStartBeat = range.active && range.end > range.start ? range.start : state.playMarkerBeat;
    // A pointer outside the roll and its children is placed a million pixels away, so hover tests
    // miss without needing a separate flag.
    in.mouse = isMouseOver (true) ? getMouseXYRelative().toFloat() : juce::Point<float> (-1.0e6f, -1.0e6f);
    notePass.lfo.pointer = in.mouse;
    notePass.lfo.creatingNote = mouse.gestures.later.newLfoNoteId;
    notePass.lfo.creatingIndex = mouse.gestures.later.newLfoIndex;
}

void PianoRollEditor::showStatusMessage (const juce::String& text, int durationMs)
{
    // A negative duration is raised to 0 before the cast; -1 would otherwise become over four
    // billion milliseconds.
    statusMessage.show (text, (std::uint32_t) juce::jmax (0, durationMs), hooks.clocks.millisecondCounter());
    if (onStatusMessage)
        onStatusMessage (text, durationMs);
    repaint();
}

juce::String PianoRollEditor::getStatusBarText (const juce::String& ordinaryText)
{
    return statusMessage.fetch (hooks.clocks.millisecondCounter(), ordinaryText);
}

juce::String PianoRollEditor::getStatusBarText (const juce::String& ordinaryText, const juce::Image*& icon)
{
    const auto text = getStatusBarText (ordinaryText);
    // The tool's icon belongs to the ordinary text. While a temporary message replaces that text
    // the icon is null, and it returns when the message has run out.
    icon = text == ordinaryText ? cursors.statusIcon (state.currentTool) : nullptr;
    return text;
}

// Offers the press to the layers from top to bottom: the shortcut card, the custom chord editor,
// then the press chain. The first that takes it ends the method, so a press on a card does not
// also edit the notes beneath.
void PianoRollEditor::mouseDown (const juce::MouseEvent& e)
{
    // The open Adjust Timing panel is a modal of the press chain; when it takes the press, the
    // drags and release of that press are its too.
    adjustTiming.pressTaken = false;
    if (panels.shortcutsOpen && panels.shortcuts != nullptr)
    {
        // The card takes every press; one on its scroll bar or title band arms a drag of the chain.
        const auto armed = quillotone::pressShortcutOverlay (*panels.shortcuts, panels.shortcutsOpen, panels.shortcutEditorOpen,
                                                             ToolCatalog::instance(), e.position, keys.saveSettings,
                                                             e.mods.isRightButtonDown());
        // Both flags are written on every press on the card, so a press elsewhere on it also
        // clears a drag left from before.
        mouse.gestures.shortcutsScrollDrag = armed == quillotone::ShortcutDrag::scrollThumb;
        mouse.gestures.later.helpOverlayMoving = armed == quillotone::ShortcutDrag::move;
        repaint();
        return;
    }
    // The custom chord editor lies over the whole roll while it is open.
    if (handleCustomChordEditorClick (e.position.x, e.position.y))
        return;
    // The stamp learns the position before the chain runs, so a press that places a stamp works
    // from this point and not from the last hover.
    noteStampMouse (e.position);
    auto ctx = context();
    handleMouseDown (ctx, mouse, e);
    quillotone::snapAfterPress (*this); // a drawn note starts in tune
}

void PianoRollEditor::mouseDrag (const juce::MouseEvent& e)
{
    // The open chord editor is asked first and then the stamp panel; a drag that one of them takes
    // does not reach the notes.
    if (dragCustomChordPanel (e.position))
        return;
    if (stampPanelDrag (e.position))
        return;
    auto ctx = context();
    handleMouseDrag (ctx, mouse, e);
    quillotone::snapAfterDragStep (*this); // a dragged pitch point stays on the tuning
}

void PianoRollEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The second press of a double click may have landed on the Adjust Timing panel or the help
    // overlay, and must not edit the notes under them as well.
    if (adjustTiming.pressTaken || panels.adjustTimingOpen)
        return;
    if (panels.helpOverlayOpen)
        return;
    auto ctx = context();
    handleMouseDoubleClick (ctx, mouse, e);
}

// The order matters: what the gesture worked on is read before handleMouseUp() clears it, and then
// the clean-up, the tuning and the cursor follow.
void PianoRollEditor::mouseUp (const juce::MouseEvent& e)
{
    // Cleared as it is read, so the flag covers a single release and the next one goes through the
    // normal path.
    if (std::exchange (adjustTiming.pressTaken, false))
        return (void) adjusttiming::panelMouseUp (*this);
    if (std::exchange (chords.customEditor.dragging, false))
        return;
    const auto cursorBefore = getMouseCursor();
    // Asked before the release is handled, because the answer depends on the gesture flags, which
    // are reset there.
    const bool refresh = quillotone::release::cursorNeedsRefresh (mouse.gestures, e.mods.isRightButtonDown(), cursorBefore);
    // Becomes null when the component is deleted, which a release can cause, for example by
    // closing the editor. No member may be touched after handleMouseUp() until this has been
    // checked.
    juce::Component::SafePointer<PianoRollEditor> self (this);
    // What the gesture edited, before its release forgets it: the notes and points it leaves land
    // on the tuning within the gesture's undo step.
    const auto tuned = quillotone::gestureSnapBeforeRelease (*this);
    // The id is noted now, as the gesture forgets it on release; -1 means that the press drew no
    // note.
    const int drawnNote = mouse.gestures.newNoteActive ? mouse.gestures.newNoteId : -1;
    {
        auto ctx = context();
        handleMouseUp (ctx, mouse, e);
    }
    if (self == nullptr)
        return; // the release closed the roll
    // The note the press drew goes through the recorded-note clean-up, inside the press's step.
    if (drawnNote >= 0)
    {
        quillotone::cleanUpRecordedNote (*this, drawnNote, false, true);
        // The clean-up changes the sequence, so the local copy is refreshed before the tuning step
        // that follows.
        resyncFromSequence();
    }
    quillotone::snapAfterRelease (*this, tuned);
    if (panels.designModalOpen)
        syncNoteDesignWithTheme();
    // A fresh hover for the release point, unless another source still drags over the roll.
    bool stillDragging = false;
    // With several pointers, another one may still be dragging over the roll, and a hover in
    // between would disturb its gesture.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() && source.getComponentUnderMouse() == this)
            stillDragging = true;
    // Sends the release point through the hover path when the cursor is out of date, since no move
    // event comes while the pointer rests. A release outside the roll is left out.
    if (!stillDragging && (refresh || getMouseCursor() != cursorBefore) && getLocalBounds().contains (e.getPosition()))
        mouseMove (e);
}

void PianoRollEditor::mouseMove (const juce::MouseEvent& e)
{
    auto ctx = context();
    handleMouseMove (ctx, mouse, e);
    // e is const, so the call is made on a copy of the source, which refers to the same pointer.
    juce::MouseInputSource (e.source).forceMouseCursorUpdate(); // the hover's cursor shows at once, not at the next move
}

// Takes back what hovering left behind. Each exchange resets its field and repaints only if
// something was marked, so leaving a roll without a hover stays cheap.
void PianoRollEditor::mouseExit (const juce::MouseEvent&)
{
    if (std::exchange (panels.playbackHovered, -1) != -1)
        repaint();
    if (std::exchange (panels.states.helpHovered, false))
        repaint (panels.states.help.expanded (2.0f).getSmallestIntegerContainer());
    if (getTooltip().isNotEmpty())
        setTooltip ({});
    auto ctx = context();
    handleMouseExit (ctx, mouse);
    // nullopt stands for no pointer over the panel; the call returns the area whose highlight has
    // to be redrawn.
    repaint (quillotone::expression::trackPointer (notePass.expression, view, state, model.localNotes, std::nullopt));
}

bool PianoRollEditor::keyPressed (const juce::KeyPress& key)
{
    // The stamp form is asked first, so a key it takes does not also run a roll command. Returning
    // true marks the key as used, and false lets JUCE offer it further.
    if (quillotone::saveStampFormKey (*this, key))
        return true;
    auto ctx = context();
    quillotone::KeyTarget target { ctx, mouse, keys };
    return quillotone::dispatchRollKey (target, ToolCatalog::instance(), key);
}

void PianoRollEditor::togglePlaybackFromRoll()
{
    auto ctx = context();
    quillotone::KeyTarget target { ctx, mouse, keys };
    quillotone::togglePlaybackFromRoll (target);
}

void PianoRollEditor::syncNoteDesignWithTheme()
{
    auto target = quillotone::menus::menuTargetOf (*this);
    quillotone::design::syncNoteDesignWithTheme (target, quillotone::design::ThemeDesign::current());
}

int PianoRollEditor::countNotesOutsideScale (int root, int scaleIndex, bool& usedSelection, std::vector<int>* ids)
{
    auto t = quillotone::menus::menuTargetOf (*this);
    // The index is clamped to 0 to 11, the same range as in setScaleIndex(). The flag
    // usedSelection and the optional ids are passed on for the edit to fill.
    return quillotone::edits::countNotesOutsideScale (t, root, std::clamp (scaleIndex, 0, 11), usedSelection, ids);
}

// One path for two commands: false moves the notes to the scale, true deletes those outside it.
void PianoRollEditor::snapNotesToScale (bool deleteInstead)
{
    auto t = quillotone::menus::menuTargetOf (*this);
    quillotone::edits::snapNotesToScale (t, deleteInstead);
}

int PianoRollEditor::removeDuplicateNotes (const std::set<int>& scope)
{
    auto t = quillotone::menus::menuTargetOf (*this);
    return quillotone::edits::removeDuplicateNotes (t, scope);
}

void PianoRollEditor::setExpressionPanelArea (juce::Rectangle<int> area)
{
    if (area == expressionPanelArea)
        return;
    // Stored before the callback, so a listener that leads back here with the same area returns at
    // the comparison above instead of looping.
    expressionPanelArea = area;
    if (onExpressionPanelAreaChanged)
        onExpressionPanelAreaChanged (area);
}
