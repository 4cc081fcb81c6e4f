// The quick repeat of the chop: the selected notes cut into real slice notes by the last chop the
// chop dialog saved or baked, in one undo step and one publish.
#include "pianoroll/PianoRollEditor.h"

#include "transforms/QuickChop.h"

#include <algorithm>

using namespace quillotone;

void PianoRollEditor::repeatLastChop()
{
    if (state.selection.empty())
        return;
    if (!state.hasLastChop)
    {
        if (auto it = keys.commands.find ("Chop"); it != keys.commands.end() && it->second)
            it->second();
        return;
    }
    resyncFromSequence();
    std::vector<NoteData> selected;
    for (const auto& n : model.localNotes)
        if (state.selection.isSelected (n.id))
            selected.push_back (n);
    // One note with two or more selected pitch points: the range between the outermost of them.
    double rs = 0.0, re = 1.0;
    if (selected.size() == 1 && !mouse.selectedPoints.empty())
    {
        std::vector<int> indices;
        for (const auto& [id, index] : mouse.selectedPoints)
            if (id == selected[0].id)
                indices.push_back (index);
        std::sort (indices.begin(), indices.end());
        const auto& points = selected[0].pitchPoints;
        if (indices.size() >= 2 && indices.back() < (int) points.size())
        {
            rs = points[(size_t) indices.front()].time;
            re = points[(size_t) indices.back()].time;
            if (rs >= re)
                rs = 0.0, re = 1.0;
        }
    }
    std::vector<std::pair<int, std::vector<NoteData>>> cuts;
    for (const auto& n : selected)
        if (auto pieces = quickChopNote (n, state.lastChop, rs, re); !pieces.empty())
            cuts.emplace_back (n.id, std::move (pieces));
    // A chop that cuts nothing (an all-zero speed envelope) leaves no empty undo step behind.
    if (cuts.empty())
        return;
    std::set<int> added;
    {
        ModelBatch batch (*sequence);
        sequence->pushUndoState();
        for (auto& [id, pieces] : cuts)
        {
            const auto ids = sequence->replaceNotes ({ id }, pieces);
            added.insert (ids.begin(), ids.end());
        }
    }
    state.selection.clear();
    state.selection.noteIds = added;
    if (!added.empty())
        state.selection.primaryNoteId = *added.begin();
    resyncFromSequence();
    repaint();
}
