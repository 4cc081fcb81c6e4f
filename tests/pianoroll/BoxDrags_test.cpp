/*
 * Runs pointer gestures through the press, drag and release chains against a fake roll, then
 * checks the notes, pitch points and camera path they leave behind. The fixture keeps the last
 * press position and stamps it on the events it builds, so drags are measured from where the
 * gesture began. Handle positions are computed from the current selection box, so a test sets the
 * selection and the tool first and resyncs the roll after editing the sequence directly. Undo
 * depth and the sequence version serve as counters: they show whether a gesture made one undo step
 * and whether an event published once. The camera test sends no press and fills in the gesture
 * state by hand instead.
 */
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/Release.h"
#include "pianoroll/mouse/ToolHandles.h"
#include "pianoroll/FakePointerRoll.h"

#include <gtest/gtest.h>

// Dragging the handles of the selected notes' box (scaling the notes in time and pitch) and of the
// selected points' box (moving or scaling the points), press to release through the chains of the
// fake roll: 40 px a beat from x 40, 10 px rows, quarter-beat snapping.

using namespace quillotone;
using testenv::FakePointerRoll;

namespace
{
    using Mods = testenv::PointerMods;

    struct BoxDrags : ::testing::Test
    {
        FakePointerRoll roll;
        // Written by press() and read by event(). A test that drags without pressing leaves both
        // at 0, so its drags have to take their starting point from the gesture state.
        float pressX = 0, pressY = 0;

        PointerEvent event (float x, float y, Mods m) const
        {
            return testenv::pointerAt (x, y, m, {pressX, pressY});
        }
        void press (juce::Point<float> p, Mods m = {})
        {
            // The position is stored before event() is called, because event() copies it into the
            // event. Swapped round, the press would carry the previous gesture's starting point.
            pressX = p.x;
            pressY = p.y;
            presses::run (roll, event (p.x, p.y, m));
        }
        void drag (juce::Point<float> p, Mods m = {}) { drags::run (roll, event (p.x, p.y, m)); }
        void releaseAt (juce::Point<float> p, Mods m = {}) { release::run (roll, event (p.x, p.y, m)); }

        int add (int note, double start, double length, double micro = 0.0)
        {
            const int id = roll.seq.addNote (note, start, length);
            if (micro != 0.0)
                roll.seq.setMicroPitch (id, micro);
            // Direct edits of roll.seq, such as undo or setPitchPoints, are likewise followed by a
            // resync before the next gesture.
            roll.resync();
            return id;
        }
        // Returns a copy, so a result stays as it was when a later undo or drag changes the note.
        // The id must belong to an existing note, since the lookup is dereferenced unchecked.
        NoteData noteOf (int id) { return *roll.seq.findNote (id); }

        // The Highlight tool grabs a handle of the selected notes' box.
        juce::Point<float> noteBoxHandle (int handle)
        {
            // Handle numbers as the tests use them: 1 top, 3 right, 4 bottom right, 6 bottom left,
            // 7 left. The point box also uses 8 for its centre.
            return press::boxHandlePosition (press::selectionBoxOnScreen (roll), handle);
        }
        juce::Point<float> pointBoxHandle (int handle)
        {
            return press::boxHandlePosition (press::pointBoxOnScreen (roll), handle);
        }
        // A full gesture: press on the handle, the drag in `steps` events ending at handle + (dx, dy).
        void dragHandle (juce::Point<float> at, float dx, float dy, Mods m = {}, int steps = 1)
        {
            // The handle position comes in by value, taken before the press, so the targets don't
            // shift as the box scales under the pointer. The offset is multiplied by k before the
            // division, in float, so k / steps is not cut to a whole number. With one step the
            // single drag already lands on the end point.
            press (at, m);
            for (int k = 1; k <= steps; ++k)
                drag (at + juce::Point<float> (dx * k / steps, dy * k / steps), m);
            releaseAt (at + juce::Point<float> (dx, dy), m);
        }
    };

    constexpr float beatPx = FakePointerRoll::ppb, rowPx = FakePointerRoll::rowH;
} // namespace

