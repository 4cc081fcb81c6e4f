#include "pianoroll/core/DuplicateNotes.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
NoteData note (int id, int number, double start, double length)
{
    NoteData n;
    n.id = id;
    n.noteNumber = number;
    n.startBeat = start;
    n.lengthBeats = length;
    return n;
}

struct Found
{
    std::set<int> duplicates, withDuplicates;
};

Found scan (const std::vector<NoteData>& notes, const std::set<int>& selected = {}, int primary = -1)
{
    DuplicateNotes d;
    d.find (notes, 1, selected, primary);
    return { d.duplicateNoteIds, d.notesWithDuplicates };
}
} // namespace

TEST (DuplicateNotes, WhichOfAStackedPairIsTheDuplicate)
{
    struct Case
    {
        const char* what;
        std::vector<NoteData> notes;
        std::set<int> selected;
        std::set<int> duplicates, withDuplicates;
    };
    auto bentAway = note (2, 60, 0.0, 1.0);
    bentAway.pitchPoints = { { 0.0, 0.0 }, { 1.0, 0.36 } };
    auto bentNear = note (2, 60, 0.0, 1.0);
    bentNear.pitchPoints = { { 0.0, 0.0 }, { 1.0, 0.3 } };
    const Case cases[] = {
        { "twins: the earlier in the list", { note (1, 60, 0, 1), note (2, 60, 0, 1) }, {}, { 1 }, { 2 } },
        { "a selected note keeps its place", { note (1, 60, 0, 1), note (2, 60, 0, 1) }, { 1 }, { 2 }, { 1 } },
        { "0.36 semitone apart at its end: none", { note (1, 60, 0, 1), bentAway }, {}, {}, {} },
        { "0.3 apart still the same pitch", { note (1, 60, 0, 1), bentNear }, {}, { 1 }, { 2 } },
        { "a 1/32 beat offset still covers", { note (1, 60, 0, 1), note (2, 60, 1.0 / 32.0, 1) }, {}, { 1 }, { 2 } },
        { "further off is no duplicate", { note (1, 60, 0, 1), note (2, 60, 0.1, 1) }, {}, {}, {} },
        { "a short note inside a longer earlier one", { note (1, 60, 0, 4), note (2, 60, 1, 1) }, {}, {}, { 2 } },
        { "another pitch", { note (1, 60, 0, 1), note (2, 61, 0, 1) }, {}, {}, {} },
        { "the longer of two at one start", { note (1, 60, 0, 2), note (2, 60, 0, 1.99) }, {}, { 1 }, { 2 } },
    };
    for (const auto& c : cases)
    {
        const auto found = scan (c.notes, c.selected);
        EXPECT_EQ (found.duplicates, c.duplicates) << c.what;
        EXPECT_EQ (found.withDuplicates, c.withDuplicates) << c.what;
    }
}

TEST (DuplicateNotes, AnUnchangedKeyDoesNotScanAgain)
{
    DuplicateNotes d;
    int scans = 0;
    d.onScan = [&] { ++scans; };
    const std::vector<NoteData> notes { note (1, 60, 0, 1), note (2, 60, 0, 1) };
    EXPECT_TRUE (d.find (notes, 5, {}, -1));
    EXPECT_FALSE (d.find (notes, 5, {}, -1));
    EXPECT_EQ (scans, 1);
    EXPECT_TRUE (d.find (notes, 5, { 1 }, -1)); // the selection moved
    EXPECT_EQ (d.duplicateNoteIds, std::set<int> { 2 });
    EXPECT_TRUE (d.find (notes, 5, { 1 }, 2)); // the primary note too
    EXPECT_TRUE (d.find (notes, 6, { 1 }, 2)); // and the model
    EXPECT_EQ (scans, 4);
    EXPECT_NE (duplicateScanKeyOf (5, {}, -1), duplicateScanKeyOf (5, { 0 }, -1));
}
