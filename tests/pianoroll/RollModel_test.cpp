#include "pianoroll/RollRig.h"
#include "pianoroll/core/RollModel.h"

#include <gtest/gtest.h>

using quillotone::RollModel;

TEST (RollModel, CopiesOnlyWhenTheVersionMoves)
{
    NoteSequence sequence;
    RollModel model;
    EXPECT_TRUE (model.resyncFromSequence (sequence)); // the first call always copies
    EXPECT_TRUE (model.localNotes.empty());
    EXPECT_EQ (model.pitchesInUse[0] | model.pitchesInUse[1], 0u);
    EXPECT_FALSE (model.resyncFromSequence (sequence));
    EXPECT_EQ (model.copies, 1);

    const int id = sequence.addNote (64, 1.0, 2.0);
    EXPECT_TRUE (model.resyncFromSequence (sequence));
    EXPECT_FALSE (model.resyncFromSequence (sequence));
    EXPECT_EQ (model.copies, 2);
    ASSERT_EQ (model.localNotes.size(), 1u);
    EXPECT_TRUE (model.isPitchInUse (64));

    sequence.removeNote (id); // deleting the last note empties the copies and the set
    model.resyncFromSequence (sequence);
    EXPECT_TRUE (model.localNotes.empty());
    EXPECT_FALSE (model.isPitchInUse (64));
}

TEST (RollModel, PitchesInUseCoverMicroPitchAndCurves)
{
    struct Case
    {
        int note;
        double micro;
        std::vector<double> points;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        { 60, 0.5, {}, { 60, 61 } },           // 60.5 rounds away from zero
        { 60, 0.0, { -0.4 }, { 60 } },         // −0.4 rounds back to 60
        { 60, 0.0, { 2.0, -1.5 }, { 59, 60, 62 } }, // 58.5 rounds up to 59
        { 127, 0.0, { 12.0 }, { 127 } },       // clamped, never bit 139
        { 0, 0.0, { -5.0 }, { 0 } },
        { 64, -0.5, {}, { 64 } },               // 63.5 rounds away from zero, to 64
        { 64, -0.3, { -0.3 }, { 63, 64 } },
    };
    for (const auto& c : cases)
    {
        NoteSequence sequence;
        NoteData n;
        n.noteNumber = c.note;
        n.microPitch = c.micro;
        for (double v : c.points)
        {
            PitchPoint p;
            p.time = 0.5;
            p.value = v;
            n.pitchPoints.push_back (p);
        }
        sequence.setNotes ({ n });
        RollModel model;
        model.resyncFromSequence (sequence);
        std::vector<int> inUse;
        for (int i = 0; i < 128; ++i)
            if (model.isPitchInUse (i))
                inUse.push_back (i);
        EXPECT_EQ (inUse, c.expected) << c.note << " " << c.micro;
    }
}

TEST (RollModel, TheRollReadsItsCopiesNotTheSequence)
{
    rollrig::RollRig rig;
    rig.addNote (60, 0.0, 1.0);
    EXPECT_TRUE (rig->getLocalNotes().empty()); // not yet: the copy waits for a resync
    rig.tick();
    ASSERT_EQ (rig->getLocalNotes().size(), 1u);
    EXPECT_EQ (rig->getLocalNotes()[0].noteNumber, 60);
}

// The copies are refreshed note by note: every kind of edit leaves them equal to the sequence's
// notes, in order, also when another sequence's notes come in.
TEST (RollModel, CopiesMatchTheSequenceAfterEditsInsertionsRemovalsAndUndo)
{
    NoteSequence sequence;
    RollModel model;
    std::vector<int> ids;
    for (int i = 0; i < 300; ++i)
        ids.push_back (sequence.addNote (40 + i % 40, i * 0.5, 0.25));
    model.resyncFromSequence (sequence);

    const auto same = [&] (NoteSequence& s)
    {
        const auto notes = s.getNotes();
        ASSERT_EQ (model.localNotes.size(), notes.size());
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (model.localNotes[i].id, notes[i].id) << i;
            EXPECT_EQ (model.localNotes[i].noteNumber, notes[i].noteNumber) << i;
            EXPECT_DOUBLE_EQ (model.localNotes[i].startBeat, notes[i].startBeat) << i;
            EXPECT_EQ (model.localNotes[i].pitchPoints.size(), notes[i].pitchPoints.size()) << i;
        }
    };
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"one note moved", [&] { sequence.moveNote (ids[150], 90, 3.0); }},
        {"a curve added", [&] { sequence.setPitchPoints (ids[10], {{0.0, 0.0}, {1.0, 2.0}}); }},
        {"a note removed from the middle", [&] { sequence.pushUndoState(); sequence.removeNote (ids[100]); }},
        {"undo", [&] { sequence.undo(); }},
        {"a note appended", [&] { sequence.addNote (100, 1.0, 1.0); }},
        {"every note replaced", [&] { sequence.setNotes ({NoteData{}}); }},
    };
    for (const auto& [what, edit] : edits)
    {
        SCOPED_TRACE (what);
        edit();
        EXPECT_TRUE (model.resyncFromSequence (sequence));
        same (sequence);
    }

    NoteSequence other;
    other.addNote (70, 0.0, 1.0);
    model.resyncFromSequence (other);
    same (other);
}
