// The classic engine's clean-up for real recordings, on hand-made grids: upper partials that a
// lower candidate explains, the single voice handing over to a new pitch, notes cut and started at
// attacks, and polyphonic notes on another note's harmonic.
#include "extraction/ClassicExtractor.h"

#include "ClassicGrid.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace quillotone::extract;
using classicgrid::Grid;

namespace
{
    // Peaks come back as rows, four to a semitone with row 0 at pitch 21, so row 156 is 156 / 4 +
    // 21 = 60. The 0.3 semitone allowed is a little over one row, enough for a peak interpolated
    // between rows and too little to take a neighbouring semitone for it.
    bool hasNear (const std::vector<double>& rows, double pitch)
    {
        return std::any_of (rows.begin(), rows.end(), [&] (double r) { return std::abs (r / 4.0 + 21.0 - pitch) < 0.3; });
    }

    // Every row of the column lit up, as an attack's noise lights the whole spectrum.
    void attack (Grid& g, int column, float level)
    {
        // Taking the larger of the two levels leaves a louder tone in the column standing above
        // the noise, so a tone drawn before the attack keeps its own peak.
        for (int r = 0; r < classicgrid::rows; ++r)
            g.data[(size_t)column * classicgrid::rows + (size_t)r] = std::max (g.data[(size_t)column * classicgrid::rows + (size_t)r], level);
    }

    // Notes start at the centre of a column, at (column + 0.5) * beatsPerColumn beats, and this
    // undoes it: with 0.02 beat a column, beat 0.81 gives 40.5 - 0.5 = column 40.
    double columnOf (double beat) { return beat / classicgrid::beatsPerColumn - 0.5; }
} // namespace

// Works on a single column in two steps, findColumnPeaks and then dropExplainedHarmonics on its
// result, so each step can be checked on its own.
TEST (ClassicCleanup, UpperPartialsALowerCandidateExplainsAreDropped)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, float>> partials; // pitch, level
        std::vector<double> kept, dropped;
    };
    // Harmonics lie 12, 19.02, 24 and 27.86 semitones over their tone, so 88 still counts as the
    // fifth harmonic of 60. In the first row some harmonics are louder than the tone itself and go
    // all the same. The second row sets the limit: at 0.06 against 1.0 the lower partial is too
    // faint to claim its octave. The last two rows put the upper partial 6 and 15.5 semitones up,
    // where no harmonic lies.
    const Case cases[] = {
        {"a tone's harmonics belong to it", {{60.0, 0.8f}, {72.0, 0.9f}, {79.02, 0.7f}, {84.0, 1.0f}, {88.0, 0.6f}}, {60.0}, {72.0, 79.02, 84.0, 88.0}},
        {"a faint floor below a loud partial explains nothing", {{60.0, 0.06f}, {72.0, 1.0f}}, {60.0, 72.0}, {}},
        {"two tones a tritone apart are both kept", {{60.0, 0.8f}, {66.0, 0.8f}}, {60.0, 66.0}, {}},
        {"a partial between the harmonics stays", {{60.0, 0.8f}, {75.5, 0.8f}}, {60.0, 75.5}, {}},
    };
    for (const auto& c : cases)
    {
        Grid g (1);
        for (const auto& [pitch, level] : c.partials)
            g.partial (0, pitch, level);
        const auto ctx = makeClassicGridContext (g.view(), {});
        const auto all = findColumnPeaks (ctx, 0);
        // Each partial has to be a peak before the drop. Otherwise a partial that was never found
        // would pass as dropped.
        for (const auto& [pitch, level] : c.partials)
            ASSERT_TRUE (hasNear (all, pitch)) << c.what << ": " << pitch << " is a peak";
        const auto kept = dropExplainedHarmonics (ctx, 0, all);
        for (double p : c.kept)
            EXPECT_TRUE (hasNear (kept, p)) << c.what << ": keeps " << p;
        for (double p : c.dropped)
            EXPECT_FALSE (hasNear (kept, p)) << c.what << ": drops " << p;
    }
}

