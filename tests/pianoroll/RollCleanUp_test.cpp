// The roll's recorded-note clean-up on the notes it makes itself: a note drawn with the pointer is
// cleaned up as its press ends, inside the press's one undo step, and a sung take printed through
// the roll goes through the same clean-up with a sung take's vibrato capture. Counted through the
// clean-up's routines.

#include "pianoroll/RollRig.h"

#include "model/EditingTestSupport.h"

#include "pianoroll/voice/RollCleanUp.h"
#include "processor/midi/RecordedNoteCleanup.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
    using editing_test::pt;

    // The routines with the smoothing recorded: which notes it saw, and a mark it leaves on each.
    struct CountingRoutines
    {
        std::vector<int> smoothed;
        int captures = 0;
        double captureSwing = -1.0;
        TakeCleanup routines = TakeCleanup::standard();

        CountingRoutines()
        {
            const auto capture = routines.captureVibratoLfos;
            routines.captureVibratoLfos = [this, capture] (NoteData& n, const LfoCaptureParams& p)
            {
                ++captures;
                captureSwing = p.swing;
                return capture (n, p);
            };
            const auto smooth = routines.smoothRecordedCurve;
            routines.smoothRecordedCurve = [this, smooth] (NoteData& n, bool high, int mode, double grid, double s, double e, bool made)
            {
                smoothed.push_back (n.id);
                smooth (n, high, mode, grid, s, e, made);
                n.slidePoints = { pt (0.0, 0.9), pt (1.0, 0.9) };
            };
        }
    };
} // namespace

// A Pencil click draws a note; its release runs the clean-up once on that note, whose result is
// written into the note within the press's step (one Undo takes the note away). Pressing and
// releasing on the note again (a move that moves nothing) cleans up nothing.
TEST (RollCleanUp, ANoteDrawnWithThePointerIsCleanedUpAsItsPressEndsInsideItsStep)
{
    CountingRoutines counting;
    ScopedRollCleanupRoutines scope (counting.routines);
    rollrig::RollRig rig;
    rig.paint();
    const auto p = rig.at (4.1, 70);
    rig.press (p);
    EXPECT_TRUE (counting.smoothed.empty()) << "not before the release";
    rig.release (p);

    const auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (counting.smoothed, std::vector<int> { notes[0].id });
    EXPECT_EQ (notes[0].slidePoints, (std::vector<PitchPoint> { pt (0.0, 0.9), pt (1.0, 0.9) })) << "the clean-up's result is in the note";
    EXPECT_EQ (rig->getLocalNotes().front().slidePoints, notes[0].slidePoints) << "and in the roll's copy";
    EXPECT_EQ (rig.sequence.getUndoDepth(), 1) << "no step of its own";

    rig.paint();
    rig.press (rig.at (4.2, 70));
    rig.release (rig.at (4.2, 70));
    EXPECT_EQ (counting.smoothed.size(), 1u) << "a press on the note draws nothing to clean up";

    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNoteCount(), 0) << "one Undo takes the drawn note and its clean-up away";
}

// A sung phrase with vibrato printed through the roll: each note goes through the roll's clean-up,
// which captures the vibrato with a sung take's parameters, all within the print's one step.
TEST (RollCleanUp, ASungTakePrintedThroughTheRollGoesThroughItsCleanUp)
{
    CountingRoutines counting;
    ScopedRollCleanupRoutines scope (counting.routines);
    rollrig::RollRig rig;
    // 1.6 s sung on E4 with a half-semitone vibrato at 5.5 Hz, between quiet frames (5 ms each).
    std::vector<VoiceFrameIn> frames;
    for (int i = 0; i < 350; ++i)
    {
        const bool sung = i >= 10 && i < 330;
        VoiceFrameIn f;
        f.beat = i * 0.01;
        f.pitch = sung ? 64.0f + 0.5f * (float) std::sin (6.283185307179586 * 5.5 * (i - 10) * 0.005) : 0.0f;
        f.confidence = sung ? 0.9f : 0.0f;
        f.levelA = sung ? 0.2f : 0.001f;
        f.levelB = f.levelA * 1.5f;
        f.open = 0.25f;
        frames.push_back (f);
    }
    ASSERT_EQ (rig->printTakeToNotes (frames, TakePrintSettings {}), 1);
    const auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (counting.smoothed, std::vector<int> { notes[0].id });
    EXPECT_EQ (counting.captures, 1);
    EXPECT_DOUBLE_EQ (counting.captureSwing, RecordedNoteCleanup::captureParams (true).swing) << "a sung take's capture";
    EXPECT_EQ (notes[0].pitchLfos.size(), 1u) << "the vibrato became an LFO";
    EXPECT_EQ (rig.sequence.getUndoDepth(), 1);
}
