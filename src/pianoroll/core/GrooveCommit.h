#pragma once

#include "model/GrooveMap.h"
#include "model/NoteData.h"
#include "pianoroll/core/DialogOriginals.h"

#include <set>
#include <vector>

class NoteSequence;

namespace quillotone
{

// What the Groove dialog's session keeps beside the kept notes (DialogOriginals::groove): the
// notes its live preview shows grooved and the preview flags.
struct GrooveSession
{
    std::set<int> previewIds;
    bool livePreview = false;
    bool previewPending = false;
};

// Copies of the notes grooved by the dialog's settings: accent on odd cells, the warped start, the
// END follow on the length, no start before 0. An inactive groove changes nothing.
std::vector<NoteData> grooveNoteCopies (const std::vector<NoteData>& notes, const GrooveSettings&);

// The roll's state the three dialog callbacks work on.
struct GrooveCommitTarget
{
    NoteSequence& sequence;
    DialogOriginals& kept;
    GrooveSession& session;
    GrooveSettings& running;             // the running groove of the grid
    const GrooveSettings& beforeDialog;  // the running groove when the dialog opened
};

// The session starts on the selected notes: copies kept, the running groove saved by the caller.
void beginGrooveSession (GrooveCommitTarget&, const std::vector<NoteData>& selected, bool livePreview);

// Bake (keepRunning false) or Keep live: with the preview off the kept notes are grooved with one
// undo step and the running groove becomes the dialog's (Keep) or the default (Bake); with it on
// only the previewed notes are grooved and the groove that ran before the dialog runs again.
// The session ends (kept notes forgotten); the caller closes the dialog and resyncs.
void applyGrooveSession (GrooveCommitTarget&, const GrooveSettings& dialog, bool keepRunning);

// Cancel: the kept notes go back exactly and the groove that ran before runs again.
void cancelGrooveSession (GrooveCommitTarget&);

// The live preview switched: the kept notes go back (turning it on restores the groove that ran
// before); then, with `dialog` given (the dialog is open), its settings preview on the notes.
void setGrooveLivePreview (GrooveCommitTarget&, bool on, const GrooveSettings* dialog);

// A preview of the dialog's settings: the kept notes go back and the previewed ones are grooved
// (no undo step).
void previewGrooveSession (GrooveCommitTarget&, const GrooveSettings& dialog);

} // namespace quillotone
