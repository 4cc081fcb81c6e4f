// The arpeggiator dialog on the roll: its previews replace the selected notes by their arpeggio,
// over the shared preview-and-commit routines (core/DialogOriginals).
#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/dialogs/ArpDialog.h"
#include "settings/AppSettings.h"
#include "ui/UiScale.h"

using namespace quillotone;

ArpDialog* PianoRollEditor::getArpDialog() const noexcept { return dynamic_cast<ArpDialog*> (plumbing.dialogs.arp.get()); }

// Keeps copies of the selected notes as sources, opens the dialog on the last applied settings and
// previews at once. With nothing selected, no dialog opens.
void PianoRollEditor::openArpDialog()
{
    auto& kept = state.dialogOriginals.arp;
    // Must come before the selection is read: cancelling puts the original notes back and selects
    // them. Otherwise the previewed arpeggio would be collected as the new sources.
    if (plumbing.dialogs.arp != nullptr)
        cancelArpDialog(); // an open dialog is put back and replaced
    std::vector<NoteData> selected;
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id))
            selected.push_back (n);
    if (selected.empty())
        return;
    kept.sources = selected;
    kept.previewIds.clear();
    // Marks the sources as live. Preview, apply and cancel do nothing without it.
    kept.kept = true;

    auto dialog = std::make_unique<ArpDialog>();
    auto* d = dialog.get();
    d->barBeats = view.beatsPerBar();
    d->settings = state.lastArpSettings;
    d->onPreview = [this] (const ArpSettings& s) { previewArp (s); };
    d->onApply = [this] { applyArpDialog(); };
    d->onCancel = [this] { cancelArpDialog(); };
    const auto size = d->sizeAt (uiScaleFactor (AppSettings::instance()));
    // Near the bottom right corner, but not closer than 10 and 30 px to the left and top: an 800
    // px editor and a 520 px dialog give x = 260.
    d->setBounds (size.withPosition (std::max (10, getWidth() - size.getWidth() - 20),
                                     std::max (30, getHeight() - size.getHeight() - 70)));
    plumbing.dialogs.arp = std::move (dialog);
    addAndMakeVisible (*d);
    d->grabKeyboardFocus();
    previewArp (d->settings);
}

void PianoRollEditor::previewArp (const ArpSettings& s)
{
    auto& kept = state.dialogOriginals.arp;
    if (!kept.kept)
        return;
    // Generated from the kept sources and put in place of the previous preview, so successive
    // changes do not build on one another.
    kept.previewIds = previewReplacement (*sequence, kept.sources, kept.previewIds, generateArpeggio (kept.sources, s));
    selectArpPreview();
    resyncFromSequence();
    repaint();
}

// The arpeggio's notes selected, the first of them the current note.
void PianoRollEditor::selectArpPreview()
{
    const auto& ids = state.dialogOriginals.arp.previewIds;
    state.selection.clear();
    state.selection.noteIds.insert (ids.begin(), ids.end());
    if (!ids.empty())
        state.selection.primaryNoteId = ids.front();
}

// The kept state is emptied before the dialog closes, so a later preview or cancel finds nothing
// to act on.
void PianoRollEditor::endArpDialog()
{
    auto& kept = state.dialogOriginals.arp;
    kept.sources.clear();
    kept.previewIds.clear();
    kept.kept = false;
    closeArpDialog();
}

void PianoRollEditor::applyArpDialog()
{
    auto* d = getArpDialog();
    auto& kept = state.dialogOriginals.arp;
    if (d == nullptr || !kept.kept)
        return;
    state.lastArpSettings = d->settings;
    // Back to the notes before the dialog, one undo step, then the arpeggio in one publish.
    {
        ModelBatch batch (*sequence);
        // Restoring comes before the undo push; the other way round, the last preview would be
        // recorded as the state to return to.
        restoreReplaced (*sequence, kept.sources, kept.previewIds);
        sequence->pushUndoState();
        // The id list is empty because the restore has already taken the preview's notes out.
        kept.previewIds = previewReplacement (*sequence, kept.sources, {}, generateArpeggio (kept.sources, d->settings));
    }
    selectArpPreview();
    endArpDialog();
    resyncFromSequence();
    repaint();
}

// Puts the sources back and selects them again. No undo step is pushed here.
void PianoRollEditor::cancelArpDialog()
{
    auto& kept = state.dialogOriginals.arp;
    if (!kept.kept)
        return;
    restoreReplaced (*sequence, kept.sources, kept.previewIds);
    state.selection.clear();
    for (const auto& n : kept.sources)
        state.selection.noteIds.insert (n.id);
    if (!state.selection.noteIds.empty())
        state.selection.primaryNoteId = *state.selection.noteIds.begin(); // the smallest id
    endArpDialog();
    resyncFromSequence();
    repaint();
}