TEST_F (BoxDrags, NoteBoxHandlesScaleTheSelectionAlongTheirAxes)
{
    struct Expect
    {
        double start, length;
        int note;
        double micro;
    };
    const struct
    {
        const char* what;
        int handle;
        float dx, dy;
        Mods mods;
        // Expected results for notes a, b and m in that order; c stands for the note the loop
        // calls m.
        Expect a, b, c;
    } cases[] = {
        // Box beats 1..4, pitches 60..64 (a at 60 from 1, b at 64 from 2 for 2 beats, c at 62 from 1.5).
        {"the right side doubles the width and leaves every pitch though the pointer rose", 3, 3 * beatPx, -30, {},
         {1.0, 2.0, 60, 0.0}, {3.0, 4.0, 64, 0.0}, {2.0, 1.0, 62, 0.0}},
        {"the top doubles the height and leaves the times", 1, 0, -4 * rowPx, {},
         {1.0, 1.0, 60, 0.0}, {2.0, 2.0, 68, 0.0}, {1.5, 0.5, 64, 0.0}},
        {"the bottom-left corner moves the left edge and the bottom", 6, -beatPx, 4 * rowPx, {},
         {0.0, 4.0 / 3.0, 56, 0.0}, {4.0 / 3.0, 8.0 / 3.0, 64, 0.0}, {2.0 / 3.0, 2.0 / 3.0, 60, 0.0}},
        {"the left edge dragged past the right end keeps a quarter beat from the left edge", 7, 5 * beatPx, 0, {},
         {4.0 - 1.0 / 64, 0.25 / 3, 60, 0.0}, {4.0 - 1.0 / 64 + 0.25 / 3, 0.5 / 3, 64, 0.0},
         {4.0 - 1.0 / 64 + 0.125 / 3, 0.125 / 3, 62, 0.0}},
        {"Ctrl: a free height gives micro-pitch", 1, 0, -2.3f * rowPx, {false, true, false},
         {1.0, 1.0, 60, 0.0}, {2.0, 2.0, 66, 0.3}, {1.5, 0.5, 63, 0.15}},
        {"without Ctrl the spread pitch is rounded", 1, 0, -2.3f * rowPx, {},
         {1.0, 1.0, 60, 0.0}, {2.0, 2.0, 66, 0.0}, {1.5, 0.5, 63, 0.0}},
    };
    // Traces: 3 beats to the right turn the width from 3 to 6, so b starts at 1 + (2 - 1) * 2 = 3.
    // In the corner case the box becomes 0..4 and 56..64, so m goes to 56 + 2 * 2 = 60. The
    // collapsed case expects the left edge 1/64 beat short of beat 4 and a width of 0.25, a factor
    // of 0.25 / 3. With 2.3 rows the height is 6.3, so m lies at 60 + 2 * 6.3 / 4 = 63.15, kept
    // with Ctrl and rounded to 63 without.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        roll.seq.clearNotes();
        // Read before the notes are added, so the check for depth + 1 also requires that adding
        // them makes no undo step.
        const int depth = roll.seq.getUndoDepth();
        const int a = add (60, 1.0, 1.0), b = add (64, 2.0, 2.0), m = add (62, 1.5, 0.5);
        roll.selected = {a, b, m};
        roll.current = a;
        roll.currentTool = RollTool::highlight;
        dragHandle (noteBoxHandle (c.handle), c.dx, c.dy, c.mods);
        for (const auto& [id, want] : {std::pair{a, c.a}, std::pair{b, c.b}, std::pair{m, c.c}})
        {
            const auto n = noteOf (id);
            EXPECT_NEAR (n.startBeat, want.start, 1e-6) << "note " << id;
            EXPECT_NEAR (n.lengthBeats, want.length, 1e-6) << "note " << id;
            EXPECT_EQ (n.noteNumber, want.note) << "note " << id;
            EXPECT_NEAR (n.microPitch, want.micro, 1e-5) << "note " << id;
        }
        EXPECT_EQ (roll.seq.getUndoDepth(), depth + 1) << "one undo step for the gesture";
        // Taking back one step must restore the original notes, which shows that the whole gesture
        // sits in that step.
        roll.seq.undo();
        roll.resync();
        EXPECT_DOUBLE_EQ (noteOf (b).startBeat, 2.0);
        EXPECT_EQ (noteOf (b).noteNumber, 64);
    }
}

