#include "pianoroll/core/NoteTimeIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone
{

void NoteTimeIndex::rebuild (const NoteSequence::NoteList& notes)
{
    byStart.clear();
    unordered.clear();
    byStart.reserve (notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        const double end = n.startBeat + std::max (0.0, n.lengthBeats);
        if (std::isfinite (n.startBeat) && std::isfinite (end))
            byStart.push_back ({n.startBeat, end, (std::uint32_t) i});
        else
            unordered.push_back ((std::uint32_t) i);
    }
    std::sort (byStart.begin(), byStart.end(), [] (const Entry& a, const Entry& b) {
        return a.start != b.start ? a.start < b.start : a.index < b.index;
    });
    latestEnd.resize (byStart.size());
    double latest = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < byStart.size(); ++i)
        latestEnd[i] = latest = std::max (latest, byStart[i].end);
    byId.clear();
    byId.reserve (notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        byId.emplace_back (notes[i].id, (std::uint32_t) i);
    std::sort (byId.begin(), byId.end());
    notesAt = notes.data();
    count = notes.size();
    built = true;
}

void NoteTimeIndex::collect (double fromBeat, double toBeat, std::vector<std::uint32_t>& out) const
{
    out.clear();
    out.insert (out.end(), unordered.begin(), unordered.end());
    if (!(fromBeat <= toBeat))
    {
        // A span that is not one (reversed or not a number): every note, as a scan would visit.
        for (const auto& e : byStart)
            out.push_back (e.index);
        std::sort (out.begin(), out.end());
        return;
    }
    // Everything before `first` ends before the span; everything from `last` on starts after it.
    const auto first = (std::size_t) (std::lower_bound (latestEnd.begin(), latestEnd.end(), fromBeat) - latestEnd.begin());
    const auto last = (std::size_t) (std::upper_bound (byStart.begin(), byStart.end(), toBeat,
                                                       [] (double beat, const Entry& e) { return beat < e.start; })
                                     - byStart.begin());
    if ((last - std::min (first, last)) * 8 >= count)
    {
        // A large share of the notes (a view of the whole sketch): marked, then read in list
        // order, which costs a pass over the notes where sorting them would cost many.
        std::vector<std::uint8_t> marked (count, 0);
        for (const auto i : out)
            marked[i] = 1;
        for (std::size_t i = first; i < last; ++i)
            if (byStart[i].end >= fromBeat)
                marked[byStart[i].index] = 1;
        out.clear();
        for (std::size_t i = 0; i < count; ++i)
            if (marked[i] != 0)
                out.push_back ((std::uint32_t) i);
        return;
    }
    for (std::size_t i = first; i < last; ++i)
        if (byStart[i].end >= fromBeat)
            out.push_back (byStart[i].index);
    std::sort (out.begin(), out.end());
}

void NoteTimeIndex::appendIndexesOf (int noteId, std::vector<std::uint32_t>& out) const
{
    for (auto it = std::lower_bound (byId.begin(), byId.end(), std::make_pair (noteId, std::uint32_t {0})); it != byId.end() && it->first == noteId;
         ++it)
        out.push_back (it->second);
}

std::int64_t NoteTimeIndex::firstIndexOf (int noteId) const noexcept
{
    const auto it = std::lower_bound (byId.begin(), byId.end(), std::make_pair (noteId, std::uint32_t {0}));
    return it != byId.end() && it->first == noteId ? (std::int64_t) it->second : -1;
}

} // namespace quillotone
