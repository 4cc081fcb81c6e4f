#pragma once

#include "model/GrooveMap.h"
#include "model/NoteData.h"

#include <vector>

class NoteSequence;

namespace quillotone
{

// The notes as they were before the Quantize or Groove dialog previewed its changes on them; a
// dialog that closes without applying, or a roll torn down under it, writes them back.
struct DialogOriginals
{
    std::vector<NoteData> quantize, groove;
    bool quantizeKept = false, grooveKept = false;
};

// Writes kept copies back over the model's notes of the same ids (notes gone since are left gone),
// publishing once.
void restoreNoteOriginals (NoteSequence&, const std::vector<NoteData>& originals);

// The running groove becomes g, and the sequence stores the four values its play engine reads.
void storeRunningGroove (NoteSequence&, GrooveSettings& running, const GrooveSettings& g);
// The sequence's stored groove values copied back into the running groove.
void loadRunningGroove (const NoteSequence&, GrooveSettings& running);

// Teardown's step: what the Quantize dialog kept goes back, and what the Groove dialog kept goes
// back with the running groove it replaced. Both are forgotten afterwards.
void restoreDialogOriginals (NoteSequence&, DialogOriginals&, GrooveSettings& running,
                             const GrooveSettings& beforeDialog);

} // namespace quillotone
