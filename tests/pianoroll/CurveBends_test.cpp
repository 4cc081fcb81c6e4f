/*
 * Plays pointer gestures through the press, drag and release chains on a fake roll and checks the
 * curve they leave behind. A press, or gesture fields set by hand in its place, arms a handle drag
 * or a pending segment; the drags then reshape the points, and a release ends the gesture. Edits
 * land in the roll's sequence, while positions on screen come from its local notes, so a test that
 * changes the sequence directly calls resync before it aims the pointer. The number a drag returns
 * tells which step of the chain took it.
 */
#include "model/CurveEvaluation.h"
#include "pianoroll/FakePointerRoll.h"
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/Release.h"

#include <gtest/gtest.h>

// Shaping a pitch curve with the pointer: Bezier handles dragged or pulled out of a point, and a
// press on a segment turning into its bend or into a wider point selection.

using namespace quillotone;
using testenv::FakePointerRoll;

namespace
{
    using Mods = testenv::PointerMods;
    // Positional flags: Shift, Ctrl, Alt.
    constexpr Mods plain{}, shift{true}, ctrl{false, true}, alt{false, false, true};

    struct CurveBends : ::testing::Test
    {
        FakePointerRoll roll;
        // Where the current gesture began; every event carries it, so drags and the release can be
        // measured against the press.
        juce::Point<float> pressAt;
        int id = -1;

        // Note 60 over beats 1..3 with points (0, 0), (0.5, 2), (1, 0): 80 px wide, 10 px rows.
        void SetUp() override
        {
            id = roll.seq.addNote (60, 1.0, 2.0);
            PitchPoint a, b, c;
            b.time = 0.5;
            b.value = 2.0;
            c.time = 1.0;
            roll.seq.setPitchPoints (id, {a, b, c});
            roll.resync();
            roll.current = id;
        }

        PointerEvent event (float x, float y, Mods m) const { return testenv::pointerAt (x, y, m, pressAt); }
        chain::Taker press (juce::Point<float> p, Mods m = plain)
        {
            // Has to be set before the event is built, because event() passes it on as the press
            // position.
            pressAt = p;
            return presses::run (roll, event (p.x, p.y, m));
        }
        chain::Taker drag (juce::Point<float> p, Mods m = plain) { return drags::run (roll, event (p.x, p.y, m)); }
        void release (juce::Point<float> p, Mods m = plain) { release::run (roll, event (p.x, p.y, m)); }

        // Where point i of a note is drawn.
        juce::Point<float> pointAt (int note, int i)
        {
            const auto& n = *roll.findLocal (note);
            const auto& p = n.pitchPoints[(size_t) i];
            // Point 1 of the fixture's note: beat 1 + 0.5 * 2 = 2 and pitch 60 + 2 = 62. The half
            // row moves y to the middle of that row.
            return {roll.beatToX (n.startBeat + p.time * n.lengthBeats),
                    roll.pitchToY (n.exactPitch() + p.value) + FakePointerRoll::rowH / 2};
        }
        // Reads the sequence and not the roll's local notes, so the expectations see what was
        // really stored.
        PitchPoint pointOf (int note, int i) { return roll.seq.findNote (note)->pitchPoints[(size_t) i]; }

        // The handle drag as the presses arm it: pressed at the handle's end.
        void armHandle (int note, int i, bool incoming, juce::Point<float> at)
        {
            auto& g = roll.gestures();
            pressAt = at;
            g.pressX = at.x;
            g.pressY = at.y;
            g.handleDragActive = true;
            g.handleNoteId = note;
            g.handlePointIndex = i;
            g.handleIncoming = incoming;
            // Stands for a handle that already exists; the Alt press that pulls out a fresh pair
            // sets this to true.
            g.handleNew = false;
            g.handlePressX = at.x;
            g.handlePressY = at.y;
        }
    };

    // Handles are offsets from their own point: x as a fraction of the note's length, y in
    // semitones with up positive. The tolerance absorbs the float pixel positions.
    void expectHandles (const PitchPoint& p, double inX, double inY, double outX, double outY, const char* what)
    {
        EXPECT_NEAR (p.handleInX, inX, 1e-6) << what;
        EXPECT_NEAR (p.handleInY, inY, 1e-6) << what;
        EXPECT_NEAR (p.handleOutX, outX, 1e-6) << what;
        EXPECT_NEAR (p.handleOutY, outY, 1e-6) << what;
    }
} // namespace

TEST_F (CurveBends, PulledOutHandlesWaitFourPixelsThenMirrorOnTheSideThePointerWent)
{
    roll.currentTool = RollTool::point;
    const auto p = pointAt (id, 1);
    press (p, alt);
    ASSERT_TRUE (roll.gestures().handleDragActive);
    ASSERT_TRUE (roll.gestures().handleNew);
    // The handle step takes the drag even while the pointer is too close to change anything.
    EXPECT_EQ (drag (p + juce::Point<float> (-3.0f, 0.0f), alt).number, 107);
    expectHandles (pointOf (id, 1), 0, 0, 0, 0, "3 px changes nothing");

    // 20 px left and 10 px up of the point: an incoming handle of a quarter of the note and a row up.
    drag (p + juce::Point<float> (-20.0f, -10.0f), alt);
    expectHandles (pointOf (id, 1), -0.25, 1.0, 0.25, -1.0, "incoming under the pointer, outgoing mirrored");
    release (p + juce::Point<float> (-20.0f, -10.0f), alt);
    EXPECT_FALSE (roll.gestures().handleDragActive);
    // The press and both drags together make one undo step.
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
    EXPECT_GE (roll.lfoRebuilds, 1) << "the note's LFOs follow its curve";
}

