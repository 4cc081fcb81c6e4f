// The Groove and Quantize dialogs on the roll: opening, previews, scope, commits and Cancel, over
// the shared preview-and-commit routines (core/DialogOriginals, core/GrooveCommit, core/QuantizeCommit).
#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/core/QuantizeCommit.h"
#include "pianoroll/dialogs/GrooveDialog.h"
#include "pianoroll/dialogs/QuantizeDialog.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "ui/UiScale.h"

using namespace quillotone;

namespace
{
// Gathers the sequence, the kept originals, the session and both sets of groove settings, so that
// opening, previewing, changing scope, committing and cancelling all act on the same five pieces.
GrooveCommitTarget targetOf (NoteSequence& sequence, RollState& state, GrooveSession& session)
{
    return { sequence, state.dialogOriginals, session, state.grooveSettings, state.grooveSettingsBeforeDialog };
}

// Centred, in the lower part of the roll.
juce::Point<int> lowerCentre (int rollW, int rollH, int w, int h)
{
    // The card stops 8 pixels above the bottom edge or at 62 % of the height, whichever is higher
    // up. For a 520 by 286 card, a 1000 by 600 roll gives x 240 and y min (306, 372) = 306, while
    // a height of 1000 gives min (706, 620) = 620. The clamps to 0 keep the top left corner in
    // view when the roll is smaller than the card.
    const int x = std::max (0, (rollW - w) / 2);
    const int a = std::max (0, rollH - h - 8);
    const int b = std::max (0, (int) (0.62 * rollH));
    return { x, std::min (a, b) };
}

} // namespace

// Null when the slot is empty or holds another type, so callers test the result before using it.
GrooveDialog* PianoRollEditor::getGrooveDialog() const noexcept
{
    return dynamic_cast<GrooveDialog*> (plumbing.dialogs.groove.get());
}

QuantizeDialog* PianoRollEditor::getQuantizeDialog() const noexcept
{
    return dynamic_cast<QuantizeDialog*> (plumbing.dialogs.quantize.get());
}

// Falls back to 120 BPM without a processor or when it reports a tempo of zero or less, so
// quantize previews and commits always get a positive tempo.
double PianoRollEditor::getTempoForTransforms() const
{
    return processor != nullptr && processor->getTempoBpm() > 0.0 ? processor->getTempoBpm() : 120.0;
}

// Copies the groove settings to the view values and the menus. Each groove operation here calls it
// after the session call, since that call may have changed state.grooveSettings. The division is
// raised to at least 1, so a stored 0 is shown as 1.
void PianoRollEditor::syncGrooveViewValues()
{
    const auto& g = state.grooveSettings;
    auto& v = viewValues;
    v.grooveOn = g.running;
    v.grooveSwing = g.swing;
    v.grooveAmount = g.strength;
    v.grooveTighten = g.curve;
    v.grooveAccent = g.velocityAccent;
    v.grooveDivision = std::max (1, g.division);
    menus.grooveActive = g.running;
    menus.grooveAmount = g.strength;
}

