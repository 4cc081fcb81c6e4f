/*
 * Runs two index sorts and two range copies on small hand-built notes and checks the results. The
 * sorts order indices into a note's pitch points by point time. Short lists have written-out
 * answers, while longer random ones are compared with std::stable_sort. The copies shift later
 * elements down over earlier ones, as an erase would.
 */
#include "pianoroll/core/NoteListHelpers.h"

#include <gtest/gtest.h>
#include <numeric>
#include <random>

namespace
{
    NoteData noteWithTimes (const std::vector<double>& times)
    {
        NoteData n;
        for (const double t : times)
        {
            PitchPoint p;
            p.time = t;
            n.pitchPoints.push_back (p);
        }
        return n;
    }

    // What a stable sort by point time must give: equal times and invalid indices keep their order,
    // invalid ones after every valid one.
    std::vector<int> expectedOrder (const std::vector<int>& ids, const NoteData& note)
    {
        std::vector<int> sorted = ids;
        const auto key = [&note] (int i)
        {
            // The sign is tested before the cast, because -1 as a size_t would be huge. Indices
            // outside the curve share the key 1e300, above the times used here, so 9 and -1 tie
            // and stay in input order.
            return i >= 0 && i < static_cast<int> (note.pitchPoints.size())
                       ? note.pitchPoints[static_cast<std::size_t> (i)].time
                       : 1e300;
        };
        std::stable_sort (sorted.begin(), sorted.end(), [&] (int a, int b) { return key (a) < key (b); });
        return sorted;
    }
} // namespace

TEST (NoteListHelpers, SortsIndicesByPointTimeStably)
{
    const NoteData note = noteWithTimes ({0.5, 0.1, 0.5, 0.3, 0.1, 0.9, 0.5});
    // With these times the order is 1 and 4 (0.1), 3 (0.3), then 0, 2 and 6 (0.5), then 5 (0.9).
    // Reversed input flips only the tied groups, giving 4, 1, 3, 6, 2, 0, 5.
    struct Case
    {
        const char* name;
        std::vector<int> ids;
        std::vector<int> expected;
    } cases[] = {
        {"empty", {}, {}},
        {"one", {3}, {3}},
        {"all, equal times keep their order", {0, 1, 2, 3, 4, 5, 6}, {1, 4, 3, 0, 2, 6, 5}},
        {"reversed input", {6, 5, 4, 3, 2, 1, 0}, {4, 1, 3, 6, 2, 0, 5}},
        {"indices outside the curve go last", {9, 5, -1, 1}, {1, 5, 9, -1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto a = c.ids;
        insertionSortIdsByNote (a, note);
        EXPECT_EQ (a, c.expected);
        auto b = c.ids;
        std::vector<int> scratch;
        stableSortIdsByNote (b, note, scratch);
        EXPECT_EQ (b, c.expected);
    }
}

TEST (NoteListHelpers, MergeSortAgreesWithAStableSortOnLongLists)
{
    std::mt19937 random (7);
    for (const std::size_t size : {2u, 31u, 32u, 33u, 100u, 257u})
    {
        std::vector<double> times (size);
        for (auto& t : times)
            t = static_cast<double> (random() % 10) / 10.0; // many equal times
        const NoteData note = noteWithTimes (times);
        std::vector<int> ids (size);
        std::iota (ids.begin(), ids.end(), 0);
        // Shuffling puts tied indices out of numeric order, so a sort that broke ties by index
        // instead of input position would fail.
        std::shuffle (ids.begin(), ids.end(), random);

        auto sorted = ids;
        std::vector<int> scratch;
        stableSortIdsByNote (sorted, note, scratch);
        EXPECT_EQ (sorted, expectedOrder (ids, note)) << size;
    }
}

TEST (NoteListHelpers, RangeMovesCloseAGapInAList)
{
    std::vector<NoteData> notes (5);
    for (int i = 0; i < 5; ++i)
    {
        notes[static_cast<std::size_t> (i)].id = i + 1;
        notes[static_cast<std::size_t> (i)].pitchPoints.resize (static_cast<std::size_t> (i + 1));
    }
    // Erase notes 2 and 3 by moving 4..5 down over them.
    const auto end = copyNoteDataRange (notes.begin() + 3, notes.end(), notes.begin() + 1);
    // The result is one past the last element written: two notes copied to position 1 end at
    // position 3.
    EXPECT_EQ (end, notes.begin() + 3);
    // The two slots behind the new end are leftovers and must be erased by the caller.
    notes.erase (end, notes.end());
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[1].id, 4);
    EXPECT_EQ (notes[1].pitchPoints.size(), 4u);
    EXPECT_EQ (notes[2].id, 5);
    EXPECT_EQ (notes[2].pitchPoints.size(), 5u);

    std::vector<PitchLfo> lfos (3);
    for (int i = 0; i < 3; ++i)
        lfos[static_cast<std::size_t> (i)].cycles = i;
    const auto lfoEnd = copyPitchLfoRange (lfos.begin() + 1, lfos.end(), lfos.begin());
    EXPECT_EQ (lfoEnd, lfos.begin() + 2);
    EXPECT_EQ (lfos[0].cycles, 1.0);
    EXPECT_EQ (lfos[1].cycles, 2.0);
}
