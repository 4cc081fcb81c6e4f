// The Join Settings dialog on the roll: the selected notes kept as they were, every change joined
// again from them as a preview, Apply as one undo step, Cancel back exactly.
#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/dialogs/JoinSettingsDialog.h"
#include "pianoroll/menus/RollMenus.h"
#include "settings/AppSettings.h"
#include "ui/UiScale.h"

using namespace quillotone;

namespace
{
// Clearing first drops the ids of preview notes that are about to vanish or already have. With no
// sources the primary id stays as clear() left it.
void selectSources (RollSelection& selection, const std::vector<NoteData>& sources)
{
    selection.clear();
    for (const auto& n : sources)
        selection.noteIds.insert (n.id);
    if (!sources.empty())
        selection.primaryNoteId = sources.front().id;
}
} // namespace

JoinSettingsDialog* PianoRollEditor::getJoinSettingsDialog() const noexcept
{
    return dynamic_cast<JoinSettingsDialog*> (plumbing.dialogs.joinSettings.get());
}

// Passes the kept notes and the last preview's ids to restoreReplaced, then forgets those ids so a
// second call has none to pass. Selecting the sources matters to the callers, since they run
// joinSelectedNotes straight afterwards. Without kept originals it does nothing.
void PianoRollEditor::restoreJoinOriginals()
{
    auto& kept = state.dialogOriginals.join;
    if (!kept.kept)
        return;
    restoreReplaced (*sequence, kept.sources, kept.previewIds);
    kept.previewIds.clear();
    selectSources (state.selection, kept.sources);
    resyncFromSequence();
}

void PianoRollEditor::openJoinSettingsDialog()
{
    auto& kept = state.dialogOriginals.join;
    if (getJoinSettingsDialog() != nullptr)
    {
        // Opening over an open dialog acts like Cancel: the preview is undone while its originals
        // are still held, and only then are they dropped.
        restoreJoinOriginals();
        kept = {};
        closeDialogSlot (*this, plumbing.dialogs.joinSettings);
    }
    if (state.selection.noteIds.empty() && state.selection.primaryNoteId >= 0)
        state.selection.noteIds.insert (state.selection.primaryNoteId);

    // The sources are copied out of localNotes below, so that list has to match the sequence
    // first.
    resyncFromSequence();
    kept = {};
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id))
            kept.sources.push_back (n);
    kept.kept = kept.sources.size() >= 2;

    // Each opening draws its own seed, so a random join can be tried again by reopening.
    auto settings = getJoinSettings();
    // The cast keeps the full 32-bit range: a drawn -1 becomes seed 4294967295.
    settings.seed = (std::uint32_t) juce::Random::getSystemRandom().nextInt();
    setJoinSettings (settings);

    auto dialog = std::make_unique<JoinSettingsDialog> (settings, kept.kept);
    // The raw pointer stays valid after the move below, which hands over ownership without moving
    // the dialog object.
    auto* d = dialog.get();
    d->onChange = [this] { previewJoin(); };
    d->onApply = [this] { closeJoinSettingsDialog (true); };
    d->onCancel = [this] { closeJoinSettingsDialog (false); };
    d->onReseed = [this]
    {
        if (auto* open = getJoinSettingsDialog())
            open->settings.seed = (std::uint32_t) juce::Random::getSystemRandom().nextInt();
    };
    const float s = uiScaleFactor (AppSettings::instance());
    const int w = (int) (JoinSettingsDialog::baseWidth * s);
    d->setSize (w, (int) ((float) d->getHeight() * s));
    plumbing.dialogs.joinSettings = std::move (dialog);
    addAndMakeVisible (*d);
    d->setTopLeftPosition (std::max (10, getWidth() - w - 20), std::max (30, getHeight() - (int) (300 * s) - 70));
    d->toFront (true);
    previewJoin();
}

void PianoRollEditor::previewJoin()
{
    auto* d = getJoinSettingsDialog();
    auto& kept = state.dialogOriginals.join;
    if (d == nullptr)
        return;
    setJoinSettings (d->settings);
    if (!kept.kept)
        return repaint();
    {
        ModelBatch batch (*sequence);
        // A preview starts from the original notes; joining the previous preview's result instead
        // would pile one setting on top of another.
        restoreJoinOriginals();
        state.joinPreviewing = true;
        joinSelectedNotes();
        state.joinPreviewing = false;
    }
    // Taken from the selection as the join left it, so that the next restore knows which notes to
    // replace.
    kept.previewIds.assign (state.selection.noteIds.begin(), state.selection.noteIds.end());
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::closeJoinSettingsDialog (bool apply)
{
    auto& kept = state.dialogOriginals.join;
    // Cancel stores the chosen settings too; it takes back the notes, not the choices.
    if (auto* d = getJoinSettingsDialog())
        setJoinSettings (d->settings);
    if (kept.kept)
    {
        {
            ModelBatch batch (*sequence);
            restoreJoinOriginals();
            if (apply)
                joinSelectedNotes(); // the one undo step holds the restored notes; same seed, same result
        }
    }
    kept = {};
    closeDialogSlot (*this, plumbing.dialogs.joinSettings);
    resyncFromSequence();
    repaint();
}
