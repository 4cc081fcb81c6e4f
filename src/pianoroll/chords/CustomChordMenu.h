#pragma once

#include "pianoroll/menus/MenuEntries.h"

class PianoRollEditor;

// The menu on one of the user's own chords in the Stamp palette: "Edit "name"" opens the chord
// editor on it, "Delete "name"" removes it (the list rewritten, the Custom choice held inside the
// shorter list). The palette's press shows the menu; its answer comes here. Message thread.
namespace quillotone::customchords
{
    inline constexpr int chordMenuEdit = 1, chordMenuDelete = 2;

    menus::MenuEntries buildChordItemMenu (const juce::String& chordName);
    // Nothing for an index outside the list or another id.
    void applyChordItemMenuResult (PianoRollEditor&, int chordIndex, int result);
} // namespace quillotone::customchords
