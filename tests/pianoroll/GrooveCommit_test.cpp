// The Groove dialog's apply (Bake / Keep live), cancel and live-preview toggle on a real sequence.

#include "model/NoteSequence.h"
#include "model/RunningGroove.h"
#include "pianoroll/core/GrooveCommit.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
// The groove commit functions are run on a real sequence without a roll or a dialog. Session holds
// the notes, the kept originals and the groove settings, and its target ties them together, so
// what the functions change shows up in the Session's own members. The constructor begins the
// session; a test may then switch scope and preview as often as it likes, and ends with one commit
// or cancel. The helper here supplies full swing on sixteenths with full accent.
GrooveSettings swung (float strength = 1.0f)
{
    GrooveSettings g;
    g.running = true;
    g.division = 4;
    g.swing = 1.0f;
    g.strength = strength;
    g.velocityAccent = 1.0f;
    return g;
}

// The target is bound to the members declared above it, so it must stay after them, and a Session
// must not be copied: the copy's target would still point at the first one's members.
struct Session
{
    NoteSequence sequence;
    DialogOriginals kept;
    GrooveSession session;
    GrooveSettings running, before;
    GrooveCommitTarget target { sequence, kept, session, running, before };

    // Four sixteenths of one beat, velocity 100 (the selection scope), and one note outside it.
    // `runningBefore`: a running groove with swing 0.5 when the dialog opens, the notes sitting in it.
    explicit Session (bool runningBefore = false)
    {
        for (int i = 0; i < 4; ++i)
            ids.push_back (sequence.addNote (60 + i, 0.25 * i, 0.25));
        outsideId = sequence.addNote (72, 2.25, 0.25);
        running.running = runningBefore;
        running.swing = 0.5f;
        auto all = sequence.getNotes();
        std::vector<NoteData> notes (all.begin(), all.end());
        if (runningBefore)
        {
            // The groove is applied to copies, which are then written back under their own ids, so
            // the session starts from the same positions that the sequence holds.
            applyRunningGrooveToNotes (notes, running, false);
            for (const auto& n : notes)
                sequence.replaceNote (n.id, n);
        }
        // All five notes are handed over but just the four sixteenths are named as the selection,
        // so the fifth shows whether a scope is respected.
        beginGrooveSession (target, notes, std::set<int> (ids.begin(), ids.end()));
    }
    // The result refers into the notes member, which the next call replaces, so read what you need
    // before calling again. An unknown id throws.
    const NoteData& note (int id)
    {
        notes = sequence.getNotes();
        for (const auto& n : notes)
            if (n.id == id)
                return n;
        throw std::runtime_error ("no note");
    }
    std::vector<int> ids;
    int outsideId = -1;
    NoteSequence::NoteList notes;
};
} // namespace

TEST (GrooveCommit, GroovingACopyFollowsAccentTimingAndEndFollow)
{
    std::vector<NoteData> notes (2);
    notes[0].startBeat = 0.0;
    notes[1].startBeat = 0.25;
    for (auto& n : notes)
        n.lengthBeats = 0.25, n.velocity = 110;
    // Inactive at strength 0.00005: nothing at all changes.
    const auto same = grooveNoteCopies (notes, swung (0.00005f));
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ (same[i].startBeat, notes[i].startBeat);
        EXPECT_EQ (same[i].lengthBeats, notes[i].lengthBeats);
        EXPECT_EQ (same[i].velocity, notes[i].velocity);
    }
    auto g = swung();
    const auto grooved = grooveNoteCopies (notes, g);
    EXPECT_EQ (grooved[0].velocity, 110) << "the first sixteenth keeps its velocity";
    EXPECT_EQ (grooved[1].velocity, 127) << "+28 on the second, capped";
    EXPECT_DOUBLE_EQ (grooved[0].startBeat, 0.0);
    EXPECT_GT (grooved[1].startBeat, 0.25);
    EXPECT_DOUBLE_EQ (grooved[1].lengthBeats, 0.25) << "END follow 1 keeps the length";
    g.endFollow = 0.0f;
    // The start moves from 0.25 to about 0.333 while the end stays at 0.5, so the length shrinks
    // from 0.25 to about 0.167.
    const auto endKept = grooveNoteCopies (notes, g);
    EXPECT_NEAR (endKept[1].startBeat + endKept[1].lengthBeats, 0.5, 1e-9) << "END follow 0 keeps the end";
}

