#pragma once

#include "model/NoteData.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace quillotone
{

// Notes stacked on one another: for each pair where one covers the other in time along the same
// pitch (within 0.35 semitone at seven points), one is the duplicate and the other has one. The
// scan runs again only when the model version or the selection moved on.
struct DuplicateNotes
{
    std::set<int> duplicateNoteIds;
    std::set<int> notesWithDuplicates;
    std::uint64_t scanKey = 0;
    std::function<void()> onScan; // tests count the scans

    // Recomputes both sets when the inputs changed; true when it scanned.
    bool find (const std::vector<NoteData>& notes, std::uint64_t version, const std::set<int>& selected, int primaryId);
};

// The scan's key: the version, the selected ids in order and the primary id.
std::uint64_t duplicateScanKeyOf (std::uint64_t version, const std::set<int>& selected, int primaryId) noexcept;

} // namespace quillotone
