// The classic engine on hand-made pitch grids: the column pass, the cut into notes, the note
// builder, velocities, the worker and the trace along a stroke.
#include "extraction/ClassicExtractWorker.h"
#include "extraction/ClassicExtractor.h"

#include "ClassicGrid.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillotone::extract;
using classicgrid::Grid;

namespace
{
    ClassicGridContext contextFor (const Grid& g, ClassicExtractorSettings s = {})
    {
        return makeClassicGridContext (g.view(), s);
    }

    // Wraps bare pitches as a track, one column each from the start column, all at salience 0.5,
    // so the later steps can be tested without the column pass.
    ClassicTrack trackOf (std::vector<double> pitches, int start = 0)
    {
        ClassicTrack t;
        t.startColumn = start;
        // The saliences are sized before the pitches are moved away; after the move the argument's
        // size can no longer be relied on, which is why the count below reads the track's own
        // list.
        t.saliences.assign (pitches.size(), 0.5f);
        t.pitches = std::move (pitches);
        t.count = (int)t.pitches.size();
        t.confirmed = true;
        return t;
    }
} // namespace

TEST (ClassicContext, ColumnCountsFollowTheGridsTime)
{
    const Grid g (100);
    const auto ctx = contextFor (g);
    // A column is 0.02 beat, which at 120 BPM is 0.01 s. The settings' times turn into whole
    // columns by this figure, so a grid with another column length gets other counts.
    EXPECT_NEAR (ctx.secondsPerColumn, 0.01, 1e-12);
    EXPECT_EQ (ctx.maxGapColumns, 5);  // 4.5 rounds up
    EXPECT_EQ (ctx.minNoteColumns, 6);
    EXPECT_EQ (ctx.medianColumns, 5);  // 4 made odd
    ASSERT_EQ (ctx.harmonicOffsets.size(), 8u);
    // Offsets are in rows, four to a semitone: the second harmonic lies 12 semitones up, so 48
    // rows.
    EXPECT_NEAR (ctx.harmonicOffsets[1], 48.0, 1e-12);
    EXPECT_TRUE (ctx.columnWeights.empty());
}

// continueTracks is called once for each column in order and moves tracks from live to finished as
// they end; the two lists carry the state from one call to the next.
TEST (ClassicTracks, PitchesJoinATrackWithinTheJumpAndWeakBlipsStartNone)
{
    const Grid g (60);
    const auto ctx = contextFor (g);
    struct Case
    {
        const char* what;
        double step;  // semitones per column
        float salience;
        int liveTracks, longest;
    };
    // The pairs close in on two limits: a jump of 0.8 joins and 0.9 doesn't, a salience of 0.09
    // starts a track and 0.07 doesn't. In the 0.9 row a single live track is left after 12
    // columns, so pitches that fail to join don't each open a track beside it.
    const Case cases[] = {
        {"a glide of 0.8 semitone a column stays one track", 0.8, 0.5f, 1, 12},
        {"a step of 0.9 never joins: the track gaps out", 0.9, 0.5f, 1, 1},
        {"a blip at 0.07 never starts a track", 0.0, 0.07f, 0, 0},
        {"0.09 starts one", 0.0, 0.09f, 1, 12},
    };
    for (const auto& c : cases)
    {
        std::vector<ClassicTrack> live, finished;
        for (int col = 0; col < 12; ++col)
            continueTracks (ctx, col, {{60.0 + c.step * col, c.salience}}, live, finished);
        // The longest track may have ended already, so both lists are searched.
        int longest = 0;
        for (const auto& t : live)
            longest = std::max (longest, (int)t.pitches.size());
        for (const auto& t : finished)
            longest = std::max (longest, (int)t.pitches.size());
        EXPECT_EQ ((int)live.size(), c.liveTracks) << c.what;
        EXPECT_EQ (longest, c.longest) << c.what;
    }

    // A gap filled on return: the missing columns are interpolated with salience 0; a longer gap ends it.
    std::vector<ClassicTrack> live, finished;
    for (int col = 0; col < 8; ++col)
        continueTracks (ctx, col, {{60.0, 0.5f}}, live, finished);
    for (int col = 8; col < 11; ++col)
        continueTracks (ctx, col, {}, live, finished);
    // A whole semitone joins here although 0.9 between neighbouring columns did not: the pitch was
    // away for three columns. The track then has 8 + 3 + 1 = 12 columns, and column 9, halfway
    // between 7 and 11, gets 60.5.
    continueTracks (ctx, 11, {{61.0, 0.5f}}, live, finished);
    ASSERT_EQ (live.size(), 1u);
    ASSERT_EQ (live[0].pitches.size(), 12u);
    EXPECT_NEAR (live[0].pitches[9], 60.5, 1e-12);
    EXPECT_EQ (live[0].saliences[9], 0.0f);
    // Six empty columns, one more than the gap of 5 allowed, so the track has to end.
    for (int col = 12; col < 18; ++col)
        continueTracks (ctx, col, {}, live, finished);
    EXPECT_TRUE (live.empty());
    ASSERT_EQ (finished.size(), 1u) << "confirmed and long enough";
}

