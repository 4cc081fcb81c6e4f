// The Groove dialog's apply (Bake / Keep live), cancel and live-preview toggle on a real sequence.

#include "model/NoteSequence.h"
#include "pianoroll/core/GrooveCommit.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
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

struct Session
{
    NoteSequence sequence;
    DialogOriginals kept;
    GrooveSession session;
    GrooveSettings running, before;
    GrooveCommitTarget target { sequence, kept, session, running, before };

    // Four sixteenths of one beat, velocity 100, and one note outside the selection.
    explicit Session (bool livePreview, bool runningBefore = true)
    {
        for (int i = 0; i < 4; ++i)
            sequence.addNote (60 + i, 0.25 * i, 0.25);
        outsideId = sequence.addNote (72, 2.25, 0.25);
        before.running = runningBefore;
        before.swing = 0.5f;
        running = before;
        auto notes = sequence.getNotes();
        notes.pop_back();
        for (const auto& n : notes)
            ids.push_back (n.id);
        beginGrooveSession (target, notes, livePreview);
    }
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
    const auto endKept = grooveNoteCopies (notes, g);
    EXPECT_NEAR (endKept[1].startBeat + endKept[1].lengthBeats, 0.5, 1e-9) << "END follow 0 keeps the end";
}

TEST (GrooveCommit, BakeAndKeepLeaveTheRunningGrooveThePreviewDecides)
{
    const struct { bool preview, keep; bool runningAfter; float swingAfter; } cases[] = {
        { false, false, false, 0.0f }, // Bake: the grid goes straight
        { false, true, true, 1.0f },   // Keep live: the dialog's groove runs
        { true, false, true, 0.5f },   // with the preview on both leave the groove from before
        { true, true, true, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "preview " << c.preview << " keep " << c.keep);
        Session s (c.preview);
        const int depth = s.sequence.getUndoDepth();
        if (c.preview)
            previewGrooveSession (s.target, swung());
        applyGrooveSession (s.target, swung(), c.keep);
        EXPECT_EQ (s.running.running, c.runningAfter);
        EXPECT_FLOAT_EQ (s.running.swing, c.swingAfter);
        EXPECT_EQ (s.sequence.getRunningGroove().active, s.running.isActive());
        EXPECT_EQ (s.sequence.getUndoDepth(), depth + 1) << "one undo step for all four notes";
        EXPECT_GT (s.note (s.ids[1]).startBeat, 0.25);
        EXPECT_EQ (s.note (s.ids[1]).velocity, 127);
        EXPECT_GT (s.note (s.ids[3]).startBeat, 0.75);
        EXPECT_DOUBLE_EQ (s.note (s.outsideId).startBeat, 2.25) << "an unselected note stays";
        EXPECT_FALSE (s.kept.grooveKept);
        EXPECT_TRUE (s.kept.groove.empty());
        // Undo takes every grooved note back at once.
        s.sequence.undo();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_DOUBLE_EQ (s.note (s.ids[(size_t) i]).startBeat, 0.25 * i);
            EXPECT_EQ (s.note (s.ids[(size_t) i]).velocity, 100);
        }
    }
}

TEST (GrooveCommit, CancelAfterPreviewingRestoresEveryNoteAndTheGroove)
{
    Session s (true);
    const auto original = s.sequence.getNotes();
    setGrooveLivePreview (s.target, true, nullptr);
    previewGrooveSession (s.target, swung());
    ASSERT_GT (s.note (s.ids[1]).startBeat, 0.25) << "the preview moved the notes";
    s.running = swung(); // whatever ran meanwhile
    const int depth = s.sequence.getUndoDepth();
    cancelGrooveSession (s.target);
    const auto after = s.sequence.getNotes();
    ASSERT_EQ (after.size(), original.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_EQ (after[i].id, original[i].id);
        EXPECT_EQ (after[i].startBeat, original[i].startBeat);
        EXPECT_EQ (after[i].lengthBeats, original[i].lengthBeats);
        EXPECT_EQ (after[i].velocity, original[i].velocity);
    }
    EXPECT_EQ (s.running, s.before);
    EXPECT_EQ (s.sequence.getUndoDepth(), depth) << "cancel records nothing";
    EXPECT_FALSE (s.kept.grooveKept);

    // Turning the preview off puts the kept notes back before anything else; on, it previews.
    Session t (false);
    setGrooveLivePreview (t.target, true, &t.running);
    const auto g = swung();
    setGrooveLivePreview (t.target, true, &g);
    EXPECT_GT (t.note (t.ids[1]).startBeat, 0.25);
    setGrooveLivePreview (t.target, false, &g);
    EXPECT_DOUBLE_EQ (t.note (t.ids[1]).startBeat, 0.25);
}