TEST_F (BoxDrags, TwelveToneNotesKeepTheirOwnFineOffsetAndEqualDivisionsLandOnTheirGrid)
{
    // b carries +0.2: the box runs 60..64.2.
    const int a = add (60, 1.0, 1.0), b = add (64, 2.0, 2.0, 0.2), m = add (62, 1.5, 0.5);
    roll.selected = {a, b, m};
    roll.currentTool = RollTool::highlight;
    // Three rows up take the height from 4.2 to 7.2, so the top goes from 64.2 to 67.2: b lands on
    // row 67 and keeps its 0.2.
    dragHandle (noteBoxHandle (1), 0, -3 * rowPx);
    EXPECT_EQ (noteOf (b).noteNumber, 67);
    EXPECT_NEAR (noteOf (b).microPitch, 0.2, 1e-9);
    EXPECT_EQ (noteOf (m).noteNumber, 63) << "62 spreads to 63.43: the row rounds, no fraction left";
    EXPECT_NEAR (noteOf (m).microPitch, 0.0, 1e-9);

    roll.seq.undo();
    roll.resync();
    roll.divisions = 19;
    dragHandle (noteBoxHandle (1), 0, -3 * rowPx);
    const double step = 12.0 / 19.0;
    const double exact = noteOf (m).noteNumber + noteOf (m).microPitch;
    // std::remainder measures to the nearest grid line, so a value a hair below a line gives a
    // tiny negative number and not almost a whole step.
    EXPECT_NEAR (std::remainder (exact - 60.0, step), 0.0, 1e-9) << "on the 19-step grid: " << exact;
    // m spreads to 3.43 above 60, which is 5.43 steps of 12/19. It rounds to 5 steps, about
    // 63.158.
    EXPECT_NEAR (exact, 60.0 + std::round ((2.0 / 4.2 * 7.2) / step) * step, 1e-9);
}

TEST_F (BoxDrags, AOneRowBoxDoesNotStretchAndAClickChangesNothing)
{
    const int a = add (60, 1.0, 1.0), b = add (60, 3.0, 1.0);
    roll.selected = {a, b};
    roll.currentTool = RollTool::highlight;
    // Taken after the notes are in place, so the later comparison covers the gesture alone:
    // neither an undo step nor a publish is allowed.
    const auto version = roll.seq.getVersion();
    dragHandle (noteBoxHandle (1), 0, -5 * rowPx);
    EXPECT_EQ (noteOf (a).noteNumber, 60);
    EXPECT_EQ (noteOf (b).noteNumber, 60);
    EXPECT_EQ (roll.seq.getUndoDepth(), 0) << "nothing changed: no undo step";
    EXPECT_EQ (roll.seq.getVersion(), version);

    // A click still sends a drag event, at the press point itself, and that must not open an undo
    // step either.
    dragHandle (noteBoxHandle (3), 0, 0);
    EXPECT_EQ (roll.seq.getUndoDepth(), 0);
}

