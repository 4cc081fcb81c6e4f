#include "pianoroll/RollRig.h"
#include "pianoroll/core/RollModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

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

// The interval index over time finds exactly the notes a scan would: random notes, a few of them
// very long, with zero and negative lengths, starts that are not finite and repeated ids, asked
// over random spans, reversed ones and spans that are not numbers.
TEST (RollModel, TheTimeIndexFindsWhatAScanFinds)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> start (-8.0, 200.0), length (0.0, 3.0), span (0.0, 20.0);
    NoteSequence::NoteList notes;
    for (int i = 0; i < 2000; ++i)
    {
        NoteData n;
        n.id = i % 1900; // some ids twice
        n.startBeat = start (rng);
        n.lengthBeats = i % 97 == 0 ? 150.0 : i % 31 == 0 ? 0.0 : i % 53 == 0 ? -1.0 : length (rng);
        if (i % 401 == 0)
            n.startBeat = i % 2 == 0 ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
        notes.push_back (n);
    }
    quillotone::NoteTimeIndex index;
    index.rebuild (notes);
    const auto scan = [&] (double from, double to) {
        std::vector<std::uint32_t> found;
        for (std::size_t i = 0; i < notes.size(); ++i)
        {
            const auto& n = notes[i];
            const double end = n.startBeat + std::max (0.0, n.lengthBeats);
            if (!std::isfinite (n.startBeat) || !std::isfinite (end) || !(from <= to) || (n.startBeat <= to && end >= from))
                found.push_back ((std::uint32_t) i);
        }
        return found;
    };
    std::vector<std::uint32_t> found;
    for (int q = 0; q < 300; ++q)
    {
        // Reversed spans, short ones, and wide ones that meet most of the notes.
        const double from = start (rng), to = q % 10 == 0 ? from - 1.0 : q % 3 == 0 ? from + 60.0 + 3.0 * span (rng) : from + span (rng);
        index.collect (from, to, found);
        ASSERT_EQ (found, scan (from, to)) << from << " .. " << to;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    index.collect (nan, 4.0, found);
    EXPECT_EQ (found.size(), notes.size()) << "a span that is not one gives every note";
    index.collect (1.0e9, 2.0e9, found);
    EXPECT_EQ (found, scan (1.0e9, 2.0e9)) << "past every note: only the ones without a place";

    std::vector<std::uint32_t> ids;
    index.appendIndexesOf (5, ids);
    EXPECT_EQ (ids, (std::vector<std::uint32_t> {5, 1905}));
    ids.clear();
    index.appendIndexesOf (4000, ids);
    EXPECT_TRUE (ids.empty());
    EXPECT_EQ (index.firstIndexOf (5), 5);
    EXPECT_EQ (index.firstIndexOf (1899), 1899);
    EXPECT_EQ (index.firstIndexOf (4000), -1);
}

// The roll's copies carry their index: taken again after an edit, the index follows the notes.
TEST (RollModel, TheTimeIndexFollowsTheCopies)
{
    NoteSequence sequence;
    RollModel model;
    const int a = sequence.addNote (60, 0.0, 1.0);
    sequence.addNote (62, 10.0, 1.0);
    model.resyncFromSequence (sequence);
    std::vector<std::uint32_t> found;
    model.timeIndex().collect (0.5, 0.6, found);
    EXPECT_EQ (found, std::vector<std::uint32_t> {0});

    sequence.moveNote (a, 60, 20.0);
    model.resyncFromSequence (sequence);
    model.timeIndex().collect (0.5, 0.6, found);
    EXPECT_TRUE (found.empty()) << "the moved note left the span";
    model.timeIndex().collect (19.0, 21.0, found);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (model.localNotes[found[0]].id, a);
}
