/*
 * Checks the helpers that give a target note and the selected notes new colours, a gradient or the
 * drawing defaults. The visiting order is tested on bare ids, and the applying functions on a
 * sequence of five notes whose ids equal their channels. A note that is both target and selected
 * is changed once, ids without a note are passed over, and a target of -1 means there is none.
 */
#include "pianoroll/core/TargetNotes.h"

#include <gtest/gtest.h>

namespace
{
    NoteData noteWithId (int id, int channel)
    {
        NoteData n;
        n.id = id;
        n.outputChannel = channel;
        return n;
    }

    // A sequence with notes 1..5 on channels 1..5.
    void fill (NoteSequence& seq)
    {
        NoteSequence::NoteList notes;
        for (int id = 1; id <= 5; ++id)
            notes.push_back (noteWithId (id, id));
        seq.setNotes (notes);
    }

    // A missing id gives a default note instead of an empty optional, so a lost note shows up as a
    // failed comparison and not as a crash.
    NoteData noteOf (NoteSequence& seq, int id)
    {
        auto n = seq.findNote (id);
        return n ? *n : NoteData{};
    }
} // namespace

// The target leads whatever its id, and the set supplies the rest in ascending order: target 7
// with {9, 7, 2} gives 7, 2, 9.
TEST (TargetNotes, TargetFirstThenTheSelectionInAscendingOrder)
{
    struct Case
    {
        const char* name;
        int target;
        std::set<int> selected;
        std::vector<int> expected;
    } cases[] = {
        {"target outside the selection", 4, {7, 2, 9}, {4, 2, 7, 9}},
        {"target inside the selection is visited once", 7, {9, 7, 2}, {7, 2, 9}},
        {"no target", -1, {3, 1}, {1, 3}},
        {"target only", 5, {}, {5}},
        {"nothing", -1, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (targetNoteOrder (c.target, c.selected), c.expected);
    }
}

TEST (TargetNotes, ColoursReachTheTargetAndTheSelectionOnce)
{
    NoteSequence seq;
    fill (seq);
    const auto v = seq.getVersion();
    applyColoursToTargetNotes (seq, 2, {2, 4, 99}, 0xFF111111, 0xFF222222);
    // Note 2 is target and selected but counts once, note 4 counts once and 99 has no note, which
    // makes two new versions.
    EXPECT_EQ (seq.getVersion(), v + 2) << "one publication per changed note; unknown ids change nothing";
    for (int id = 1; id <= 5; ++id)
    {
        const bool reached = id == 2 || id == 4;
        EXPECT_EQ (noteOf (seq, id).customColours, reached) << id;
        if (reached)
        {
            EXPECT_EQ (noteOf (seq, id).colourA, 0xFF111111u);
            EXPECT_EQ (noteOf (seq, id).colourB, 0xFF222222u);
        }
    }

    // The stops are deliberately out of order. The first colour must come from the stop at
    // position 0.0, which is 1, and not from the first entry of the list, which is 3.
    const std::vector<ColourStop> stops{{1.0f, 3}, {0.0f, 1}, {0.5f, 2}};
    applyGradientToTargetNotes (seq, -1, {1, 5}, stops);
    for (const int id : {1, 5})
    {
        EXPECT_EQ (noteOf (seq, id).colourStops.size(), 3u);
        EXPECT_EQ (noteOf (seq, id).colourA, 1u);
    }
    EXPECT_TRUE (noteOf (seq, 3).colourStops.empty());
}

TEST (TargetNotes, DrawingDefaultsApplyTheDesign)
{
    NoteDesign design;
    design.colourA = 0xFFAA0000;
    design.colourB = 0xFF00AA00;
    design.lineWidth = 3.0f;
    design.pointColourOn = true;
    design.pointColour = 0xFF0000AA;
    design.exprColourMode = 2;
    design.exprGradientMode = 4;
    design.exprGradientStops = {{0.0f, 5}, {1.0f, 6}};
    design.exprCCLane = 3;

    // A copy that differs only in its gradient, point colour switch and lane, so the remaining
    // checks in the loop hold for both designs.
    NoteDesign gradientDesign = design;
    gradientDesign.gradient = {{0.0f, 7}, {0.5f, 8}, {1.0f, 9}};
    gradientDesign.pointColourOn = false;
    gradientDesign.exprCCLane = -1;

    struct Case
    {
        const char* name;
        NoteDrawingDefaults defaults;
        // Where the drawing channel is not applied, the note keeps channel 2, the one that fill
        // gave it.
        int expectedChannel;
        std::uint32_t colourA;
        std::size_t stops;
        bool pointColourOn;
        int exprCCLane;
    } cases[] = {
        {"two colours, channel step on", {9, true, design, {}}, 9, 0xFFAA0000, 0, true, 3},
        {"channel step off keeps the channel", {9, false, design, {}}, 2, 0xFFAA0000, 0, true, 3},
        {"no drawing channel", {0, true, design, {}}, 2, 0xFFAA0000, 0, true, 3},
        {"a gradient design", {0, true, gradientDesign, {}}, 2, 7, 3, false, -1},
        {"no design: the default design", {0, true, std::nullopt, gradientDesign}, 2, 7, 3, false, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NoteSequence seq;
        fill (seq);
        applyDefaultsToTargetNotes (seq, 2, {}, c.defaults);
        const NoteData n = noteOf (seq, 2);
        EXPECT_EQ (n.outputChannel, c.expectedChannel);
        EXPECT_TRUE (n.customColours);
        EXPECT_TRUE (n.designDefault) << "set after the colours, which clear it";
        // With a gradient the first stop's colour, 7, replaces the design's own first colour,
        // 0xFFAA0000.
        EXPECT_EQ (n.colourA, c.colourA);
        EXPECT_EQ (n.colourStops.size(), c.stops);
        EXPECT_EQ (n.lineWidth, 3.0f);
        EXPECT_EQ (n.pointColourOn, c.pointColourOn);
        EXPECT_EQ (n.exprColourMode, 2);
        EXPECT_EQ (n.exprGradientMode, 4) << "the design's gradient mode survives its stops";
        EXPECT_EQ (n.exprGradientStops.size(), 2u);
        EXPECT_EQ (n.exprCCLane, c.exprCCLane);
        // The whole note is compared with a freshly built one, so a change to any compared field
        // of a neighbour would be caught.
        EXPECT_EQ (noteOf (seq, 1), noteWithId (1, 1)) << "other notes are untouched";
    }
}
