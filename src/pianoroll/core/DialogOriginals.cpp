/*
 * Writes notes over the model by id, and builds from that the preview, commit and restore steps of
 * the dialogs. Small writes go through a batch of single edits, larger ones through one rebuilt
 * list. Callers keep the untouched copies and pass them in again for each preview, so a preview
 * starts from the originals and not from the preview before it.
 */
#include "pianoroll/core/DialogOriginals.h"

#include "model/NoteSequence.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <set>

namespace quillotone
{

namespace
{
// Many notes at once: one new list that shares every untouched note and takes the written ones in
// their places (each edit of its own would search and copy per note).
void writeManyById (NoteSequence& sequence, const std::vector<const NoteData*>& writes)
{
    std::unordered_map<int, const NoteData*> byId;
    byId.reserve (writes.size());
    for (const auto* n : writes)
        byId[n->id] = n; // a later write of an id wins
    const auto current = sequence.getSharedNotes();
    std::vector<NotePtr> next;
    next.reserve (current.size());
    for (size_t i = 0; i < current.size(); ++i)
    {
        // Looked up from the model's side, so a written id the sequence no longer holds is simply
        // never met, and the list order stays as it was.
        const auto it = byId.find (current[i].id);
        if (it == byId.end())
        {
            next.push_back (current.pointerAt (i));
            continue;
        }
        auto written = std::make_shared<NoteData> (*it->second);
        // Clamps the new copy, so the caller's kept note stays as it was taken.
        NoteSequence::clampNoteFields (*written);
        next.push_back (std::move (written));
    }
    sequence.setSharedNotes (SharedNoteList (next));
}

constexpr size_t manyNotes = 64;
} // namespace

void writeNotesById (NoteSequence& sequence, const std::vector<NoteData>& notes)
{
    // Returns before any batch opens; teardown relies on this when it restores lists that were
    // never filled.
    if (notes.empty())
        return;
    if (notes.size() >= manyNotes)
    {
        std::vector<const NoteData*> writes;
        writes.reserve (notes.size());
        for (const auto& n : notes)
            writes.push_back (&n);
        return writeManyById (sequence, writes);
    }
    sequence.beginBatch();
    for (const auto& note : notes)
        sequence.replaceNote (note.id, note);
    sequence.endBatch();
}

void restoreNoteOriginals (NoteSequence& sequence, const std::vector<NoteData>& originals)
{
    writeNotesById (sequence, originals);
}

void previewOverOriginals (NoteSequence& sequence, const std::vector<NoteData>& originals, const std::vector<NoteData>& preview)
{
    // The sum decides: 40 originals and 40 preview notes make 80 and take the single pass, though
    // neither list would alone.
    if (originals.size() + preview.size() >= manyNotes)
    {
        std::vector<const NoteData*> writes;
        writes.reserve (originals.size() + preview.size());
        // Originals go in first, so for an id in both lists the preview's note wins.
        for (const auto& n : originals)
            writes.push_back (&n);
        for (const auto& n : preview)
            writes.push_back (&n);
        return writeManyById (sequence, writes);
    }
    // Both lists are under 64 notes here, so each call below edits note by note, its own batch
    // nested in this one.
    sequence.beginBatch();
    writeNotesById (sequence, originals);
    writeNotesById (sequence, preview);
    sequence.endBatch();
}

void commitOverOriginals (NoteSequence& sequence, const std::vector<NoteData>& originals, const std::vector<NoteData>& result)
{
    // Must come before the undo push: with a note at 60 previewed at 64, the step would otherwise
    // hold 64 and undo would not return to 60.
    writeNotesById (sequence, originals);
    sequence.pushUndoState();
    writeNotesById (sequence, result);
}

std::vector<int> previewReplacement (NoteSequence& sequence, const std::vector<NoteData>& sources,
                                     const std::vector<int>& previousIds, NoteSequence::NoteList replacement)
{
    // On the first preview the source ids do the removing; on later ones the sources are already
    // out and the previous preview's ids do it.
    std::set<int> remove (previousIds.begin(), previousIds.end());
    for (const auto& n : sources)
        remove.insert (n.id);
    // The caller must keep the returned ids and pass them as previousIds next time, or this
    // preview's notes would stay in.
    const auto added = sequence.replaceNotes (remove, replacement);
    return { added.begin(), added.end() };
}

void restoreReplaced (NoteSequence& sequence, const std::vector<NoteData>& sources, const std::vector<int>& previewIds)
{
    sequence.beginBatch();
    if (!previewIds.empty())
    {
        NoteSequence::NoteList none;
        sequence.replaceNotes (std::set<int> (previewIds.begin(), previewIds.end()), none);
    }
    // Sources still in the model (a preview that never ran) are left as they are.
    NoteSequence::NoteList back;
    // Checked by id, so a source that never left is not added a second time.
    for (const auto& n : sources)
        if (!sequence.findNote (n.id))
            back.push_back (n);
    if (!back.empty())
        sequence.restoreNotes (std::move (back));
    sequence.endBatch();
}

void restoreChopRecords (NoteSequence& sequence, const std::vector<NoteData>& kept)
{
    sequence.beginBatch();
    // Edits the two chop fields in place, so whatever else changed on the note is kept.
    for (const auto& n : kept)
        sequence.editNote (n.id, [&n] (NoteData& d)
        {
            d.chopOn = n.chopOn;
            d.chop = n.chopOn ? n.chop : ChopSettings {};
        });
    sequence.endBatch();
}

void storeRunningGroove (NoteSequence& sequence, GrooveSettings& running, const GrooveSettings& g)
{
    running = g;
    // The stored division is at least 1, while the running groove keeps g's own value: a division
    // of 0 is stored as 1 and loads back as 1.
    sequence.setRunningGroove ({ g.swing, g.curve, std::max (1, g.division), g.isActive() });
}

void loadRunningGroove (const NoteSequence& sequence, GrooveSettings& running)
{
    // Overwrites four fields only; anything else in the running groove stays.
    const auto stored = sequence.getRunningGroove();
    running.swing = stored.swing;
    running.curve = stored.curve;
    running.division = stored.division;
    running.running = stored.active;
}

void restoreDialogOriginals (NoteSequence& sequence, DialogOriginals& kept, GrooveSettings& running,
                             const GrooveSettings& beforeDialog)
{
    if (kept.quantizeKept)
        restoreNoteOriginals (sequence, kept.quantize);
    if (kept.chopKept)
        restoreChopRecords (sequence, kept.chop);
    restoreNoteOriginals (sequence, kept.ramp);
    restoreNoteOriginals (sequence, kept.strum);
    for (const auto* r : { &kept.arp, &kept.unison })
        if (r->kept)
            restoreReplaced (sequence, r->sources, r->previewIds);
    if (kept.grooveKept)
    {
        restoreNoteOriginals (sequence, kept.groove);
        storeRunningGroove (sequence, running, beforeDialog);
    }
    // The simplify dialogs push their step only at Apply, so an open one's preview goes back too.
    restoreNoteOriginals (sequence, kept.pitchSimplifyNotes);
    // Lane numbers are 1 pressure, 2 slide and 3 pan; with another number nothing is written.
    for (const auto& [id, points] : kept.laneSimplify)
    {
        if (kept.laneSimplifyLane == 1)
            sequence.setPressurePoints (id, points);
        else if (kept.laneSimplifyLane == 2)
            sequence.setSlidePoints (id, points);
        else if (kept.laneSimplifyLane == 3)
            sequence.setPanPoints (id, points);
    }
    if (kept.ccSimplifyLaneId >= 0)
        sequence.editCCLane (kept.ccSimplifyLaneId, [&kept] (CCAutomationLane& lane)
        {
            lane.points = kept.ccSimplify;
            lane.lfos = kept.ccSimplifyLfos;
        });
    // Clears the flags, lists and lane id together, so a second call finds nothing to restore.
    kept = {};
}

} // namespace quillotone