// Runs the same grid through the whole extraction twice, with and without the hand-over, so the
// second note's start shows what the hand-over does.
TEST (ClassicCleanup, TheSingleVoiceHandsOverToANewPitchWhereItBegins)
{
    // 60 for 40 columns, then 66 while 60 rings on more quietly for another 20.
    Grid g (90);
    for (int c = 0; c < 40; ++c)
        g.tone (c, 60.0, 0.8f);
    for (int c = 40; c < 90; ++c)
        g.tone (c, 66.0, 0.8f);
    // The old pitch stays in the grid beside the new one for columns 40 to 59, at less than a
    // third of its level. A voice that simply follows its old pitch would therefore find something
    // to hold on to after the change.
    for (int c = 40; c < 60; ++c)
        g.tone (c, 60.0, 0.25f);
    ClassicExtractorSettings plain; // the column pass alone: a live track blocks the new one until it gaps out
    plain.monoHandover = false;
    plain.maxBridgeCents = 0.0;
    plain.lineHoldShare = 0.0;
    struct Case
    {
        const char* what;
        ClassicExtractorSettings settings;
        double lateAtLeast, lateAtMost; // columns after 40 that the second note starts
    };
    // The two ranges don't overlap: with the hand-over the second note starts within a column of
    // 40, without it at least 4 columns late. Were the settings to stop making a difference, one
    // of the two cases would fail.
    const Case cases[] = {{"with the hand-over", {}, -1.0, 1.0}, {"without it", plain, 4.0, 20.0}};
    for (const auto& c : cases)
    {
        const auto notes = extractClassicNotes (g.view(), c.settings, nullptr);
        ASSERT_EQ (notes.size(), 2u) << c.what;
        EXPECT_EQ (notes[0].pitch, 60) << c.what;
        EXPECT_EQ (notes[1].pitch, 66) << c.what;
        // A second note starting at beat 0.81 lies on column 40, which is 0 columns late; one
        // starting at beat 0.91 is 5 late.
        const double late = columnOf (notes[1].start) - 40.0;
        EXPECT_GE (late, c.lateAtLeast) << c.what;
        EXPECT_LE (late, c.lateAtMost) << c.what;
        EXPECT_LE (notes[0].start + notes[0].length, notes[1].start + 1e-9) << c.what << ": one voice";
    }
}

// Attacks do two things here: the one at column 50 cuts a tone whose pitch never changes, and the
// one at column 5 pulls a note's start back to before its pitch is there.
TEST (ClassicCleanup, ANotePlayedAgainIsCutAtItsAttackAndANoteStartsAtTheAttackBeforeIt)
{
    // One steady 60 over 100 columns, struck again at column 50; the first strike's attack lies
    // five columns before the pitch settles.
    Grid g (100);
    for (int c = 10; c < 100; ++c)
        g.tone (c, 60.0, 0.8f);
    attack (g, 5, 0.6f);
    attack (g, 50, 0.6f);
    // The column levels are a second input beside the grid's cells. They are silent up to column
    // 4, steady at 0.5 afterwards and raised only at the two strikes, so the cells and the levels
    // agree on where the attacks are.
    g.columnLevels.assign (100, 0.5f);
    for (int c = 0; c < 5; ++c)
        g.columnLevels[(size_t)c] = 0.0f;
    g.columnLevels[5] = 0.9f;
    g.columnLevels[50] = 0.9f;

    const auto ctx = makeClassicGridContext (g.view(), {});
    EXPECT_EQ (findColumnPeaks (ctx, 49).size(), findColumnPeaks (ctx, 51).size()) << "the tone itself is the same either side";
    // The tone's own entry at column 10 must not be listed: it lights few rows and the column
    // level stays at 0.5 there. The columns are compared exactly, as a later cut is placed by
    // them.
    const auto onsets = findOnsetColumns (g.view(), {});
    EXPECT_EQ (onsets, (std::vector<int>{5, 50}));

    const auto notes = extractClassicNotes (g.view(), {}, nullptr);
    ASSERT_EQ (notes.size(), 2u);
    // Half a column of slack, so the start has to be column 5 itself; the pitch only begins at
    // column 10. The cut at column 50 is allowed a whole column either way.
    EXPECT_NEAR (columnOf (notes[0].start), 5.0, 0.51) << "starts at its attack, not where the pitch settled";
    EXPECT_NEAR (columnOf (notes[1].start), 50.0, 1.01);
    EXPECT_EQ (notes[0].pitch, 60);
    EXPECT_EQ (notes[1].pitch, 60);

    // A row rise of 0 turns attack finding off. The grid is unchanged, so getting one note in
    // place of two shows that the cut came from the attack and not from a dip in the tone.
    ClassicExtractorSettings noAttacks;
    noAttacks.onsetRowRise = 0.0f;
    EXPECT_EQ (extractClassicNotes (g.view(), noAttacks, nullptr).size(), 1u);
    g.columnLevels.clear(); // no absolute levels, no attacks
    EXPECT_TRUE (findOnsetColumns (g.view(), {}).empty());
    EXPECT_EQ (extractClassicNotes (g.view(), {}, nullptr).size(), 1u);
}

