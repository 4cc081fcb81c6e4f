#pragma once

#include "model/GrooveMap.h"
#include "model/NoteData.h"
#include "pianoroll/core/DialogOriginals.h"

#include <set>
#include <vector>

class NoteSequence;

namespace quillotone
{

// What the Groove dialog's session keeps beside the kept notes (DialogOriginals::groove, every
// note of the sequence): the same notes taken off the running groove (so the dialog grooves
// straight notes), the notes of the selection scope and which scope the dialog shows.
struct GrooveSession
{
    std::vector<NoteData> straight;
    std::set<int> scopeIds;
    bool selectionOnly = false;
    bool open = false;
};

// Copies of the notes grooved by the dialog's settings: accent on odd cells, the warped start, the
// tail on the length, no start before 0. An inactive groove changes nothing.
std::vector<NoteData> grooveNoteCopies (const std::vector<NoteData>& notes, const GrooveSettings&);

// The roll's state the dialog's callbacks work on.
struct GrooveCommitTarget
{
    NoteSequence& sequence;
    DialogOriginals& kept;
    GrooveSession& session;
    GrooveSettings& running;      // the running groove of the grid
    GrooveSettings& beforeDialog; // the running groove when the dialog opened
};

// The session starts: every note kept, the running groove saved, straight copies taken, the scope
// ids as given, the whole-track scope shown.
void beginGrooveSession (GrooveCommitTarget&, const std::vector<NoteData>& allNotes, std::set<int> scopeIds);

// A preview of the dialog's settings. Selection scope: the straight scope notes grooved over the
// model, the running groove untouched. Whole track: the running groove becomes the dialog's (the
// grid and playback follow the preview) and every straight note is grooved over the model. One
// publish per preview either way.
void previewGrooveSession (GrooveCommitTarget&, const GrooveSettings& dialog);

// The other scope pill: the kept notes go back (the selection scope also brings back the groove
// that ran before); then, with `dialog` given, its settings preview again.
void setGrooveScope (GrooveCommitTarget&, bool selectionOnly, const GrooveSettings* dialog);

// "Keep live" / "Apply" (keepLive) or "Bake": the kept notes go back, one undo step, the grooved
// straight notes written (only the scope notes in the selection scope). The running groove then is
// the one from before (selection scope), the dialog's (Keep live) or a switched-off default (Bake).
// A whole track without notes pushes no step and only sets the running groove. The session ends.
void commitGrooveSession (GrooveCommitTarget&, const GrooveSettings& dialog, bool keepLive);

// Cancel: the kept notes go back exactly and the groove that ran before runs again; no undo step.
void cancelGrooveSession (GrooveCommitTarget&);

} // namespace quillotone
