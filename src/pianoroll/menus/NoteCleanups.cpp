// Three one-click clean-ups of recorded or drawn notes: their LFOs removed, their pitch bends
// flattened, a take's pitch curve polished into clean levels and easy glides. Each is one undo
// step (pushed just before the first note that changes) and ends with one counted status message.
#include "pianoroll/menus/NoteEdits.h"

#include "model/NoteSequence.h"
#include "model/PointOrder.h"
#include "pianoroll/lfo/LfoPresses.h"
#include "pianoroll/menus/RollMenus.h"
#include "transforms/TakePolish.h"

#include <algorithm>

namespace quillotone::edits
{
    namespace
    {
        constexpr int messageMs = 4000;

        // Callers skip an id for which this gives null, so a list may name notes that are no
        // longer there.
        const NoteData* localNote (const MenuTarget& t, int id) { return t.findLocal (id); }

        // Puts the number after the text with the right plural: "Flattened 1 note", "Flattened 3
        // notes".
        juce::String counted (const juce::String& text, int count)
        {
            return text + juce::String (count) + (count == 1 ? " note" : " notes");
        }

        // The shared end of the three clean-ups. It runs even when no note changed, so the press
        // is still answered with a message if the status hook is set.
        void finish (MenuTarget& t, const juce::String& message)
        {
            t.roll.resync();
            if (t.roll.hooks.statusMessage)
                t.roll.hooks.statusMessage (message, messageMs);
            t.roll.repaint();
        }
    } // namespace

    // Removes both pitch and expression LFOs and returns how many notes had some. The test reads
    // the roll's local note, while the change goes to the sequence by id.
    int removeNoteLfos (MenuTarget& t, const std::vector<int>& ids)
    {
        auto& sequence = t.roll.sequence;
        int count = 0;
        for (const int id : ids)
        {
            const auto* n = localNote (t, id);
            if (n == nullptr || (n->pitchLfos.empty() && n->exprLfos.empty()))
                continue;
            if (count == 0)
                sequence.pushUndoState();
            sequence.editNote (id, [] (NoteData& d)
            {
                d.pitchLfos.clear();
                d.exprLfos.clear();
            });
            ++count;
        }
        finish (t, count == 0 ? juce::String ("No LFOs on these notes") : counted ("Deleted LFOs from ", count));
        return count;
    }

    // Pitch LFOs go along with the points, since either one bends the note; a note with LFOs and
    // no points therefore counts as well. Expression LFOs are not cleared.
    int flattenPitchPoints (MenuTarget& t, const std::vector<int>& ids)
    {
        auto& sequence = t.roll.sequence;
        int count = 0;
        for (const int id : ids)
        {
            const auto* n = localNote (t, id);
            if (n == nullptr || (n->pitchPoints.empty() && n->pitchLfos.empty()))
                continue;
            if (count == 0)
                sequence.pushUndoState();
            sequence.editNote (id, [] (NoteData& d)
            {
                d.pitchLfos.clear();
                // Noted before the clear, because re-anchoring is done just when points were
                // really removed, while the sync runs either way.
                const bool had = !d.pitchPoints.empty();
                d.pitchPoints.clear();
                if (had)
                    d.reanchorLfos();
                d.syncLfosToAnchors();
            });
            ++count;
        }
        finish (t, count == 0 ? juce::String ("No pitch points to remove") : counted ("Flattened ", count));
        return count;
    }

    TakePolishParams polishParamsFor (const RollView& view, const NoteData& note)
    {
        TakePolishParams p; // the defaults are the clean-up's values, field by field
        if (view.isEdoMode())
        {
            // The step is one division of the octave in semitones: 24 divisions give 12 / 24 =
            // 0.5. Outside EDO mode the defaults stay.
            p.pitchStep = 12.0 / view.edoDivisions;
            // The note's exact distance from note 60, where the grid is counted from: note 64 with
            // a micro-pitch of 0.25 gives 4.25.
            p.pitchOffset = note.noteNumber + note.microPitch - 60.0;
        }
        return p;
    }

    // Polishes a copy of each note and writes back when polishTake reports a change. Returns the
    // number of notes changed.
    int polishTakeNotes (MenuTarget& t, const std::vector<int>& ids)
    {
        auto& sequence = t.roll.sequence;
        int polished = 0;
        for (const int id : ids)
        {
            const auto* local = localNote (t, id);
            if (local == nullptr)
                continue;
            NoteData copy = *local;
            if (!polishTake (copy, 0.25, polishParamsFor (t.roll.view, copy)))
                continue;
            // Pushed before the first note that changes: a polish that changes nothing leaves no step.
            if (polished == 0)
                sequence.pushUndoState();
            // Just the pitch points and pitch LFOs are taken from the copy; the stored note's
            // other fields are not overwritten by it.
            sequence.editNote (id, [&copy] (NoteData& d)
            {
                // Compared before the points are replaced, as the old count is lost afterwards.
                // Anchors have to be found anew when points were added or dropped.
                const bool countChanged = d.pitchPoints.size() != copy.pitchPoints.size();
                d.pitchPoints = copy.pitchPoints;
                sortPointsByTime (d.pitchPoints);
                if (countChanged)
                    d.reanchorLfos();
                d.syncLfosToAnchors();
                // Cleared after the anchor sync, so the polished LFOs go in with the times
                // polishTake gave them.
                d.pitchLfos.clear();
                for (const auto& l : copy.pitchLfos)
                {
                    // Keeps pitch LFOs from overlapping: a later one in the copy replaces those it
                    // overlaps. The comparisons are strict, so LFOs that merely touch both stay: 0
                    // to 1 survives next to 1 to 2, but 0 to 1.5 would be removed.
                    std::erase_if (d.pitchLfos, [&l] (const PitchLfo& o) { return o.startTime < l.endTime && o.endTime > l.startTime; });
                    d.pitchLfos.push_back (l);
                }
            });
            // Runs after the edit because it finds the note by id and needs the new points and
            // LFOs in place.
            rebuildNoteLfoPoints (t.roll, id);
            ++polished;
        }
        // Counts the ids asked for, including unknown and unchanged notes: two changed out of five
        // gives "Polished 2 of 5 notes".
        const int total = (int) ids.size();
        juce::String message;
        if (polished == 0)
            message = total < 2 ? "Nothing to polish on this note" : "Nothing to polish on these notes";
        else if (total >= 2)
            message = "Polished " + juce::String (polished) + " of " + juce::String (total) + " notes: clean levels, easy glides";
        else
            message = "Polished: clean levels, easy glides";
        finish (t, message);
        return polished;
    }
} // namespace quillotone::edits
