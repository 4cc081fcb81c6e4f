#include "pianoroll/core/DialogOriginals.h"

#include "model/NoteSequence.h"

#include <algorithm>

namespace quillotone
{

void restoreNoteOriginals (NoteSequence& sequence, const std::vector<NoteData>& originals)
{
    if (originals.empty())
        return;
    sequence.beginBatch();
    for (const auto& note : originals)
        sequence.replaceNote (note.id, note);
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
    if (kept.grooveKept)
    {
        restoreNoteOriginals (sequence, kept.groove);
        storeRunningGroove (sequence, running, beforeDialog);
    }
    kept = {};
}

} // namespace quillotone