// Compares the two pickers on the same candidates: the polyphonic one refuses a pitch flagged by
// isOctaveError, while the single voice can still choose it if its salience is far enough ahead.
TEST (ClassicPicking, ASecondHarmonicOverItsFundamentalIsNoNoteOfItsOwn)
{
    // High up, where the upper partial's own harmonics lie past the grid: a fundamental at 84 (with
    // its third harmonic) and a strong partial at 96, its second harmonic. The weaker the
    // fundamental, the further the partial's salience outgrows it.
    auto column = [] (float lower)
    {
        Grid g (1);
        g.partial (0, 84.0, lower);
        g.partial (0, 84.0 + 19.02, 0.05f);
        g.partial (0, 96.0, 0.6f);
        return g;
    };
    // Called on the spot, so the changed settings can be const.
    const auto poly = [] { ClassicExtractorSettings s; s.monophonic = false; return s; }();
    bool sawUpper = false, sawLower = false;
    for (float lower : {0.08f, 0.2f, 0.4f})
    {
        const auto g = column (lower);
        const auto ctx = contextFor (g, poly);
        const auto candidates = findColumnPeaks (ctx, 0);
        std::optional<double> lowRow, highRow;
        for (double p : candidates)
        {
            if (std::abs (p / 4.0 + 21.0 - 84.0) < 0.3)
                lowRow = p;
            if (std::abs (p / 4.0 + 21.0 - 96.0) < 0.3)
                highRow = p;
        }
        // Both peaks have to be found before their rows are read below.
        ASSERT_TRUE (lowRow && highRow) << lower;
        const double sLow = harmonicSalience (ctx, 0, *lowRow), sHigh = harmonicSalience (ctx, 0, *highRow);
        // Checks what the rest relies on: the upper peak is flagged as an octave error and the
        // lower one isn't. Without that, the pickers could give the right answer for another
        // reason.
        ASSERT_TRUE (isOctaveError (ctx, 0, *highRow, sHigh)) << lower;
        ASSERT_FALSE (isOctaveError (ctx, 0, *lowRow, sLow)) << lower;

        const auto many = pickPolyPitches (ctx, 0, candidates);
        for (const auto& p : many)
            EXPECT_GT (std::abs (p.pitch - 96.0), 0.5) << "polyphonic never takes the harmonic, " << lower;
        ASSERT_FALSE (many.empty());
        EXPECT_NEAR (many[0].pitch, 84.0, 0.1);

        const auto one = pickMonoPitch (ctx, 0, candidates);
        ASSERT_EQ (one.size(), 1u);
        // The expected winner is worked out from the measured saliences, not fixed for each level.
        // With 0.1 for the lower peak, an upper one at 0.2 loses and one at 0.3 wins.
        const bool upperWins = sHigh > 2.5 * sLow;
        EXPECT_NEAR (one[0].pitch, upperWins ? 96.0 : 84.0, 0.1) << lower << ": " << sHigh << " vs " << sLow;
        (upperWins ? sawUpper : sawLower) = true;
    }
    // If all three levels fell on one side of the limit, the loop would pass with half of the rule
    // untested.
    EXPECT_TRUE (sawUpper && sawLower) << "the table reaches both sides of 2.5 times";
}

