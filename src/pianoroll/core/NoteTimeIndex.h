#pragma once

#include "model/NoteSequence.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace quillotone
{

// An interval index over time for one list of notes: the notes ordered by start beat with the
// latest end of every prefix of that order, so the notes that meet a span of beats are found by
// two binary searches and a walk over the ones starting inside it, not by a scan of every note.
// Notes with a start or length that is not finite are always listed (the caller's own test drops
// them). Kept with the roll's copies of the notes and rebuilt when they are taken again; message
// thread only.
class NoteTimeIndex
{
public:
    void rebuild (const NoteSequence::NoteList& notes);
    // Whether it was built from this list as it stands (its storage, size and snapshot key).
    bool matches (const NoteSequence::NoteList& notes, std::uint64_t key) const noexcept
    {
        return built && notesAt == notes.data() && count == notes.size() && builtKey == key;
    }
    void setKey (std::uint64_t key) noexcept { builtKey = key; }

    // The indexes (into the list) of the notes whose span [start, start + length] meets
    // [fromBeat, toBeat], in list order, into `out` (cleared first).
    void collect (double fromBeat, double toBeat, std::vector<std::uint32_t>& out) const;
    // Appends the indexes of the notes with this id.
    void appendIndexesOf (int noteId, std::vector<std::uint32_t>& out) const;
    // The first index of a note with this id, or -1.
    std::int64_t firstIndexOf (int noteId) const noexcept;

private:
    struct Entry
    {
        double start, end;
        std::uint32_t index;
    };
    std::vector<Entry> byStart;
    std::vector<double> latestEnd; // the latest end of byStart[0 .. i]
    std::vector<std::uint32_t> unordered; // starts or lengths that are not finite
    std::vector<std::pair<int, std::uint32_t>> byId;
    const void* notesAt = nullptr;
    std::size_t count = 0;
    std::uint64_t builtKey = 0;
    bool built = false;
};

} // namespace quillotone
