// The equation panel over the roll: opened by the Equation key and the editor's menu, brought to
// the front when it is already open. Every change regenerates the notes as a preview (heard
// through the processor while playing); Place adds them as one undo step and selects them.
#include "pianoroll/PianoRollEditor.h"

#include "ui/UiScale.h"
#include "model/GrooveMap.h"
#include "pianoroll/core/GridSnap.h"
#include "pianoroll/core/PitchNames.h"
#include "pianoroll/equation/EquationDialog.h"
#include "pianoroll/menus/PitchText.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

// Opens, feeds and closes the equation dialog, and turns its settings into notes in the sequence.
// A settings change queues a run on the generator; the result comes back on the message thread, is
// kept as the preview and is copied to the dialog, the overlay and the processor. Placing inserts
// those kept notes, so it needs a result whose settings equal the dialog's; otherwise it leaves a
// pending mark that the next accepted result picks up. Closing stops the generator before it
// empties the preview state, and keeps the settings for the next opening.
quillotone::equation::Settings PianoRollEditor::makeEquationSettings()
{
    auto s = lastEquationSettings;
    if (state.loopEndSet && state.loopEnd > state.loopStart + 1e-6)
    {
        // A loop overrides the remembered range at each opening: a loop from beat 4 to 12 gives
        // start 4 and length 8. The 1e-6 margin keeps an empty loop from producing a zero length.
        s.startBeat = state.loopStart;
        s.lengthBeats = state.loopEnd - state.loopStart;
    }
    else
    {
        // The play marker, on the grid when snapping is on (through the groove when one is active).
        const double b = quillotone::snapBeat (snapInputs(), state.playMarkerBeat, false);
        // Without a loop the start moves to the marker at each opening, never below beat 0, while
        // a remembered length stays. Only the first opening sets the length to four bars, which is
        // 16 beats at 4 beats per bar.
        s.startBeat = std::max (b, 0.0);
        if (!hasLastEquationSettings)
            s.lengthBeats = view.beatsPerBar() * 4.0;
    }
    if (!hasLastEquationSettings)
    {
        // Until settings are remembered, the centre is the pitch at half the height of the visible
        // note area, held within 12 to 115.
        const auto area = view.getNoteArea();
        s.centre = std::clamp (view.yToNoteNumber (area[1] + area[3] / 2.0f), 12, 115);
    }
    return s;
}

double PianoRollEditor::snapEquationPitch (double p) const
{
    // Goes through the same snap object that a run receives, so a pitch snapped here agrees with
    // the generated notes.
    return makeEquationSnap() (p);
}

quillotone::EquationSnap PianoRollEditor::makeEquationSnap() const
{
    // The snap is returned by value. A field added to it must be copied here too, or runs will use
    // that field's default.
    quillotone::EquationSnap snap;
    snap.edoDivisions = view.edoDivisions;
    snap.scaleLockOn = state.scaleLockOn;
    snap.scaleRoot = state.scaleRoot;
    snap.scaleMask = state.scaleMask;
    return snap;
}

