// Printing analysed voice frames into notes: segmentation at dips and gaps, the pitch track's jump
// rule, auto-tune, the note's centre past a scoop, velocity, curves and the one undo step.

#include "voice/TakePrint.h"

#include "processor/midi/RecordedNoteCleanup.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

namespace
{
    // At 120 BPM a beat lasts 500 ms, so limits given in milliseconds turn into frame counts by
    // dividing by 5: 120 ms is 24 frames. Expected starts and lengths below are frame counts times
    // this step.
    constexpr double dt = 0.01; // beats per frame: 5 ms at 120 BPM

    // Builds a take by chaining runs of equal frames, which lie end to end in time. A chain
    // usually starts on a temporary, so callers copy the vector out or use it within the same
    // expression; a reference kept to it would dangle.
    struct Frames
    {
        std::vector<VoiceFrameIn> v;
        Frames& add (int count, float pitch, float level = 0.2f, float confidence = 0.9f)
        {
            for (int i = 0; i < count; ++i)
            {
                VoiceFrameIn f;
                // The index is read before the push, so the first frame sits at beat 0 and frame n
                // at n * dt, across however many calls built the take.
                f.beat = (double)v.size() * dt;
                f.pitch = pitch;
                f.confidence = confidence;
                f.levelA = level;
                // The two levels differ on purpose: the velocity check expects the value computed
                // from levelA, while the voiced tests further down set levelB alone.
                f.levelB = level * 1.5f;
                f.open = 0.25f;
                v.push_back (f);
            }
            return *this;
        }
        // Silence still occupies time. Pitch 0 and confidence 0 fail the voiced test, and the
        // level is 200 times below the default of add.
        Frames& quiet (int count) { return add (count, 0.0f, 0.001f, 0.0f); }
    };

    // Prints into a new sequence each time, so no notes carry over between calls. The notes are
    // returned as a sorted copy, which lets tests index them by time without relying on the order
    // the sequence holds them in.
    NoteSequence::NoteList print (const std::vector<VoiceFrameIn>& frames, const TakePrintSettings& s, int* count = nullptr)
    {
        NoteSequence sequence;
        const int made = printTakeToNotes (sequence, frames, s);
        if (count != nullptr)
            *count = made;
        auto notes = sequence.getNotes();
        std::sort (notes.begin(), notes.end(), [] (auto& a, auto& b) { return a.startBeat < b.startBeat; });
        return notes;
    }
} // namespace

TEST (TakePrint, TooFewFramesOrTimesThatNeverIncreaseMakeNothing)
{
    TakePrintSettings s;
    EXPECT_TRUE (print (Frames().add (3, 60.0f).v, s).empty());
    // Fifty frames are plenty for a note; here it is the shared beat that leaves no time step to
    // work with.
    auto still = Frames().add (50, 60.0f).v;
    for (auto& f : still)
        f.beat = 1.0;
    EXPECT_TRUE (print (still, s).empty());
}

TEST (TakePrint, APhraseBecomesOneNoteAsOneUndoStep)
{
    NoteSequence sequence;
    TakePrintSettings s;
    // Ten quiet frames put the onset at 0.10 and sixty voiced ones give the length of 0.60. The
    // sixty quiet frames after them last 300 ms, well past the 120 ms a note may bridge, and must
    // not be added to the length.
    const auto frames = Frames().quiet (10).add (60, 62.0f).quiet (60).v;
    EXPECT_EQ (printTakeToNotes (sequence, frames, s), 1);
    const auto notes = sequence.getNotes();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].noteNumber, 62);
    EXPECT_NEAR (notes[0].startBeat, 0.10, 1.0e-9);
    EXPECT_NEAR (notes[0].lengthBeats, 0.60, 1.0e-9);
    // rms 0.2 is -14 dB: (−14 + 34) / 26 of the range above velocity 25.
    EXPECT_EQ (notes[0].velocity, (int)(((20.0 * std::log10 (0.2) + 34.0) / 26.0) * 102.0 + 25.0));
    EXPECT_TRUE (notes[0].pressureEdited);
    EXPECT_TRUE (notes[0].slideEdited);
    EXPECT_NEAR (notes[0].slidePoints.front().value, 0.25, 1.0e-6) << "timbre as slide without a slide route";
    EXPECT_FALSE (notes[0].panEdited) << "no pan route: the default pan stays";
    ASSERT_EQ (notes[0].panPoints.size(), 2u);
    EXPECT_DOUBLE_EQ (notes[0].panPoints[0].value, 0.5);
    ASSERT_TRUE (sequence.canUndo());
    sequence.undo();
    EXPECT_TRUE (sequence.getNotes().empty()) << "one undo takes the whole print away";
}

