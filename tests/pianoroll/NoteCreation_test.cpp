/*
 * Checks the steps behind drawing a note: whether a spot is already covered, how long the note is,
 * and how it is created. Coverage is tested as a table over one fixed set of notes. Creation is
 * tested with finishers that only record their calls, so their order and the single undo step can
 * be seen without the real ones.
 */
#include "pianoroll/mouse/NoteCreation.h"

#include <gtest/gtest.h>

using namespace quillotone;

// Each row of the table asks about one pitch and beat on a grid of the given divisions per octave.
TEST (NoteCreation, CoverageFollowsPitchStepSpanAndBend)
{
    NoteSequence seq;
    const int plain = seq.addNote (60, 2.0, 1.0);
    const int bent = seq.addNote (70, 0.0, 4.0);
    seq.setPitchPoints (bent, {{0.0, 0.0}, {1.0, 4.0}}); // +1 semitone at beat 1, +2 at beat 2
    const int ghost = seq.addNote (80, 0.0, 4.0);
    seq.setGhosted (ghost, true);
    (void) plain;
    const auto notes = seq.getNotes();

    // The tolerance is half a grid step. Pitch 60.4 is 0.4 from note 60: inside 0.5 on 12
    // divisions, outside 6 / 19 (about 0.316) on 19. A note's span includes its start but not its
    // end. The bent note is at 70.5 at beat 0.5 and at 73 at beat 3.
    struct
    {
        const char* name;
        double pitch, beat;
        int divisions;
        bool covered;
    } cases[] = {
        {"inside", 60, 2.5, 12, true},
        {"at its start", 60, 2.0, 12, true},
        {"at its end", 60, 3.0, 12, false},
        {"next row", 61, 2.5, 12, false},
        {"within half a step", 60.4, 2.5, 12, true},
        {"19-EDO step is narrower", 60.4, 2.5, 19, false},
        {"curve within a semitone there", 70, 0.5, 12, true},
        {"curve bent away there", 70, 3.0, 12, false},
        {"ghosted notes never cover", 80, 1.0, 12, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (create::isCoveredByNote (notes, c.pitch, c.beat, c.divisions), c.covered) << c.name;
}

TEST (NoteCreation, OneUndoStepRemovesTheDrawnNote)
{
    NoteSequence seq;
    seq.addNote (40, 0.0, 1.0);
    const auto before = seq.getNotes();
    std::vector<std::string> order;
    create::Finishers finishers;
    finishers.mpeDefaults = [&] (int) { order.push_back ("mpe"); };
    finishers.noteDefaults = [&] (int) { order.push_back ("defaults"); };
    // The row colour finisher is also given the note number, which must be the rounded 61 and not
    // the fractional pitch asked for.
    finishers.rowColour = [&] (int, int n)
    {
        order.push_back ("row");
        EXPECT_EQ (n, 61);
    };
    finishers.scaleLock = [&] (int) { order.push_back ("scale"); };

    create::NewNote request;
    request.beat = 2.0;
    request.pitch = 60.0 + 12.0 / 19.0 * 2.0; // two 19-EDO steps up: 61.26
    request.edo = true;
    request.lastUsedLength = 0.5;
    const int id = create::createNote (seq, request, finishers);
    const auto n = seq.findNote (id);
    ASSERT_TRUE (n);
    EXPECT_EQ (n->noteNumber, 61);
    // The nearest whole note takes the pitch and microPitch keeps the rest, here about 0.263
    // semitone.
    EXPECT_NEAR (n->microPitch, request.pitch - 61.0, 1e-9);
    EXPECT_DOUBLE_EQ (n->lengthBeats, 0.5);
    EXPECT_EQ (order, (std::vector<std::string>{"mpe", "defaults", "row", "scale"}));

    seq.undo();
    EXPECT_EQ (seq.getNotes(), before);
}

TEST (NoteCreation, DrawnLengthIsAtLeastOneThirtySecond)
{
    // One thirty-second is 1 / 32 = 0.03125, and anything shorter is raised to it.
    EXPECT_DOUBLE_EQ (create::drawnLength (false, 0.001), 0.03125);
    EXPECT_DOUBLE_EQ (create::drawnLength (false, 2.0), 2.0);
    // With the flag set the length passed in is ignored, and even 2.0 gives the shortest note.
    EXPECT_DOUBLE_EQ (create::drawnLength (true, 2.0), 0.03125);
}