TEST_F (BoxDrags, ManyEventsEndWhereOneDoesWithOnePublishEachAndCurvesStretch)
{
    const int a = add (60, 1.0, 1.0), b = add (64, 2.0, 2.0);
    roll.seq.setPitchPoints (b, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}});
    roll.resync();
    roll.selected = {a, b};
    roll.currentTool = RollTool::highlight;

    // The extra pixels put the target off the grid: 83 px is 2.075 beats, which snaps to 2.
    dragHandle (noteBoxHandle (4), 2 * beatPx + 3, 3 * rowPx + 2);
    // Copied before the undo, as the reference for the gesture in many events.
    const auto once = std::pair{noteOf (a), noteOf (b)};
    roll.seq.undo();
    roll.resync();

    const auto handle = noteBoxHandle (4);
    press (handle);
    for (int k = 1; k <= 20; ++k)
    {
        const auto version = roll.seq.getVersion();
        drag (handle + juce::Point<float> ((2 * beatPx + 3) * k / 20, (3 * rowPx + 2) * k / 20));
        // The first event of the gesture is left out of the count; from the second on, an event
        // must raise the version by exactly one, although it changes two notes and a curve.
        if (k > 1)
        {
            EXPECT_EQ (roll.seq.getVersion(), version + 1) << "one publish for event " << k;
        }
    }
    releaseAt (handle + juce::Point<float> (2 * beatPx + 3, 3 * rowPx + 2));
    for (const auto& [now, then] : {std::pair{noteOf (a), once.first}, std::pair{noteOf (b), once.second}})
    {
        // Exact equality holds if events scale from the notes as they were at the press. Scaling
        // the already scaled notes again at every event would pile up snapping and rounding.
        EXPECT_DOUBLE_EQ (now.startBeat, then.startBeat);
        EXPECT_DOUBLE_EQ (now.lengthBeats, then.lengthBeats);
        EXPECT_EQ (now.noteNumber, then.noteNumber);
        ASSERT_EQ (now.pitchPoints.size(), then.pitchPoints.size());
        for (size_t i = 0; i < now.pitchPoints.size(); ++i)
            EXPECT_DOUBLE_EQ (now.pitchPoints[i].value, then.pitchPoints[i].value);
    }
    // The first gesture's step was undone, so the one left belongs to the second.
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
    // The box grew from 1..4 to 1..6 beats: lengths x 5/3, the curve keeps its fractions and its
    // height scales with the box's (60..64.x to the new bottom).
    EXPECT_NEAR (noteOf (b).lengthBeats, 2.0 * 5.0 / 3.0, 1e-9);
    // Point times are fractions of the note's length, so stretching the note leaves them alone.
    EXPECT_DOUBLE_EQ (noteOf (b).pitchPoints[1].time, 0.5);
    EXPECT_GT (noteOf (b).pitchPoints[1].value, 2.0);
}

TEST_F (BoxDrags, ThePointBoxCentreMovesTheSelectedPointsAndTheNoteGrowsToHoldThem)
{
    roll.currentTool = RollTool::point;
    // Points at beats 4, 4.5, 5 and 6 of a note from 4 to 6.
    const int a = add (60, 4.0, 2.0);
    roll.seq.setPitchPoints (a, {{0.0, 0.0}, {0.25, 1.0}, {0.5, 2.0}, {1.0, 0.0}});
    roll.resync();
    roll.current = a;
    roll.selected = {a};

    // Points 1 and 2 (beats 4.5 and 5, centre 4.75) go one beat earlier: before the note's start.
    roll.points = {{a, 1}, {a, 2}};
    dragHandle (pointBoxHandle (8), -beatPx, 0);
    auto n = noteOf (a);
    EXPECT_DOUBLE_EQ (n.startBeat, 3.5) << "the start moves to the first moved point";
    EXPECT_DOUBLE_EQ (n.endBeat(), 6.0);
    // Turns a point's fraction into a beat. This is needed because the note's start and length
    // change, so an unmoved point gets a new fraction: beat 4 was 0 and becomes 0.5 / 2.5 = 0.2.
    const auto beatOf = [&n] (const PitchPoint& p) { return n.startBeat + p.time * n.lengthBeats; };
    ASSERT_EQ (n.pitchPoints.size(), 4u);
    EXPECT_DOUBLE_EQ (beatOf (n.pitchPoints[0]), 3.5);
    EXPECT_DOUBLE_EQ (n.pitchPoints[0].value, 1.0);
    // Searched by beat and value, not by index: the moved point from beat 5 also lands on beat 4,
    // with value 2, so the order of the two is not relied on.
    bool keptAt4 = false, keptAt6 = false;
    for (const auto& p : n.pitchPoints)
    {
        keptAt4 |= std::abs (beatOf (p) - 4.0) < 1e-9 && p.value == 0.0;
        keptAt6 |= std::abs (beatOf (p) - 6.0) < 1e-9 && p.value == 0.0;
    }
    EXPECT_TRUE (keptAt4 && keptAt6) << "unselected points keep their beats and values";
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
    EXPECT_EQ (roll.points.size(), 2u) << "the moved points stay selected after the re-sort";
    // The moved points have values 1 and 2 and the others 0, so a nonzero value proves that the
    // selection's indices were rewritten to follow the re-sort.
    for (const auto& [id, i] : roll.points)
        EXPECT_NE (n.pitchPoints[(size_t) i].value, 0.0);
    EXPECT_GT (roll.lfoRebuilds, 0);

    // The last point and the one before go 1.5 beats (snapped) later: the note lengthens.
    roll.seq.undo();
    roll.resync();
    // Set again after the undo, because the indices must refer to the restored curve. These are
    // the points at beats 5 and 6. The travel of 63 px is 1.575 beats and snaps to 1.5, so the
    // last point ends at 7.5.
    roll.points = {{a, 2}, {a, 3}};
    dragHandle (pointBoxHandle (8), 1.5f * beatPx + 3, -rowPx);
    n = noteOf (a);
    EXPECT_DOUBLE_EQ (n.startBeat, 4.0);
    EXPECT_DOUBLE_EQ (n.endBeat(), 7.5) << "the end follows the moved last point";
    EXPECT_NEAR (n.pitchPoints.back().value, 1.0, 1e-5) << "one row up";
}