TEST (TakePrint, ADipAndAFreshAttackSplitTheNote)
{
    TakePrintSettings s;
    // Loud, a dip below 30% of the envelope, then a fresh attack above 45%.
    const auto frames = Frames().add (40, 60.0f, 0.3f).add (1, 60.0f, 0.06f).add (1, 60.0f, 0.05f).add (1, 60.0f, 0.04f)
                            .add (40, 60.0f, 0.3f).quiet (40).v;
    // Against an envelope of 0.3 the limits are 0.09 and 0.135. Frames 40 to 42, at 0.06 down to
    // 0.04, fall below the first, and frame 43 is back at 0.3, above the second, so the second
    // note starts there.
    const auto notes = print (frames, s);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_NEAR (notes[0].startBeat + notes[0].lengthBeats, 43 * dt, 1.0e-9) << "the first ends after the dip's last frame";
    EXPECT_NEAR (notes[1].startBeat, 43 * dt, 1.0e-9);
    // A short gap below the gate (under 120 ms) keeps one note; a long one ends it.
    EXPECT_EQ (print (Frames().add (40, 60.0f).quiet (20).add (40, 60.0f).v, s).size(), 1u);
    // The 20 quiet frames before were 100 ms and were bridged; these 30 are 150 ms, past the 120
    // ms limit.
    EXPECT_EQ (print (Frames().add (40, 60.0f).quiet (30).add (40, 60.0f).v, s).size(), 2u);
}

TEST (TakePrint, OneOctaveFrameIsIgnoredThreeStrongFramesMoveThePitch)
{
    TakePrintSettings s;
    s.roll.pitchTolerance = 0.05;
    auto blip = Frames().add (30, 60.0f).add (1, 72.0f).add (30, 60.0f).v;
    auto notes = print (blip, s);
    ASSERT_EQ (notes.size(), 1u);
    for (const auto& p : notes[0].pitchPoints)
        EXPECT_NEAR (p.value, 0.0, 1.0e-9) << "the single frame never reached the curve";

    // Forty frames at the new pitch are far more than the three needed, so the pitch track has to
    // move, yet the level never dips and the phrase stays one note.
    auto jump = Frames().add (30, 60.0f).add (40, 72.0f).v;
    notes = print (jump, s);
    ASSERT_EQ (notes.size(), 1u);
    double highest = -100.0;
    for (const auto& p : notes[0].pitchPoints)
        highest = std::max (highest, p.value);
    // Curve values are semitones relative to the note's own number. Pitch 72 on note N reads 72 -
    // N, which is written here so that it holds whichever number the print chose for the note.
    EXPECT_NEAR (highest, 12.0 - (notes[0].noteNumber - 60), 1.0e-9) << "the curve follows the jump";
}

TEST (TakePrint, AScoopIsLeftOutOfTheNoteNumber)
{
    TakePrintSettings s;
    Frames f;
    // A long scoop up from 55: more than half the frames, so a plain median would land in it.
    for (int i = 0; i < 30; ++i)
        f.add (1, 55.0f + 0.1f * (float)i);
    // The scoop covers 55.0 to 57.9 in 30 of the 56 frames, so a plain median would be near 57.8
    // and print as 58. The held 60.4 rounds to 60.
    f.add (26, 60.4f);
    const auto notes = print (f.v, s);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].noteNumber, 60);
}

TEST (TakePrint, AutoTunePullsTheCurveOntoTheScale)
{
    TakePrintSettings s;
    s.roll.pitchTolerance = 0.01;
    const auto frames = Frames().add (60, 61.4f).v; // between C# and D
    // With auto-tune at its default, 61.4 rounds to note 61 and the remaining 0.4 semitone stays
    // in the curve.
    auto loose = print (frames, s);
    ASSERT_EQ (loose.size(), 1u);
    EXPECT_NEAR (loose[0].pitchPoints.back().value, 61.4 - 61.0, 1.0e-4) << "auto-tune off: the sung pitch";
    s.autoTuneAmount = 1.0f;
    // Five milliseconds is one frame here, so the pull is quick enough for every curve point to be
    // checked against zero.
    s.retuneMs = 5.0f;
    // One bit per pitch class, with bit 0 as C. Bits 0, 2, 4, 5, 7, 9 and 11 are set and bit 1 is
    // clear, so 61.4 has to choose between 60, 1.4 away, and 62, 0.6 away.
    s.scaleMask = 0xAB5; // C major: no C#, so D
    auto tuned = print (frames, s);
    ASSERT_EQ (tuned.size(), 1u);
    EXPECT_EQ (tuned[0].noteNumber, 62);
    for (const auto& p : tuned[0].pitchPoints)
        EXPECT_NEAR (p.value, 0.0, 1.0e-3);
    // The scale mask is still set, so getting 61 back also shows that the mask alone does not move
    // a note when auto-tune counts as off.
    s.autoTuneAmount = 0.001f;
    EXPECT_EQ (print (frames, s)[0].noteNumber, 61) << "0.001 counts as off";
}

