#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/adjusttiming/AdjustTimingSession.h"
#include "pianoroll/core/GridSnap.h"
#include "pianoroll/core/GrooveCommit.h"
#include "pianoroll/core/Cursors.h"
#include "pianoroll/core/GamepadCursor.h"
#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/MtsClient.h"
#include "pianoroll/core/RollAssets.h"
#include "pianoroll/chords/RollChords.h"
#include "pianoroll/core/RollContext.h"
#include "pianoroll/core/RollHooks.h"
#include "pianoroll/core/RollModel.h"
#include "pianoroll/core/RollPlumbing.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/dialogs/NoteRowSettings.h"
#include "pianoroll/core/RollViewValues.h"
#include "voice/TakePrint.h"
#include "pianoroll/voice/VoiceTrace.h"
#include "pianoroll/core/ViewScroll.h"
#include "pianoroll/drop/FileDrop.h"
#include "pianoroll/keys/NoteKeys.h"
#include "pianoroll/keys/RollKeys.h"
#include "pianoroll/keys/StatusMessage.h"
#include "pianoroll/menus/LoopMenu.h"
#include "pianoroll/menus/RollMenus.h"
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/PaintProbe.h"
#include "pianoroll/paint/PlayheadPitches.h"
#include "pianoroll/paint/ReferenceImage.h"
#include "pianoroll/settings/ThemeSlotEditor.h"
#include "pianoroll/paint/TimelinePaint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "pianoroll/scope/OscilloscopeWindows.h"
#include "pianoroll/equation/EquationDialog.h"
#include "pianoroll/equation/EquationGenerator.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class QuillotoneAudioProcessor;
class ConfirmDialog;
namespace quillotone
{
    class GrooveDialog;
    class QuantizeDialog;
    class StrumDialog;
    class TuneDialog;
    class ArpDialog;
    class UnisonDialog;
    class RampDialog;
    class JoinSettingsDialog;
    class LFODialog;
    class LfoEditLink;
    class ChopDialog;
    class SimplifyDialog;
    class PitchSimplifyDialog;
    class MidiTriggerDialog;
    class KeyboardMidiDialog;
    class ScaleHighlightDialog;
    class TriggerPopoutWindow;
    class EyedropperOverlay;
    struct SetPitchPanel;
    class ScreenSampler;
    struct ArpSettings;
    struct GamepadState;
    struct ButtonEdges;
} // namespace quillotone
namespace quillotone::drag
{
    class LfoDialogLink;
}
namespace quillotone::scan
{
    class RollExtraction;
    struct ScanLayerRequest;
}

