/*
 * Moves note and LFO records one by one, and sorts lists of pitch-point indices by the time of the
 * point each names. Both sorts go through the same strict comparison, whose key turns unusable
 * indices and times into infinity, so they agree on the order and on ties. Only the index lists
 * and the scratch buffer change; the note is just read.
 */
#include "pianoroll/core/NoteListHelpers.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace
{
    // Assigns onto elements that already exist, so the destination needs room for the whole range.
    // A dest inside the range, after first, would overwrite elements not yet moved.
    template <typename It> It moveRange (It first, It last, It dest)
    {
        for (; first != last; ++first, ++dest)
            *dest = std::move (*first);
        return dest;
    }

    // Sort key of a point index; indices outside the curve go last.
    double keyOf (const NoteData& note, int index) noexcept
    {
        if (index < 0 || index >= static_cast<int> (note.pitchPoints.size()))
            return std::numeric_limits<double>::infinity();
        const double t = note.pitchPoints[static_cast<std::size_t> (index)].time;
        // A NaN left in would compare false both ways and break the ordering. With times {2.0,
        // 0.5}, the indices {0, 5, 1} get the keys 2.0, infinity and 0.5 and sort to {1, 0, 5}.
        return t == t ? t : std::numeric_limits<double>::infinity(); // a NaN time sorts last too
    }

    bool before (const NoteData& note, int a, int b) noexcept
    {
        return keyOf (note, a) < keyOf (note, b);
    }
} // namespace

std::vector<NoteData>::iterator copyNoteDataRange (std::vector<NoteData>::iterator first,
                                                   std::vector<NoteData>::iterator last,
                                                   std::vector<NoteData>::iterator dest)
{
    return moveRange (first, last, dest);
}

std::vector<PitchLfo>::iterator copyPitchLfoRange (std::vector<PitchLfo>::iterator first,
                                                   std::vector<PitchLfo>::iterator last,
                                                   std::vector<PitchLfo>::iterator dest)
{
    return moveRange (first, last, dest);
}

void insertionSortIdsByNote (std::vector<int>& ids, const NoteData& note)
{
    for (std::size_t i = 1; i < ids.size(); ++i)
    {
        // Held aside because the shifting below overwrites this slot; everything before i is
        // already sorted.
        const int value = ids[i];
        std::size_t j = i;
        // Strictly-before keeps equal keys in their order.
        while (j > 0 && before (note, value, ids[j - 1]))
        {
            ids[j] = ids[j - 1];
            --j;
        }
        ids[j] = value;
    }
}

void stableSortIdsByNote (std::vector<int>& ids, const NoteData& note, std::vector<int>& scratch)
{
    const std::size_t n = ids.size();
    if (n < 2)
        return;
    scratch.resize (n);

    // Bottom-up merge sort, ping-ponging between ids and scratch.
    std::vector<int>* from = &ids;
    std::vector<int>* to = &scratch;
    // Each pass merges neighbouring sorted runs of this width, then the two buffers swap roles.
    for (std::size_t width = 1; width < n; width *= 2)
    {
        for (std::size_t lo = 0; lo < n; lo += 2 * width)
        {
            // Clamped for a short tail: with n = 5, width = 2 and lo = 4, both are 5, so the right
            // run is empty and the last index is just copied.
            const std::size_t mid = std::min (lo + width, n);
            const std::size_t hi = std::min (lo + 2 * width, n);
            std::size_t a = lo, b = mid, out = lo;
            // On a tie the left run's index goes first, which keeps the sort stable.
            while (a < mid && b < hi)
                (*to)[out++] = before (note, (*from)[b], (*from)[a]) ? (*from)[b++] : (*from)[a++];
            while (a < mid)
                (*to)[out++] = (*from)[a++];
            while (b < hi)
                (*to)[out++] = (*from)[b++];
        }
        std::swap (from, to);
    }
    // After an odd number of passes the result lies in scratch: n = 5 takes widths 1, 2 and 4, so
    // the buffers are exchanged here.
    if (from != &ids)
        ids.swap (*from);
}