TEST (TakePrint, FlatNotesRoutesTransposeAndShortSpans)
{
    TakePrintSettings s;
    s.flatNotes = true;
    s.transpose = -12;
    s.panRoute = [] (const VoiceFrameIn&) { return 0.9f; };
    // Deliberately above 1, to reach the clamp.
    s.pressureRoute = [] (const VoiceFrameIn&) { return 2.0f; };
    const auto notes = print (Frames().add (30, 60.0f).add (30, 63.0f).v, s);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_TRUE (notes[0].pitchPoints.empty()) << "flat notes keep no pitch curve";
    // The number comes from the later held pitch, 63, and not from 60 or the midpoint 61.5. The
    // transpose is then added: 63 - 12 = 51.
    EXPECT_EQ (notes[0].noteNumber, 63 - 12);
    ASSERT_FALSE (notes[0].pressurePoints.empty());
    EXPECT_DOUBLE_EQ (notes[0].pressurePoints.front().value, 1.0) << "route values are clamped";
    ASSERT_TRUE (notes[0].panEdited);
    // Point times run from 0 to 1 over the note, so 1.0 is its end whatever its length in beats.
    EXPECT_DOUBLE_EQ (notes[0].panPoints.back().time, 1.0);
    EXPECT_NEAR (notes[0].panPoints.back().value, 0.9, 1.0e-6);
    EXPECT_LE (notes[0].pitchPoints.size(), 64u);

    // Frames 0.001 beat apart: a span shorter than 0.01 beat is dropped and not counted.
    auto tiny = Frames().add (6, 60.0f).v;
    for (size_t i = 0; i < tiny.size(); ++i)
        tiny[i].beat = (double)i * 0.001;
    // Starts at a value the print cannot return, so the 0 below must have been written by the
    // call.
    int count = -1;
    EXPECT_TRUE (print (tiny, TakePrintSettings(), &count).empty());
    EXPECT_EQ (count, 0);
}