// dropHarmonicNotes works in place on finished notes and looks only at their pitches and times, so
// no grid is needed.
TEST (ClassicCleanup, PolyphonicNotesOnAnotherNotesHarmonicAreDropped)
{
    auto note = [] (int pitch, double start, double length)
    {
        ClassicNote n;
        n.pitch = pitch;
        n.start = start;
        n.length = length;
        return n;
    };
    struct Case
    {
        const char* what;
        std::vector<ClassicNote> notes;
        std::vector<int> kept;
    };
    // The intervals that go are 12, 19 and 24 semitones; 7 stays. In the last two rows the lower
    // note ends at 1.0: the octave at 1.05 comes 0.05 later, within the 0.12 passed below, while
    // the one at 1.5 comes 0.5 later and is kept.
    const Case cases[] = {
        {"an octave above while it sounds", {note (60, 0.0, 1.0), note (72, 0.5, 1.0)}, {60}},
        {"a twelfth and a double octave", {note (55, 0.0, 2.0), note (74, 0.2, 0.3), note (79, 1.0, 0.5)}, {55}},
        {"a fifth is no harmonic", {note (60, 0.0, 1.0), note (67, 0.0, 1.0)}, {60, 67}},
        {"an octave just after the other ends", {note (60, 0.0, 1.0), note (72, 1.05, 0.5)}, {60}},
        {"an octave well after it", {note (60, 0.0, 1.0), note (72, 1.5, 0.5)}, {60, 72}},
    };
    for (const auto& c : cases)
    {
        auto notes = c.notes;
        dropHarmonicNotes (notes, 0.12);
        std::vector<int> kept;
        for (const auto& n : notes)
            kept.push_back (n.pitch);
        EXPECT_EQ (kept, c.kept) << c.what;
    }
}

