#pragma once

#include <set>

namespace quillotone
{

// The selected notes: a primary note and a set. A note counts as selected when it is either.
struct RollSelection
{
    int primaryNoteId = -1;
    std::set<int> noteIds;

    bool isSelected (int id) const { return id == primaryNoteId || noteIds.count (id) > 0; }
    bool empty() const noexcept { return primaryNoteId < 0 && noteIds.empty(); }
    void clear()
    {
        primaryNoteId = -1;
        noteIds.clear();
    }
};

} // namespace quillotone