//==================================================================================================
void PianoRollEditor::openGrooveDialog()
{
    auto t = targetOf (*sequence, state, grooveSession);
    // Reopening ends the running session and empties the slot before the scope and notes are read
    // below, so the new session doesn't start on top of the old one.
    if (plumbing.dialogs.groove != nullptr)
    {
        cancelGrooveSession (t);
        closeDialogSlot (*this, plumbing.dialogs.groove);
    }
    // With no selected ids the primary note alone forms the scope. If there is none either, the
    // scope stays empty and the dialog is told there is no selection.
    std::set<int> scope (state.selection.noteIds.begin(), state.selection.noteIds.end());
    if (scope.empty() && state.selection.primaryNoteId >= 0)
        scope.insert (state.selection.primaryNoteId);
    const auto all = sequence->getNotes();
    beginGrooveSession (t, std::vector<NoteData> (all.begin(), all.end()), scope);

    auto dialog = std::make_unique<GrooveDialog>();
    auto* d = dialog.get();
    d->settings = state.grooveSettings;
    // Only the dialog's copy is switched on here; the roll follows with the applyGroove call at
    // the end, even if the groove was off before.
    d->settings.running = true;
    // Reads the originals, so it has to come after beginGrooveSession.
    d->hasNotes = !state.dialogOriginals.groove.empty();
    d->hasSelection = !scope.empty();
    d->scopeIndex = 0;
    const int n = (int) scope.size();
    d->selectionTitle = "Selection - " + juce::String (n) + (n == 1 ? " note" : " notes");
    d->hasChops = std::any_of (all.begin(), all.end(), [] (const NoteData& x) { return x.chopOn; });
    d->onPreview = [this] (const GrooveSettings& g) { applyGroove (g); };
    d->onScopeChanged = [this] (bool selectionOnly) { grooveScopeChanged (selectionOnly); };
    d->onApply = [this] { commitGroove (true); };
    d->onBake = [this] { commitGroove (false); };
    d->onCancel = [this] { cancelGrooveDialog(); };
    state.grooveDialogOpen = true;

    d->setScale (uiScaleFactor (AppSettings::instance()));
    d->setTopLeftPosition (lowerCentre (getWidth(), getHeight(), d->getWidth(), d->getHeight()));
    // Ownership passes to the slot, but d still points to the same dialog and stays usable for the
    // calls below.
    plumbing.dialogs.groove = std::move (dialog);
    addAndMakeVisible (*d);
    d->grabKeyboardFocus();
    // Previews at once, so the roll shows the groove before any knob is touched.
    applyGroove (d->settings);
}

// The session call comes first, because both the view values and the roll's notes are then
// refreshed from what it leaves behind.
void PianoRollEditor::applyGroove (const GrooveSettings& g)
{
    auto t = targetOf (*sequence, state, grooveSession);
    previewGrooveSession (t, g);
    syncGrooveViewValues();
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::grooveScopeChanged (bool selectionOnly)
{
    auto t = targetOf (*sequence, state, grooveSession);
    auto* d = getGrooveDialog();
    setGrooveScope (t, selectionOnly, d != nullptr ? &d->settings : nullptr);
    syncGrooveViewValues();
    resyncFromSequence();
    repaint();
}

// Keep live and Apply pass true, Bake passes false. Without a dialog or an open session nothing
// happens. The settings are read from the dialog before it is closed, and d is not used after
// that.
void PianoRollEditor::commitGroove (bool keepLive)
{
    auto* d = getGrooveDialog();
    if (d == nullptr || !grooveSession.open)
        return;
    auto t = targetOf (*sequence, state, grooveSession);
    commitGrooveSession (t, d->settings, keepLive);
    state.grooveDialogOpen = false;
    syncGrooveViewValues();
    closeGrooveDialog();
    resyncFromSequence();
    repaint();
}

// The open check makes a repeated cancel harmless to state: once the session has ended, it returns
// before touching notes or view values.
void PianoRollEditor::cancelGrooveDialog()
{
    if (!grooveSession.open)
        return;
    auto t = targetOf (*sequence, state, grooveSession);
    cancelGrooveSession (t);
    state.grooveDialogOpen = false;
    syncGrooveViewValues();
    closeGrooveDialog();
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::restoreGrooveOriginals() { restoreNoteOriginals (*sequence, state.dialogOriginals.groove); }

void PianoRollEditor::restoreQuantizeOriginals() { restoreNoteOriginals (*sequence, state.dialogOriginals.quantize); }

//==================================================================================================
void PianoRollEditor::openQuantizeDialog()
{
    auto& kept = state.dialogOriginals;
    if (plumbing.dialogs.quantize != nullptr)
    {
        // Restoring reads the kept copies, so it must run before they are cleared.
        restoreQuantizeOriginals();
        kept.quantize.clear();
        kept.quantizeKept = false;
        closeDialogSlot (*this, plumbing.dialogs.quantize);
        resyncFromSequence(); // the copies below come from the restored notes, not the preview
    }
    std::vector<NoteData> selected;
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id))
            selected.push_back (n);
    if (selected.empty())
        return;
    kept.quantize = selected;
    kept.quantizeKept = true;

    auto dialog = std::make_unique<QuantizeDialog>();
    auto* d = dialog.get();
    if (state.hasLastQuantize)
        d->settings = state.lastQuantizeSettings;
    // The last applied settings come back except for these three: timing starts on, swing at 0 and
    // humanize off, whatever was stored.
    d->settings.timingOn = true;
    d->settings.swing = 0.0f;
    d->settings.humanizeOn = false;
    d->onPreview = [this] (const QuantizeSettings& q) { previewQuantize (q); };
    d->onApply = [this] { applyQuantizeDialog(); };
    d->onCancel = [this] { cancelQuantizeDialog(); };

    // This card never goes below half size: an interface scale of 0.4 becomes 0.5.
    d->setScale (std::max (uiScaleFactor (AppSettings::instance()), 0.5f));
    d->setTopLeftPosition (lowerCentre (getWidth(), getHeight(), d->getWidth(), d->getHeight()));
    plumbing.dialogs.quantize = std::move (dialog);
    notePass.overlays.quantizeOpen = true;
    notePass.overlays.quantizeKept = selected;
    addAndMakeVisible (*d);
    d->grabKeyboardFocus();
    previewQuantize (d->settings);
}

