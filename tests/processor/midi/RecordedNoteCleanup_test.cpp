// The one clean-up of a freshly recorded note: which steps run by the record settings and the take
// kind, the parameters each take kind hands on, and the note written back once with its LFOs rendered.
#include "processor/midi/RecordedNoteCleanup.h"

#include "model/NoteSequence.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
    constexpr double twoPi = 6.283185307179586;

    // A recorded note whose curve holds 6.25 cycles of half-semitone vibrato over 0.8 of it, 400 points.
    NoteData vibratoNote()
    {
        NoteData note;
        note.noteNumber = 64;
        note.startBeat = 1.0;
        note.lengthBeats = 4.0;
        // Marks the note as a fresh take; the clean-up is expected to clear it.
        note.pendingSimplify = true;
        for (int i = 0; i < 400; ++i)
        {
            PitchPoint p;
            p.time = i / 399.0;
            // Starts a quarter cycle before a rising zero crossing, at -0.5. The cycle count stops
            // growing at time 0.8, where 6.25 + 0.75 = 7 whole cycles give 0, so the rest of the
            // note is held level at 0.
            p.value = 0.5 * std::sin (twoPi * (6.25 * std::min (1.0, p.time / 0.8) + 0.75));
            note.pitchPoints.push_back (p);
        }
        return note;
    }

    struct Calls
    {
        // How often each routine ran, and below it the parameters last handed over. The starting
        // values remain when a step is skipped.
        int capture = 0, smooth = 0, polish = 0;
        double swing = 0.0, snapFraction = -1.0, pitchStep = 0.0;
    };

    // The program's routines, each counted.
    RecordedNoteCleanup counted (Calls& calls)
    {
        RecordedNoteCleanup c;
        const auto real = TakeCleanup::standard();
        // Each wrapper counts, notes its parameters and then runs the real routine, so the later
        // steps work on a real result. The counters are held by reference, so the Calls object
        // must outlive the returned clean-up.
        c.routines.captureVibratoLfos = [&calls, real] (NoteData& n, const LfoCaptureParams& p)
        { return ++calls.capture, calls.swing = p.swing, real.captureVibratoLfos (n, p); };
        c.routines.smoothRecordedCurve = [&calls, real] (NoteData& n, bool hs, int mode, double grid, double s, double ls, bool lfos)
        { ++calls.smooth, real.smoothRecordedCurve (n, hs, mode, grid, s, ls, lfos); };
        c.routines.polishPitchCurve = [&calls, real] (NoteData& n, const TakePolishParams& p)
        { ++calls.polish, calls.snapFraction = p.snapFraction, calls.pitchStep = p.pitchStep, real.polishPitchCurve (n, p); };
        return c;
    }
} // namespace

TEST (RecordedNoteCleanup, TheRecordSettingsAndTheTakeKindChooseTheSteps)
{
    struct Case
    {
        const char* what;
        // Capture needs both the record setting and the caller's permission; either one being
        // false skips it.
        bool captureSetting, allow, sung;
        int mode;
        double strength;
        int capture, polish;
        double swing, snapFraction;
    };
    // The polish runs only in mode 0 and from a strength of 0.999 on. A sung take changes the
    // parameters, not the choice of steps: its capture asks for a swing of 0.2 instead of 0.12,
    // and its snap fraction is 0.
    const Case cases[] = {
        {"instrument take at full strength", true, true, false, 0, 1.0, 1, 1, 0.12, 0.35},
        {"sung take: the stricter capture, no pull onto the grid", true, true, true, 0, 1.0, 1, 1, 0.2, 0.0},
        {"recordCaptureLFOs off", false, true, false, 0, 1.0, 0, 1, 0.0, 0.35},
        {"capture not allowed by the caller", true, false, true, 0, 1.0, 0, 1, 0.0, 0.0},
        {"strength 0.998: no polish", true, true, false, 0, 0.998, 1, 0, 0.12, -1.0},
        {"strength 0.999 runs it", true, true, false, 0, 0.999, 1, 1, 0.12, 0.35},
        {"geometric mode: no polish", true, true, false, 1, 1.0, 1, 0, 0.12, -1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NoteSequence sequence;
        // A new sequence and note for each row, since the clean-up changes the note and clears its
        // fresh mark.
        const int id = sequence.insertNote (vibratoNote());
        Calls calls;
        auto cleanup = counted (calls);
        cleanup.settings.captureLfos = c.captureSetting;
        cleanup.settings.simplifyMode = c.mode;
        cleanup.settings.strength = c.strength;
        // Asked through a function instead of stored as a number. The 0.5 differs from the 0.0
        // that Calls starts with, so the check below cannot pass by accident.
        cleanup.pitchStepSemitones = [] { return 0.5; };
        cleanUpRecordedNote (sequence, id, c.sung, c.allow, cleanup);
        EXPECT_EQ (calls.capture, c.capture);
        EXPECT_EQ (calls.smooth, 1) << "smoothing always runs";
        EXPECT_EQ (calls.polish, c.polish);
        // A skipped step leaves no parameters behind, so they are compared only if it ran.
        if (c.capture > 0)
        {
            EXPECT_DOUBLE_EQ (calls.swing, c.swing);
        }
        if (c.polish > 0)
        {
            EXPECT_DOUBLE_EQ (calls.snapFraction, c.snapFraction);
            EXPECT_DOUBLE_EQ (calls.pitchStep, 0.5) << "the roll's pitch grid reaches the polish";
        }
    }
}

TEST (RecordedNoteCleanup, WithoutLfoCaptureTheCurveIsStillSmoothedAndTheNoteWrittenOnce)
{
    for (const bool capture : {true, false})
    {
        SCOPED_TRACE (capture ? "capture on" : "capture off");
        NoteSequence sequence;
        const int id = sequence.insertNote (vibratoNote());
        // Taken after the insert, so that the insert's own changes are not counted against the
        // clean-up.
        const int depth = sequence.getUndoDepth();
        const auto version = sequence.getVersion();
        RecordedNoteCleanup cleanup;
        cleanup.settings.captureLfos = capture;
        cleanup.settings.simplifyMode = 0;
        // Below the polish limit, so only the capture and the smoothing can change the curve.
        cleanup.settings.strength = 0.5;
        const int lfos = cleanUpRecordedNote (sequence, id, false, true, cleanup);
        // A copy of the note as it stands in the sequence after the clean-up, so the checks cover
        // what was written back.
        const auto note = *sequence.findNote (id);
        EXPECT_EQ (sequence.getVersion(), version + 1) << "one publish";
        EXPECT_EQ (sequence.getUndoDepth(), depth) << "no undo step of its own";
        EXPECT_FALSE (note.pendingSimplify);
        // The return value is the number of LFOs now on the note, and it must agree with the
        // stored note.
        EXPECT_EQ ((int) note.pitchLfos.size(), lfos);
        if (capture)
        {
            ASSERT_GE (lfos, 1) << "the steady vibrato becomes an LFO";
            EXPECT_FALSE (note.pitchLfos.front().generatedPoints.empty()) << "rendered over the curve";
        }
        else
            EXPECT_EQ (lfos, 0);
        EXPECT_LT (note.pitchPoints.size(), 400u) << "the recorded curve was smoothed";
    }
    // An id that is not in the sequence is not an error; the call returns 0 LFOs.
    NoteSequence empty;
    EXPECT_EQ (cleanUpRecordedNote (empty, 7, false, true, RecordedNoteCleanup{}), 0) << "no note, nothing";
}
