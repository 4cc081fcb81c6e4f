/*
 * Turns a press on a link badge into a question and, once confirmed, into one edit of the
 * sequence. The press gathers the ids, the pointer adapter hands them to the editor, and the
 * editor's dialog callback holds its own copy of them until the answer comes. The edit looks each
 * id up again at that moment instead of relying on what the press saw.
 */
#include "pianoroll/mouse/SmartCopyUnlink.h"

#include <algorithm>

namespace quillotone::smartcopy
{
    std::vector<int> unlinkCandidates (const NoteSequence::NoteList& notes, const std::set<int>& selected, int currentId, int hitId)
    {
        // A set, so a hit note that is also selected or current is offered just once.
        std::set<int> wanted {hitId};
        if (selected.count (hitId) != 0 || hitId == currentId)
        {
            wanted.insert (selected.begin(), selected.end());
            if (currentId >= 0)
                wanted.insert (currentId);
        }
        // Walking the note list rather than the set gives list order and drops ids that have no
        // note or no group; the result can be empty.
        std::vector<int> ids;
        for (const auto& n : notes)
            if (n.stackGroup > 0 && wanted.count (n.id) != 0)
                ids.push_back (n.id);
        return ids;
    }

    juce::String unlinkMessage (int count)
    {
        return juce::String (count) + (count == 1 ? " note will break free and become independent." : " notes will break free and become independent.");
    }

    bool unlinkNotes (NoteSequence& sequence, const std::set<int>& ids)
    {
        const auto notes = sequence.getNotes();
        const auto find = [&notes] (int id) {
            return std::find_if (notes.begin(), notes.end(), [id] (const NoteData& n) { return n.id == id; });
        };
        // Tested before the undo state is pushed, so a call that finds nothing linked adds no undo
        // step.
        if (std::none_of (ids.begin(), ids.end(), [&] (int id) { const auto it = find (id); return it != notes.end() && it->stackGroup > 0; }))
            return false;
        sequence.pushUndoState();
        for (const int id : ids)
        {
            int group = 0;
            // The old group is read in the same edit that clears it. With ids {1, 2} and a group
            // of just those two, note 1 leaves, note 2 is dissolved as the last member, and the
            // turn of note 2 then reads group 0 and is skipped.
            if (!sequence.editNote (id, [&group] (NoteData& n) { group = n.stackGroup; n.stackGroup = 0; }) || group <= 0)
                continue;
            // A group is never left with a single member.
            std::vector<int> rest;
            // Read afresh, because the copy taken at the top still shows the groups as they were
            // before the edits.
            for (const auto& n : sequence.getNotes())
                if (n.stackGroup == group)
                    rest.push_back (n.id);
            if (rest.size() == 1)
                sequence.editNote (rest.front(), [] (NoteData& n) { n.stackGroup = 0; });
        }
        return true;
    }

    bool press (RollPointer& r, const PointerEvent& e)
    {
        const int hit = r.hitTestSmartCopyBadge (e.x, e.y);
        if (hit < 0)
            return false;
        const auto ids = unlinkCandidates (r.notes(), r.selectedNoteIds(), r.currentNoteId(), hit);
        if (!ids.empty())
            r.confirmUnlinkSmartCopies (ids);
        return true;
    }
} // namespace quillotone::smartcopy

#include "dialogs/ConfirmDialog.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/core/DialogSlots.h"
#include "pianoroll/mouse/RollPointerAdapter.h"

void PianoRollEditor::showUnlinkSmartCopies (const std::vector<int>& ids)
{
    closeConfirmDialog();
    confirmDialog = quillotone::makeConfirmDialog ("Unlink Smart Copies", quillotone::smartcopy::unlinkMessage ((int) ids.size()), "Unlink", false);
    // The answer can arrive after the editor is gone; the pointer then reads null and the callback
    // does nothing.
    juce::Component::SafePointer<PianoRollEditor> self (this);
    const std::set<int> held (ids.begin(), ids.end());
    confirmDialog->onResult = [self, held] (bool confirmed)
    {
        if (self == nullptr)
            return;
        if (confirmed && quillotone::smartcopy::unlinkNotes (*self->sequence, held))
        {
            self->resyncFromSequence();
            self->repaint();
        }
        self->closeConfirmDialog();
    };
    addAndMakeVisible (*confirmDialog);
    confirmDialog->setBounds (getLocalBounds());
}

namespace quillotone
{
    void RollPointerAdapter::confirmUnlinkSmartCopies (const std::vector<int>& ids)
    {
        if (auto* roll = dynamic_cast<PianoRollEditor*> (&ctx.component))
            roll->showUnlinkSmartCopies (ids);
    }
} // namespace quillotone
