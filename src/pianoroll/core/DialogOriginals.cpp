#include "pianoroll/core/DialogOriginals.h"

#include "model/NoteSequence.h"

#include <algorithm>
#include <set>

namespace quillotone
{

void writeNotesById (NoteSequence& sequence, const std::vector<NoteData>& notes)
{
    if (notes.empty())
        return;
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
    sequence.beginBatch();
    writeNotesById (sequence, originals);
    writeNotesById (sequence, preview);
    sequence.endBatch();
}

void commitOverOriginals (NoteSequence& sequence, const std::vector<NoteData>& originals, const std::vector<NoteData>& result)
{
    writeNotesById (sequence, originals);
    sequence.pushUndoState();
    writeNotesById (sequence, result);
}

std::vector<int> previewReplacement (NoteSequence& sequence, const std::vector<NoteData>& sources,
                                     const std::vector<int>& previousIds, NoteSequence::NoteList replacement)
{
    std::set<int> remove (previousIds.begin(), previousIds.end());
    for (const auto& n : sources)
        remove.insert (n.id);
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
    sequence.setRunningGroove ({ g.swing, g.curve, std::max (1, g.division), g.isActive() });
}

void loadRunningGroove (const NoteSequence& sequence, GrooveSettings& running)
{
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
    for (const auto* r : { &kept.arp, &kept.unison })
        if (r->kept)
            restoreReplaced (sequence, r->sources, r->previewIds);
    if (kept.grooveKept)
    {
        restoreNoteOriginals (sequence, kept.groove);
        storeRunningGroove (sequence, running, beforeDialog);
    }
    kept = {};
}

} // namespace quillotone