TEST (TakePrint, ReNoteSplitsWhereThePitchSettlesOnAnotherNote)
{
    // One held phrase (dt 0.01 beat a frame): 60 for 45 frames, a step up for 25, back to 60 for 30.
    auto phrase = [] (float middle) { return Frames().add (45, 60.0f).add (25, middle).add (30, 60.0f).quiet (40).v; };
    struct Case
    {
        const char* what;
        float middle;
        double cents, step;
        bool snapToScale, legato;
        std::vector<int> pitches;
        std::vector<double> starts;
    };
    // The step begins at frame 45 and ends at frame 70, giving starts of 0.45 and 0.70. In the
    // second case 62 is 200 cents away, under the 250 asked for. In the third, 63 is one semitone
    // from E and three from C, so it becomes 64. In the last, a grid of 0.25 beat moves 0.45 to
    // 0.50 and 0.70 to 0.75.
    for (const Case& c : {Case{"each settled step splits", 62.0f, 60.0, 0.0, false, false, {60, 62, 60}, {0.0, 0.45, 0.70}},
                          Case{"a step under the minimum deviation does not", 62.0f, 250.0, 0.0, false, false, {60}, {0.0}},
                          Case{"snapped to the scale, the piece takes the nearest scale note", 63.0f, 60.0, 0.0, true, false,
                               {60, 64, 60}, {0.0, 0.45, 0.70}},
                          Case{"splits wait for the next cell of the step; legato pieces overlap", 62.0f, 60.0, 0.25, false,
                               true, {60, 62, 60}, {0.0, 0.50, 0.75}}})
    {
        SCOPED_TRACE (c.what);
        TakePrintSettings s;
        s.roll.renoteOn = true;
        s.roll.renoteCents = c.cents;
        s.roll.renoteStepBeats = c.step;
        s.roll.renoteSnapToScale = c.snapToScale;
        s.roll.renoteLegato = c.legato;
        if (c.snapToScale)
            s.scaleMask = (1u << 0) | (1u << 4) | (1u << 7); // C, E, G
        int count = 0;
        const auto notes = print (phrase (c.middle), s, &count);
        ASSERT_EQ (notes.size(), c.pitches.size());
        EXPECT_EQ (count, 1) << "split pieces are not counted";
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].noteNumber, c.pitches[i]) << i;
            // The tolerance is just over one frame, so a split may land a frame early or late.
            EXPECT_NEAR (notes[i].startBeat, c.starts[i], 0.011) << i;
        }
        EXPECT_TRUE (notes[0].pitchPoints.empty()) << "re-noted notes carry no pitch curve";
        // An unsplit phrase is one note over all 100 voiced frames, and there are no pieces to
        // compare.
        if (notes.size() < 2)
        {
            EXPECT_NEAR (notes[0].lengthBeats, 1.0, 1e-9);
            continue;
        }
        // Each piece ends where the next begins; legato lengthens it by one frame so that the two
        // overlap.
        for (size_t i = 0; i + 1 < notes.size(); ++i)
            EXPECT_NEAR (notes[i].startBeat + notes[i].lengthBeats, notes[i + 1].startBeat + (c.legato ? dt : 0.0), 1e-9) << i;
        EXPECT_NEAR (notes.back().startBeat + notes.back().lengthBeats, 1.0, 1e-9) << "the last piece is never lengthened";
        // A split piece takes the main note's velocity but no curves of its own. Its pressure and
        // slide still count as edited, although they are empty.
        const auto& piece = notes[1];
        EXPECT_EQ (piece.velocity, notes[0].velocity);
        EXPECT_TRUE (piece.pressurePoints.empty() && piece.slidePoints.empty());
        EXPECT_TRUE (piece.pressureEdited && piece.slideEdited);
        EXPECT_EQ (piece.panPoints.size(), 2u) << "the model's default pan";
        EXPECT_FALSE (notes[0].pressurePoints.empty()) << "the main note keeps its curves";
    }
}

TEST (TakePrint, ReNotePiecesShorterThanANoteJoinTheirNeighbours)
{
    // dt 0.01 beat is 5 ms: a piece needs 12 frames (60 ms).
    struct Case
    {
        const char* what;
        std::vector<VoiceFrameIn> frames;
        std::vector<int> pitches;
        std::vector<double> starts;
    };
    // The wobble and the glide last 8 frames, under the 12 a piece needs. The glide's frames go to
    // the note before it, so the second note starts at 40 + 8 = 48 frames. In the middle case most
    // frames are at 64, yet the first 20 must keep 60.
    for (const Case& c : {Case{"a 40 ms wobble stays inside the held note", Frames().add (45, 60.0f).add (8, 62.0f).add (47, 60.0f).quiet (40).v,
                               {60}, {0.0}},
                          Case{"the opening frames do not make a piece at the span's centre pitch",
                               Frames().add (20, 60.0f).add (80, 64.0f).quiet (40).v, {60, 64}, {0.0, 0.20}},
                          Case{"a 40 ms glide between two notes joins the first",
                               Frames().add (40, 60.0f).add (8, 61.0f).add (50, 63.0f).quiet (40).v, {60, 63}, {0.0, 0.48}}})
    {
        SCOPED_TRACE (c.what);
        TakePrintSettings s;
        s.roll.renoteOn = true;
        // The glide at 61 is 100 cents from 60, so the deviation limit alone would let it split;
        // only its length prevents that.
        s.roll.renoteCents = 60.0;
        const auto notes = print (c.frames, s);
        ASSERT_EQ (notes.size(), c.pitches.size());
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].noteNumber, c.pitches[i]) << i;
            EXPECT_NEAR (notes[i].startBeat, c.starts[i], 0.011) << i;
        }
        for (size_t i = 0; i + 1 < notes.size(); ++i)
            EXPECT_NEAR (notes[i].startBeat + notes[i].lengthBeats, notes[i + 1].startBeat, 1e-9) << "pieces stay end to end";
    }
}