TEST_F (BoxDrags, PointBoxHandlesScaleAndAZeroWidthBoxKeepsItsBeats)
{
    roll.currentTool = RollTool::point;
    const int a = add (60, 1.0, 2.0), b = add (64, 1.0, 2.0);
    for (int id : {a, b})
        roll.seq.setPitchPoints (id, {{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}});
    roll.resync();
    roll.selected = {a, b};
    // The middle points of both notes: beat 2, pitches 61 and 65.
    roll.points = {{a, 1}, {b, 1}};
    const auto corner = pointBoxHandle (4);
    dragHandle (corner, 30, 4 * rowPx);
    EXPECT_DOUBLE_EQ (noteOf (a).pitchPoints[1].time, 0.5) << "a box of no width keeps its beats";
    EXPECT_DOUBLE_EQ (noteOf (b).pitchPoints[1].time, 0.5);
    EXPECT_NEAR (noteOf (b).pitchPoints[1].value, 1.0, 1e-9) << "the top edge stays";
    // The bottom goes from 61 to about 57, so the value, which counts from the note's pitch of 60,
    // goes from 1 to about -3. The bound of -2 leaves a row of slack.
    EXPECT_LT (noteOf (a).pitchPoints[1].value, 1.0 - 3.0) << "the bottom went down about four rows";
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);

    // Three points of one note, the right side pulled a beat further: times spread from the left.
    roll.seq.undo();
    roll.resync();
    roll.points = {{a, 0}, {a, 1}, {a, 2}};
    // The scaling handles take the pointer's place as it is: the right edge goes to beat 4.
    const auto right = pointBoxHandle (3);
    const juce::Point<float> to (FakePointerRoll::xOf (4.0), right.y);
    press (right);
    // Read after the press, so that just the drag event is counted.
    const auto version = roll.seq.getVersion();
    drag (to);
    EXPECT_EQ (roll.seq.getVersion(), version + 1) << "one publish for the event";
    releaseAt (to);
    const auto n = noteOf (a);
    EXPECT_NEAR (n.endBeat(), 4.0, 1e-6) << "the last point moved a beat on; the note follows it";
    // The box grows from 1..3 to 1..4, a factor of 1.5, which puts the middle point at 1 + 1 * 1.5
    // = 2.5.
    EXPECT_NEAR (n.startBeat + n.pitchPoints[1].time * n.lengthBeats, 2.5, 1e-6) << "the middle point scales with the box";
    EXPECT_NEAR (n.pitchPoints[1].value, 1.0, 1e-9) << "a side handle leaves the pitches";
}

