// The key's commands: notes outside the scale counted, snapped onto it or deleted, and stacked
// duplicates removed. Each change is one undo step and one published snapshot.
#include "pianoroll/menus/NoteEdits.h"

#include "model/MusicHelpers.h"
#include "model/NoteSequence.h"
#include "pianoroll/core/DuplicateNotes.h"
#include "pianoroll/core/ScaleQueries.h"
#include "pianoroll/menus/RollMenus.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace quillotone::edits
{
    namespace
    {
        constexpr int messageMs = 2500;

        // Ends both paths of snapNotesToScale. It runs after the batch has closed, so the resync
        // comes once all edits are in. The status hook is optional and is tested before the call.
        void finish (MenuTarget& t, const juce::String& message)
        {
            t.roll.resync();
            t.roll.repaint();
            if (t.roll.hooks.statusMessage)
                t.roll.hooks.statusMessage (message, messageMs);
        }
    } // namespace

    // Looks at the selected notes when there is a selection, otherwise at the whole sequence, and
    // reports which through usedSelection. The ids are appended without clearing the vector, so
    // the caller passes an empty one.
    int countNotesOutsideScale (MenuTarget& t, int root, int scaleIndex, bool& usedSelection, std::vector<int>* ids)
    {
        const auto& selection = t.roll.state.selection;
        usedSelection = !selection.empty();
        int count = 0;
        for (const auto& n : t.roll.sequence.getNotes())
        {
            if (usedSelection && !selection.isSelected (n.id))
                continue;
            // Only the note number is tested. A note on a scale tone whose pitch points bend it
            // elsewhere still counts as inside.
            if (isPitchInScale (n.noteNumber, root, scaleIndex))
                continue;
            ++count;
            if (ids != nullptr)
                ids->push_back (n.id);
        }
        return count;
    }

    // Does nothing, and leaves no undo step, while the scale highlight is off, in EDO mode or when
    // no note lies outside the scale.
    void snapNotesToScale (MenuTarget& t, bool deleteInstead)
    {
        auto& state = t.roll.state;
        if (!state.scaleHighlight || t.roll.view.isEdoMode())
            return;
        const int root = reducePitchClass (state.scaleRoot);
        // An index beyond the ends takes the nearest one: 14 becomes 11 and -2 becomes 0.
        const int scale = std::clamp (state.scaleIndex, 0, 11);
        std::vector<int> ids;
        bool usedSelection = false;
        if (countNotesOutsideScale (t, root, scale, usedSelection, &ids) == 0)
            return;
        const auto key = scaleKeyName (root, scale, state.naming.flatKeyName);
        auto& sequence = t.roll.sequence;
        const auto notes = sequence.getNotes();
        std::unordered_map<int, size_t> indexOf;
        for (size_t i = 0; i < notes.size(); ++i)
            indexOf.emplace (notes[i].id, i);
        // The pointers handed out point into the local notes list, so they show each note as it
        // was before the edits below.
        const auto find = [&] (int id) -> const NoteData*
        {
            const auto it = indexOf.find (id);
            return it == indexOf.end() ? nullptr : &notes[it->second];
        };
        sequence.pushUndoState();

        if (!deleteInstead)
        {
            int moved = 0;
            {
                // The inner braces close the batch before finish() resyncs; the destructor is what
                // ends it.
                ModelBatch batch (sequence);
                // A negative target means the note has nowhere to go and stays put. With 5 ids and
                // 4 moved, the message reports 1 left alone. The start beat is passed back
                // unchanged, so only the pitch moves.
                for (const int id : ids)
                    if (const auto* n = find (id))
                        if (const int target = scaleSnapTarget (*n, root, scale); target >= 0)
                        {
                            sequence.moveNote (id, target, n->startBeat);
                            ++moved;
                        }
            }
            juce::String message = "Snapped " + countWithNoun (moved) + " to " + key;
            if (const int leftAlone = (int) ids.size() - moved; leftAlone >= 1)
                message << " (" << leftAlone << " bent past the roll's edge, left alone)";
            finish (t, message);
            return;
        }

        // The binary search for the primary note further down needs this order.
        std::sort (ids.begin(), ids.end());
        // Built from all notes, not just the doomed ones, so that a surviving partner outside the
        // selection is found too.
        std::map<int, std::set<int>> groups; // unison group -> the notes still carrying it
        for (const auto& n : notes)
            if (n.stackGroup > 0)
                groups[n.stackGroup].insert (n.id);
        {
            // One snapshot: the audio side never plays a chord with half its outsiders gone.
            ModelBatch batch (sequence);
            for (const int id : ids)
            {
                const auto* n = find (id);
                if (n == nullptr)
                    continue;
                // A unison group left with one note is dissolved.
                if (const auto g = groups.find (n->stackGroup); n->stackGroup > 0 && g != groups.end())
                {
                    // With group 4 holding notes 7 and 9 and only 9 doomed, the erase leaves 7
                    // alone and its stackGroup goes to 0. A group of three that loses one keeps
                    // two and stays linked.
                    g->second.erase (id);
                    if (g->second.size() == 1)
                    {
                        sequence.editNote (*g->second.begin(), [] (NoteData& d) { d.stackGroup = 0; });
                        g->second.clear();
                    }
                }
            }
            NoteSequence::NoteList none;
            sequence.replaceNotes ({ ids.begin(), ids.end() }, none);
        }
        // The selection must not keep ids of notes that are gone; a deleted primary note becomes
        // -1, meaning none.
        for (const int id : ids)
            state.selection.noteIds.erase (id);
        if (std::binary_search (ids.begin(), ids.end(), state.selection.primaryNoteId))
            state.selection.primaryNoteId = -1;
        // Cleared as a whole, including points and segments on notes that survive.
        t.mouse.selectedPoints.clear();
        t.mouse.selectedSegments.clear();
        finish (t, "Deleted " + countWithNoun ((int) ids.size()) + " outside " + key);
    }

    // Returns how many notes were removed. Zero means nothing was touched and no undo step was
    // pushed. It shows no status message itself.
    int removeDuplicateNotes (MenuTarget& t, const std::set<int>& scope)
    {
        auto& sequence = t.roll.sequence;
        const auto notes = sequence.getNotes();
        // A fresh pair analysis of what the sequence holds now, not the painter's last one.
        DuplicateNotes pairs;
        pairs.find (notes, 0, {}, -1);
        // Both sides of each pair go in; duplicateVictims then picks from them, within the scope,
        // which notes to remove.
        std::set<int> overlapping = pairs.duplicateNoteIds;
        overlapping.insert (pairs.notesWithDuplicates.begin(), pairs.notesWithDuplicates.end());
        const auto victims = duplicateVictims (notes, overlapping, scope);
        if (victims.empty())
            return 0;
        sequence.pushUndoState();
        NoteSequence::NoteList none;
        sequence.replaceNotes ({ victims.begin(), victims.end() }, none); // one pass, one publish
        auto& selection = t.roll.state.selection;
        for (const int id : victims)
        {
            selection.noteIds.erase (id);
            if (selection.primaryNoteId == id)
                selection.primaryNoteId = -1;
        }
        t.roll.resync();
        t.roll.repaint();
        return (int) victims.size();
    }
} // namespace quillotone::edits
