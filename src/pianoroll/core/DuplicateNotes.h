#pragma once

#include "model/NoteData.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace quillotone
{

// Notes stacked on one another: for each pair where one covers the other in time along the same
// pitch (within 0.35 semitone at seven points), one is the duplicate and the other has one. The
// sets are worked out again only when the model version or the selection moved on, and the sweep
// over the notes runs again only for new notes: the matching pairs are kept, and a selection
// change only decides again which note of each pair is the duplicate.
struct DuplicateNotes
{
    std::set<int> duplicateNoteIds;
    std::set<int> notesWithDuplicates;
    std::uint64_t scanKey = 0;
    std::function<void()> onScan; // tests count the scans (the sets worked out again)
    int sweeps = 0;               // sweeps over the notes (for tests)

    // Recomputes both sets when the inputs changed; true when it scanned.
    bool find (const std::vector<NoteData>& notes, std::uint64_t version, const std::set<int>& selected, int primaryId);

    // The scan's working storage, kept between scans so a rescan allocates nothing once warm.
    // One note as the scan reads it, gathered in one pass so the sweep stays off the note records.
    struct Entry
    {
        double start, end, low, high;
        std::uint32_t note;
        bool flat;
    };
    struct Scratch
    {
        std::vector<Entry> notes;              // in list order
        std::vector<std::pair<std::uint64_t, std::uint32_t>> byStart, sortSpare; // (start's order key, index)
        std::vector<double> laterEnd;
        std::vector<std::uint16_t> laneOf;
        std::vector<Entry> entries;            // grouped by lane, each lane in start order
        std::vector<std::uint32_t> laneBegin;  // per lane: its first entry; one more at the end
        std::vector<std::uint32_t> laneAdded;  // per lane: entries up to here have started
        std::vector<std::vector<std::uint32_t>> active; // per lane: started entries not yet over
        std::vector<std::pair<std::uint32_t, std::uint32_t>> matches; // (note, a note it matches), by index
        std::vector<std::uint8_t> markOf;      // per note: has a duplicate, is one
    };
    Scratch scratch;

private:
    // Finds every matching pair among the notes into scratch.matches.
    void sweep (const std::vector<NoteData>& notes);
    bool pairsValid = false;
    std::uint64_t pairsVersion = 0;
    const void* pairsNotes = nullptr;
    std::size_t pairsCount = 0;
};

// The notes "Remove duplicates" takes out. For each note A in list order that overlaps another
// (in `overlapping`), is not marked yet and lies in the scope (empty: every note): the first other
// unmarked note B whose start and length are each within 1/32 beat of A's and whose sounding pitch
// is within 0.35 semitone of A's at A's start + k/6 of its length (k = 0..6, B's read inside its
// own span). Then B is marked when it is ghosted and A is not, else A. Ids ascending.
std::vector<int> duplicateVictims (const std::vector<NoteData>& notes, const std::set<int>& overlapping, const std::set<int>& scope);

// The scan's key: the version, the selected ids in order and the primary id.
std::uint64_t duplicateScanKeyOf (std::uint64_t version, const std::set<int>& selected, int primaryId) noexcept;

} // namespace quillotone