// The Camera tool's path drags: a point past its neighbour re-sorts the path and stays dragged,
// never before beat 0; new handles wait 8 px, Shift keeps one axis, a broken point moves one side.
TEST_F (BoxDrags, CameraPathPointsAndHandlesFollowThePointer)
{
    roll.currentTool = RollTool::camera;
    roll.camera = {{1.0, 0.0}, {3.0, 2.0}, {5.0, -1.0}};
    // Path values are measured from the middle of the note area, one row for one unit and upwards
    // positive: 3 rows above it reads as 3.0.
    const float centre = roll.noteArea().getCentreY();
    auto& l = roll.gestureState.later;
    l.cameraPathDragIndex = 0;
    drag ({FakePointerRoll::xOf (4.1), centre - 3 * rowPx});
    ASSERT_EQ (roll.camera.size(), 3u);
    EXPECT_DOUBLE_EQ (roll.camera[1].time, 4.0) << "snapped to the grid, sorted after beat 3";
    EXPECT_DOUBLE_EQ (roll.camera[1].value, 3.0);
    // The index has to change with the sort. If it stayed at 0, the next drag would move the point
    // at beat 3.
    EXPECT_EQ (l.cameraPathDragIndex, 1) << "the same point stays dragged";
    drag ({FakePointerRoll::xOf (-2.0), centre}, {false, false, true});
    EXPECT_DOUBLE_EQ (roll.camera[0].time, 0.0) << "never before beat 0";
    EXPECT_EQ (l.cameraPathDragIndex, 0);
    EXPECT_EQ (roll.seq.getUndoDepth(), 0) << "the path is the roll's, not the model's";
    // Ends the point drag, so that the following drags act on the handles.
    l.cameraPathDragIndex = -1;

    // New handles out of the point at beat 3 (value 2): nothing for 7 px, then both sides mirrored.
    auto& p = roll.camera[1];
    ASSERT_DOUBLE_EQ (p.time, 3.0);
    const juce::Point<float> at (FakePointerRoll::xOf (3.0), centre - 2 * rowPx);
    l.cameraPathHandleDrag = true;
    l.cameraPathHandlePoint = 1;
    l.cameraPathHandleWaitMove = true;
    // The handle drag measures from these coordinates, so they stand in for a real press on the
    // point.
    l.cameraPathHandlePressX = at.x;
    l.cameraPathHandlePressY = at.y;
    drag (at + juce::Point<float> (7.0f, 0.0f));
    EXPECT_FALSE (p.hasHandles());
    drag (at + juce::Point<float> (20.0f, -10.0f));
    // 20 px is half a beat and 10 px upwards is one unit of value. The in side takes the pointer's
    // offset and the out side its negative.
    EXPECT_DOUBLE_EQ (p.handleInX, 0.5);
    EXPECT_DOUBLE_EQ (p.handleInY, 1.0);
    EXPECT_DOUBLE_EQ (p.handleOutX, -0.5);
    EXPECT_DOUBLE_EQ (p.handleOutY, -1.0);
    // The same pointer place as before gives a new result from the modifier alone: 10 px is
    // shorter than 20 px, so the vertical part becomes 0.
    drag (at + juce::Point<float> (20.0f, -10.0f), {true, false, false});
    EXPECT_DOUBLE_EQ (p.handleInY, 0.0) << "Shift drops the shorter axis";
    EXPECT_DOUBLE_EQ (p.handleInX, 0.5);

    p.handlesBroken = true;
    l.cameraPathHandleIsOut = true;
    drag (at + juce::Point<float> (40.0f, 0.0f));
    // 40 px is one beat, now written to the out side because of the flag set above.
    EXPECT_DOUBLE_EQ (p.handleOutX, 1.0);
    EXPECT_DOUBLE_EQ (p.handleInX, 0.5) << "a broken point moves the grabbed side alone";
}