TEST (ClassicSplit, ATwoSemitoneStepSplitsOnceInTheMiddleOfItsTransition)
{
    const Grid g (100);
    const auto ctx = contextFor (g);
    std::vector<double> pitches (40, 60.0);
    pitches.insert (pitches.end(), 40, 62.0);
    const auto pieces = splitTrack (ctx, trackOf (pitches, 10));
    // T is the transition's length in columns and m the index of the first 62. The cut falls at
    // index 40 - 9 + 4 = 35, so the second piece starts at column 45.
    const int T = 9, m = 40;
    ASSERT_EQ (pieces.size(), 2u);
    EXPECT_EQ (pieces[0].startColumn, 10);
    EXPECT_EQ (pieces[1].startColumn, 10 + m - T + T / 2);
    // 35 and 45 columns: the cut neither loses a column nor puts one in both pieces.
    EXPECT_EQ (pieces[0].pitches.size() + pieces[1].pitches.size(), 80u);

    // A slow glide never moving 0.8 semitone within the transition stays one piece.
    std::vector<double> glide;
    // Over the 9 columns of a transition this moves 0.45 semitone, under the 0.8 that splits,
    // though the whole glide covers almost three semitones.
    for (int k = 0; k < 60; ++k)
        glide.push_back (60.0 + k * 0.05);
    EXPECT_EQ (splitTrack (ctx, trackOf (glide)).size(), 1u);
    auto semis = ClassicExtractorSettings{};
    semis.splitAtSemitones = true;
    EXPECT_GT (splitTrack (contextFor (g, semis), trackOf (glide)).size(), 1u) << "unless it splits at semitones";
}

TEST (ClassicNotes, ShortPiecesAreNotSmoothedAndLongerOnesAre)
{
    const Grid g (100);
    const auto ctx = contextFor (g);
    // Of an even number of pitches the upper middle one is the median: 59.6, 60.0, 60.2, 60.3
    // gives 60.2. The curve's values are then measured from the rounded key, so 60.3 becomes 0.3.
    const auto four = buildClassicNote (ctx, trackOf ({60.0, 60.3, 59.6, 60.2}, 20));
    EXPECT_EQ (four.pitch, 60) << "the rounded median 60.2";
    ASSERT_EQ (four.curve.size(), 4u) << "every raw wiggle stays";
    const double raw[] = {0.0, 0.3, -0.4, 0.2};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR (four.curve[k].value, raw[k], 1e-12);
    // Time runs from the centre of the first column to the centre of the last: the start is at
    // 20.5 columns, and four columns span three steps, 0.06 beat.
    EXPECT_NEAR (four.start, (20 + 0.5) * 0.02, 1e-12);
    EXPECT_NEAR (four.length, 3 * 0.02, 1e-12);

    // Five pitches are as many as the median is wide, so smoothing begins here; with four the raw
    // values were kept.
    const auto five = buildClassicNote (ctx, trackOf ({60.0, 60.3, 59.6, 60.2, 60.0}));
    EXPECT_LT (five.curve.size(), 5u) << "smoothed, then simplified";

    // From centre to centre a single column would have length 0, so it is given one column's span
    // and a lone curve point at its start.
    const auto one = buildClassicNote (ctx, trackOf ({61.2}));
    EXPECT_EQ (one.pitch, 61);
    ASSERT_EQ (one.curve.size(), 1u);
    EXPECT_EQ (one.curve[0].t, 0.0);
    EXPECT_NEAR (one.length, 0.02, 1e-12) << "one column's span";
}

TEST (ClassicNotes, AnOctaveLowTrackMovesUpWhenTheUpperPathIsClearlyLouder)
{
    struct Case
    {
        float upper;
        double shift;
    };
    // Against 0.2 on the tracked path, 0.5 an octave up is 2.5 times as loud and moves the track;
    // 0.3 is 1.5 times and leaves it. The track is changed in place and the shift returned, so
    // both are checked.
    for (const auto& c : {Case{0.5f, 12.0}, Case{0.3f, 0.0}})
    {
        Grid g (20);
        for (int col = 0; col < 20; ++col)
        {
            g.partial (col, 48.0, 0.2f);
            g.partial (col, 60.0, c.upper);
        }
        const auto ctx = contextFor (g);
        auto track = trackOf (std::vector<double> (20, 48.0));
        EXPECT_EQ (correctTrackOctave (ctx, track), c.shift) << c.upper;
        EXPECT_EQ (track.pitches[7], 48.0 + c.shift);
    }
}