// Each preview is given the kept originals rather than the notes as last previewed, so moving a
// control back and forth doesn't pile up shifts. With nothing kept there is nothing to preview.
void PianoRollEditor::previewQuantize (const QuantizeSettings& q)
{
    const auto& kept = state.dialogOriginals.quantize;
    if (kept.empty())
        return;
    const auto result = previewQuantizeOver (*sequence, kept, q, getTempoForTransforms());
    // The dialog repaints only when the divisions it shows differ from the new result; the roll is
    // refreshed every time.
    if (auto* d = getQuantizeDialog())
        if (d->shownStartDivisions != result.startDivisions || d->shownEndDivisions != result.endDivisions)
        {
            d->shownStartDivisions = result.startDivisions;
            d->shownEndDivisions = result.endDivisions;
            d->repaint();
        }
    resyncFromSequence();
    repaint();
}

// Shared ending of Apply and Cancel. It drops the originals, so any restore must come before it.
void PianoRollEditor::endQuantizeDialog()
{
    state.dialogOriginals.quantize.clear();
    state.dialogOriginals.quantizeKept = false;
    notePass.overlays.quantizeOpen = false;
    notePass.overlays.quantizeKept.clear();
    closeQuantizeDialog();
}

void PianoRollEditor::applyQuantizeDialog()
{
    auto* d = getQuantizeDialog();
    if (d == nullptr)
        return;
    state.lastQuantizeSettings = d->settings;
    state.hasLastQuantize = true;
    // A copy, so the commit doesn't depend on the dialog state that endQuantizeDialog clears. The
    // preview is undone first, so that the commit starts from the original notes and not from ones
    // already moved.
    const auto kept = state.dialogOriginals.quantize;
    restoreQuantizeOriginals();
    commitQuantize (kept, state.lastQuantizeSettings);
    endQuantizeDialog();
    repaint();
}

void PianoRollEditor::cancelQuantizeDialog()
{
    restoreQuantizeOriginals();
    endQuantizeDialog();
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::commitQuantize (const std::vector<NoteData>& notes, const QuantizeSettings& q)
{
    const auto& panel = notePass.expression;
    // The expression lane goes along only when it is locked to the notes and one is chosen;
    // otherwise -1 stands for no lane. Lane 3 gives 3 with the lock on and -1 with it off.
    const int lockedLane = panel.lockToNotes && state.expressionCcLaneId >= 0 ? state.expressionCcLaneId : -1;
    // The qualifier is needed: inside this member the plain name would find the member itself, not
    // the free function.
    quillotone::commitQuantize (*sequence, notes, q, getTempoForTransforms(), lockedLane);
    resyncFromSequence();
    repaint();
}

// An open dialog is applied, an empty selection does nothing, and without earlier settings the
// dialog opens instead. Otherwise the current selection is committed directly with the last
// applied settings, with no preview.
void PianoRollEditor::repeatLastQuantize()
{
    if (auto* d = getQuantizeDialog())
        return (void) (d->onApply ? d->onApply() : void()); // Q while open is Enter
    if (state.selection.empty())
        return;
    if (!state.hasLastQuantize)
        return openQuantizeDialog();
    std::vector<NoteData> selected;
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id))
            selected.push_back (n);
    // Selected ids may match no note in the model, so the list can be empty even though the
    // selection was not.
    if (!selected.empty())
        commitQuantize (selected, state.lastQuantizeSettings);
}
