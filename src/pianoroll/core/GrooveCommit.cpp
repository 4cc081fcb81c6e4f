#include "pianoroll/core/GrooveCommit.h"

#include "model/NoteSequence.h"
#include "model/RunningGroove.h"

namespace quillotone
{

std::vector<NoteData> grooveNoteCopies (const std::vector<NoteData>& notes, const GrooveSettings& g)
{
    auto copies = notes;
    applyRunningGrooveToNotes (copies, g, false);
    return copies;
}

void beginGrooveSession (GrooveCommitTarget& t, const std::vector<NoteData>& selected, bool livePreview)
{
    t.kept.groove = selected;
    t.kept.grooveKept = true;
    t.session = {};
    t.session.livePreview = livePreview;
    for (const auto& n : selected)
        t.session.previewIds.insert (n.id);
}

namespace
{
void endSession (GrooveCommitTarget& t)
{
    t.session.previewPending = false;
    t.kept.groove.clear();
    t.kept.grooveKept = false;
    t.session.previewIds.clear();
}

// Grooved copies of the kept notes written over the model's, each replaced and published on its
// own, after one undo step; `only` limits it to the previewed notes.
void commitGrooved (GrooveCommitTarget& t, const GrooveSettings& dialog, const std::set<int>* only)
{
    restoreNoteOriginals (t.sequence, t.kept.groove);
    t.sequence.pushUndoState();
    for (const auto& n : grooveNoteCopies (t.kept.groove, dialog))
        if (only == nullptr || only->count (n.id) > 0)
            t.sequence.replaceNote (n.id, n);
}
} // namespace

void applyGrooveSession (GrooveCommitTarget& t, const GrooveSettings& dialog, bool keepRunning)
{
    if (!t.session.livePreview)
    {
        if (!t.kept.groove.empty())
            commitGrooved (t, dialog, nullptr);
        storeRunningGroove (t.sequence, t.running, keepRunning ? dialog : GrooveSettings {});
    }
    else
    {
        if (!t.kept.groove.empty() && !t.session.previewIds.empty())
            commitGrooved (t, dialog, &t.session.previewIds);
        storeRunningGroove (t.sequence, t.running, t.beforeDialog);
    }
    endSession (t);
}

void cancelGrooveSession (GrooveCommitTarget& t)
{
    restoreNoteOriginals (t.sequence, t.kept.groove);
    storeRunningGroove (t.sequence, t.running, t.beforeDialog);
    endSession (t);
}

void previewGrooveSession (GrooveCommitTarget& t, const GrooveSettings& dialog)
{
    restoreNoteOriginals (t.sequence, t.kept.groove);
    if (!t.session.livePreview || t.kept.groove.empty())
        return;
    t.sequence.beginBatch();
    for (const auto& n : grooveNoteCopies (t.kept.groove, dialog))
        if (t.session.previewIds.count (n.id) > 0)
            t.sequence.replaceNote (n.id, n);
    t.sequence.endBatch();
    t.session.previewPending = false;
}

void setGrooveLivePreview (GrooveCommitTarget& t, bool on, const GrooveSettings* dialog)
{
    t.session.livePreview = on;
    restoreNoteOriginals (t.sequence, t.kept.groove);
    if (on)
        storeRunningGroove (t.sequence, t.running, t.beforeDialog);
    if (dialog != nullptr)
        previewGrooveSession (t, *dialog);
}

} // namespace quillotone
