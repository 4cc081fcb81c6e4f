/*
 * Builds the two-entry menu for one custom chord and passes the chosen entry to the roll, which
 * does the editing or deleting.
 */
#include "pianoroll/chords/CustomChordMenu.h"

#include "pianoroll/PianoRollEditor.h"

namespace quillotone::customchords
{
    menus::MenuEntries buildChordItemMenu (const juce::String& chordName)
    {
        using E = menus::MenuEntry;
        const auto quoted = "\"" + chordName + "\"";
        return { E::item (chordMenuEdit, "Edit " + quoted), E::item (chordMenuDelete, "Delete " + quoted) };
    }

    void applyChordItemMenuResult (PianoRollEditor& roll, int chordIndex, int result)
    {
        // The count is taken when the answer arrives, so an index that no longer fits the list is
        // dropped.
        const int count = (int) roll.getAssets().customChords.size();
        if (chordIndex < 0 || chordIndex >= count)
            return;
        if (result == chordMenuEdit)
            roll.openCustomChordEditor (chordIndex);
        else if (result == chordMenuDelete)
            roll.deleteCustomChord (chordIndex);
    }
} // namespace quillotone::customchords