// Expected values are the offset divided by 80 in x and by 10 in y, with y flipped because the
// screen counts downwards: (16, -20) gives 0.2 and 2.0.
TEST_F (CurveBends, HandleDragShapesTable)
{
    struct Case
    {
        const char* what;
        bool broken;
        Mods mods;
        bool incoming;
        juce::Point<float> offset; // from the point
        double inX, inY, outX, outY;
    };
    // The point starts with handles in (-0.1, 0.5), out (0.2, 0.3); 80 px per note, 10 px rows.
    const Case cases[] = {
        {"joined: mirrored", false, plain, false, {16.0f, -20.0f}, -0.2, -2.0, 0.2, 2.0},
        {"Shift keeps the larger axis (x)", false, shift, false, {24.0f, -8.0f}, -0.3, 0.0, 0.3, 0.0},
        {"Shift keeps the larger axis (y)", false, shift, true, {-4.0f, 15.0f}, 0.0, -1.5, 0.0, 1.5},
        {"broken: the other handle stays", true, plain, false, {40.0f, 0.0f}, -0.1, 0.5, 0.5, 0.0},
        {"broken with Ctrl: the other turns the opposite way", true, ctrl, false, {40.0f, 0.0f}, -0.4, 0.8, 0.5, 0.0},
        {"broken incoming with Ctrl", true, ctrl, true, {-16.0f, -10.0f}, -0.2, 1.0, 0.3, -0.2},
    };
    for (const auto& c : cases)
    {
        // Put back for each case, since the broken cases depend on where the other handle started.
        roll.seq.setPitchPointHandles (id, 1, -0.1, 0.5, 0.2, 0.3);
        roll.seq.setPitchPointBroken (id, 1, c.broken);
        roll.resync();
        const auto p = pointAt (id, 1);
        armHandle (id, 1, c.incoming, p);
        EXPECT_EQ (drag (p + c.offset, c.mods).number, 107) << c.what;
        expectHandles (pointOf (id, 1), c.inX, c.inY, c.outX, c.outY, c.what);
        // No release is sent here, so the drag is ended by hand before the next case.
        roll.gestures().handleDragActive = false;
    }
}

TEST_F (CurveBends, TheShapeReachesOtherSelectedPointsButNotTheDraggedPointsNeighbours)
{
    const int other = roll.seq.addNote (64, 5.0, 2.0);
    PitchPoint a, b, c;
    b.time = 0.5;
    c.time = 1.0;
    roll.seq.setPitchPoints (other, {a, b, c});
    roll.resync();
    // Every point of the dragged note is selected, so the neighbours stay flat because of the rule
    // under test and not for want of selection.
    roll.points = {{id, 0}, {id, 1}, {id, 2}, {other, 1}};
    const auto p = pointAt (id, 1);
    armHandle (id, 1, false, p);
    drag (p + juce::Point<float> (8.0f, -10.0f));
    expectHandles (pointOf (id, 1), -0.1, -1.0, 0.1, 1.0, "the dragged point");
    expectHandles (pointOf (id, 0), 0, 0, 0, 0, "its left neighbour");
    expectHandles (pointOf (id, 2), 0, 0, 0, 0, "its right neighbour");
    expectHandles (pointOf (other, 1), -0.1, -1.0, 0.1, 1.0, "a selected point of another note");
}

