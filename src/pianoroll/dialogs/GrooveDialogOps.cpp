#include "pianoroll/PianoRollEditor.h"

using namespace quillotone;

namespace
{
GrooveCommitTarget targetOf (NoteSequence& sequence, RollState& state, GrooveSession& session)
{
    return { sequence, state.dialogOriginals, session, state.grooveSettings, state.grooveSettingsBeforeDialog };
}
} // namespace

void PianoRollEditor::beginGrooveDialog (bool livePreview)
{
    std::vector<NoteData> selected;
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id))
            selected.push_back (n);
    state.grooveSettingsBeforeDialog = state.grooveSettings;
    auto t = targetOf (*sequence, state, grooveSession);
    beginGrooveSession (t, selected, livePreview);
}

void PianoRollEditor::applyGrooveDialog (const GrooveSettings& dialog, bool keepRunning)
{
    auto t = targetOf (*sequence, state, grooveSession);
    applyGrooveSession (t, dialog, keepRunning);
    if (onCloseGrooveDialog)
        onCloseGrooveDialog();
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::cancelGrooveDialog()
{
    auto t = targetOf (*sequence, state, grooveSession);
    cancelGrooveSession (t);
    if (onCloseGrooveDialog)
        onCloseGrooveDialog();
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::setGrooveDialogLivePreview (bool on, const GrooveSettings* openDialog)
{
    auto t = targetOf (*sequence, state, grooveSession);
    setGrooveLivePreview (t, on, openDialog);
    resyncFromSequence();
    repaint();
}

void PianoRollEditor::previewGrooveDialog (const GrooveSettings& dialog)
{
    auto t = targetOf (*sequence, state, grooveSession);
    previewGrooveSession (t, dialog);
    resyncFromSequence();
    repaint();
}