TEST (ClassicNotes, VelocitiesSpreadTheConfidencesAndShakyNotesShowAmber)
{
    ClassicExtractorSettings s;
    std::vector<ClassicNote> one (1);
    // With one note there is no spread of confidences to scale by; it gets the lowest velocity
    // whatever its confidence.
    one[0].confidence = 0.4;
    assignClassicVelocities (one, s);
    EXPECT_EQ (one[0].velocity, s.velocityMin) << "a lone note";

    std::vector<ClassicNote> many (21);
    for (int i = 0; i < 21; ++i)
    {
        // Confidence rises from 0 to 1 while the starts run backwards from 20 to 0. The most
        // confident note thus goes in last and has to come out first, which shows the sorting by
        // start as well as the two ends of the velocity range.
        many[(size_t)i].confidence = i / 20.0;
        many[(size_t)i].start = 20 - i;
    }
    assignClassicVelocities (many, s);
    EXPECT_EQ (many.front().velocity, s.velocityMax) << "sorted by start: the most confident came last";
    EXPECT_EQ (many.back().velocity, s.velocityMin);

    ClassicNote shaky;
    shaky.confidence = 0.05;
    // The four handle numbers all differ, so two of them swapped in the conversion would show in
    // the checks below.
    shaky.curve = {{0.0, 0.1, false}, {1.0, 0.2, true, 0.1, 0.05, -0.1, -0.05}};
    const auto d = classicNoteToNoteData (shaky);
    EXPECT_TRUE (d.customColours);
    EXPECT_EQ (d.colourA, 0x80F59E0Bu);
    EXPECT_EQ (d.colourB, 0x80D97706u);
    ASSERT_EQ (d.pitchPoints.size(), 2u);
    EXPECT_EQ (d.pitchPoints[1].handleOutY, 0.05);
    EXPECT_EQ (d.pitchPoints[1].handleInX, -0.1);
    EXPECT_EQ (d.pressurePoints.size(), 2u);
    // The limit itself no longer counts as shaky: 0.1 gets no colours of its own, 0.05 did.
    shaky.confidence = 0.1;
    EXPECT_FALSE (classicNoteToNoteData (shaky).customColours);
}

TEST (ClassicExtract, TwoTonesBecomeTwoNotesAtTheirTimes)
{
    Grid g (120);
    for (int col = 10; col < 50; ++col)
        g.tone (col, 64.0, 0.6f);
    for (int col = 70; col < 110; ++col)
        g.tone (col, 57.0, 0.6f);
    const auto notes = extractClassicNotes (g.view(), {}, nullptr);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].pitch, 64);
    EXPECT_EQ (notes[1].pitch, 57);
    // The slack of 0.03 beat is one and a half columns around the centres of the first and last
    // sounding columns.
    EXPECT_NEAR (notes[0].start, 10.5 * 0.02, 0.03);
    EXPECT_NEAR (notes[1].start + notes[1].length, 109.5 * 0.02, 0.03);

    std::atomic<bool> cancel{true};
    EXPECT_TRUE (extractClassicNotes (g.view(), {}, &cancel).empty());
}

TEST (ClassicWorker, ACancelledRunPostsNoNotesAndAFinishedOnePostsThem)
{
    Grid g (4000);
    // A new pitch every 100 columns makes 40 stretches; the finished run is asked for at least 30
    // notes, which leaves room for some to be joined or dropped.
    for (int col = 0; col < 4000; ++col)
        g.tone (col, 60.0 + (col / 100) % 5, 0.6f);
    ClassicGridCopy copy;
    copy.grid = g.data;
    copy.columns = g.columns;
    copy.endBeat = g.columns * classicgrid::beatsPerColumn;

    // Empty until the callback has run, which tells a post of no notes from no post at all. It is
    // declared before the worker, so it outlives it and the callback's reference stays valid.
    std::optional<size_t> posted;
    ClassicExtractWorker worker;
    worker.start (copy, {}, [&] (std::vector<NoteData> n) { posted = n.size(); });
    // Cancelling doesn't silence the callback: it still comes, with an empty list, so whoever
    // started the run hears that it ended.
    worker.cancel();
    ASSERT_TRUE (testenv::pumpUntil ([&] { return posted.has_value(); }, 20000));
    EXPECT_EQ (*posted, 0u);
    EXPECT_FALSE (worker.isRunning());

    // Cleared before the second start, or the wait would end at once on the first run's result.
    // The same worker is used again, so a cancelled run must leave it ready for another.
    posted.reset();
    worker.start (copy, {}, [&] (std::vector<NoteData> n) { posted = n.size(); });
    ASSERT_TRUE (testenv::pumpUntil ([&] { return posted.has_value(); }, 20000));
    EXPECT_GE (*posted, 30u);
}

