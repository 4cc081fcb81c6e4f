// "Flip Horizontal (Reverse)" and "Flip Vertical": the selection mirrored in time inside the span
// it covers, or in pitch about the middle of its range; one undo step and one publish each.
#include "pianoroll/menus/NoteEdits.h"

#include "model/NoteMirror.h"
#include "model/NoteSequence.h"
#include "pianoroll/menus/RollMenus.h"

#include <algorithm>

namespace quillotone::edits
{
    namespace
    {
        // Works by value, so both flips can rewrite the notes freely while the sequence still
        // holds the old ones for the undo step. The result is empty when nothing is selected or no
        // selected id is in the sequence, and both flips then refuse.
        std::vector<NoteData> selectedCopies (MenuTarget& t)
        {
            std::vector<NoteData> kept;
            const auto& ids = t.selection();
            if (ids.empty())
                return kept;
            for (const auto& n : t.roll.sequence.getNotes())
                if (ids.count (n.id) != 0)
                    kept.push_back (n);
            return kept;
        }

        void writeBack (MenuTarget& t, const std::vector<NoteData>& edited)
        {
            auto& sequence = t.roll.sequence;
            {
                // The inner braces end the batch before resync(), so the roll re-reads the
                // finished edit as a whole.
                ModelBatch batch (sequence);
                for (const auto& n : edited)
                    sequence.replaceNote (n.id, n);
            }
            t.roll.resync();
            t.roll.repaint();
        }
    } // namespace

    bool reverseSelectionInTime (MenuTarget& t)
    {
        auto kept = selectedCopies (t);
        if (kept.empty())
            return false;
        double spanStart = kept.front().startBeat, spanEnd = kept.front().endBeat();
        for (const auto& n : kept)
            spanStart = std::min (spanStart, n.startBeat), spanEnd = std::max (spanEnd, n.endBeat());
        t.roll.sequence.pushUndoState();
        for (auto& n : kept)
        {
            // The note's old end becomes its new start. In a span of 4 to 8, a note at 4 of length
            // 1 goes to 4 + 8 - 4 - 1 = 7 and ends at 8. The clamp keeps rounding from giving a
            // start below zero.
            n.startBeat = std::max (0.0, spanStart + spanEnd - n.startBeat - n.lengthBeats);
            reverseNoteInsides (n);
        }
        writeBack (t, kept);
        return true;
    }

    bool invertSelectionPitch (MenuTarget& t)
    {
        auto kept = selectedCopies (t);
        if (kept.empty())
            return false;
        // The bounds start inside out, so the first pitch taken replaces both.
        double lo = 1.0e9, hi = -1.0e9;
        const auto take = [&] (double v) { lo = std::min (lo, v), hi = std::max (hi, v); };
        for (const auto& n : kept)
        {
            // Curve and LFO point values are offsets from the note number, so each is added to it
            // before it widens the range.
            take (n.noteNumber);
            for (const auto& p : n.pitchPoints)
                take (n.noteNumber + p.value);
            for (const auto& l : n.pitchLfos)
                for (const auto& p : l.generatedPoints)
                    take (n.noteNumber + p.value);
        }
        if (lo > hi)
            return false;
        t.roll.sequence.pushUndoState();
        // The sum is twice the middle of the range. With pitches from 60 to 67 it is 127, and 60
        // mirrors to 127 - 60 = 67.
        for (auto& n : kept)
            invertNotePitch (n, lo + hi);
        writeBack (t, kept);
        return true;
    }
} // namespace quillotone::edits
