/*
 * Pins down how a groove shifts beats, how the shift is taken back, and what both do to whole
 * notes. Time is cut into cells of 1 / division beats; a cell start moves by its offset, a share
 * of a cell, and beats in between follow a curve from one cell's offset to the next. Several tests
 * start from the swung eighths built first and change a field or two. Later ones cover note ends,
 * velocities and the rule for when a groove counts as active.
 */
#include "model/GrooveMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace quillotone;

namespace
{
// Full swing on cells of half a beat. Odd cells start a third of a cell late, 0.5 / 3 = 1/6 beat,
// while even cells stay put. The cycle of 4 beats holds 8 cells.
GrooveSettings swingEighths()
{
    GrooveSettings g;
    g.running = true;
    g.division = 2;
    g.cycleLength = 4.0;
    g.swing = 1.0f;
    g.strength = 1.0f;
    return g;
}
} // namespace

TEST (GrooveMap, SwungEighthsLandOnTheTripletPosition)
{
    const auto g = swingEighths();
    struct Case { double beat, expected; };
    // Beat 0.25 lies halfway between cell 0 (offset 0) and cell 1 (offset 1/3), so it moves by the
    // mean, 1/6 of a cell or 1/12 beat. Beat -0.5 starts cell -1, which is odd and moves like 0.5.
    for (const auto& c : { Case { 0.5, 0.5 + 1.0 / 6.0 }, Case { 0.25, 0.25 + 1.0 / 12.0 }, Case { 0.0, 0.0 },
                           Case { 1.0, 1.0 }, Case { 3.5, 3.5 + 1.0 / 6.0 }, Case { -0.5, -0.5 + 1.0 / 6.0 } })
        EXPECT_NEAR (applyGrooveToBeat (c.beat, g), c.expected, 1e-12) << c.beat;
}

TEST (GrooveMap, InactiveGroovesMapEveryBeatOntoItself)
{
    auto notRunning = swingEighths();
    notRunning.running = false;
    auto weak = swingEighths();
    weak.strength = 0.0001f;
    auto accentOnly = swingEighths();
    accentOnly.swing = 0.0f;
    accentOnly.velocityAccent = 0.5f;
    EXPECT_TRUE (accentOnly.isActive()); // active for velocities, yet time does not move
    for (const auto& g : { notRunning, weak, accentOnly })
        for (double b : { -1.3, 0.0, 0.5, 0.77, 3.25, 100.1 })
        {
            // Compared exactly: with nothing to move, the beat must come back unrounded, even one
            // like 100.1 that has no exact binary form.
            EXPECT_EQ (applyGrooveToBeat (b, g), b);
            EXPECT_EQ (removeGrooveFromBeat (b, g), b);
        }
    EXPECT_FALSE (notRunning.isActive());
    EXPECT_FALSE (weak.isActive());
}

TEST (GrooveMap, CurveKeepsTheEndsAndMovesTheMiddleByTheMeanOfTheEndOffsets)
{
    EXPECT_EQ (grooveCurve (0.3, 0.0001f), 0.3);
    for (float a : { 0.2f, 0.7f, 1.0f })
    {
        EXPECT_NEAR (grooveCurve (0.0, a), 0.0, 1e-12);
        EXPECT_NEAR (grooveCurve (0.5, a), 0.5, 1e-12);
        EXPECT_NEAR (grooveCurve (1.0, a), 1.0, 1e-12);
        EXPECT_LT (grooveCurve (0.25, a), 0.25); // an S: slower out of the ends
    }
    auto g = swingEighths();
    g.curve = 1.0f;
    g.offsets = { 0.1f, 0.4f };
    const double cell = 0.5;
    // The curve passes through 0.5 for each amount tested, so even at full curve the middle of a
    // cell moves by the plain mean: (0.1 + 0.4) / 2 * 0.5 = 0.125, which puts beat 0.25 at 0.375.
    const double o0 = grooveCellOffset (0, g), o1 = grooveCellOffset (1, g);
    EXPECT_NEAR (applyGrooveToBeat (0.25, g), 0.25 + (o0 + o1) / 2.0 * cell, 1e-12);
}