bool PianoRollEditor::openEquationDialog()
{
    if (equationDialog != nullptr)
    {
        equationDialog->toFront (true);
        return true;
    }
    const auto s = makeEquationSettings();
    // Cleared for each new dialog, so that neither an earlier result nor an earlier waiting Place
    // counts for this one.
    hasEquationResult = false;
    equationPlacePending = false;
    equationDialog = std::make_unique<quillotone::EquationDialog> (s);
    auto& d = *equationDialog;
    d.beatsPerBar = view.beatsPerBar();
    d.onSettingsChanged = [this] (const quillotone::equation::Settings&) { refreshEquationPreview(); };
    d.onPlace = [this] { placeEquationNotes(); };
    d.onCancel = [this] { closeEquationDialog(); };
    // Play and Space in the dialog are passed on as a space key press on the roll, so both take
    // the roll's own key path.
    auto space = [this] { keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)); };
    d.onPlayToggle = space;
    d.onSpace = space;
    d.isPlaying = [this] { return processor != nullptr && isPlaying(); };
    d.parsePitch = [this] (const juce::String& text) {
        // EDO names are tried first, and a negative answer falls through to the ordinary note
        // names. The dialog gets -1 when neither parser accepts the text.
        const double edo = quillotone::pitchtext::parseEdoNoteName (text, view.edoDivisions);
        if (edo >= 0.0)
            return edo;
        const auto named = parseNoteName (text);
        return named ? *named : -1.0;
    };
    d.pitchName = [this] (double pitch) {
        if (view.isEdoMode())
            return getEdoNoteName (pitch);
        // Outside EDO mode a fractional pitch is named by its nearest key: 60.4 is shown as 60,
        // and anything past the ends as 0 or 127.
        return quillotone::formatNoteNameInKey (getKeySpelling(), std::clamp ((int) std::lround (pitch), 0, 127), 0);
    };
    d.onLayoutChanged = [this] { positionEquationDialog(); };
    d.onFocusRoll = [this] { grabKeyboardFocus(); };
    d.settings = s;
    d.syncFieldsFromSettings();
    d.layoutControls();
    d.repaint();
    addAndMakeVisible (d);
    positionEquationDialog();
    refreshEquationPreview();
    // JUCE expects a component to be showing before it takes keyboard focus, hence the test. The
    // focus goes to the roll, not to the dialog.
    if (isShowing())
        grabKeyboardFocus();
    return true;
}

// Every change asks the worker for a run; the window keeps answering while it generates.
void PianoRollEditor::refreshEquationPreview()
{
    if (equationDialog == nullptr)
        return;
    // Created at the first preview and kept when the dialog closes; a later dialog reuses it,
    // since its callback refers to the editor and not to a dialog.
    if (equationGenerator == nullptr)
        equationGenerator = std::make_unique<quillotone::EquationGenerator> (
            [this] (const quillotone::equation::Settings& s, const quillotone::equation::Result& r) { applyEquationResult (s, r); });
    equationGenerator->request (equationDialog->settings, makeEquationSnap());
    equationDialog->generating = true;
    equationDialog->repaint();
}

void PianoRollEditor::applyEquationResult (const quillotone::equation::Settings& s, const quillotone::equation::Result& r)
{
    // A result of other settings than the dialog now holds is stale.
    if (equationDialog == nullptr || !(s == equationDialog->settings))
        return;
    // Stored next to the notes so that Place can tell whether they belong to what the dialog holds
    // at that moment.
    equationResultSettings = s;
    hasEquationResult = true;
    equationPreviewNotes = r.notes;
    equationPreviewError = r.error;
    equationDialog->generating = false;
    equationDialog->previewNotes = equationPreviewNotes;
    equationDialog->errorText = equationPreviewError;
    equationDialog->repaint();
    // Drawn over the notes as dashed outlines and heard while playing.
    auto& overlays = notePass.overlays;
    overlays.equationPreviewOn = true;
    overlays.equationPreviewNotes = equationPreviewNotes;
    ++overlays.revision;
    if (processor != nullptr)
        processor->setNotePreview (equationPreviewNotes);
    repaint();
    // Must stay last: placing can close the dialog and empty the preview state that the lines
    // above fill.
    if (equationPlacePending)
        placeEquationNotes();
}

