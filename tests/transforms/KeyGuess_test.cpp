#include "transforms/KeyGuess.h"

#include <gtest/gtest.h>

// The key guessed from a pattern's notes: the profiles' answers for plain scales and chords, the
// notes that do not count, and the tie rules.

using namespace quillotone;

namespace
{
    NoteData note (int pitch, double length, bool ghosted = false)
    {
        NoteData n;
        n.noteNumber = pitch;
        n.startBeat = 0.0;
        n.lengthBeats = length;
        n.ghosted = ghosted;
        return n;
    }

    std::vector<NoteData> notesOf (std::initializer_list<std::pair<int, double>> pitchesAndLengths)
    {
        std::vector<NoteData> out;
        for (const auto& [pitch, length] : pitchesAndLengths)
            out.push_back (note (pitch, length));
        return out;
    }
} // namespace

TEST (KeyGuess, ScalesAndChordsFindTheirKeys)
{
    struct Row
    {
        const char* name;
        std::vector<NoteData> notes;
        int root, scale;
        bool flats;
    };
    const Row rows[] = {
        { "C D E F G A B, equal lengths", notesOf ({ { 60, 1 }, { 62, 1 }, { 64, 1 }, { 65, 1 }, { 67, 1 }, { 69, 1 }, { 71, 1 } }), 0, 0, false },
        { "A twice as long as C and E", notesOf ({ { 57, 2 }, { 60, 1 }, { 64, 1 } }), 9, 1, false },
        { "C E G B", notesOf ({ { 60, 1 }, { 64, 1 }, { 67, 1 }, { 71, 1 } }), 4, 1, false },
        { "F major's notes in other octaves", notesOf ({ { 41, 2 }, { 67, 1 }, { 81, 1 }, { 70, 1 }, { 72, 2 }, { 74, 1 }, { 76, 1 } }), 5, 0, false },
        // A black root is named with the flat its key prefers (Eb, not D#); a negative pitch folds.
        { "E flat major", notesOf ({ { 51, 2 }, { 53, 1 }, { 55, 1 }, { 56, 1 }, { -2, 2 }, { 60, 1 }, { 62, 1 } }), 3, 0, true },
        { "C sharp minor", notesOf ({ { 61, 2 }, { 63, 1 }, { 64, 1 }, { 66, 1 }, { 68, 2 }, { 69, 1 }, { 71, 1 } }), 1, 1, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto key = guessKeyFromNotes (row.notes);
        ASSERT_TRUE (key.has_value());
        EXPECT_EQ (key->root, row.root);
        EXPECT_EQ (key->scaleIndex, row.scale);
        EXPECT_EQ (key->useFlats, row.flats);
    }
}

TEST (KeyGuess, GhostedAndEmptyNotesDoNotCount)
{
    EXPECT_FALSE (guessKeyFromNotes ({}).has_value()) << "no notes";
    EXPECT_FALSE (guessKeyFromNotes ({ note (60, 1.0, true), note (64, 2.0, true) }).has_value()) << "only ghosted";
    EXPECT_FALSE (guessKeyFromNotes ({ note (60, 0.0), note (66, -1.0) }).has_value()) << "only zero or negative lengths";

    // A C major scale beside long ghosted and empty F sharps and D flats keeps C major.
    auto notes = notesOf ({ { 60, 1 }, { 62, 1 }, { 64, 1 }, { 65, 1 }, { 67, 1 }, { 69, 1 }, { 71, 1 } });
    notes.push_back (note (66, 40.0, true));
    notes.push_back (note (61, 40.0, true));
    notes.push_back (note (66, 0.0));
    const auto key = guessKeyFromNotes (notes);
    ASSERT_TRUE (key.has_value());
    EXPECT_EQ (key->root, 0);
    EXPECT_EQ (key->scaleIndex, 0);
}

TEST (KeyGuess, TiesKeepTheLowerRootAndMajor)
{
    // Pitch classes a tritone apart score the same at r and r + 6 for every r: the lower one wins.
    for (int pc = 0; pc < 6; ++pc)
    {
        SCOPED_TRACE (pc);
        const auto key = guessKeyFromNotes (notesOf ({ { 60 + pc, 1 }, { 66 + pc, 1 } }));
        ASSERT_TRUE (key.has_value());
        EXPECT_LT (key->root, 6);
        // The same set started from its other half gives the same answer.
        const auto other = guessKeyFromNotes (notesOf ({ { 66 + pc, 1 }, { 72 + pc, 1 } }));
        ASSERT_TRUE (other.has_value());
        EXPECT_EQ (other->root, key->root);
        EXPECT_EQ (other->scaleIndex, key->scaleIndex);
    }
    // All twelve equally long: every score is 0, so the first candidate (C, major) stays.
    std::vector<NoteData> chromatic;
    for (int p = 60; p < 72; ++p)
        chromatic.push_back (note (p, 0.5));
    const auto key = guessKeyFromNotes (chromatic);
    ASSERT_TRUE (key.has_value());
    EXPECT_EQ (key->root, 0);
    EXPECT_EQ (key->scaleIndex, 0);
}