TEST (TakePrint, ThePolishPassRunsTheNoteDefaultsForMainNotesOnly)
{
    // The 40 quiet frames last 200 ms and separate two phrases. The first steps up to 62 and back,
    // so it splits; the second holds 67 throughout.
    const auto frames = Frames().add (45, 60.0f).add (25, 62.0f).add (30, 60.0f).quiet (40).add (40, 67.0f).quiet (30).v;
    for (bool polish : {false, true})
    {
        TakePrintSettings s;
        s.roll.renoteOn = true;
        s.polishPass = polish;
        std::vector<int> called;
        // The callback is set in both rounds, so an empty list in the first shows that the polish
        // switch alone decides whether it runs.
        s.applyNoteExpressionDefaults = [&called] (int id, bool fromVoice) {
            EXPECT_TRUE (fromVoice);
            called.push_back (id);
        };
        NoteSequence sequence;
        std::vector<int> ids;
        EXPECT_EQ (printTakeToNotes (sequence, frames, s, &ids), 2);
        ASSERT_EQ (ids.size(), 4u) << "two main notes, the first split in three";
        // The ids come in the order main note, its two pieces, then the next main note, so the
        // main notes are at 0 and 3. The return value of 2 leaves the pieces out.
        const auto expected = polish ? std::vector<int> ({ids[0], ids[3]}) : std::vector<int>();
        EXPECT_EQ (called, expected);
        sequence.undo();
        EXPECT_TRUE (sequence.getNotes().empty()) << "pieces and notes are one undo step";
    }
}

TEST (TakePrintFrames, TheVoicedTestsLevelMappingsAndFrameSteps)
{
    using namespace takeframes;
    // Only levelB is set, so the gate of 0.1 is being tested against that level.
    const auto frame = [] (float pitch, float clarity, float level) {
        VoiceFrameIn f;
        f.pitch = pitch;
        f.confidence = clarity;
        f.levelB = level;
        return f;
    };
    struct Voiced { VoiceFrameIn f; bool strict, lenient; const char* what; };
    // With a clarity gate of 0.4 the lenient test accepts from 0.8 * 0.4 = 0.32: 0.33 passes it
    // and fails the strict test, while 0.31 fails both. The pitch limits 20 and 120 are themselves
    // excluded.
    for (const auto& c : {Voiced {frame (60.0f, 0.5f, 0.2f), true, true, "clear and loud"},
                          Voiced {frame (20.0f, 0.9f, 0.2f), false, false, "pitch exactly 20"},
                          Voiced {frame (120.0f, 0.9f, 0.2f), false, false, "pitch exactly 120"},
                          Voiced {frame (20.01f, 0.9f, 0.2f), true, true, "just above 20"},
                          Voiced {frame (60.0f, 0.33f, 0.2f), false, true, "clarity at 0.8 of the gate and more"},
                          Voiced {frame (60.0f, 0.31f, 0.2f), false, false, "clarity below 0.8 of the gate"},
                          Voiced {frame (60.0f, 0.9f, 0.09f), false, false, "below the level gate"}})
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (isVoicedStrict (c.f, 0.4f, 0.1f), c.strict);
        EXPECT_EQ (isVoicedLenient (c.f, 0.4f, 0.1f), c.lenient);
    }

    EXPECT_EQ (levelFixed (0.0001), 0.0) << "-80 dB floored at -60, under -34";
    EXPECT_EQ (levelFixed (0.00009), 0.0);
    EXPECT_EQ (levelFixed (1.0), 1.0) << "0 dB over -8";
    // The fixed range runs from -34 to -8 dB, so (-21 + 34) / 26 = 0.5.
    EXPECT_NEAR (levelFixed (std::pow (10.0, -21.0 / 20.0)), 0.5, 1e-9) << "-21 dB halfway";
    EXPECT_NEAR (levelAdjustable (std::pow (10.0, -30.0 / 20.0), -40.0, -20.0), 0.5, 1e-9);
    EXPECT_NEAR (levelAdjustable (std::pow (10.0, -39.5 / 20.0), -40.0, -40.0), 0.5, 1e-9) << "a range of at least 1 dB";
    // This level is about -86 dB, under the range's lower end of -80. A floor at -60, as in the
    // fixed mapping, would have given 20 / 80 = 0.25 instead of 0.
    EXPECT_EQ (levelAdjustable (0.00005, -80.0, 0.0), 0.0);

    const auto frames = Frames().add (10, 60.0f).v;
    // The last two arguments are a start and a length: (0.05 - 0.02) / 0.06 = 0.5. Frame 9 would
    // give 1.17 and frame 0 a negative value, so both are clamped.
    EXPECT_DOUBLE_EQ (relativePosition (frames, 5, 0.02, 0.06), 0.5);
    EXPECT_DOUBLE_EQ (relativePosition (frames, 9, 0.02, 0.06), 1.0);
    EXPECT_DOUBLE_EQ (relativePosition (frames, 0, 0.02, 0.06), 0.0);
    // The index is one past the last frame of the span, so 4 means that frame 3 closes it.
    EXPECT_DOUBLE_EQ (frameEnd (frames, 4, dt, false), frames[3].beat + dt);
    EXPECT_DOUBLE_EQ (frameEnd (frames, 4, dt, true), frames[3].beat + 2.0 * dt) << "another frame follows";
    EXPECT_DOUBLE_EQ (frameEnd (frames, 10, dt, true), frames[9].beat + dt) << "the last frame: one hop";

    const double windows[] = {0.0, 16.0, 0.5};
    // The window times the fourth argument gives the number of points, and the frames are divided
    // among them: 8 * 2 = 16 points, 160 / 16 = 10. Lane 1 gets 16 * 2 = 32 points and so 5
    // frames.
    EXPECT_EQ (framesPerStep (0, windows, 8.0, 2.0, 160), 10) << "a window of 0 takes the default";
    EXPECT_EQ (framesPerStep (1, windows, 8.0, 2.0, 160), 5);
    EXPECT_EQ (framesPerStep (2, windows, 1.0, 0.5, 160), 40) << "below 4 points: 4";
    // 16 * 100 asks for 1600 points, cut to 512; 160 / 512 is less than one frame, so the step is
    // raised to 1.
    EXPECT_EQ (framesPerStep (1, windows, 8.0, 100.0, 160), 1) << "512 points at most, a frame at least";
    EXPECT_EQ (framesPerStep (5, windows, 8.0, 2.0, 160), 10) << "a lane without a window: the default";
}