TEST (GrooveCommit, CommitsLeaveTheRunningGrooveTheScopeAndButtonDecide)
{
    const struct { bool selection, keep; bool runningAfter; float swingAfter; bool outsideMoves; } cases[] = {
        { false, false, false, 0.0f, true }, // Bake: the notes keep the feel, the grid goes straight
        { false, true, true, 1.0f, true },   // Keep live: the dialog's groove runs
        { true, true, true, 0.5f, false },   // selection "Apply": the groove from before runs again
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "selection " << c.selection << " keep " << c.keep);
        Session s (true);
        // Taken after the setup, whose edits may add undo steps of their own; the preview and
        // commit together must add exactly one.
        const int depth = s.sequence.getUndoDepth();
        const double outsideBefore = s.note (s.outsideId).startBeat;
        if (c.selection)
            setGrooveScope (s.target, true, nullptr);
        previewGrooveSession (s.target, swung());
        commitGrooveSession (s.target, swung(), c.keep);
        EXPECT_EQ (s.running.running, c.runningAfter);
        EXPECT_FLOAT_EQ (s.running.swing, c.swingAfter);
        // The sequence and the session each hold a running groove, and the two must agree after
        // every way of committing.
        EXPECT_EQ (s.sequence.getRunningGroove().active, s.running.isActive());
        EXPECT_EQ (s.sequence.getUndoDepth(), depth + 1) << "one undo step for all the notes";
        // (Straight time comes back through the groove's inverse, to within its bisection.)
        EXPECT_NEAR (s.note (s.ids[1]).startBeat, 0.25 + 1.0 / 12.0, 1e-6) << "grooved from straight time";
        // The accent adds 28 to the velocity of 100, and 128 is capped at 127.
        EXPECT_EQ (s.note (s.ids[1]).velocity, 127);
        // Beat 2.25 is an off sixteenth like the second note, so it moves whenever the whole track
        // is in scope and stays put under a selection.
        EXPECT_EQ (std::abs (s.note (s.outsideId).startBeat - outsideBefore) > 1e-6, c.outsideMoves);
        EXPECT_FALSE (s.kept.grooveKept);
        EXPECT_TRUE (s.kept.groove.empty());
        // Undo takes every grooved note back at once, to where it sat before the dialog.
        s.sequence.undo();
        // Half the swing gives half the shift: 0.5 / 12 is about 0.042, so undo takes the note
        // from about 0.333 back to about 0.292, not to the straight 0.25.
        EXPECT_NEAR (s.note (s.ids[1]).startBeat, 0.25 + 0.5 / 12.0, 1e-6);
        EXPECT_DOUBLE_EQ (s.note (s.ids[0]).startBeat, 0.0);
    }
}

TEST (GrooveCommit, CancelAfterPreviewsRestoresEveryNoteAndTheGroove)
{
    Session s (true);
    const auto original = s.sequence.getNotes();
    previewGrooveSession (s.target, swung());
    // The scope narrows to the selection and widens again between previews, so cancel has to
    // restore the notes whichever scope last touched them.
    setGrooveScope (s.target, true, nullptr);
    previewGrooveSession (s.target, swung (0.5f));
    setGrooveScope (s.target, false, nullptr);
    previewGrooveSession (s.target, swung());
    // Without this check, previews that moved nothing would let the restore below pass for no
    // reason.
    ASSERT_NE (s.note (s.ids[1]).startBeat, original[1].startBeat) << "the preview moved the notes";
    EXPECT_TRUE (s.running.isActive());
    // Read after the previews, so the comparison below is about cancel alone.
    const int depth = s.sequence.getUndoDepth();
    cancelGrooveSession (s.target);
    const auto after = s.sequence.getNotes();
    ASSERT_EQ (after.size(), original.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ (after[i], original[i]);
    EXPECT_EQ (s.running, s.before);
    EXPECT_FLOAT_EQ (s.running.swing, 0.5f);
    EXPECT_EQ (s.sequence.getUndoDepth(), depth) << "cancel records nothing";
    EXPECT_FALSE (s.kept.grooveKept);
}
