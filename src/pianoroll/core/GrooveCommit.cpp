/*
 * Runs one dialog session over the note model. Beginning it keeps the notes as they stand plus a
 * second copy with the running groove taken off; previews and the commit groove that straight copy
 * afresh, so one preview never builds on the last. Commit and cancel both finish in endSession,
 * which empties the kept notes, so whatever puts them back has to run before it. The begin call
 * comes first, since the others read what it stored.
 */
#include "pianoroll/core/GrooveCommit.h"

#include "model/NoteSequence.h"
#include "model/RunningGroove.h"

#include <memory>
#include <unordered_map>

namespace quillotone
{

std::vector<NoteData> grooveNoteCopies (const std::vector<NoteData>& notes, const GrooveSettings& g)
{
    auto copies = notes;
    applyRunningGrooveToNotes (copies, g, false);
    return copies;
}

void beginGrooveSession (GrooveCommitTarget& t, const std::vector<NoteData>& allNotes, std::set<int> scopeIds)
{
    t.kept.groove = allNotes;
    t.kept.grooveKept = true;
    t.beforeDialog = t.running;
    // The reset also puts selectionOnly back to false, which decides the path the first preview
    // takes.
    t.session = {};
    t.session.straight = allNotes;
    // Takes off the groove saved in beforeDialog, so that copy has to be made above.
    applyRunningGrooveToNotes (t.session.straight, t.beforeDialog, true);
    t.session.scopeIds = std::move (scopeIds);
    t.session.open = true;
}

namespace
{
void endSession (GrooveCommitTarget& t)
{
    t.kept.groove.clear();
    t.kept.grooveKept = false;
    t.session = {};
}

// Every note of the track written at once (the preview runs on every dialog change): the grooved
// copies move into one new list in place of the notes of their ids, the rest shared; one publish.
void writeGroovedOver (NoteSequence& sequence, std::vector<NoteData>&& grooved)
{
    // Holds pointers into grooved, which must not be resized while the map is in use.
    std::unordered_map<int, NoteData*> byId;
    byId.reserve (grooved.size());
    for (auto& n : grooved)
        byId[n.id] = &n;
    const auto current = sequence.getSharedNotes();
    std::vector<NotePtr> next;
    next.reserve (current.size());
    for (size_t i = 0; i < current.size(); ++i)
    {
        const auto it = byId.find (current[i].id);
        if (it == byId.end())
        {
            next.push_back (current.pointerAt (i));
            continue;
        }
        NoteSequence::clampNoteFields (*it->second);
        next.push_back (std::make_shared<const NoteData> (std::move (*it->second)));
        // The copy has been moved from, so its entry goes; a second note with the same id would
        // then keep its own pointer.
        byId.erase (it);
    }
    sequence.setSharedNotes (SharedNoteList (next));
}

// The straight notes grooved, limited to the scope ids when asked.
std::vector<NoteData> groovedStraight (const GrooveCommitTarget& t, const GrooveSettings& g, bool scopeOnly)
{
    auto grooved = grooveNoteCopies (t.session.straight, g);
    if (scopeOnly)
        std::erase_if (grooved, [&] (const NoteData& n) { return t.session.scopeIds.count (n.id) == 0; });
    return grooved;
}
} // namespace

void previewGrooveSession (GrooveCommitTarget& t, const GrooveSettings& dialog)
{
    if (t.session.selectionOnly)
    {
        if (t.session.straight.empty() || t.session.scopeIds.empty())
            return;
        writeNotesById (t.sequence, groovedStraight (t, dialog, true));
        return;
    }
    storeRunningGroove (t.sequence, t.running, dialog);
    writeGroovedOver (t.sequence, groovedStraight (t, dialog, false));
}

void setGrooveScope (GrooveCommitTarget& t, bool selectionOnly, const GrooveSettings* dialog)
{
    t.session.selectionOnly = selectionOnly;
    restoreNoteOriginals (t.sequence, t.kept.groove);
    // Only the selection scope brings the old groove back here; for the whole track the preview
    // below stores the dialog's.
    if (selectionOnly)
        storeRunningGroove (t.sequence, t.running, t.beforeDialog);
    if (dialog != nullptr)
        previewGrooveSession (t, *dialog);
}

void commitGrooveSession (GrooveCommitTarget& t, const GrooveSettings& dialog, bool keepLive)
{
    if (t.session.selectionOnly)
    {
        if (!t.session.straight.empty() && !t.session.scopeIds.empty())
            commitOverOriginals (t.sequence, t.kept.groove, groovedStraight (t, dialog, true));
        // keepLive has no effect in this scope, since one groove cannot run for a part of the
        // notes only.
        storeRunningGroove (t.sequence, t.running, t.beforeDialog);
    }
    else
    {
        // The running groove goes back first, so the undo step holds the notes and the groove as
        // they were before the dialog.
        if (!t.session.straight.empty())
        {
            storeRunningGroove (t.sequence, t.running, t.beforeDialog);
            commitOverOriginals (t.sequence, t.kept.groove, groovedStraight (t, dialog, false));
        }
        // The notes written are the same either way. After a bake the stored groove is inactive,
        // so a later session takes nothing off them.
        storeRunningGroove (t.sequence, t.running, keepLive ? dialog : GrooveSettings {});
    }
    endSession (t);
}

void cancelGrooveSession (GrooveCommitTarget& t)
{
    restoreNoteOriginals (t.sequence, t.kept.groove);
    storeRunningGroove (t.sequence, t.running, t.beforeDialog);
    endSession (t);
}

} // namespace quillotone
