/*
 * Runs the strum tool of the piano roll, either live through its dialog or as a repeat of the last
 * applied strum. Opening copies the selected notes into state.dialogOriginals.strum, and these
 * copies stay the base until the dialog ends: a preview restores them and strums them afresh, so
 * changes do not pile up. Apply and cancel both restore first and then clear the copies. Apply
 * also stores the settings that the next opening and repeatLastStrum start from.
 */
#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/core/DialogOriginals.h"
#include "pianoroll/dialogs/StrumDialog.h"
#include "settings/AppSettings.h"
#include "ui/UiScale.h"

using namespace quillotone;

namespace
{
// The strummed starts and lengths written over the model (lane curves kept at their beats), one
// publish for the lot.
void writeStrum (NoteSequence& sequence, const std::vector<StrummedNote>& strummed)
{
    sequence.beginBatch();
    for (const auto& n : strummed)
        sequence.resizeNote (n.id, n.startBeat, n.lengthBeats);
    sequence.endBatch();
}

std::set<int> idsOf (const std::vector<NoteData>& notes)
{
    std::set<int> ids;
    for (const auto& n : notes)
        ids.insert (n.id);
    return ids;
}
} // namespace

StrumDialog* PianoRollEditor::getStrumDialog() const noexcept
{
    // Null when the slot is empty, and also when it holds another type of dialog.
    return dynamic_cast<StrumDialog*> (plumbing.dialogs.strum.get());
}

void PianoRollEditor::openStrumDialog()
{
    if (state.selection.noteIds.empty())
        return;
    // A second opening puts the first one's notes back before it keeps its own.
    if (getStrumDialog() != nullptr)
        cancelStrumDialog();
    // Comes before the copies below, which preview, Apply and Cancel later write back as the
    // originals.
    resyncFromSequence();
    auto& kept = state.dialogOriginals.strum;
    kept.clear();
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id))
            kept.push_back (n);
    // The selection can name ids that model.localNotes does not have; if none is found, no dialog
    // opens.
    if (kept.empty())
        return;

    auto dialog = std::make_unique<StrumDialog>();
    auto* d = dialog.get();
    d->amountBeats = juce::jlimit (1.0 / 32.0, 2.0, getStrumAmount());
    d->direction = juce::jlimit (0, 2, getStrumDirection());
    d->endMode = getStrumKeep() ? 0 : 1;
    if (!state.lastStrumCurve.empty())
    {
        // A kept curve lights no preset cell, even if it equals one of the presets.
        d->curve.points = state.lastStrumCurve;
        d->preset = -1;
    }
    d->seed = state.lastStrumSeed;
    d->tempoBpm = getTempoForTransforms();
    d->onPreview = [this] { previewStrum(); };
    d->onApply = [this] { applyStrumDialog(); };
    d->onCancel = [this] { cancelStrumDialog(); };

    const float s = uiScaleFactor (AppSettings::instance());
    const int w = (int) (StrumDialog::baseWidth * s), h = (int) (StrumDialog::baseHeight * s);
    d->setBounds (juce::Rectangle<int> (w, h).withPosition (ToolDialog::cornerPlacement (getWidth(), getHeight(), w, h)));
    plumbing.dialogs.strum = std::move (dialog);
    addAndMakeVisible (*d);
    d->toFront (true);
    // The slider's first value arrives on the next turn of the loop, as its notification would.
    postWhileAlive<StrumDialog> (d, [] (StrumDialog& dialogThen)
    {
        // Counts the starting amount as a slider value, so even 0.125 lights no quick cell until
        // one is pressed.
        dialogThen.amountFromSlider = true;
        if (dialogThen.onPreview)
            dialogThen.onPreview();
    });
}

void PianoRollEditor::previewStrum()
{
    auto* d = getStrumDialog();
    const auto& kept = state.dialogOriginals.strum;
    if (d == nullptr || kept.empty())
        return;
    const auto strummed = strumNotes (kept, idsOf (kept), d->settings());
    // The outer batch joins the restore and the write, so the unstrummed notes in between are not
    // published on their own.
    sequence->beginBatch();
    restoreNoteOriginals (*sequence, kept);
    writeStrum (*sequence, strummed);
    sequence->endBatch();
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::applyStrumDialog()
{
    auto* d = getStrumDialog();
    auto& kept = state.dialogOriginals.strum;
    if (d == nullptr)
        return;
    const auto settings = d->settings();
    setStrumAmount (settings.amountBeats);
    setStrumDirection (settings.direction);
    setStrumKeep (settings.maintainEnds);
    state.lastStrumCurve = settings.curve;
    state.lastStrumSeed = settings.seed;
    state.hasLastStrum = true;
    // The previewed notes have to go before pushUndoState, or the undo step would hold them
    // instead of the originals.
    restoreNoteOriginals (*sequence, kept);
    if (!kept.empty())
    {
        sequence->pushUndoState();
        writeStrum (*sequence, strumNotes (kept, idsOf (kept), settings));
    }
    kept.clear();
    closeStrumDialog();
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::cancelStrumDialog()
{
    auto& kept = state.dialogOriginals.strum;
    restoreNoteOriginals (*sequence, kept);
    kept.clear();
    closeStrumDialog();
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::repeatLastStrum()
{
    // An open dialog still holds its copies and would write them back later, so a repeat only
    // brings it forward.
    if (auto* d = getStrumDialog(); d != nullptr && d->isVisible())
        return d->toFront (true);
    if (state.selection.noteIds.empty())
        return;
    if (!state.hasLastStrum)
        return openStrumDialog();
    resyncFromSequence();
    StrumSettings s;
    s.amountBeats = getStrumAmount();
    s.direction = getStrumDirection();
    s.maintainEnds = getStrumKeep();
    s.curve = state.lastStrumCurve;
    // Random takes a new seed on each repeat, and keeping it lets the next dialog open with the
    // same one.
    if (s.direction == 2)
        state.lastStrumSeed = (std::uint32_t) juce::Random::getSystemRandom().nextInt();
    s.seed = state.lastStrumSeed;
    const std::vector<NoteData> notes (model.localNotes.begin(), model.localNotes.end());
    const auto strummed = strumNotes (notes, state.selection.noteIds, s);
    // Returns before pushUndoState, so a strum that yields nothing adds no undo step.
    if (strummed.empty())
        return;
    sequence->pushUndoState();
    writeStrum (*sequence, strummed);
    resyncFromSequence();
    repaint();
}