TEST (ClassicTrace, AStrokeFollowsTheNearestPeaksInEitherDirection)
{
    Grid g (80);
    for (int col = 0; col < 40; ++col)
        g.tone (col, 60.0 + 0.02 * col, 0.6f);
    // Points are a column and a pitch. The last stretch rises 0.5 semitone over 50 columns, the
    // hundredth a column that the trace goes on with once the tone has ended.
    const std::vector<StrokePoint> stroke {{2.0, 60.2}, {20.0, 60.5}, {70.0, 61.0}};
    const auto forward = traceExtractAlongStroke (g.view(), {}, stroke, 1.5);
    const auto backward = traceExtractAlongStroke (g.view(), {}, {stroke.rbegin(), stroke.rend()}, 1.5);
    ASSERT_FALSE (forward.empty());
    ASSERT_EQ (forward.size(), backward.size());
    // Starts and pitches are compared exactly: drawing direction must not change the result even
    // by a rounding error.
    for (size_t i = 0; i < forward.size(); ++i)
    {
        EXPECT_EQ (forward[i].pitch, backward[i].pitch);
        EXPECT_EQ (forward[i].start, backward[i].start);
        EXPECT_EQ (forward[i].curve.size(), backward[i].curve.size());
    }

    // Past the tone the grid is silent: the trace keeps the stroke's slope from the last pitch found
    // (60.78 at column 39, then a hundredth of a semitone a column) with salience 0.
    ASSERT_EQ (forward.size(), 1u);
    const auto& n = forward[0];
    EXPECT_NEAR (n.start, 2.5 * 0.02, 1e-9);
    EXPECT_NEAR (n.pitch + n.curve.back().value, 60.78 + 0.01 * 31, 0.05);
    // Column 10 holds the tone at 60.2, so this is the salience of a typical sounding column. The
    // stroke crosses columns 2 to 70, of which 38 of 69 sound, about 0.55 of them; that is why the
    // mean lies between 0.4 and 0.6 of it.
    const double voiced = harmonicSalience (contextFor (g), 10, (60.2 - 21.0) * 4.0);
    EXPECT_LT (n.confidence, 0.6 * voiced) << "the silent columns count 0";
    EXPECT_GT (n.confidence, 0.4 * voiced);

    EXPECT_TRUE (traceExtractAlongStroke (g.view(), {}, {{3.2, 60.0}, {3.8, 60.0}}, 1.5).empty()) << "no whole column crossed";
}

TEST (ClassicTrace, APeakBeyondTheToleranceIsNeverTaken)
{
    struct Case
    {
        double peak;
        int pitch;
        bool voiced;
    };
    // With a tolerance of 1.5 around the stroke at 60, a peak 1.6 away is passed over: the note
    // keeps the stroke's own pitch with confidence 0. At 1.4 away the peak is taken, and 61.4
    // rounds to key 61.
    for (const auto& c : {Case{61.6, 60, false}, Case{61.4, 61, true}})
    {
        Grid g (30);
        for (int col = 0; col < 30; ++col)
            g.tone (col, c.peak, 0.6f);
        const auto notes = traceExtractAlongStroke (g.view(), {}, {{0.0, 60.0}, {29.0, 60.0}}, 1.5);
        ASSERT_EQ (notes.size(), 1u) << c.peak;
        EXPECT_EQ (notes[0].pitch, c.pitch) << c.peak;
        EXPECT_EQ (notes[0].confidence > 0.0, c.voiced) << c.peak;
    }
}