TEST (ClassicCleanup, TheSingleVoiceDropsHarmonicBlipsAndJoinsPiecesOfOneHeldNote)
{
    // Beats at 120 BPM: 0.1 beat is 50 ms.
    auto note = [] (int pitch, double start, double length, double offset = 0.0)
    {
        ClassicNote n;
        n.pitch = pitch;
        n.start = start;
        n.length = length;
        // Two points of equal value make a flat curve, so the note sounds at its key plus the
        // offset from start to end.
        ClassicCurvePoint a, b;
        a.value = b.value = offset;
        b.t = 1.0;
        n.curve = {a, b};
        return n;
    };
    struct Case
    {
        const char* what;
        std::vector<ClassicNote> notes;
        std::vector<int> onsets; // attack columns (0.02 beat each)
        std::vector<std::pair<int, double>> want; // pitch, length
    };
    // Joining goes by the sounding pitch and not by the key: 61 + 0.2 and 60 + 0.8 are 0.4
    // semitone apart, so they join under key 61 with length 1.02 + 0.2 = 1.22. Each of the "not"
    // rows changes one condition: an attack at beat 1.02 (column 51), a second piece of 1.0 beat,
    // a full semitone between them, or a gap of 0.15 beat where 0.02 was bridged. For the partial
    // two octaves up, 0.2 beat is short enough to go and 0.4 is not.
    const Case cases[] = {
        {"a short partial two octaves up between two notes goes", {note (59, 0.0, 1.0), note (83, 1.0, 0.2), note (59, 1.3, 1.0)}, {65},
         {{59, 1.0}, {59, 1.0}}},
        {"a long one stays", {note (59, 0.0, 1.0), note (83, 1.0, 0.4), note (59, 1.5, 1.0)}, {50, 75}, {{59, 1.0}, {83, 0.4}, {59, 1.0}}},
        {"a short step within the line stays", {note (59, 0.0, 1.0), note (62, 1.0, 0.2), note (59, 1.3, 1.0)}, {50, 65},
         {{59, 1.0}, {62, 0.2}, {59, 1.0}}},
        {"a short piece of the same held note joins it", {note (61, 0.0, 1.0, 0.2), note (60, 1.02, 0.2, 0.8)}, {}, {{61, 1.22}}},
        {"not across an attack", {note (61, 0.0, 1.0), note (61, 1.02, 0.2)}, {51}, {{61, 1.0}, {61, 0.2}}},
        {"not two long notes", {note (61, 0.0, 1.0), note (61, 1.02, 1.0)}, {}, {{61, 1.0}, {61, 1.0}}},
        {"not a semitone step", {note (61, 0.0, 1.0), note (62, 1.02, 0.2)}, {}, {{61, 1.0}, {62, 0.2}}},
        {"not over a longer gap", {note (61, 0.0, 1.0), note (61, 1.15, 0.2)}, {}, {{61, 1.0}, {61, 0.2}}},
    };
    // No tone is drawn: the notes are made by hand and the grid only supplies the timing. Its 400
    // columns cover 8 beats, well past the last note.
    Grid g (400);
    for (const auto& c : cases)
    {
        auto ctx = makeClassicGridContext (g.view(), {});
        // Setting the attacks straight into the context bypasses findOnsetColumns, so a case can
        // place one without drawing it. The context is built anew for each case, which keeps one
        // case's attacks out of the next.
        ctx.onsetColumns = c.onsets;
        auto notes = c.notes;
        tidyMonoLine (notes, ctx);
        std::vector<std::pair<int, double>> got;
        // The joined length is a sum and may miss 1.22 by a rounding error; rounding to
        // thousandths lets the pairs be compared exactly.
        for (const auto& n : notes)
            got.emplace_back (n.pitch, std::round (n.length * 1000.0) / 1000.0);
        EXPECT_EQ (got, c.want) << c.what;
    }
    // The joined note's curve carries both pieces relative to the longer one's pitch.
    std::vector<ClassicNote> held{note (61, 0.0, 1.0, 0.2), note (60, 1.02, 0.2, 0.8)};
    auto ctx = makeClassicGridContext (g.view(), {});
    tidyMonoLine (held, ctx);
    ASSERT_EQ (held.size(), 1u);
    // Two points from each piece. The second piece's first point lies 1.02 beats into a note of
    // 1.22, and its value is taken over the new key: 60.8 - 61 = -0.2, where it was 0.8 over its
    // own key.
    ASSERT_EQ (held[0].curve.size(), 4u);
    EXPECT_NEAR (held[0].curve[2].t, 1.02 / 1.22, 1e-9);
    EXPECT_NEAR (held[0].curve[2].value, -0.2, 1e-9);
}

TEST (ClassicProgress, ARunReportsItsWayFromNothingToDone)
{
    Grid g (2000);
    // The integer division holds each pitch for 300 columns, so the run has several notes to go
    // through while the watcher looks on.
    for (int c = 100; c < 1900; ++c)
        g.tone (c, 60.0 + (c / 300) % 5, 0.8f);
    // The progress seen from another thread while the run goes: it only rises, and ends at 1.
    std::atomic<float> progress{-1.0f};
    std::atomic<bool> finished{false};
    // Only the watcher writes this list, and it is read after the join, so it needs no lock. The
    // first samples may be the -1 set above, which still sorts before any progress.
    std::vector<float> seen;
    std::thread watcher ([&]
                         {
                             while (!finished.load())
                             {
                                 seen.push_back (progress.load());
                                 std::this_thread::yield();
                             }
                         });
    const auto notes = extractClassicNotes (g.view(), {}, nullptr, &progress);
    // Has to come before the join: the watcher loops until it sees this flag, and joining first
    // would wait forever.
    finished.store (true);
    watcher.join();
    EXPECT_FALSE (notes.empty());
    EXPECT_EQ (progress.load(), 1.0f);
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end())) << "never falls back";
    std::atomic<bool> cancel{true};
    // The finished run left 1 here, so it is set back first; otherwise the check on the cancelled
    // run would fail on the old value.
    progress.store (-1.0f);
    EXPECT_TRUE (extractClassicNotes (g.view(), {}, &cancel, &progress).empty());
    EXPECT_LT (progress.load(), 1.0f) << "a cancelled run never reports done";
}