TEST_F (CurveBends, ASegmentPressBendsPastFourPixelsInOneUndoStep)
{
    roll.currentTool = RollTool::point;
    // On the first segment's curve at t 0.25.
    const juce::Point<float> mid (roll.beatToX (1.5), FakePointerRoll::pitchToYCentre (roll, id, 1.5));
    press (mid);
    ASSERT_EQ (roll.gestures().pendingSegmentNoteId, id);
    // 105 is the step that holds a pending segment; it takes the drag below the threshold too, and
    // also the one that starts the bend. Later drags go to 106.
    EXPECT_EQ (drag (mid + juce::Point<float> (0.0f, 3.0f)).number, 105);
    expectHandles (pointOf (id, 0), 0, 0, 0, 0, "within 4 px nothing bends");
    EXPECT_EQ (roll.seq.getUndoDepth(), 0);

    // Pointer at beat 1.6 (t 0.3: u = 0.6 of the segment 0..0.5) and 3 semitones above the note's line.
    const juce::Point<float> to (roll.beatToX (1.6), FakePointerRoll::rowCentre (63.0));
    EXPECT_EQ (drag (to).number, 105);
    EXPECT_TRUE (roll.gestures().curveBendActive);
    // The pointer is at t 0.3 and 3 semitones. Seen from the first point (0, 0) that is (0.3, 3);
    // from the second (0.5, 2) it is (-0.2, 1).
    expectHandles (pointOf (id, 0), 0, 0, 0.3, 3.0, "the first point's outgoing handle ends at the pointer");
    expectHandles (pointOf (id, 1), -0.2, 1.0, 0, 0, "the second point's incoming handle too");
    // Broken handles let the bend shape this segment without mirroring into the ones beside it.
    EXPECT_TRUE (pointOf (id, 0).handlesBroken);
    EXPECT_TRUE (pointOf (id, 1).handlesBroken);
    // A segment is named by the index of its first point.
    EXPECT_EQ (roll.selectedSegments(), (std::set<std::pair<int, int>>{{id, 0}}));

    // Beyond either end u is held at 0.05 and 0.95.
    EXPECT_EQ (drag ({roll.beatToX (0.0), FakePointerRoll::rowCentre (60.0)}).number, 106);
    EXPECT_NEAR (pointOf (id, 0).handleOutX, 0.05 * 0.5, 1e-9);
    drag ({roll.beatToX (9.0), FakePointerRoll::rowCentre (60.0)});
    EXPECT_NEAR (pointOf (id, 0).handleOutX, 0.95 * 0.5, 1e-9);
    EXPECT_NEAR (pointOf (id, 1).handleInX, -0.05 * 0.5, 1e-9);
    release ({roll.beatToX (9.0), FakePointerRoll::rowCentre (60.0)});
    EXPECT_FALSE (roll.gestures().curveBendActive);
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
}

TEST_F (CurveBends, ShiftOverTwoSelectedPointsExtendsTheSelectionInstead)
{
    const int other = roll.seq.addNote (70, 5.0, 2.0);
    PitchPoint a, b;
    b.time = 1.0;
    roll.seq.setPitchPoints (other, {a, b});
    roll.resync();
    roll.points = {{other, 0}, {other, 1}};
    roll.gestures().pressX = pressAt.x = roll.beatToX (1.5);
    roll.gestures().pressY = pressAt.y = FakePointerRoll::rowCentre (61.0);
    roll.gestures().pendingSegmentNoteId = id;
    // The armed index decides, not the pointer: beat 1.5 lies over segment 0, yet points 1 and 2
    // are the ones added.
    roll.gestures().pendingSegmentIndex = 1;
    EXPECT_EQ (drag (pressAt + juce::Point<float> (10.0f, 0.0f), shift).number, 105);
    EXPECT_EQ (roll.gestures().pendingSegmentNoteId, -1);
    EXPECT_FALSE (roll.gestures().curveBendActive);
    EXPECT_EQ (roll.points, (std::set<std::pair<int, int>>{{id, 1}, {id, 2}, {other, 0}, {other, 1}}));
    EXPECT_EQ (roll.segments.count ({id, 1}), 1u);
    EXPECT_EQ (roll.selected.count (id), 1u);
    // Widening the selection edits no notes, so there is nothing to undo.
    EXPECT_EQ (roll.seq.getUndoDepth(), 0);
}

TEST_F (CurveBends, EqualTimesNeverBendAndAnAutomaticEndPointIsFrozenFirst)
{
    PitchPoint a, b, c;
    b.time = 0.5;
    b.value = 1.0;
    c.time = 0.5;
    c.value = 2.0;
    roll.seq.setPitchPoints (id, {a, b, c});
    roll.resync();
    auto& g = roll.gestures();
    // Sets up a bend already under way, so the drag goes straight to the bending step.
    g.curveBendActive = true;
    g.bendNoteId = id;
    // Points 1 and 2 both sit at 0.5, so the pointer has no fraction u along this segment.
    g.bendSegmentIndex = 1;
    drag ({roll.beatToX (2.0), FakePointerRoll::rowCentre (65.0)});
    expectHandles (pointOf (id, 1), 0, 0, 0, 0, "a segment without width");
    expectHandles (pointOf (id, 2), 0, 0, 0, 0, "a segment without width");

    // A curve whose end is the automatic end point: bending the last segment pins its value first.
    PitchPoint e;
    e.time = 1.0;
    e.value = 5.0; // stale: the curve draws it at 2
    e.autoEndPoint = true;
    c.time = 0.75;
    roll.seq.setPitchPoints (id, {a, b, c, e});
    roll.resync();
    // Taken before the drag, which rewrites the points this value is computed from.
    const double drawn = evaluatePitchPoints (roll.findLocal (id)->pitchPoints, 1.0);
    // The bend from the first half is still active on the same note; only the segment changes.
    g.bendSegmentIndex = 2;
    drag ({roll.beatToX (2.75), FakePointerRoll::rowCentre (64.0)});
    EXPECT_FALSE (pointOf (id, 3).autoEndPoint);
    EXPECT_NEAR (pointOf (id, 3).value, drawn, 1e-9);
    EXPECT_NE (pointOf (id, 2).handleOutX, 0.0);
}
