#pragma once

#include "pianoroll/menus/RollMenus.h"

#include <set>

// Solo: soloed notes keep playing and every other note is muted until the solo is lifted. The flag
// lives on each note in the model; the processor's solo count tells the play engine a solo is on.
// Without a processor nothing changes. Message thread.
namespace quillotone::solo
{
    // The note's solo targets: the whole selection when the note is selected, else the note alone.
    std::set<int> getSoloTargets (MenuTarget&, int noteId);
    // "Solo " or "Unsolo " (every target soloed already, or none found), then "Note" or N " notes".
    juce::String getSoloMenuLabel (MenuTarget&, int noteId);
    // The menu action: solos the targets, or lifts every solo when all of them were soloed.
    void clearNoteSolo (MenuTarget&, int noteId);
    // Solos exactly these notes (earlier solos outside the set end).
    void soloNotes (MenuTarget&, const std::set<int>& ids);
    void clearAllSolo (MenuTarget&);
    bool isSoloActive (const MenuTarget&);
} // namespace quillotone::solo