// The piano roll: a component bound to one pattern's NoteSequence, which it copies whenever the
// sequence's version moves on. Message thread only; the editor owns it and destroys it before the
// processor. The processor may be null (tests, previews): then nothing is sent to the audio side.
// This class coordinates: the view, copies and state live in core/, the passes in paint/.
class PianoRollEditor : public juce::Component, public juce::FileDragAndDropTarget, public juce::SettableTooltipClient,
                        private juce::Timer
{
public:
    PianoRollEditor (NoteSequence& sequence, QuillotoneAudioProcessor* processor);
    ~PianoRollEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void focusLost (FocusChangeType) override;
    void visibilityChanged() override;

    // Space from the roll or the main editor: plays from the marker, or stops what plays.
    void togglePlaybackFromRoll();

    // Copies the sequence's notes when its version differs from the cached one; true when it did.
    bool resyncFromSequence();

    NoteSequence& getSequence() noexcept { return *sequence; }
    // Shows another sequence (a pattern of the sketch) with its start at offsetBeats; everything is
    // copied anew at the next resync. The caller drops the tools in progress first.
    void rebindSequence (NoteSequence& other, double offsetBeats) noexcept
    {
        sequence = &other;
        patternOffsetBeats = offsetBeats;
        model.seenSequenceVersion = model.seenCCVersion = ~std::uint64_t{0};
    }
    double getPatternOffsetBeats() const noexcept { return patternOffsetBeats; }
    QuillotoneAudioProcessor* getProcessor() const noexcept { return processor; }
    void setProcessor (QuillotoneAudioProcessor* p) noexcept { processor = p; }
    const NoteSequence::NoteList& getLocalNotes() const noexcept { return model.localNotes; }
    // 0 none, 1 the pitch colour band's low (MIN) edge, 2 its high (MAX) edge under (x, y).
    int hitTestPitchColourBandEdge (float x, float y) const;

    // The roll's concerns and the context they work on.
    quillotone::RollView& getView() noexcept { return view; }
    quillotone::RollModel& getModel() noexcept { return model; }
    quillotone::RollState& getState() noexcept { return state; }
    quillotone::RollPanels& getPanels() noexcept { return panels; }
    quillotone::RollHooks& getHooks() noexcept { return hooks; }
    const quillotone::HitZones& getHitZones() const noexcept { return zones; }
    quillotone::PaintProbe& getPaintProbe() noexcept { return probe; }
    quillotone::GridCache& getGridCache() noexcept { return gridCache; }
    quillotone::NotesCache& getNotesCache() noexcept { return notesCache; }
    quillotone::NotePassSupport& getNotePass() noexcept { return notePass; }
    // The expression panel's paint reports where it lies; the callback hears only of changes.
    void setExpressionPanelArea (juce::Rectangle<int> area);
    juce::Rectangle<int> getExpressionPanelArea() const noexcept { return expressionPanelArea; }
    std::function<void (juce::Rectangle<int>)> onExpressionPanelAreaChanged;
    quillotone::TimelinePaint& getTimelinePaint() noexcept { return timeline; }
    quillotone::PaintTimings& getPaintTimings() noexcept { return timings; }
    quillotone::ReferenceImage& getReferenceImage() noexcept { return referenceImage; }
    quillotone::RollAssets& getAssets() noexcept { return assets; }
    // Snapping and pitch queries over the roll's grid, scale highlight and running groove
    // (PianoRollGrid.cpp).
    quillotone::SnapInputs snapInputs() const;
    int getGridDivisions() const;
    // The Time Snap item's text ("1/16D", "Auto 1/16") and a division's text in the current grid.
    juce::String getTimeSnapLabel() const;
    juce::String formatGridDivision (int divisionsPerBeat) const;
    // A grid page slider (control 0..13, position 0..1) into the settings store; repaints.
    void setGridAppearanceFromSlider (int control, float position);
    // The snapping menu (time, pitch) under a button (roll coordinates), at least 180 px wide, and
    // its answer: 1 toggles time snapping, 2 pitch snapping, then a repaint; anything else nothing.
    void showSnapMenu (juce::Rectangle<float> button);
    // The settings' view options and the top bar's rows (the docked navigator takes a row).
    void refreshTopBarLayout();
    void handleSnapMenuResult (int result);
    double snapBeat (double beat, bool bypass = false) const;
    double snapBeatToGrid (double beat) const;
    double getGridStepBeats() const;
    double snapPitchToDivision (double pitch) const;
    double snapPitchDelta (double pitch, double delta) const;
    quillotone::NotePitch transposePitchBySteps (quillotone::NotePitch pitch, int steps) const;
    double snapPitchOffsetToScale (int note, double offset) const;
    double clampPitchDeltaForNote (int noteId, double delta) const;
    int getEdoRootDegree() const;
    double getBendUnitsPerSemitone() const;
    int pitchBendValueAt (const NoteData& note, double position) const;
    bool isPitchInScale (int note) const;
    int snapNoteToScale (int note) const;
    bool isTuningSnapActive() const;
    // The roll's microtuning client, registered on first use and kept for the roll's lifetime;
    // tests hand in a fake before the first call.
    quillotone::MtsClient& getMtsClient();
    void setMtsClientForTests (std::unique_ptr<quillotone::MtsClient> client) { mtsClient = std::move (client); }
    // The tuning in force (tuning/ActiveTuning.cpp): loaded from the selection into the state and
    // the key column; the count of notes the setting would change, and the status hint about them.
    void loadSelectedTuning();
    void updateOldTuningHint();
    // The pitch grid's note commands (tuning/PitchGrid.cpp): the count of flat notes the grid or
    // tuning would move, a flat note's offset on the plain grid, and the panel's RETUNE / RESET.
    int countNotesOffTuning();
    double gridPitchOffsetForNote (const NoteData&) const;
    void retuneNotes();
    // After the division changed: with notes, asks whether to conform them to the new grid's
    // nearest degrees (one undo step, curves kept) or leave them sounding as they are.
    void changeEdoGrid();
    void conformNotesToPitchDivision (bool conform);
    bool applyTuningToNote (NoteSequence& target, int noteId, const std::vector<NoteData>& context);
    int tuningRootOverride() const noexcept;
    bool tuningFitsGrid() const;
    std::function<int()> offTuningCountForTests; // stands in for the count when set
    // The master's poll (every 8th tick while following it with snap on): reloads when its tuning
    // or its presence changed; true when it did.
    bool pollMtsMasterChange();
    int mtsReloadsForTests = 0;
    // The Tuning Snap panel (tuning/RollTuningSnap.cpp): every press while it is open, the
    // reference pitch's menu, typed entry (kept to 380..480 Hz) and the custom division's answer.
    void handleTuningSnapClick (float x, float y);
    void showReferencePitchMenu();
    void onReferenceMenuResult (int id);
    void finishReferenceEdit (bool commit);
    void setTuningReferenceHz (double hz);
    void onCustomEdoResult (int divisions);
    // The import of a Scala scale or keyboard map (tuning/TuningImport.cpp): the chooser (through
    // the hooks' chooser when set), and its answer; a file the roll cannot use says why.
    void openTuningImportChooser();
    void onTuningImportChosen (const juce::File& file);
    juce::TextEditor* getReferenceEditor() noexcept { return referenceEditor.get(); }

    // Pitch names (PianoRollGrid.cpp): the key's spelling (rebuilt when the key changed, and handed
    // to the processor), the scale's mask, EDO names, key-row labels and the drag readout.
    const quillotone::PitchSpelling& getKeySpelling();
    std::uint16_t getScaleTableMask() const;
    juce::String getEdoNoteName (double pitch) const;
    juce::String getRowLabel (int note);
    juce::String formatPitchReadout (double pitch);

    // Joins notes (ids in time order) as one model change (the caller records the undo step): mode
    // 0 into one note (the pair join), 1 by the roll's join settings (Smart: one note per voice).
    // The first resulting id, or -1 when they cannot join.
    int joinNotes (const std::vector<int>& idsInTimeOrder, int joinMode = 0);
    // Joins the selected notes by the join settings as one undo step (none while the join dialog
    // previews); the results become the selection. Nothing with fewer than two selected.
    void joinSelectedNotes();
    // The join settings the sketch keeps (the view record), the dialog edits and every join reads.
    // The Join key with the point tool: points of one note merge into one at their mean; in Plain
    // mode a note's last real point and the next note's first weld the two notes through a point
    // half-way; otherwise the owning notes join. One undo step; nothing below two points.
    void joinSelectedPoints();
    quillotone::JoinSettings getJoinSettings() const noexcept;
    void setJoinSettings (const quillotone::JoinSettings&) noexcept;
    // "Join Settings" on the selection: the notes kept, joined at once as a preview and after every
    // change; closing with Apply joins them again as one undo step, Cancel puts them back exactly.
    // The settings chosen stay with the roll either way. Opening again restores first.
    void openJoinSettingsDialog();
    void previewJoin();
    void closeJoinSettingsDialog (bool apply);
    quillotone::JoinSettingsDialog* getJoinSettingsDialog() const noexcept;

    // The running groove (snapping and the grid follow it; the play engine reads its stored values).
    void setGrooveSettings (const quillotone::GrooveSettings& g);
    void loadGrooveFromSequence();
    const quillotone::GrooveSettings& getGrooveSettings() const noexcept { return state.grooveSettings; }
    // The Groove dialog (dialogs/GrooveDialogOps.cpp): opening keeps every note and the running
    // groove and previews; each change previews (whole track: the running groove follows); the scope
    // pill switches between the whole track and the selection; Keep live / Apply and Bake commit one
    // undo step; Cancel puts everything back. An open dialog is put back and replaced by a new opening.
    void openGrooveDialog();
    void applyGroove (const quillotone::GrooveSettings& g);
    void grooveScopeChanged (bool selectionOnly);
    void commitGroove (bool keepLive);
    void cancelGrooveDialog();
    quillotone::GrooveDialog* getGrooveDialog() const noexcept;
    // What a tool dialog kept goes back over the model by note id, in one publish (notes gone since
    // stay gone, notes added since stay): the quantize dialog's selected notes, the groove dialog's
    // every note; the join preview's notes go and its sources come back selected (nothing while no
    // join preview is kept). The kept copies themselves stay until the caller drops them.
    void restoreQuantizeOriginals();
    void restoreGrooveOriginals();
    void restoreJoinOriginals();
    // The Quantize dialog on the selected notes: previews over the kept notes, Apply as one undo step
    // (remembered for Q), Cancel back exactly; commitQuantize is the one commit (CC points of the
    // locked lane follow); Q repeats the last quantize, opens the dialog without one, and is Apply
    // while the dialog is open.
    void openQuantizeDialog();
    void previewQuantize (const quillotone::QuantizeSettings& q);
    void applyQuantizeDialog();
    void cancelQuantizeDialog();
    void commitQuantize (const std::vector<NoteData>& notes, const quillotone::QuantizeSettings& q);
    void repeatLastQuantize();
    quillotone::QuantizeDialog* getQuantizeDialog() const noexcept;
    // The arpeggiator dialog on the selected notes ("Arpeggiate"): each change previews the arpeggio in
    // place of the sources (one publish), Apply keeps it as one undo step, Cancel brings the sources
    // back with their ids and leaves the undo and redo lists alone.
    void openArpDialog();
    void previewArp (const quillotone::ArpSettings& s);
    void applyArpDialog();
    void cancelArpDialog();
    quillotone::ArpDialog* getArpDialog() const noexcept;
    // Detuned unison ("Unison"): the dialog on the primary (else the smallest selected) note, whose
    // voices replace it while it previews; Apply keeps them as one undo step and remembers the
    // settings, Cancel brings the note back with its id, alone selected, and leaves the undo and redo
    // lists alone. An open dialog only comes to the front. repeatLastUnison gives every selected note
    // the last unison in one undo step (no last unison: the dialog).
    void openUnisonDialog();
    void previewUnison (const std::vector<NoteData>& voices);
    void applyUnisonDialog();
    void cancelUnisonDialog();
    void repeatLastUnison();
    quillotone::UnisonDialog* getUnisonDialog() const noexcept;
    // The ramp dialog ("Ramp") on the selected notes: each live result rebuilds every target from
    // its kept state; Apply keeps the ramp as one undo step and remembers its settings, Cancel puts
    // the notes back. repeatLastRamp ("Repeat Ramp") writes the last ramp into the selection as one
    // undo step; while the dialog is shown that key only brings it to the front.
    void openRampDialog();
    void applyRampToTargets (std::vector<PitchPoint> points);
    void commitRamp();
    void cancelRamp();
    void repeatLastRamp();
    quillotone::RampDialog* getRampDialog() const noexcept;
    // The Strum dialog ("Strum") on the selected notes, started from the roll's strum values: every
    // change previews over the kept notes, Apply writes the strum as one undo step and keeps its
    // settings (the roll's strum values, the curve and the seed), Cancel and Esc put the notes back.
    // A second opening puts the first one's notes back first. repeatLastStrum ("Repeat Strum")
    // strums the selection again with the last settings as one undo step (a new order for Random);
    // before the first Apply it opens the dialog.
    void openStrumDialog();
    void previewStrum();
    void applyStrumDialog();
    void cancelStrumDialog();
    void repeatLastStrum();
    quillotone::StrumDialog* getStrumDialog() const noexcept;
    // The Tune dialog ("Tune") on the selected notes and the notes of selected points, refused on an
    // equal-division grid other than 12; openTuneDialogForPoints ("Tune Points") on the selected
    // points alone. Apply retunes as one undo step; nothing is previewed, so Cancel restores nothing.
    // repeatLastTune ("Repeat Tune") re-applies the last applied tuning, found by its identity.
    void openTuneDialog();
    void openTuneDialogForPoints();
    void repeatLastTune();
    quillotone::TuneDialog* getTuneDialog() const noexcept;
    // The LFO Generator on a run of a note's pitch points (lfo/LfoEditing.cpp): every curve it
    // makes is written into the note as a preview without an undo step; Apply, Bake and Delete put
    // the saved points back first and are one undo step each, Cancel only puts them back. Callers
    // wanting Apply to cover further runs of the note fill extraRanges of the edit record first.
    void openLfoOnPointRange (int noteId, int firstPoint, int lastPoint);
    // The runs of selected points (or the primary note's whole curve) as the "LFO" command opens.
    void openLfoOnSelectedPoints();
    double getLfoEditCyclesPerBeat() const;
    std::vector<PitchLfo> buildLfosForNote (const NoteData& note, const PitchLfo& templateLfo, double cyclesPerBeat) const;
    int applyLfoToNote (const NoteData& note, const PitchLfo& templateLfo, double cyclesPerBeat);
    void rescaleLfoEditToNoteLength (int noteId, double newLengthBeats);
    void previewLfoEdit (std::vector<PitchPoint> curve);
    void applyLfoEdit();
    void bakeLfoEdit();
    void deleteLfoEdit();
    void cancelLfoEdit();
    void repeatLastLfo();
    // Point edits under an open pitch LFO edit (lfo/LfoSessionSync.cpp). syncLfoSessionBase takes
    // the note's edited points into the edit's base curve and range, handing them to the dialog
    // with pushToDialog, else marking them pending; previewLfoSessionPoints (the roll's timer and
    // the point drags) syncs when a point differs from its base one, else hands a pending change
    // over. rebuildNoteLfoPoints re-renders the note's pitch LFOs after an edit of its points,
    // leaving the one the dialog edits to the dialog.
    void syncLfoSessionBase (bool pushToDialog);
    void previewLfoSessionPoints();
    void rebuildNoteLfoPoints (int noteId);
    // The LFO Generator on a stretch of an expression lane or a CC lane (lfo/LfoLanes.cpp): the lane's
    // 0..1 values show as -6..+6; previews replace the range's points without an undo step, Apply
    // stores an LFO record as one step, Cancel gives the lane its points back.
    void openLfoOnExpressionLane (int noteId, int lane, int firstPoint, int lastPoint);
    void openLfoOnCcLane (int ccLaneId, int firstPoint, int lastPoint);
    void previewLaneLfo (std::vector<PitchPoint> curve);
    void applyLaneLfo();
    void cancelLaneLfo();
    // The roll's timer while a lane edit is open: a lane changed by someone else (a point dragged)
    // becomes the edit's saved lane, its range ends and the dialog's span and base curve follow.
    void syncLaneLfoEditFromLane();
    std::optional<std::vector<PitchPoint>> currentLanePoints (const quillotone::LaneLfoEdit&);
    // The menus of an existing LFO ("Edit LFO", "Bake LFO to Points", "Delete LFO"; lfo/LfoMenus.cpp)
    // at a screen position, and their choices by item id: every choice looks its note, lane and
    // record up again, and a menu answered after the roll has gone does nothing.
    void showPitchLfoMenu (int noteId, int lfoIndex, float screenX, float screenY);
    void showExpressionLfoMenu (int noteId, int lfoIndex, float screenX, float screenY);
    void showCcLaneLfoMenu (int ccLaneId, int lfoIndex, float screenX, float screenY);
    void applyPitchLfoMenu (int noteId, int lfoIndex, int result);
    void applyExpressionLfoMenu (int noteId, int lfoIndex, int result);
    void applyCcLaneLfoMenu (int ccLaneId, int lfoIndex, int result);
    // An LFO turned into plain points of its lane (one undo step; a record without a curve only goes).
    void bakeExpressionLfo (int noteId, int lfoIndex);
    void bakeCcLaneLfo (int ccLaneId, int lfoIndex);
    // The LFO dialog re-editing a note's pitch LFO, on the points its span covers.
    void editPitchLfo (int noteId, int lfoIndex);
    quillotone::LFODialog* getLfoDialog() const noexcept;
    // What the pitch-point drags follow while the dialog is open on pitch points; null otherwise.
    quillotone::drag::LfoDialogLink* getLfoDialogLink() noexcept;
    // The undo and redo keys (the roll's and the editor's) while a tool window is open: a shown ramp
    // dialog steps its own settings history; another shown tool dialog, or the Adjust Timing panel,
    // makes them wait with a status message for 4000 ms and leaves the history alone. True then (the
    // caller must not act); false when none is shown.
    bool undoInOpenToolWindow (bool redo = false);
    // Every open tool dialog cancelled through its own Cancel (its previews put back, no undo step):
    // the roll's destructor and a switch of pattern run it. Each dialog kind registers its cancel in
    // registerToolDialogKinds (dialogs/ToolDialogKinds.cpp).
    void cancelOpenToolDialogs();
    // The chop dialog ("Chop"): on the selected notes, or on the pitch points first..last of the one
    // selected note (-1, -1: whole notes or the selected segments or points); each change writes the
    // dialog's chop record into every kept note (one publish); Save keeps them, Bake turns them into
    // real notes, each one undo step from the notes before the dialog; Cancel puts the records back
    // and leaves the undo and redo lists alone. The close waits for the message loop.
    void openChopDialog (int firstPoint = -1, int lastPoint = -1);
    void applyChopPreview (bool skipNotesWithChop);
    void saveChopDialog();
    void bakeChopDialog();
    void cancelChopDialog();
    quillotone::ChopDialog* getChopDialog() const noexcept;
    // The point-budget simplify dialog on the shown expression lane of the selected notes (or the
    // primary note), or on the active CC lane: each budget change writes the reduced points (one
    // publish); Apply keeps them as one undo step; Cancel puts the points back, handles and all, and
    // leaves the undo and redo lists alone. Ctrl+Q with too few pitch points comes here.
    void openExpressionSimplify();
    // The expression panel as the roll names it: open or close it; the lane's value under y; the
    // velocity stem under a point or nearest an x (-1 none). Bodies in expression/ExpressionPointer.cpp.
    void toggleExpressionPanel();
    double yToExpressionValue (float y);
    int hitTestVelocityBar (float x, float y);
    int hitTestVelocityBarAtX (float x);
    void openCCLaneSimplify();
    void simplifyShownExpressionLane();
    // The pitch simplify dialog (menus/PitchSimplifyLaunchers.cpp) on the pitch curves of the selected
    // notes, or on the run of pitch points of one note from the smallest to the largest selected
    // index (the points outside it untouched): every change previews; Apply keeps the preview as one
    // undo step; Cancel puts the notes back and leaves the undo and redo lists alone. With one open
    // the openers do nothing. Ctrl+Q picks one of the simplify openers by the selection.
    void openPitchSimplify();
    void openPitchSimplifyForPoints (int noteId, const std::set<std::pair<int, int>>& pointSelection);
    void previewPitchSimplify();
    void applyPitchSimplifyDialog();
    void cancelPitchSimplifyDialog();
    void simplifyBySelection();
    quillotone::PitchSimplifyDialog* getPitchSimplifyDialog() const noexcept;
    void applySimplifyBudget (int budget);
    void applySimplifyDialog();
    void cancelSimplifyDialog();
    quillotone::SimplifyDialog* getSimplifyDialog() const noexcept;
    // The quick-action bar (menus/QuickActions.cpp), actions numbered as QuickBarState::Action: a
    // button repeats its action with the remembered settings, or opens its dialog when there are
    // none; while the action's dialog is shown it only comes to the front. A gear opens the action's
    // dialog on the selection (Join's always); with nothing to act on it says so in a toast.
    void repeatLastEdit (int action);
    void openEditSettings (int action);
    // The chop key alone ("Repeat Chop"): every selected note cut into real slice notes by the last
    // chop, one undo step (pushed only when a note is cut); without a last chop, the chop dialog.
    void repeatLastChop();
    // The tempo the transforms time by: the processor's, else 120.
    double getTempoForTransforms() const;
    // Adjust Timing (adjusttiming/): the panel on the selected notes (0), the selected pitch points
    // and segment ends (1) or the lane menu's points (2), previewing live; closing applies as one
    // undo step or puts the notes back; the repeat applies the last Move by to the selection.
    void openAdjustTimingPanel (int target);
    void closeAdjustTimingPanel (bool apply);
    bool repeatTimingAdjust();
    bool isAdjustTimingOpen() const noexcept { return panels.adjustTimingOpen; }
    quillotone::AdjustTimingSession& getAdjustTiming() noexcept { return adjustTiming; }
    quillotone::AdjustTimingClock adjustTimingClock() const;
    // True while a tool dialog that pauses the undo keys is shown.
    bool isPreviewDialogOpen() const noexcept;
    const quillotone::GrooveSession& getGrooveSession() const noexcept { return grooveSession; }
    // The running groove's x of a straight beat.
    float groovedBeatToX (double beat) const noexcept { return view.groovedBeatToX (beat, state.grooveSettings); }
    quillotone::RollContext context();
    quillotone::RollMouse& getMouse() noexcept { return mouse; }
    quillotone::RollKeys& getKeys() noexcept { return keys; }
    quillotone::RollMenus& getMenus() noexcept { return menus; }
    quillotone::RollCursors& getCursors() noexcept { return cursors; }
    // The rows' own names and colours, and their settings dialog beside the keys (NoteRowSettings).
    quillotone::NoteRowSettingsHost& getRowSettings() noexcept { return rowSettings; }
    void openNoteRowSettings (int noteNumber, float y) { quillotone::rowsettings::open (*this, noteNumber, y); }
    void applyRowColourToNote (int noteId, int noteNumber) { quillotone::rowsettings::applyRowColour (rowSettings.rows, *sequence, noteId, noteNumber); }

    // Starts the 33 ms loop when it stopped, keeping a running period.
    void wakeTimer();
    // The loop restarted at another period (a scan trace's glow runs it at 30 ms).
    void restartRollTimer (int intervalMs);
    bool isTimerRunningForTests() const noexcept { return isTimerRunning(); }
    int getTimerStartsForTests() const noexcept { return timerStarts; }
    int getTimerIntervalForTests() const noexcept { return getTimerInterval(); }
    void runTickForTests() { timerCallback(); }

    // The editor's loop drives the playhead while its transport plays.
    void setExternalPlayhead (double beat);
    void setExternalPlayheadActive (bool active);
    double getPlayheadBeat() const;
    bool isPlaying() const;
    // Half-width of the strip around the playhead a move must repaint (the head's picture included).
    int getPlayheadRepaintMargin() const { return timeline.playheadPicture.repaintMargin (timeline.in.playheadWidth); }

    // What sounds now (notes under the playhead, live voices, or the selection as previews), and
    // the key column's check between the editor's ticks: repaints the keys' strip when the pitches
    // under the playhead changed; true when it did.
    std::vector<quillotone::SoundingPitch> getSoundingPitches();
    bool refreshSoundingPitchSignature();

    // View moves for menus, keys and drags (none while following the playing transport).
    bool isFollowingPlayback() const { return quillotone::isFollowingPlayback (state, isPlaying()); }
    void centreViewOn (double beat, double pitch);
    void centreViewOnBeat (double beat);
    void scrollByBeats (float dx);
    float getScrollableEndBeat();
    void autoScrollWhileDragging (float x, float y, bool horizontalOnly) { quillotone::autoScrollWhileDragging (view, x, y, horizontalOnly); }
    juce::Rectangle<int> getGridArea() const;

    // Follow: 0 off, 1 playhead, 2 playhead and camera path, 3 playhead and one note.
    void setFollowMode (int mode);
    int getFollowMode() const noexcept { return state.followPlayhead; }

    void setHostBypassFlag (const std::atomic<bool>* flag) noexcept { hostBypass = flag; }
    bool isHostBypassed() const noexcept { return hostBypass != nullptr && hostBypass->load (std::memory_order_relaxed); }
    // True once each time the flag flips, so the editor's loop repaints the card in or out.
    bool takeHostBypassChange() noexcept
    {
        const bool now = isHostBypassed(), changed = now != hostBypassShown;
        hostBypassShown = now;
        return changed;
    }
    bool isPluginInstance() const;

    // The one place the roll's time signature changes (numerator 1..32 over 1, 2, 4, 8, 16 or 32),
    // kept together with the processor's; nothing changes while playback runs. A user's choice ends
    // following the host. True when the roll's signature now equals the request.
    bool setTimeSignature (int numerator, int denominator, bool fromHost);

    // The scale highlight's fields (the Scale Highlight dialog sets them); each repaints.
    void setScaleHighlight (bool on);
    void setKeyRoot (int pitchClass);
    void setScaleIndex (int index);
    void setFoldToScale (bool on);
    void setScalePredictor (bool on);

    // The per-sketch view values the editor saves with the sketch and restores (RollViewAccessors.cpp).
    bool getScaleHighlight() const noexcept { return state.scaleHighlight; }
    int getScaleRoot() const noexcept { return state.scaleRoot; }
    int getScaleMode() const noexcept { return state.scaleIndex; }
    bool getScaleFlats() const noexcept { return viewValues.scaleFlats; }
    void setScale (bool highlight, int root, int mode, bool flats);
    bool getScaleLock() const noexcept { return state.scaleLockOn; }
    void setScaleLock (bool on) { state.scaleLockOn = on; }
    bool getScaleKeyChosen() const noexcept { return viewValues.scaleKeyChosen; }
    void setScaleKeyChosen (bool chosen) { viewValues.scaleKeyChosen = chosen; }
    bool getScaleFold() const noexcept { return state.foldToScale; }
    void setScaleFold (bool on) { setFoldToScale (on); }
    bool getScalePredictor() const noexcept { return state.scalePredictor; }
    float getViewScrollX() const noexcept { return view.scrollX; }
    float getViewScrollY() const noexcept { return view.scrollY; }
    float getViewZoomX() const noexcept { return view.zoomX; }
    float getViewZoomY() const noexcept { return view.zoomY; }
    // The restore of a stored view within its limits (the canvas from the notes, 55.0 centring pitch 72).
    void setViewState (float scrollX, float scrollY, float zoomX, float zoomY);
    bool getExprPanelOpen() const noexcept { return state.expressionPanelOpen; }
    void setExprPanelOpen (bool open);
    int getTool() const noexcept { return state.currentTool; }
    void setTool (int tool) { state.currentTool = tool; }
    int getToolCompanion() const noexcept { return viewValues.toolCompanion; }
    void setToolCompanion (int value) { viewValues.toolCompanion = value; }
    bool getCleanView() const noexcept { return state.cleanUi; }
    void setCleanView (bool on) { state.cleanUi = on; }
    // The roll's LFO display: off, the expression and automation lanes draw no LFO dashes.
    bool getLfoDisplay() const noexcept { return !state.lfoDisplayOff; }
    void setLfoDisplay (bool on)
    {
        state.lfoDisplayOff = !on;
        repaint();
    }
    double getRampDepth() const noexcept { return viewValues.rampDepth; }
    void setRampDepth (double v) { viewValues.rampDepth = v; }
    double getRampTime() const noexcept { return viewValues.rampTime; }
    void setRampTime (double v) { viewValues.rampTime = v; }
    bool getRampExtend() const noexcept { return viewValues.rampExtend; }
    void setRampExtend (bool v) { viewValues.rampExtend = v; }
    bool getRampToEnd() const noexcept { return viewValues.rampToEnd; }
    void setRampToEnd (bool v) { viewValues.rampToEnd = v; }
    double getStrumAmount() const noexcept { return viewValues.strumAmount; }
    void setStrumAmount (double v) { viewValues.strumAmount = v; }
    int getStrumDirection() const noexcept { return viewValues.strumDirection; }
    void setStrumDirection (int v) { viewValues.strumDirection = v; }
    bool getStrumKeep() const noexcept { return viewValues.strumKeep; }
    void setStrumKeep (bool v) { viewValues.strumKeep = v; }
    double getNewNoteLength() const noexcept { return viewValues.newNoteLength; }
    void setNewNoteLength (double v) { viewValues.newNoteLength = v; }
    int getKeyboardOctave() const noexcept { return keys.keyboard.octave; }
    void setKeyboardOctave (int octave) { keys.keyboard.octave = juce::jlimit (0, 8, octave); }
    quillotone::RollViewValues& getViewValues() noexcept { return viewValues; }
    float getLeadInBeats() const;
    int getRowCount() const noexcept { return view.getRowCount(); }
    int getCanvasLengthBeats();
    double getEdoPitchOffset (int note, double microPitch) const noexcept;
    bool isLengthLimited() const noexcept { return !state.unbounded; }
    bool hasBoundedLength() const noexcept { return state.explicitSketchLengthSet || !state.unbounded; }
    int getExprPanelLane() const noexcept { return state.expressionLaneShown; }
    void setGrooveSettings (bool on, double swing, double amount, double tighten, double accent, int division);
    void copyGrooveFromSequence();
    double getExternalPlayhead() const noexcept { return state.externalPlayheadBeat; }
    void markPaintPass (const char* label) { probe.mark (label); }

    // Re-colours the notes that follow the theme when its note design changed (theme changes call it).
    void syncNoteDesignWithTheme();

    // Why an edit must wait now (a recording runs or is armed, Free Transform or the LFO Generator is
    // open, a linked state is edited); empty when it may go ahead (core/RollPlumbing.cpp).
    juce::String checkEditBlocked() const;

    // Sequence states from the States panel (panels/RollStates.cpp). A switch while playing waits
    // for the play engine (deferred) unless the playlist drives playback or a preview runs; the
    // tick's pollStateSwitch completes it. Each says in the status line what it did.
    bool switchToState (int stateId, bool deferred);
    int logState (const juce::String& name);
    void pollStateSwitch();
    void refreshAfterStateChange();
    void keepOnlyState (int stateId);
    void deleteState (int stateId);
    void setStateSwitchTiming (int timing);
    // Presses on the open panel; true when the press was the panel's.
    bool handleStatesPanelClick (const juce::MouseEvent&);
    bool handleStatesPanelClick (juce::Point<float> position, bool rightButton, int clicks);
    void showStateChipMenu (int stateId);
    void beginStateRename (int stateId);
    void endStateRename (bool commit);
    juce::TextEditor* getStateRenameEditor() const noexcept { return stateRenameEditor.get(); }

    // The Link panel of the other instances (panels/RollLinkPanel.cpp; plug-in builds only). The
    // hidden set follows the registry's; the rename field names this instance everywhere.
    void refreshLinkVisibility();
    void saveLinkVisibility();
    // The instances whose ghosts this roll shows, brought up to date and handed to the registry
    // only when they changed.
    void refreshLinkWatchSet();
    void publishLinkWatchSet();
    void beginLinkRename();
    void endLinkRename (bool commit);
    juce::TextEditor* getLinkRenameEditor() const noexcept { return linkRenameEditor.get(); }
    // Another instance's notes inserted as one undo step (new ids, no stack group), then resynced.
    int mergeLinkedNotes (const std::vector<NoteData>& notes);

    // The Playback Settings card (panels/RollStates.cpp): its two fields live while it is open.
    void openPlaybackSettings();
    // The MIDI trigger dialog (dialogs/TriggerDialogHost.cpp): opened with a copy of the processor's
    // cues and switches, docked at the right edge or popped out into its own window; every edit
    // and the closing hand it back to the processor and publish it, moving it hands nothing over.
    void toggleTriggerDialog();
    void applyTriggerDialog();
    void closeTriggerDialog();
    void popOutTriggerDialog();
    void dockTriggerDialog();
    // The new cue's range: the ruler's time range, else the selected notes' span, else (-1, -1).
    std::pair<double, double> getTriggerSelectionRange();
    quillotone::MidiTriggerDialog* getTriggerDialog() const noexcept { return triggerDialog.get(); }
    // The loop (menus/LoopMenu.cpp): the roll's fields are the one loop state; the header's button
    // and the ruler change them here and the editor's tick mirrors them into the sketch.
    void setLoopRange (double startBeat, double endBeat);
    void clearLoopMarkers();
    double getNotesEndInWholeBars() const;
    bool canLoopSelection() const;
    bool isHostLoopInCharge() const;
    juce::String describeLoopState() const;
    void toggleLoop();
    // The ruler's right click that did not drag: shown asynchronously; a result after the roll is
    // gone, or 0, does nothing.
    void showLoopMenu (float x, float y);
    quillotone::loopmenu::Input loopMenuInput (float x);
    void applyLoopMenuResult (int result, double barStart, double barLength, int freeNote);
    void makeTriggerFromSelection (int note);
    static juce::String formatBarPosition (double beatsPerBar, double beat);
    bool isAnyOverlayOpen() const;
    // The Computer Keyboard dialog (dialogs/KeyboardMidiHost.cpp): one at a time, raised when open.
    void openKeyboardMidiDialog();
    quillotone::KeyboardMidiDialog* getKeyboardMidiDialog() const noexcept { return keyboardMidiDialog.get(); }
    // The Scale Highlight dialog (dialogs/ScaleHighlightHost.cpp): a second open replaces the first;
    // the key is guessed from the notes while the user never chose one and the highlight is off.
    void openScaleHighlightDialog();
    quillotone::ScaleHighlightDialog* getScaleHighlightDialog() const noexcept { return scaleHighlightDialog.get(); }
    quillotone::TriggerPopoutWindow* getTriggerPopoutWindow() const noexcept { return triggerPopoutWindow.get(); }
    void closePlaybackSettings (bool apply);
    // The Set Pitch panel (menus/SetPitchPanel.cpp) on pitch points and on notes (either may be
    // empty): Apply sets them to the typed pitch as one undo step and closes; close drops the fields.
    void openSetPitchPanel (const std::set<std::pair<int, int>>& points, const std::set<int>& notes);
    void applySetPitchPanel();
    void closeSetPitchPanel();
    quillotone::SetPitchPanel& getSetPitchPanel() noexcept { return *setPitchPanel; }
    juce::TextEditor* getStartBarEditor() const noexcept { return startBarEditor.get(); }
    juce::TextEditor* getLoopCountEditor() const noexcept { return loopCountEditor.get(); }

    // Free Transform over the selection (freetransform/RollFreeTransform.cpp): Ctrl+T, the selection
    // menu and the warp hint start it; a second start applies it.
    void startFreeTransform();
    void applyFreeTransform();
    void cancelFreeTransform();
    bool isFreeTransformActive() const noexcept { return state.freeTransform.active(); }

    // The game controller's poll (standalone; keys/GamepadControl.cpp): the cursor, note entry and
    // edits, the box selection, transport, tools, zoom and undo, all on the roll's clocks.
    void handleGamepad (const quillotone::GamepadState& pad, const quillotone::ButtonEdges& edges, float stickScale = 1.0f);
    const quillotone::GamepadCursor& getGamepadCursor() const noexcept { return state.gamepad.cursor; }
    const quillotone::GamepadRollState& getGamepadState() const noexcept { return state.gamepad; }
    // The controller's menu on the selection at its cursor (nothing without a selection), and its
    // answer by id: 1 delete, 2 copy, 3 ghost, 4 simplify pitch points, 5 join (menus/GamepadMenu.cpp).
    void showGamepadSelectionMenu();
    void handleGamepadMenuResult (int result);
    // Re-centres the controller's sticks (unset: the process-wide manager's).
    std::function<void()> onGamepadRecentre;

    // Where the roll's status text goes (the editor's status bar).
    std::function<void (const juce::String& text, int durationMs)> onStatusMessage;
    // The MIDI routing dialog on its roll page (the editor opens it).
    std::function<void()> onOpenRouting;
    // Per-note expressions for the Bitwig devices switched (the editor's one switch and its toasts).
    std::function<void (bool on)> onNoteExpressions;
    // What the editor does for the roll's file commands, previews and exports.
    struct EditorRequests
    {
        std::function<void (double beat)> localPlay;
        std::function<void (int layout)> exportMidi; // the MIDI layout the export modal shows
        std::function<void()> save, saveAs, stopPreview, exportAudio, closePluginEditor;
        std::function<bool (const NoteSequence::NoteList& notes, double startBeat, double endBeat)> preview;
        std::function<bool()> previewPlaying;
        std::function<juce::String()> exportSummary;
    } editorRequests;

    // The sketch as a temporary MIDI file (RollMidiExport.cpp): mode 0 the notes and range the
    // "exportMidiRange" setting picks, 1 the selected notes, 2 as 0 with a selection range taken as
    // the whole sketch. Empty file when nothing was written.
    juce::File writeExportDragFile (int mode, int layout = -1); // layout -1: the one the settings resolve
    // The DRAG MIDI control's hover line: what a drag would export, in which layout and bend range
    // ("DRAG MIDI  |  Nothing to export yet  |  Click: export options" when nothing). The hover's
    // summary is the same text.
    juce::String getDragMidiHoverText();
    juce::String describeDragMidiExport();
    // How many notes a drag export limits itself to, 0 for the whole sketch: the selected notes
    // that are not ghosted when two or more, one only with the "exportMidiRange" setting at 2.
    int countExportSelection() const;
    // The selected notes that are not ghosted: what a drag from the DRAG MIDI control takes.
    int countSelectedNotes() const;

    // The key's commands (menus/ScaleSnap.cpp) and the duplicate clean-up, for the menus and the
    // Scale Highlight dialog.
    int countNotesOutsideScale (int root, int scaleIndex, bool& usedSelection, std::vector<int>* ids = nullptr);
    void snapNotesToScale (bool deleteInstead);
    int removeDuplicateNotes (const std::set<int>& scope);
    // The primary note or one in the selected set.
    bool isNoteSelected (int id) const noexcept { return state.selection.isSelected (id); }

    // Files dropped on the roll (drop/FileDrop): the preview while they hover, then the drop.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    quillotone::drop::DropState& getDrop() noexcept { return drop; }
    // A dropped sketch and a dropped notes clip go to the editor; an audio file is scanned.
    std::function<void (const juce::File&)> onOpenSketchFile, onOpenNotesClip, onAudioScan;
    void beginAudioScan (const juce::File& file);
    // The last drop's point and, when a preview placed it, its placement (for a clip opened from it).
    juce::Point<int> lastDropPoint;
    std::optional<quillotone::drop::Placement> lastDropPlacement;

    // The roll's two-line notice (keys/RollNotices): posting one replaces a showing one at full
    // opacity; the editor's tick fades it (-0.0055 and 0.4 px up a tick) until it is gone. The
    // editor is told through the keys' showToast hook.
    void showStatusToast (const juce::String& title, const juce::String& subtitle);
    void fadeStatusToast();
    const quillotone::RollToast& getStatusToast() const noexcept { return keys.toast; }
    void showStuckNotesNotice();
    void showPolyphonyNotice();
    void showOutputDisabledNotice();
    void showDawStoppedNotice();
    void showPitchModeNotice();
    // The editor's tick: the segment hold's 1300 ms and the held right presses' 250 ms.
    void checkSegmentHold();
    void openHeldPressMenus();

    // Whether a point grabs the play-start marker (paint/PlayStartMarker).
    bool hitTestPlayStartMarker (float x, float y);

    // A typed note name ("C#4+25", C5 = 60) as a pitch; empty when the text is not one.
    static std::optional<double> parseNoteName (const juce::String& text);
    // Whether an export range (as "exportMidiRange" numbers them) has anything in it, and whether
    // there is anything to render at all (menus/RenderRange).
    bool hasRenderRange (int range);
    bool hasRenderableNotes();

    // The roll's outcome line: shown for its duration, then the ordinary text comes back.
    void showStatusMessage (const juce::String& text, int durationMs);
    juce::String getStatusBarText (const juce::String& ordinaryText);
    // The same text with the icon that goes with it (null for none): the current tool's icon, none
    // beside a timed message.
    juce::String getStatusBarText (const juce::String& ordinaryText, const juce::Image*& icon);
    // The whole status line the editor shows: the timed message, else the Hold to Erase state, the
    // hints, the MIDI-input notice or the current tool's hint with its bound keys; the icon as above.
    juce::String getStatusBarText (const juce::Image*& icon);

    // The status bar's chord readouts: the pitches held now (empty in TRIGGER mode or with nothing
    // held), and the chord with the likely keys at the playhead while playing (settings/RollChordReadouts).
    juce::String getHeldChordText();
    juce::String getPlayheadChordText();
    // The Stamp tool's chord selection, the live input notes and the pitches the roll holds.
    quillotone::RollChords& getChords() noexcept { return chords; }
    const quillotone::ChordType& getCurrentStampChord();
    // Chords built on a root (chords/RollChordStamps.cpp), with the roll's scale lock and MPE
    // defaults: the family lists, the current chord, the free and on-note forms, the on-note cache
    // and the stamp's keys.
    const std::vector<quillotone::ChordType>& getChordFamilyChords (int family);
    std::vector<int> getCurrentChordIntervals();
    juce::String getCurrentChordName();
    quillotone::ChordBuildContext chordBuildContext();
    std::vector<NoteData> buildChordStampNotes (int root, double startBeat, double lengthBeats);
    std::vector<NoteData> buildChordOnRootNote (const NoteData& root);
    std::vector<NoteData> arpeggiateChordNotes (const std::vector<NoteData>& notes, int curveMode) const;
    bool isChordStampArpeggio();
    const std::vector<NoteData>& getCachedStampNotes (const NoteData& root);
    std::uint64_t getStampChordKey();
    std::uint64_t getStampHoverKey();
    std::set<int> getRollHeldPitches() const;

    // The note design being edited as one stop list (A, the middle stops, B), and the sketch's
    // saved designs: a design saved without a name is "Design " and the count plus one; loading puts
    // one back in the editor (settings/RollDesignList).
    std::vector<ColourStop> getDesignGradientStops() const;
    int countSavedDesigns() const;
    bool saveCurrentDesign (const juce::String& typedName);
    bool loadSavedDesign (int index);
    bool deleteSavedDesign (int index);
    // The sketch's saved expression gradients: a gradient saved without a name is "Gradient " and
    // the count plus one.
    bool saveCurrentGradient (const juce::String& typedName, const std::vector<ExprGradientStop>& stops);
    bool deleteSavedGradient (int index);

    // The note designer floating over the roll (panels/RollNoteDesigner): opened on a note (for a
    // selection, `single` false: the sketch's default flag and the scroll stay), or in brush mode on
    // the Brush's colour; closed in every mode. Its painter and pointer gestures.
    void openNoteDesigner (int noteId, bool single = true);
    void openBrushColourPicker();
    void closeBrushColourPicker();
    void drawColorPicker (juce::Graphics&);
    bool pressNoteDesigner (float x, float y, bool right);
    bool dragNoteDesigner (float x, float y, bool ctrl);
    void releaseNoteDesigner();
    // The colour a note the Brush paints at that pitch gets: the chosen one, else its row's own
    // colour, else the highlight colour mixed half and half with the theme's note colour.
    std::uint32_t getBrushColourForPitch (int pitch);
    // The Perform tool's overlay (its rectangles emptied while another tool is active).
    void drawPerformOverlay (juce::Graphics&);
    // The animated reference picture steps to its next frame when the current one's time is up
    // (100 ms for a frame without a time); the editor's 30 Hz loop calls it.
    void advanceOverlayAnimation();
    // The same at a given millisecond counter; true when the frame changed.
    bool advanceOverlayAnimation (double nowMs);

    // Asks for a short text (a tag, a name) in the confirm dialog over the whole roll; onConfirm gets
    // the text when the user confirms while the roll exists (settings/RollPrompt).
    void showConfirmDialog (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                            const juce::String& initialText, const juce::String& fieldLabel,
                            std::function<void (const juce::String&)> onConfirm);
    void closeConfirmDialog();
    ConfirmDialog* getConfirmDialog() const noexcept { return confirmDialog.get(); }
    // "Unlink Smart Copies" for the linked notes a badge click offers (mouse/SmartCopyUnlink).
    void showUnlinkSmartCopies (const std::vector<int>& ids);

    // Delete takes the selected pitch points rather than the notes (the Point tool, or points selected
    // as a group: the box and select-all code set the flag, every other selection change clears it).
    bool isPointSelectionActive() const;
    bool pointGroupSelected = false;
    // The shortcut card opened straight on its customisation face.
    void openShortcutCustomisation();
    // The Stretch MIDI to BPM panel with its "from" and "to" fields both at the value.
    void openFromToFields (double value);
    // The live input notes from their sources (the voice input's sounding note and its bend); the
    // editor's loop calls it before it asks for the chord readout.
    void refreshLiveInputNotes();
    // The drag mode set (3 and 4 raise the processor's note-drag flag; 12 remembers the scroll
    // position and whether following was off), and off with the flag cleared.
    void setDragMode (int mode);
    void clearDragMode();
    // The pending single click forgotten.
    void clearPendingClick() noexcept { state.pendingClick.kind = 0; state.pendingClick.consumed = false; }
    bool isPointSelected (int noteId, int pointIndex) const { return mouse.selectedPoints.count ({ noteId, pointIndex }) > 0; }
    // Some note's Bezier handle end lies within reach of the point.
    bool isOverAnyBezierHandle (float x, float y) const;
    // Inside a floating panel the roll shows now; never while a modal panel is up.
    bool isOverFloatingPanel (float x, float y) const;

    // The theme panel's colour editor (slots, stops, hue, saturation and brightness) and its hex
    // field; editing a preset theme switches to the Custom theme seeded with it.
    void selectThemeColourSlot (int slot);
    void applyPickedThemeColour (juce::uint32 argb);
    std::vector<ColourStop> getEditedThemeGradient() const { return themeSlots.getEditedGradient(); }
    void setEditedThemeGradient (std::vector<ColourStop> stops);
    void setEditedColourHsb (juce::Colour c) { themeSlots.setEditedColourHsb (c.getARGB()); }
    quillotone::ThemeSlotEditor& getThemeSlots() noexcept { return themeSlots; }
    // The eyedropper over the top-level window (eyedropper/RollEyedropper.cpp): opened with a
    // screen sampler from the hooks, closed with its deletion posted (it closes from its own
    // press). Its callbacks hold the roll through a safe pointer: a sample turns the logical
    // point into physical pixels; a pick goes to the edited colour and closes it.
    void openEyedropper (bool open);
    bool isEyedropperOpen() const noexcept { return eyedropperOverlay != nullptr; }
    quillotone::EyedropperOverlay* getEyedropper() const noexcept { return eyedropperOverlay.get(); }
    bool sampleScreenColour (juce::Point<int> logicalScreen, juce::Colour& out);
    void pickEyedropperColour (juce::Colour);
    // Opens the hex field over the given rectangle holding the edited colour's text.
    void openThemeHexField (juce::Rectangle<int> area);
    juce::TextEditor* getThemeHexField() noexcept { return themeHexField.get(); }
    // Applies the typed colour when asked and it reads as one; the field always goes.
    void closeThemeHexField (bool apply);

    // Voice takes (RollVoice.cpp): analysed frames printed into notes at their beats as one undo
    // step (the roll's tempo filled in), and the live voice trace with its meter levels.
    using VoiceFrameIn = quillotone::VoiceFrameIn;
    int printTakeToNotes (const std::vector<VoiceFrameIn>& frames, quillotone::TakePrintSettings settings);
    void setVoiceLevels (float level1, float level2);
    void resetVoiceTrace (int laneMode);
    void appendVoiceTracePoint (double beat, float level1, float level2, float laneValue, int laneMode, float pressure,
                                float slide, float pan);
    const quillotone::VoiceTrace& getVoiceTrace() const noexcept { return voiceTrace; }
    // The visualisers over the notes (at most six open; scope/RollScopes.cpp), fed from the roll's
    // copy of the notes; all closed at once ("Close Visualizers"); the visualizer key's opening.
    void openOscilloscope();
    void closeAllOscilloscopes();
    void runVisualizerKey();
    quillotone::OscilloscopeWindows& getOscilloscopes() noexcept { return oscilloscopes; }
    // The equation panel over the notes (equation/RollEquation.cpp): opened, or brought to the front.
    bool openEquationDialog();
    void closeEquationDialog();
    void positionEquationDialog();
    void refreshEquationPreview();
    // The new ids; empty when nothing was placed or the place waits for the current run.
    std::vector<int> placeEquationNotes();
    quillotone::equation::Settings makeEquationSettings();
    double snapEquationPitch (double pitch) const;
    quillotone::EquationSnap makeEquationSnap() const;
    // The generator's run for the dialog's settings has not reported yet.
    bool isEquationGenerationPending() const noexcept { return equationGenerator != nullptr && equationGenerator->isPending(); }
    bool isEquationPlacePending() const noexcept { return equationPlacePending; }
    const quillotone::EquationGenerator* getEquationGenerator() const noexcept { return equationGenerator.get(); }
    const std::vector<NoteData>& getEquationPreviewNotes() const noexcept { return equationPreviewNotes; }
    // Remembered from the last closing or placing, for the next opening.
    quillotone::equation::Settings lastEquationSettings;
    bool hasLastEquationSettings = false;
    quillotone::EquationDialog* getEquationDialog() const noexcept { return equationDialog.get(); }

    // Dialog slots, edit guards, note defaults, the model switch, point selection queries and the
    // live chord audition and Perform capture (core/RollPlumbing.cpp).
    quillotone::RollPlumbing& getPlumbing() noexcept { return plumbing; }
    void closeArpDialog();
    void closeTuneDialog();
    void closeStrumDialog();
    void closeUnisonDialog();
    void closeQuantizeDialog();
    void closeGrooveDialog();
    void closeSimplifyDialog();
    void closePitchSimplifyDialog();
    void applyNoteDefaults (int noteId);
    void applyMpeDefaultsToNote (int noteId);
    // The MPE defaults for a note made from audio or a take: lanes the note has not had edited take
    // the defaults' flat values (RollVoice.cpp). Returns the number of LFOs added.
    int applyNoteExpressionDefaults (int noteId, bool variant, bool autoVibrato);
    void normaliseEmptyPitchCurve (int noteId);
    // Shows another sequence under a key; the same pair changes nothing.
    void setNoteSequence (NoteSequence* other, double key);
    void showParameterLane (int parameterIndex, const juce::String& name);
    bool getSelectionBeatRange (double& start, double& end);
    void openMidiSettingsPanel();
    // The colour chooser for one stop of a scan layer's gradient, in a call-out at the mouse: the
    // scan layer's "Custom gradient" colour entries and a stop clicked on its strip open it.
    void openGradientStopPicker (int layerId, int stopIndex);
    void closeMidiSettingsPanel();
    bool isAnyModalOpen() const;
    quillotone::PointSelectionView pointSelection() const;
    bool isPitchPointHighlighted (int noteId, int pointIndex) const;
    bool hasGroupSelection() const;
    bool isPointInGroupSelection (int noteId, int pointIndex) const;
    std::vector<std::pair<int, int>> getSelectedPointRuns (int noteId) const;
    double snapBeatNonNegative (double beat, bool bypass = false) const;
    void stepChordAudition();
    void stopChordAudition();
    // The click audition, hold to hear and Space in the Stamp tool (stamps/StampAuditionRoll.cpp).
    void auditionStampChord();
    bool startChordPreview (bool hold, bool force);
    void startDirectChordAudition (const NoteSequence::NoteList& notes);
    void scheduleChordAuditionStop (std::uint32_t generation, int delayMs);
    void startHoldToHear (bool force);
    void endStampAudition();
    void stopStampDirectVoices();
    void tickChordAudition();
    void updateStampAudition();
    // Space down with the Stamp tool: false when it is taken here (a repeat, a hold running).
    bool stampSpaceDown();
    void tickStampSpaceHold();
    bool anyMouseButtonDownOverRoll() const;
    // keyCode: the bound key, whose release the hold watches.
    void armChordAuditionKey (int keyCode = juce::KeyPress::spaceKey);
    // The stamp preview (core/RollPlumbing.cpp): its gate in the loop, its ghost under the mouse,
    // and its playback on the processor (kind 1 the chord stamp, 2 a saved stamp).
    void runStampPreviewGate();
    void clearStampGhost();
    void refreshStampPreview (bool force);
    bool playStampPreview (int kind = 1);
    // Left presses in the grid with the live tools (the press chain reaches them through the hooks).
    bool performPress (float x, float y, bool ctrl);
    // Its release: the capture under way ends as one note (one undo step); true when one ran.
    bool performRelease (float x, float y);
    // The pitches the chord audition sounds and the stamp ghost shows (those under the preview's
    // playhead while it follows playback), for the key column.
    void fillLiveKeyActivity (std::vector<int>& chordAudition, std::vector<int>& stampGhosts) const;
    // The Stamp tool in the grid (stamps/StampTool.cpp): the root the chord sits on, what a
    // placement puts down, its press and release, the commit on the root, the painters.
    bool stampGridPress (float x, float y, bool ctrl);
    bool stampPlacementRelease (float x, float y);
    // A press on the "Add chord" button of a chosen root commits the chord (true when taken).
    bool stampCommitPress (float x, float y);
    void noteStampMouse (juce::Point<float>);
    double stampBeatAt (float x) const;
    const NoteData* getChordStampRootNote();
    bool computeStampPlacement (std::vector<NoteData>& out, double& start, double& length);
    bool commitChordStamp();
    bool stampRootKey (bool escape);
    void stepStampSelection (int what, int delta);
    std::vector<double> getStampGhostPitches();
    void drawStampPreview (juce::Graphics&);
    void drawStampRootChord (juce::Graphics&);
    // Over a note that is not the root (stamps/ChordHover.cpp): the chord a click would build on
    // it, outlined, and its label. False when nothing was drawn.
    bool drawChordBuildHover (juce::Graphics&);
    // A note's outline in roll pixels as the note painter shapes it; empty off the note area or
    // without width.
    juce::Path buildNoteOutlinePath (const NoteData&, float dy) const;
    // The hover label's place: right of and below the mouse, flipped left of or above it near the
    // right and bottom edges.
    static juce::Rectangle<float> chordHoverLabelBounds (juce::Point<float> mouse, juce::Point<float> size, float rollWidth,
                                                         float rollHeight, float scale);
    // The palette (stamps/StampTool.cpp): its pass, a press in it, and its header and gate drags.
    void drawStampPanel (juce::Graphics&);
    bool stampPanelPress (float x, float y, bool shift = false);
    bool stampPanelDrag (juce::Point<float>);
    std::uint64_t getStampPreviewKey() const;
    // The user's own chords (chords/CustomChordEditorRoll.cpp): the Custom family's table rebuilt
    // from the list; the editor opened on a chord (-1 a new one from the root alone); a chord
    // removed (the choice held inside the list while Custom is chosen); the editor's paint (in the
    // palette's pass), its clicks (false while it is closed or another tool is chosen) and its
    // title-bar drag. Every change is written to "custom_chords.json"; a failed write says so and
    // keeps the list as edited.
    void rebuildCustomChordTable();
    void openCustomChordEditor (int index);
    void deleteCustomChord (int index);
    // A right press on a chip of the Custom family (stamps/CustomChordMenu.cpp): the chip's chord
    // (-1 none), and its "Edit"/"Delete" menu (false when the press is on no such chip).
    int customChordChipAt (float x, float y) const;
    bool customChordChipMenu (float x, float y);
    void drawCustomChordEditor (juce::Graphics&);
    bool handleCustomChordEditorClick (float x, float y);
    bool dragCustomChordPanel (juce::Point<float>);
    juce::Rectangle<float> customChordEditorBounds() const;
    bool saveCustomChordList();
    // Saved patterns (stamps/PatternLibrary.cpp): the Patterns tab's browser in the palette's area,
    // its clicks (right: the card menu), the card menu's actions and dialogs, the selected pattern's
    // ghost and its placement as one undo step, and the Save as Pattern form ("Save as Pattern").
    void drawStampBrowser (juce::Graphics&, juce::Rectangle<float> area);
    void removeStampSearchEditor();
    bool stampBrowserPress (float x, float y, bool right);
    void showPatternCardMenu (int stampIndex);
    void performPatternCardMenuAction (int stampIndex, int id);
    void onRenamePatternConfirmed (int stampIndex, const juce::String& text);
    void onEditTagsConfirmed (int stampIndex, const juce::String& text);
    const quillotone::Stamp* getSelectedPattern();
    void drawPatternStampGhost (juce::Graphics&);
    bool placeStampPattern (double beat, int pitch);
    // The selected pattern sounds through the processor's stamp preview (kind 2) unless the chord
    // preview switch is off; false when nothing played.
    bool auditionSelectedPattern();
    void showSaveStampDialog();
    void closeSaveStampDialog();
    void drawSaveStampDialog (juce::Graphics&);
    bool saveStampFormPress (float x, float y);
    void onAddTagConfirmed (const juce::String& text);
    bool saveStampFromForm();
    // The desktop windows showing the roll as their content (or the roll itself on the desktop).
    std::vector<juce::Component*> ownDesktopWindows() const;
    // Playing for the chord audition: the roll's own or the host's playback, or the processor's
    // unless it plays a stamp preview.
    bool isAuditionPlaying() const;
    int getProcessorPitchBendMode() const;
    void stepPerformCapture();
    double performPitchAt (juce::Point<float> pointer, bool roundIt) const;
    // One drag event of a ghosting stroke: every note crossed since the last one (core/RollHelpers.cpp).
    void ghostSweepTo (float x, float y);
    void getThemeNoteColours (juce::uint32& colourA, juce::uint32& colourB) const;
    void applyColourStopsToNote (int noteId, const std::vector<ColourStop>& stops);
    // Results posted to the roll: dropped when the roll went, or an extraction result when a newer
    // extraction (or a cancel) moved the generation on.
    std::uint64_t beginExtractionGeneration();
    void postExtractionResult (std::uint64_t generation, NoteSequence::NoteList notes);
    void postRepaint();
    void postRefreshCursor();
    // The selection context menu on a note, opened from the message loop.
    void postOpenSelectionMenu (int noteId);
    // The confirm dialog (A) and the equation dialog (B) closed from the message loop, when the
    // roll still holds the same dialog then.
    void postCloseConfirmDialog();
    void postCloseEquationDialog();
    // A callback for other components and threads: each call posts the shared action to the
    // message thread, where it runs on the roll only while the roll exists.
    std::function<void()> makePostingCallback (std::shared_ptr<const std::function<void (PianoRollEditor&)>> action);
    void resetPreferencesPanelState() noexcept { panels.resetPreferencesPanelState(); }
    bool holdsConfirmDialog() const noexcept { return confirmDialog != nullptr; }
    bool holdsEquationDialog() const noexcept { return equationDialog != nullptr; }
    static void refreshCursorIfHovered (juce::Component&);
    // The scan range dialog's answer (its "min" and "max" fields) against the source's Nyquist.
    void applyScanRangeResult (bool ok, const juce::String& minText, const juce::String& maxText, double nyquistHz);
    std::function<void (bool, const juce::String&, const juce::String&)> makeScanRangeCallback (double nyquistHz);
    void clearScanLayers();
    // A scan layer for an audio file (scan/AudioScanStart.h, addLayerToRoll); false when none was added.
    bool addSpectralLayer (const quillotone::scan::ScanLayerRequest&);
    // After a change of the processor's layers: a switch of the active layer cancels an extraction
    // that belongs to the previous one.
    void syncActiveScanLayer();
    // The A/B compare of the last two visible layers; false when there is no pair to swap.
    bool toggleScanLayerCompare();
    void drawTargetMarker (juce::Graphics&);
    std::function<float (double)> beatToXCallback();
    std::function<float (int)> noteToYCallback();
    std::function<juce::String (int)> noteNameCallback();
    // The pattern audition: placed under the mouse, transposed by steps (-48..48), by the arrows.
    void placeAuditionAtMouse (float x, float y);
    void transposeAudition (int step);
    bool handleAuditionArrowKey (bool upKey);
    void stopPatternAudition();
    // Notes from the active scan layer: Analyze, preview, Accept and the trace (scan/RollExtraction).
    quillotone::scan::RollExtraction& getExtraction() noexcept { return *extraction; }

    // The scale the voice follows in its follow-the-roll mode.
    std::uint16_t getScaleMask() const noexcept { return state.scaleMask; }

private:
    juce::Rectangle<int> expressionPanelArea;
    // On any release over the roll or its children, the folded keyboard's rows are rebuilt.
    struct FoldReleaseWatcher : juce::MouseListener
    {
        explicit FoldReleaseWatcher (PianoRollEditor& r) : roll (r) {}
        void mouseUp (const juce::MouseEvent&) override;
        PianoRollEditor& roll;
    };

    void timerCallback() override;
    // Runs a key-side operation on the roll's context.
    template <typename F>
    bool withKeys (F&& f)
    {
        auto ctx = context();
        quillotone::KeyTarget target { ctx, mouse, keys };
        return f (target);
    }
    void startRollTimer();
    // The running groove mirrored into the values the sketch saves and the menus show.
    void syncGrooveViewValues();
    void registerToolDialogKinds();
    void endQuantizeDialog();
    void endArpDialog();
    void selectArpPreview();
    void closeChopDialogLater();
    void rememberLastChop();
    void showSimplifyDialog (std::unique_ptr<quillotone::SimplifyDialog>, int budget);
    void writeSimplifiedPoints (int budget);
    void showPitchSimplifyDialog();

    NoteSequence* sequence; // never null; rebound when the roll shows another pattern
    double patternOffsetBeats = 0.0;
    QuillotoneAudioProcessor* processor = nullptr;
    const std::atomic<bool>* hostBypass = nullptr;
    bool hostBypassShown = false;
    int timerStarts = 0;

    quillotone::RollView view;
    quillotone::RollModel model;
    quillotone::RollState state;
    quillotone::RollPanels panels;
    quillotone::RollHooks hooks;
    quillotone::HitZones zones;
    quillotone::PaintProbe probe;
    quillotone::GridCache gridCache;
    quillotone::NotesCache notesCache;
    quillotone::GrooveSession grooveSession;
    quillotone::ChopSliceCache chopCache;
    quillotone::NotePassSupport notePass;
    quillotone::TimelinePaint timeline;
    void fillKeyActivity();
    std::uint64_t soundingSignature = 0;
    quillotone::PaintTimings timings;
    quillotone::ReferenceImage referenceImage;
    quillotone::drop::DropState drop;
    quillotone::RollAssets assets;
    quillotone::RollMouse mouse;
    quillotone::RollKeys keys;
    quillotone::RollStatusMessage statusMessage;
    quillotone::RollMenus menus;
    quillotone::VoiceTrace voiceTrace;
    quillotone::RollViewValues viewValues;
    quillotone::RollCursors cursors;
    quillotone::NoteRowSettingsHost rowSettings;
    FoldReleaseWatcher foldReleaseWatcher { *this };
    std::unique_ptr<quillotone::MtsClient> mtsClient;
    std::unique_ptr<juce::TextEditor> referenceEditor;
    std::unique_ptr<juce::FileChooser> tuningImportChooser;
    void installTuningSnap();
    void runTuningCommand (const juce::String& name);
    quillotone::OscilloscopeWindows oscilloscopes;
    std::unique_ptr<quillotone::EquationDialog> equationDialog;
    std::unique_ptr<quillotone::LfoEditLink> lfoLink;
    void closeLfoDialog();
    void placeLfoDialog (juce::Component&);
    // A lane LFO dialog wired to the lane calls, put in the roll's slot and shown.
    void showLaneLfoDialog (std::unique_ptr<quillotone::LFODialog> dialog);
    void showLfoEditOverlays();
    std::vector<NoteData> equationPreviewNotes;
    juce::String equationPreviewError;
    std::unique_ptr<quillotone::EquationGenerator> equationGenerator;
    quillotone::equation::Settings equationResultSettings; // what the preview was made from
    bool hasEquationResult = false, equationPlacePending = false;
    void applyEquationResult (const quillotone::equation::Settings&, const quillotone::equation::Result&);
    quillotone::ThemeSlotEditor themeSlots { ThemeRegistry::instance() };
    quillotone::RollChords chords;
    std::unique_ptr<ConfirmDialog> confirmDialog;
    std::unique_ptr<juce::TextEditor> themeHexField;
    std::unique_ptr<quillotone::EyedropperOverlay> eyedropperOverlay;
    std::unique_ptr<quillotone::ScreenSampler> screenSampler; // while the eyedropper is open
    quillotone::RollPlumbing plumbing;
    std::unique_ptr<quillotone::scan::RollExtraction> extraction;
    quillotone::AdjustTimingSession adjustTiming;
    std::unique_ptr<juce::TextEditor> stateRenameEditor, retiredRenameEditor;
    std::unique_ptr<juce::TextEditor> linkRenameEditor, retiredLinkRenameEditor;
    int stateRenameId = -1;
    std::unique_ptr<juce::TextEditor> startBarEditor, loopCountEditor;
    std::unique_ptr<quillotone::SetPitchPanel> setPitchPanel;
    std::unique_ptr<quillotone::MidiTriggerDialog> triggerDialog;
    std::unique_ptr<quillotone::KeyboardMidiDialog> keyboardMidiDialog;
    std::unique_ptr<quillotone::ScaleHighlightDialog> scaleHighlightDialog;
    int scaleRootAtDialogOpen = 0;
    std::unique_ptr<quillotone::TriggerPopoutWindow> triggerPopoutWindow;
    void placeDockedTriggerDialog();
    std::uint32_t hostSignatureNoticed = 0; // the host signature whose wait was last announced

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollEditor)
};