std::vector<int> PianoRollEditor::placeEquationNotes()
{
    if (equationDialog == nullptr)
        return {};
    // Having notes is not enough: they must come from exactly the current settings, with no run
    // outstanding.
    const bool current = hasEquationResult && equationResultSettings == equationDialog->settings;
    if (!current || isEquationGenerationPending())
    {
        // Placed when the run of these settings reports; Place stays pressed until then.
        if (!isEquationGenerationPending())
            refreshEquationPreview();
        // The caller gets an empty list now, even though the notes may be inserted later, when the
        // result arrives.
        equationPlacePending = true;
        equationDialog->getPlaceButton().setHeld (true);
        return {};
    }
    equationPlacePending = false;
    equationDialog->getPlaceButton().setHeld (false);
    // An empty result leaves the dialog open and the undo history untouched, and shows the
    // equation's error if there is one.
    if (equationPreviewNotes.empty())
    {
        showStatusMessage (equationPreviewError.isNotEmpty() ? equationPreviewError : juce::String ("Nothing to place"), 3000);
        return {};
    }
    if (processor != nullptr)
        processor->clearNotePreview();
    // The undo state is taken before the first insertion, so a single undo removes the whole set.
    sequence->pushUndoState();
    sequence->beginBatch();
    std::vector<int> ids;
    for (const auto& n : equationPreviewNotes)
        ids.push_back (sequence->insertNote (n));
    sequence->endBatch();
    lastEquationSettings = equationDialog->settings;
    hasLastEquationSettings = true;
    const auto typed = lastEquationSettings.equation;
    state.selection.clear();
    state.selection.noteIds.insert (ids.begin(), ids.end());
    state.selection.primaryNoteId = ids.empty() ? -1 : ids.front();
    // Closing empties the preview notes, so it has to come after the insertion loop.
    closeEquationDialog();
    resyncFromSequence();
    const int count = (int) ids.size();
    showStatusMessage ("Placed " + juce::String (count) + (count == 1 ? " note" : " notes") + " from y = " + typed, 2500);
    return ids;
}

void PianoRollEditor::closeEquationDialog()
{
    if (equationDialog == nullptr)
        return;
    // The run is waited for and a pending Place dropped: nothing reaches the roll after this.
    if (equationGenerator != nullptr)
        equationGenerator->stop();
    equationPlacePending = false;
    hasEquationResult = false;
    if (processor != nullptr)
        processor->clearNotePreview();
    // Cancel passes through here as well, so abandoned settings are also offered at the next
    // opening.
    lastEquationSettings = equationDialog->settings;
    hasLastEquationSettings = true;
    // Posted: the close may come from the dialog's own button handler.
    std::shared_ptr<quillotone::EquationDialog> dialog (equationDialog.release());
    // The member is already null here, so a nested call to close or refresh returns at once.
    removeChildComponent (dialog.get());
    // The empty lambda holds the last reference, so the dialog is destroyed once the message loop
    // has run and dropped it.
    juce::MessageManager::callAsync ([dialog] {});
    equationPreviewNotes.clear();
    equationPreviewError.clear();
    notePass.overlays.equationPreviewOn = false;
    notePass.overlays.equationPreviewNotes.clear();
    ++notePass.overlays.revision;
    grabKeyboardFocus();
    repaint();
}

void PianoRollEditor::positionEquationDialog()
{
    if (equationDialog == nullptr)
        return;
    auto& d = *equationDialog;
    const float s = uiScaleFactor (AppSettings::instance());
    // Compiled only to count the sliders in use: two of them add 44 to the unscaled height.
    const auto compiled = quillotone::equation::compileEquation (d.settings.equation);
    const int w = (int) (460.0f * s);
    const float sum = d.equationEditorHeight() + 38 + 4 + 14 + 6 + d.presetChipsHeight() + 8 + 22.0f * (float) compiled.slidersUsed() + 6 + 110
                      + 8 + 20 + 22 + 30 + 10 + 28 + 12 + (d.moreOpen ? 170.0f : 0.0f);
    const int h = (int) std::ceil (s * sum);
    int x = d.getX(), y = d.getY();
    // A dialog without a size has not been placed yet and goes to the upper right of the note
    // area. At scale 1, an area starting at 60 and 1000 wide gives x = 60 + 1000 - 460 - 70 = 530.
    // Later calls keep the current position.
    if (d.getWidth() <= 0 || d.getHeight() <= 0)
    {
        const auto area = view.getNoteArea();
        x = (int) (area[0] + area[2] - (float) w - 70.0f * s);
        y = (int) (area[1] + 20.0f * s);
    }
    // The size is cut to the editor first, then the position is pulled in to fit. In an editor 800
    // wide, a dialog 460 wide at x = 500 moves to 340.
    const int bw = std::min (w, getWidth()), bh = std::min (h, getHeight());
    x = x < 0 ? 0 : std::min (x, std::max (getWidth() - bw, 0));
    y = y < 0 ? 0 : std::min (y, std::max (getHeight() - bh, 0));
    d.setBounds (x, y, bw, bh);
}
