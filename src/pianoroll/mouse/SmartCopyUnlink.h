#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/mouse/RollPointer.h"

#include <set>
#include <vector>

// Unlinking smart copies from their link badge: which notes a badge click offers, the question it
// asks and the edit the answer makes. Message thread.
namespace quillotone::smartcopy
{
    // The linked notes (stack group above 0, in list order) a click on hitId's badge offers: the
    // whole selection, the current note and the hit note when the hit note is selected or current,
    // else the hit note alone.
    std::vector<int> unlinkCandidates (const NoteSequence::NoteList& notes, const std::set<int>& selected, int currentId, int hitId);

    // "1 note will break free and become independent." / "n notes will ...".
    juce::String unlinkMessage (int count);

    // One undo step; each note leaves its group, and a group left with one member is dissolved.
    // Ids that no longer exist are skipped. False when nothing changed.
    bool unlinkNotes (NoteSequence&, const std::set<int>& ids);

    // The badge row: asks through the roll's confirmation; true when a badge took the press.
    bool press (RollPointer&, const PointerEvent&);
} // namespace quillotone::smartcopy
