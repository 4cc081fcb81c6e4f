// The Detuned Unison dialog on the roll and its quick repeat, over the shared routines that replace
// kept sources by preview notes and put them back (core/DialogOriginals).
#include "pianoroll/PianoRollEditor.h"

#include "model/UnisonNotes.h"
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/dialogs/UnisonDialog.h"
#include "pianoroll/keys/UnisonPreview.h"
#include "settings/AppSettings.h"
#include "ui/UiScale.h"

#include <algorithm>

using namespace quillotone;

UnisonDialog* PianoRollEditor::getUnisonDialog() const noexcept
{
    return dynamic_cast<UnisonDialog*> (plumbing.dialogs.unison.get());
}

void PianoRollEditor::openUnisonDialog()
{
    if (auto* open = getUnisonDialog())
        return open->toFront (true);
    // A quick preview holds a note of its own out of the model: it goes back first,
    // and the selection it leaves names the target.
    withKeys ([] (KeyTarget& t)
              {
                  clearUnisonPreview (t);
                  return true;
              });
    int id = state.selection.primaryNoteId;
    if (id < 0 && !state.selection.noteIds.empty())
        id = *state.selection.noteIds.begin();
    if (id < 0)
        return;
    const auto source = sequence->findNote (id);
    if (!source)
        return;
    auto& kept = state.dialogOriginals.unison;
    kept.sources = { *source };
    kept.previewIds.clear();
    kept.kept = true;

    auto dialog = std::make_unique<UnisonDialog> (*source);
    auto* d = dialog.get();
    if (state.hasLastUnison)
    {
        // The last applied unison is where the next one starts (its detune is kept in semitones).
        d->voices = state.lastUnisonVoices;
        d->detune = std::clamp (state.lastUnisonDetune, 0.0, 12.0);
        if (state.lastUnisonDepthEnvelope.size() >= 2)
            d->depthEnvelope = d->getDepthCanvas().points = state.lastUnisonDepthEnvelope;
    }
    d->onPreview = [this] (const std::vector<NoteData>& voices) { previewUnison (voices); };
    d->onApply = [this] { applyUnisonDialog(); };
    d->onCancel = [this] { cancelUnisonDialog(); };
    const auto size = d->sizeAt (uiScaleFactor (AppSettings::instance()));
    d->setBounds (size.withPosition (std::max (10, getWidth() - size.getWidth() - 20),
                                     std::max (30, getHeight() - size.getHeight() - 70)));
    plumbing.dialogs.unison = std::move (dialog);
    addAndMakeVisible (*d);
    d->toFront (true);
    // The voices the dialog shows are in the model from the start, so Apply always keeps them.
    d->rebuildVoices();
}

namespace
{
void selectVoices (RollSelection& selection, const std::vector<int>& ids)
{
    selection.clear();
    selection.noteIds.insert (ids.begin(), ids.end());
    if (!ids.empty())
        selection.primaryNoteId = ids.front();
}
} // namespace

void PianoRollEditor::previewUnison (const std::vector<NoteData>& voices)
{
    auto& kept = state.dialogOriginals.unison;
    if (!kept.kept)
        return;
    kept.previewIds = previewReplacement (*sequence, kept.sources, kept.previewIds, voices);
    selectVoices (state.selection, kept.previewIds);
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::applyUnisonDialog()
{
    auto& kept = state.dialogOriginals.unison;
    if (!kept.kept)
        return closeUnisonDialog();
    std::vector<NoteData> voices;
    if (auto* d = getUnisonDialog())
    {
        state.lastUnisonVoices = d->voices;
        state.lastUnisonDetune = d->detuneSemitones();
        state.lastUnisonDepthEnvelope = d->depthEnvelope;
        state.hasLastUnison = true;
        voices = d->buildVoices();
    }
    {
        // The step holds the note as it was before the dialog; the voices follow in the same snapshot.
        ModelBatch batch (*sequence);
        restoreReplaced (*sequence, kept.sources, kept.previewIds);
        sequence->pushUndoState();
        kept.previewIds = previewReplacement (*sequence, kept.sources, {}, voices);
    }
    selectVoices (state.selection, kept.previewIds);
    kept = {};
    closeUnisonDialog();
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::cancelUnisonDialog()
{
    auto& kept = state.dialogOriginals.unison;
    if (kept.kept)
    {
        restoreReplaced (*sequence, kept.sources, kept.previewIds);
        state.selection.clear();
        if (!kept.sources.empty())
            state.selection.primaryNoteId = kept.sources.front().id, state.selection.noteIds.insert (kept.sources.front().id);
    }
    kept = {};
    closeUnisonDialog();
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::repeatLastUnison()
{
    if (auto* open = getUnisonDialog(); open != nullptr && open->isVisible())
        return open->toFront (true);
    if (!state.hasLastUnison)
        return openUnisonDialog();
    std::vector<NoteData> selected;
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id))
            selected.push_back (n);
    if (selected.empty())
        return;
    std::vector<int> ids;
    {
        ModelBatch batch (*sequence);
        sequence->pushUndoState();
        for (const auto& n : selected)
        {
            auto voices = buildUnisonNotes (n, state.lastUnisonVoices, state.lastUnisonDetune, state.lastUnisonDepthEnvelope);
            const auto added = sequence->replaceNotes ({ n.id }, voices);
            ids.insert (ids.end(), added.begin(), added.end());
        }
    }
    selectVoices (state.selection, ids);
    resyncFromSequence();
    repaint();
}