TEST (GrooveMap, CellOffsetsWrapOnlyForAWholeNumberOfCellsPerCycle)
{
    auto g = swingEighths(); // 8 cells a cycle
    // Swing is still 1, yet cell 1 is expected at 0.2 * 0.5 = 0.1 with no swing on top: a step
    // list takes the place of swing.
    g.offsets = { 0.0f, 0.2f, 0.0f };
    g.strength = 0.5f;
    // Wrapped: cell 9 is cell 1 of the cycle, cell -1 is cell 7 (7 mod 3 = 1).
    EXPECT_NEAR (grooveCellOffset (9, g), 0.1, 1e-7);
    EXPECT_NEAR (grooveCellOffset (-1, g), 0.1, 1e-7);
    EXPECT_NEAR (grooveCellOffset (8, g), 0.0, 1e-7);
    // 3.3 beats of 2 cells hold no whole number: raw indices, cell 9 is 9 mod 3 = 0.
    g.cycleLength = 3.3;
    EXPECT_NEAR (grooveCellOffset (9, g), 0.0, 1e-7);
    EXPECT_NEAR (grooveCellOffset (10, g), 0.1, 1e-7);

    auto swing = swingEighths();
    swing.cycleLength = 1.5 + 0.25; // 3.5 cells: no wrap, so odd and even follow the raw index
    EXPECT_NEAR (grooveCellOffset (7, swing), 1.0 / 3.0, 1e-7);
    EXPECT_NEAR (grooveCellOffset (-3, swing), 1.0 / 3.0, 1e-7); // negative odd cells count as odd
    swing.cycleLength = 1.5; // 3 cells: cell 7 wraps to 1 (odd), cell 6 to 0
    EXPECT_NEAR (grooveCellOffset (6, swing), 0.0, 1e-7);
    // Raw index 4 is even and would not move, so this line shows that the wrap comes before the
    // odd/even test.
    EXPECT_NEAR (grooveCellOffset (4, swing), 1.0 / 3.0, 1e-7); // 4 mod 3 = 1
}

TEST (GrooveMap, RemovingTheGrooveUndoesApplyingIt)
{
    // The fixed seed repeats the same 200 grooves on each run with the same standard library, so a
    // reported trial number can be reproduced.
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> offset (-0.25f, 0.25f), unit (0.0f, 1.0f);
    std::uniform_real_distribution<double> beat (-8.0, 40.0);
    std::uniform_int_distribution<int> division (1, 8), cells (0, 6);
    for (int trial = 0; trial < 200; ++trial)
    {
        GrooveSettings g;
        g.running = true;
        g.division = division (rng);
        g.strength = unit (rng);
        g.curve = unit (rng);
        g.swing = unit (rng) * 1.2f;
        const int n = cells (rng);
        for (int i = 0; i < n; ++i)
            g.offsets.push_back (offset (rng)); // small enough steps that every cell keeps growing through its S-curve
        // 2.75 beats hold a whole number of cells only at divisions 4 and 8 (11 and 22 cells), so
        // both wrapped and raw indices get tried.
        g.cycleLength = trial % 3 == 0 ? 2.75 : 4.0;
        if (!g.isActive())
            continue;
        // Removal is allowed an error of a 2^-24 share of a cell plus one percent, about 3e-8 beat
        // at division 2.
        const double cell = 1.0 / g.division;
        for (int k = 0; k < 25; ++k)
        {
            const double b = beat (rng);
            EXPECT_NEAR (removeGrooveFromBeat (applyGrooveToBeat (b, g), g), b, cell * std::ldexp (1.0, -24) * 1.01)
                << "trial " << trial << " beat " << b;
        }
    }
}

TEST (GrooveMap, AGroovedBeatInNoExaminedCellComesBackUnchanged)
{
    auto g = swingEighths();
    // A push of 2.5 cells is 1.25 beats, so 0.1 would be the image of -1.15, in cell -3.
    g.offsets = { 2.5f, 2.5f }; // every cell pushed far later than the five cells looked at
    EXPECT_EQ (removeGrooveFromBeat (0.1, g), 0.1);
}

#include "model/RunningGroove.h"

namespace
{
NoteData grooveNote (double start, double length, int velocity)
{
    NoteData n;
    n.startBeat = start;
    n.lengthBeats = length;
    n.velocity = velocity;
    return n;
}
} // namespace