namespace
{
    // 1.6 s sung on E4 with a half-semitone vibrato at 5.5 Hz (0.01 beat is 5 ms).
    std::vector<VoiceFrameIn> sungVibrato()
    {
        Frames f;
        f.quiet (10);
        for (int i = 0; i < 320; ++i)
        {
            // i * 0.005 is the time in seconds, so one vibrato cycle takes about 36 frames and the
            // take holds nearly nine of them.
            f.add (1, 64.0f + 0.5f * (float) std::sin (6.283185307179586 * 5.5 * i * 0.005));
        }
        return f.quiet (20).v;
    }
} // namespace

TEST (TakePrint, ASungTakeWithBothSwitchesOnGoesThroughTheRecordedNoteCleanUp)
{
    struct Case { bool sung, capture; const char* what; };
    for (const auto& c : {Case {true, true, "both on"}, Case {true, false, "capture off"}, Case {false, true, "not a sung take"}})
    {
        SCOPED_TRACE (c.what);
        NoteSequence sequence;
        int calls = 0;
        double swing = 0.0;
        RecordedNoteCleanup cleanup;
        // Copied before the routine is replaced, so that the wrapper can pass the call on to it
        // instead of calling itself.
        const auto real = cleanup.routines.captureVibratoLfos;
        // Counts the call and keeps the swing it was given, then returns the result of the real
        // capture, so the LFO checked below is a genuine one.
        cleanup.routines.captureVibratoLfos = [&] (NoteData& n, const LfoCaptureParams& p) { return ++calls, swing = p.swing, real (n, p); };
        TakePrintSettings s;
        s.sungTake = c.sung;
        s.captureLfos = c.capture;
        // The hook is set in all three cases, so the outcome differs only through the two flags
        // the print hands on. It captures the sequence and the cleanup by reference, and both
        // outlive the print.
        s.cleanUpNote = [&] (int id, bool sung, bool allow) { return cleanUpRecordedNote (sequence, id, sung, allow, cleanup); };
        ASSERT_EQ (printTakeToNotes (sequence, sungVibrato(), s), 1);
        const auto note = sequence.getNotes().front();
        if (c.sung && c.capture)
        {
            EXPECT_EQ (calls, 1);
            EXPECT_DOUBLE_EQ (swing, 0.2) << "the sung take's stricter capture";
            EXPECT_EQ (note.pitchLfos.size(), 1u) << "the vibrato became an LFO";
        }
        else
        {
            EXPECT_EQ (calls, 0);
            EXPECT_TRUE (note.pitchLfos.empty());
        }
        // The clean-up changes the note after it has been printed, and that change must join the
        // print's undo step rather than add another.
        EXPECT_EQ (sequence.getUndoDepth(), 1) << "still one undo step";
    }
}