TEST (RunningGroove, NotesMoveOntoTheGrooveAndBack)
{
    auto g = swingEighths();
    g.velocityAccent = 0.5f; // odd cells 14 steps louder
    g.endFollow = 0.0f;      // the end stays where it was
    std::vector<NoteData> notes { grooveNote (0.5, 1.0, 100), grooveNote (1.0, 0.5, 100), grooveNote (2.5, 0.5, 120) };
    const auto straight = notes;
    applyRunningGrooveToNotes (notes, g, false);
    EXPECT_NEAR (notes[0].startBeat, 0.5 + 1.0 / 6.0, 1e-12);
    EXPECT_NEAR (notes[0].startBeat + notes[0].lengthBeats, 1.5, 1e-12) << "end follow 0 keeps the end";
    EXPECT_EQ (notes[0].velocity, 114);
    EXPECT_DOUBLE_EQ (notes[1].startBeat, 1.0);
    EXPECT_EQ (notes[1].velocity, 100) << "downbeats never change";
    // 120 + 14 = 134 stops at 127, so taking the 14 off again gives 113, not 120.
    EXPECT_EQ (notes[2].velocity, 127) << "clamped";
    applyRunningGrooveToNotes (notes, g, true);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_NEAR (notes[i].startBeat, straight[i].startBeat, 1e-6);
        EXPECT_NEAR (notes[i].lengthBeats, straight[i].lengthBeats, 1e-6);
    }
    EXPECT_EQ (notes[0].velocity, 100);
    EXPECT_EQ (notes[2].velocity, 113) << "a clamped velocity does not come back exactly";

    // End follow 1 moves the note whole, -1 mirrors its end.
    for (float follow : { 1.0f, -1.0f })
    {
        g.endFollow = follow;
        std::vector<NoteData> one { grooveNote (0.5, 1.0, 100) };
        applyRunningGrooveToNotes (one, g, false);
        const double shift = 1.0 / 6.0;
        // The end moves by follow times the start's shift: from 1.5 to about 1.667 at follow 1 and
        // to 1.333 at -1.
        EXPECT_NEAR (one[0].startBeat + one[0].lengthBeats, 1.5 + follow * shift, 1e-12) << follow;
    }

    // Strength 0 changes nothing; a start pushed before 0 starts at 0.
    auto off = g;
    off.strength = 0.0f;
    std::vector<NoteData> untouched { grooveNote (0.5, 1.0, 100) };
    applyRunningGrooveToNotes (untouched, off, false);
    EXPECT_DOUBLE_EQ (untouched[0].startBeat, 0.5);
    auto early = swingEighths();
    early.offsets = { -0.6f, 0.0f };
    std::vector<NoteData> first { grooveNote (0.0, 1.0, 100) };
    applyRunningGrooveToNotes (first, early, false);
    EXPECT_DOUBLE_EQ (first[0].startBeat, 0.0);

    EXPECT_EQ (composeRangeTooltip ("Swing", "straight", "triplet", "Drag to set."),
               "Swing\n\nLowest:  straight\nHighest:  triplet\n\nDrag to set.");
}

// Whether a groove applies at all: switched on, with strength above 0.0001, and something to move.
TEST (GrooveSettingsRecord, ActiveOnlyWhenOnStrongEnoughAndWithSomethingToApply)
{
    struct Case
    {
        const char* what;
        bool running;
        float strength, swing, accent;
        std::vector<float> offsets;
        bool active;
    };
    const Case cases[] = {
        {"the default", false, 1.0f, 0.0f, 0.0f, {}, false},
        {"on alone", true, 1.0f, 0.0f, 0.0f, {}, false},
        {"on with swing 0.3", true, 1.0f, 0.3f, 0.0f, {}, true},
        {"swing just at the floor", true, 1.0f, 0.0001f, 0.0f, {}, false},
        {"accent just past the floor", true, 1.0f, 0.0f, 0.0002f, {}, true},
        {"a step list", true, 1.0f, 0.0f, 0.0f, {0.1f, -0.1f}, true},
        {"strength 0.0001 with swing", true, 0.0001f, 0.5f, 0.0f, {}, false},
        {"strength 0.0001 with a step list", true, 0.0001f, 0.0f, 0.0f, {0.2f}, false},
        {"swing while off", false, 1.0f, 0.5f, 0.0f, {}, false},
    };
    for (const auto& c : cases)
    {
        GrooveSettings g;
        // The default row sets nothing, so it checks the values a fresh record starts with; its
        // setting columns are not read.
        if (c.what != std::string ("the default"))
        {
            g.running = c.running;
            g.strength = c.strength;
            g.swing = c.swing;
            g.velocityAccent = c.accent;
            g.offsets = c.offsets;
        }
        EXPECT_EQ (g.isActive(), c.active) << c.what;
    }

    // A copy owns its step list.
    GrooveSettings a;
    a.offsets = {0.25f, 0.5f};
    GrooveSettings b;
    b = a;
    // The source is both overwritten and grown after the copy, so a list shared between the two
    // records would show up here.
    a.offsets[0] = 0.0f;
    a.offsets.push_back (1.0f);
    EXPECT_EQ (b.offsets, (std::vector<float> {0.25f, 0.5f}));
}
