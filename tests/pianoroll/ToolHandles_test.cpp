/*
 * Drives the roll's pointer handling without a window: each test sets up notes and hit areas on a
 * fake roll, then sends presses, drags and releases through the three chains. Which entry took an
 * event is read from the returned taker, and what it did from the roll's gesture state, the
 * sequence and its undo depth. Gestures have to run in the order press, drag, release, because the
 * press fills the state that the later chains act on. Expected values are worked out from beats
 * and pitches through the fake roll's fixed scale, 40 pixels to a beat and 10 to a row.
 */
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/Release.h"
#include "pianoroll/mouse/ScanGestures.h"
#include "pianoroll/mouse/ToolHandles.h"
#include "pianoroll/FakePointerRoll.h"

#include <gtest/gtest.h>

// The handle grabs (the selected notes' and points' boxes, a curved note's grip, Alt on a Bezier
// handle end, a pitch LFO's range handle) and the scan gestures (the layer's offset drag and a trace
// stroke) through the press, drag and release chains of the fake roll.

using namespace quillotone;
using testenv::FakePointerRoll;

namespace
{
    using Mods = testenv::PointerMods;

    // Shared fixture with a new fake roll for each test. It remembers where the last press was,
    // because drag and release events carry that point along with their own position.
    struct ToolHandles : ::testing::Test
    {
        FakePointerRoll roll;
        float pressX = 0, pressY = 0;

        PointerEvent event (float x, float y, Mods m) const
        {
            return testenv::pointerAt (x, y, m, {pressX, pressY});
        }
        chain::Taker press (float x, float y, Mods m = {})
        {
            // Stored before the event is built, so a press event has its own position as its press
            // point and not that of the gesture before.
            pressX = x;
            pressY = y;
            return presses::run (roll, event (x, y, m));
        }
        chain::Taker drag (float x, float y, Mods m = {}) { return drags::run (roll, event (x, y, m)); }
        release::Outcome releaseAt (float x, float y, Mods m = {}) { return release::run (roll, event (x, y, m)); }

        int add (int note, double start, double length)
        {
            // The note goes straight into the sequence, without a drag or an undo step, so the
            // roll has to be resynced before a press can find it.
            const int id = roll.seq.addNote (note, start, length);
            roll.resync();
            return id;
        }
        // Returns a copy of the note as it is now, so it has to be called again after each
        // gesture. The id must exist, since the result of findNote is dereferenced unchecked.
        NoteData noteOf (int id) { return *roll.seq.findNote (id); }
        static float x (double beat) { return FakePointerRoll::xOf (beat); }
        static float y (double pitch) { return FakePointerRoll::rowCentre (pitch); }
        // Screen y grows downwards, so the top of a row is half a row height less than its centre.
        static float rowTop (double pitch) { return FakePointerRoll::rowCentre (pitch) - FakePointerRoll::rowH / 2; }
    };
} // namespace

TEST_F (ToolHandles, TheSelectionBoxOffersEightHandlesWithinSixPixels)
{
    const int a = add (60, 1.0, 1.0), b = add (64, 2.0, 2.0);
    roll.selected = {a, b};
    // Beats 1..4; from 0.15 row below the top of row 64 to 0.85 row into row 60.
    const float l = x (1.0), r = x (4.0), t = rowTop (64) + 1.5f, bottom = rowTop (60) + 8.5f;
    const auto box = press::selectionBoxOnScreen (roll);
    EXPECT_FLOAT_EQ (box.getX(), l);
    EXPECT_FLOAT_EQ (box.getRight(), r);
    EXPECT_FLOAT_EQ (box.getY(), t);
    EXPECT_FLOAT_EQ (box.getBottom(), bottom);

    const float cx = (l + r) / 2, cy = (t + bottom) / 2;
    // Handles are numbered clockwise from the top left corner, which makes corners even and edge
    // middles odd. The point 6 px left of and 6 px below the corner still hits although it is
    // about 8.5 px away, so the reach is measured on each axis separately. 6.5 px misses, and the
    // middle of this box is no handle.
    const struct
    {
        float x, y;
        int handle;
    } cases[] = {
        {l, t, 0}, {cx, t, 1}, {r, t, 2}, {r, cy, 3}, {r, bottom, 4}, {cx, bottom, 5}, {l, bottom, 6}, {l, cy, 7},
        {l - 6.0f, t + 6.0f, 0}, {r + 6.5f, cy, -1}, {cx, cy, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ (roll.selectionBoxHandleAt (c.x, c.y), c.handle) << c.x << ", " << c.y;

    roll.selected.clear();
    EXPECT_EQ (roll.selectionBoxHandleAt (l, t), -1) << "no box without a selection";
}

TEST_F (ToolHandles, HighlightGrabsABoxHandleAfterTheQuickDetuneDeclines)
{
    const int a = add (60, 1.0, 1.0), b = add (64, 2.0, 2.0);
    roll.selected = {a, b};
    roll.current = a;
    roll.currentTool = RollTool::highlight;
    const float r = x (4.0), bottom = rowTop (60) + 8.5f;

    EXPECT_EQ (press (r, bottom).name, juce::String ("highlightCutBrush"));
    // The quick detune was offered the pull on handle 4 first. It declined, and only then did the
    // box take the press.
    EXPECT_EQ (roll.unisonPulls, (std::vector<int>{4}));
    const auto& box = roll.gestureState.selectionBox;
    EXPECT_TRUE (box.active);
    EXPECT_EQ (box.handle, 4);
    // The bounds are kept in beats and pitches, not in pixels. The pitches are the notes' own, 60
    // and 64, without the fraction of a row by which the drawn box differs.
    EXPECT_DOUBLE_EQ (box.bounds.earliestBeat, 1.0);
    EXPECT_DOUBLE_EQ (box.bounds.latestBeat, 4.0);
    EXPECT_DOUBLE_EQ (box.bounds.lowestPitch, 60.0);
    EXPECT_DOUBLE_EQ (box.bounds.highestPitch, 64.0);
    EXPECT_EQ (box.notes.size(), 2u);
    EXPECT_TRUE (roll.gestureState.later.noteBoxDragActive) << "the box drag's entry takes the drag";
    EXPECT_FALSE (roll.gestureState.boxActive) << "no box selection starts";
    releaseAt (r, bottom);
    EXPECT_EQ (roll.seq.getUndoDepth(), 0) << "a click on a handle leaves the history alone";
    EXPECT_FALSE (roll.gestureState.selectionBox.active);
    EXPECT_EQ (roll.selected, (std::set<int>{a, b}));

    // The quick detune takes the pull: no box drag.
    roll.unisonTakes = true;
    press (r, bottom);
    EXPECT_FALSE (roll.gestureState.selectionBox.active);
    releaseAt (r, bottom);
}

TEST_F (ToolHandles, ThePointToolsBoxHandlePinsAutoEndPointsAndRecordsEachNotesPoints)
{
    const int a = add (60, 1.0, 2.0);
    // The stored value 7.0 differs on purpose from the 2.0 of the point before it, so that the
    // checks after the press can tell the stored value from the one where the curve ends.
    PitchPoint automatic{1.0, 7.0};
    automatic.autoEndPoint = true;
    roll.seq.setPitchPoints (a, {{0.0, 0.0}, {0.5, 2.0}, automatic});
    roll.resync();
    roll.currentTool = RollTool::point;
    roll.current = a;
    roll.selected = {a};
    // Each entry is a note id and the index of a point in that note.
    roll.points = {{a, 0}, {a, 1}, {a, 2}};
    const auto box = press::pointBoxOnScreen (roll);
    ASSERT_FALSE (box.isEmpty());
    EXPECT_FLOAT_EQ (box.getX(), x (1.0) - 8.0f) << "padded by 4 px and half a marker";

    // Handle 2 is the top right corner.
    const auto corner = press::boxHandlePosition (box, 2);
    press (corner.x, corner.y);
    const auto& grab = roll.gestureState.pointBoxGrab;
    EXPECT_TRUE (grab.active);
    EXPECT_EQ (grab.handle, 2);
    ASSERT_EQ (grab.notes.size(), 1u);
    EXPECT_EQ (grab.notes[0].points, (std::vector<int>{0, 1, 2}));
    // The press alone records the undo step here, since pinning the end point already changes the
    // note. A press on the selection box's handle changes nothing and records none.
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
    EXPECT_NEAR (noteOf (a).pitchPoints[2].value, 2.0, 1e-9) << "the automatic end point is pinned where the curve ends";
    // 60 plus the pinned 2.0 gives 62. Bounds taken from the stored 7.0 would have given 67, and
    // the drag would have scaled against a height the curve never had.
    EXPECT_DOUBLE_EQ (grab.bounds.highestPitch, 62.0) << "the bounds are taken after the pin";
    EXPECT_TRUE (roll.gestureState.later.pointBoxDragActive);
    releaseAt (corner.x, corner.y);
    EXPECT_FALSE (roll.gestureState.pointBoxGrab.active);

    // A flat group's middle point sits on the box's centre: it is pressed as a point.
    roll.seq.setPitchPoints (a, {{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}});
    roll.resync();
    // The points lie at 0, 0.5 and 1 with value 0, so the middle one falls exactly on the box's
    // centre. The box reports handle 8 there, yet the press must go to the point, or the point
    // could not be grabbed while the group is selected.
    const auto centre = press::pointBoxOnScreen (roll).getCentre();
    EXPECT_EQ (roll.pointBoxHandleAt (centre.x, centre.y), 8);
    press (centre.x, centre.y);
    EXPECT_FALSE (roll.gestureState.pointBoxGrab.active);
    EXPECT_TRUE (roll.gestureState.pointDragActive);
    releaseAt (centre.x, centre.y);

    // Two points with a segment selected are no group: no box.
    roll.points = {{a, 0}, {a, 1}};
    roll.segments = {{a, 0}};
    EXPECT_TRUE (press::pointBoxOnScreen (roll).isEmpty());
}

TEST_F (ToolHandles, ACurvedNotesGripMovesItAsOneUndoStepWithPencilAndPointTool)
{
    for (auto tool : {RollTool::pencil, RollTool::point})
    {
        SCOPED_TRACE ((int) tool);
        roll.seq.clearNotes();
        // The second pass runs on the same roll and history, so the depth is compared with its
        // value at the start of the pass and not with 0.
        const int depth = roll.seq.getUndoDepth();
        const int a = add (60, 2.0, 1.0);
        roll.seq.setPitchPoints (a, {{0.0, 0.0}, {1.0, 1.0}});
        roll.resync();
        roll.currentTool = tool;
        roll.selected = {a};
        roll.current = a;
        // The grip sits left of the first point, outside the note's body.
        roll.moveHandleArea = {x (2.0) - 22.0f, y (60) - 10.0f, 20.0f, 20.0f};
        roll.moveHandleNote = a;
        // The grip reaches from 22 to 2 px left of the note's start, and this is its centre. The
        // press therefore cannot hit the note itself.
        const float gx = x (2.0) - 12.0f, gy = y (60);
        press (gx, gy);
        EXPECT_EQ (roll.gestureState.moveHandleNoteId, a);
        // Four moves add up to 40 px right and 10 px up, which is one beat and one row: the start
        // goes from 2.0 to 3.0 and the pitch from 60 to 61.
        for (int k = 1; k <= 4; ++k)
            drag (gx + 10.0f * (float) k, gy - 2.5f * (float) k);
        releaseAt (gx + 40.0f, gy - 10.0f);
        EXPECT_DOUBLE_EQ (noteOf (a).startBeat, 3.0);
        EXPECT_EQ (noteOf (a).noteNumber, 61);
        // Four drag events and the release count as one step.
        EXPECT_EQ (roll.seq.getUndoDepth(), depth + 1);
        EXPECT_EQ (roll.gestureState.moveHandleNoteId, -1);

        // Nothing selected: the grip is not offered and the press goes on.
        roll.selected.clear();
        roll.current = -1;
        press (gx, gy);
        EXPECT_EQ (roll.gestureState.moveHandleNoteId, -1);
        releaseAt (gx, gy);
    }
}

TEST_F (ToolHandles, AltOnAHandleEndOrAnLfoRangeHandleOnEmptyGridGrabsInsteadOfDrawing)
{
    const int a = add (60, 1.0, 2.0);
    roll.seq.setPitchPoints (a, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}});
    roll.resync();
    // A handle end drawn above the note, over empty grid.
    roll.bezierArea = {x (2.0) - 5.0f, y (66) - 5.0f, 10.0f, 10.0f};
    // The fake roll reports this hit, point 1 of the note, for presses inside bezierArea.
    roll.bezierHit = {a, 1};
    // The second modifier flag is Ctrl and the third is Alt.
    press (x (2.0), y (66), {false, false, true});
    EXPECT_TRUE (roll.gestureState.handleDragActive);
    EXPECT_EQ (roll.gestureState.handlePointIndex, 1);
    EXPECT_TRUE (noteOf (a).pitchPoints[1].handlesBroken);
    EXPECT_EQ (roll.current, a);
    EXPECT_EQ (roll.seq.getNoteCount(), 1) << "no note is drawn";
    releaseAt (x (2.0), y (66));
    // Without Alt the press draws.
    press (x (2.0), y (66));
    EXPECT_EQ (roll.seq.getNoteCount(), 2);
    releaseAt (x (2.0), y (66));
    // Takes the drawn note away again, so the note counts below start from one.
    roll.seq.undo();

    // An LFO range handle.
    PitchLfo lfo;
    lfo.startTime = 0.0;
    lfo.endTime = 0.5;
    roll.seq.addPitchLfo (a, lfo);
    roll.resync();
    // Read after the LFO has been added, so only what the press records is counted.
    const int depth = roll.seq.getUndoDepth();
    roll.lfoRangeArea = {x (4.0) - 5.0f, y (70) - 5.0f, 10.0f, 10.0f};
    roll.lfoRangeHit = {a, 0};
    press (x (4.0), y (70));
    const auto& grab = roll.gestureState.lfoRange;
    EXPECT_EQ (grab.noteId, a);
    EXPECT_EQ (grab.lfoIndex, 0);
    // The grab holds as many points as the note was given, along with a copy of the LFO at the
    // time of the press.
    EXPECT_EQ (grab.points.size(), 3u);
    EXPECT_DOUBLE_EQ (grab.lfo.endTime, noteOf (a).pitchLfos[0].endTime);
    EXPECT_EQ (roll.gestureState.dragMode, DragMode::point);
    EXPECT_EQ (roll.seq.getUndoDepth(), depth + 1);
    EXPECT_EQ (roll.seq.getNoteCount(), 1);
    releaseAt (x (4.0), y (70));
    EXPECT_EQ (roll.gestureState.lfoRange.noteId, -1);

    // An index past the note's LFOs grabs nothing.
    roll.lfoRangeHit = {a, 3};
    press (x (4.0), y (70));
    EXPECT_EQ (roll.gestureState.lfoRange.noteId, -1);
    EXPECT_EQ (roll.seq.getNoteCount(), 2);
}

TEST_F (ToolHandles, TheScanHandleDragMovesTheLayerOnReleaseSnappedUnlessAlt)
{
    roll.scanHandle = {x (2.0) - 7.0f, 20.0f, 14.0f, 18.0f};
    roll.scanLoaded = true;
    roll.scanOffset = 2.0;
    // The offset starts at 2.0. Dragging by 1.3 beats would give 3.3, which snapping turns into
    // 3.25 and Alt leaves alone. With snapping off, -0.45 gives 1.55. Alt is held only during the
    // drag, so the text at the press still says snapping in the second case.
    const struct
    {
        bool snaps, alt;
        double pointerBeats, expectedOffset;
        const char* pressText;
    } cases[] = {
        {true, false, 1.3, 3.25, "Drag to move the scan (snapping - ALIGN > Snap anchor)"},
        {true, true, 1.3, 3.3, "Drag to move the scan (snapping - ALIGN > Snap anchor)"},
        {false, false, -0.45, 1.55, "Drag to move the scan (free - ALIGN > Snap anchor)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pointerBeats);
        // The release of the previous case moved the layer, so each case sets it back.
        roll.scanOffset = 2.0;
        roll.scanSnaps = c.snaps;
        const int reloads = roll.scanReloads;
        const float hx = x (2.0), hy = 29.0f;
        EXPECT_EQ (press (hx, hy).number, 8);
        EXPECT_EQ (roll.status, juce::String (c.pressText));
        EXPECT_EQ (roll.gestureState.dragMode, DragMode::scanOffset);
        const float to = hx + (float) c.pointerBeats * FakePointerRoll::ppb;
        // Five equal steps, the last of which lands exactly on the target.
        for (int k = 1; k <= 5; ++k)
            EXPECT_EQ (drag (hx + (to - hx) * (float) k / 5.0f, hy, {false, false, c.alt}).number, 10);
        EXPECT_DOUBLE_EQ (roll.scanOffset, 2.0) << "the drag itself leaves the layer where it is";
        EXPECT_EQ (juce::String (releaseAt (to, hy).ended), "scanOffset");
        EXPECT_NEAR (roll.scanOffset, c.expectedOffset, 1e-5); // pixels are floats
        // The layer is reloaded once for the whole gesture, at the release, and not for each drag
        // event.
        EXPECT_EQ (roll.scanReloads, reloads + 1);
        EXPECT_EQ (roll.status, press::scanOffsetMessage (c.expectedOffset));
        EXPECT_EQ (roll.seq.getNoteCount(), 0);
    }
    EXPECT_EQ (press::scanOffsetMessage (3.25), juce::String ("Scan offset 3.25 b"));

    // Back to the start: nothing changes and nothing is said.
    roll.status = {};
    press (x (2.0), 29.0f);
    // The press has written its own text by now. Clearing it again means that a text found at the
    // end must come from the drag or the release.
    roll.status = {};
    drag (x (3.0), 29.0f);
    drag (x (2.0), 29.0f);
    releaseAt (x (2.0), 29.0f);
    EXPECT_TRUE (roll.status.isEmpty());

    // A layer still loading: the handle takes nothing, the press draws.
    roll.scanLoaded = false;
    press (x (2.0), y (100));
    roll.scanHandle = {x (2.0) - 7.0f, y (100) - 9.0f, 14.0f, 18.0f};
    releaseAt (x (2.0), y (100));
    EXPECT_EQ (roll.seq.getNoteCount(), 1);
}

TEST_F (ToolHandles, ATraceStrokeSamplesTheScanAndEndsOnReleaseOrWhenTheScanChanges)
{
    // The number has no meaning. The pointer stands for one analysis of the scan, and a new object
    // stands for a new one.
    auto first = std::make_shared<int> (1);
    roll.snapshot = first;
    roll.traceOn = true;
    // The area runs from beat 0 to 16 and from pitch 90 down to 40. Pitch 90 has the smaller y,
    // which keeps the height positive.
    roll.traceArea = {x (0.0), y (90), x (16.0) - x (0.0), y (40) - y (90)};

    for (auto tool : {RollTool::pencil, RollTool::brush})
    {
        SCOPED_TRACE ((int) tool);
        roll.currentTool = tool;
        // The lists of the fake roll grow over its lifetime, so they are emptied for the second
        // tool.
        roll.entryPoints.clear();
        roll.timerIntervals.clear();
        press (x (1.0), y (60));
        EXPECT_TRUE (roll.gestureState.trace.active);
        EXPECT_EQ (roll.timerIntervals, std::vector<int> {30}) << "the roll's loop runs at 30 ms while tracing";
        EXPECT_EQ (roll.gestureState.trace.points.size(), 1u);
        EXPECT_EQ (roll.seq.getNoteCount(), 0) << "a trace draws no note";
        EXPECT_EQ (roll.seq.getUndoDepth(), 0);
        // The press gives the first sample. This move is only 0.05 beat and adds none, the next is
        // 0.45 beat from the last sample, one pixel up is 0.1 semitone, and the last move changes
        // both. That makes four.
        drag (x (1.05), y (60));  // under 0.1 beat and 0.05 semitone: no sample
        drag (x (1.5), y (60));
        drag (x (1.5), y (60) - 1.0f); // 0.1 semitone
        EXPECT_EQ (drag (x (2.0), y (61)).number, 28);
        EXPECT_EQ (roll.gestureState.trace.points.size(), 4u);
        EXPECT_EQ (juce::String (releaseAt (x (2.0), y (61)).ended), "trace");
        EXPECT_EQ (roll.entryPoints, juce::StringArray ("Trace")) << "the stroke goes to the scan's note extraction";
        EXPECT_FALSE (roll.gestureState.trace.active);
    }

    // The scan is analysed again during the stroke: it stops with the notice.
    roll.currentTool = RollTool::pencil;
    roll.entryPoints.clear();
    press (x (1.0), y (60));
    // The stroke keeps the snapshot from its press. The change is noticed at the next drag event,
    // which ends the stroke, so the release has nothing to hand to the extraction.
    roll.snapshot = std::make_shared<int> (2);
    drag (x (2.0), y (60));
    EXPECT_FALSE (roll.gestureState.trace.active);
    EXPECT_EQ (roll.toast, juce::String ("Scan changed / Trace again over the new scan"));
    releaseAt (x (2.0), y (60));
    EXPECT_TRUE (roll.entryPoints.isEmpty());

    // Ctrl, outside the scan, or with the trace off: no trace.
    press (x (1.0), y (60), {false, true, false});
    EXPECT_FALSE (roll.gestureState.trace.active);
    releaseAt (x (1.0), y (60));
    press (x (1.0), y (100));
    EXPECT_FALSE (roll.gestureState.trace.active);
    releaseAt (x (1.0), y (100));
    EXPECT_EQ (roll.seq.getNoteCount(), 1) << "the press outside the scan drew";
    roll.traceOn = false;
    press (x (5.0), y (60));
    EXPECT_FALSE (roll.gestureState.trace.active);
    releaseAt (x (5.0), y (60));
    EXPECT_EQ (roll.seq.getNoteCount(), 2);
}

TEST_F (ToolHandles, APencilBoxSelectionMakesTheSelectionLiveUntilAPressMissesIt)
{
    const int a = add (60, 1.0, 1.5), b = add (72, 2.0, 1.0);
    // A Ctrl box around both.
    press (x (0.5), y (74), {false, true, false});
    drag (x (3.5), y (58), {false, true, false});
    releaseAt (x (3.5), y (58), {false, true, false});
    ASSERT_EQ (roll.selected, (std::set<int>{a, b}));
    EXPECT_TRUE (roll.gestureState.selectionLatch);

    // A press on a selected note's body picks the whole selection up.
    EXPECT_EQ (press (x (1.4), y (60)).name, juce::String ("pencilSelection"));
    for (int k = 1; k <= 4; ++k)
        drag (x (1.4) + 10.0f * (float) k, y (60) - 2.5f * (float) k);
    releaseAt (x (2.4), y (61));
    // The same 40 px and 10 px as a single note's move: both notes go one beat later and one
    // semitone up, in one undo step.
    EXPECT_DOUBLE_EQ (noteOf (a).startBeat, 2.0);
    EXPECT_EQ (noteOf (a).noteNumber, 61);
    EXPECT_DOUBLE_EQ (noteOf (b).startBeat, 3.0);
    EXPECT_EQ (noteOf (b).noteNumber, 73);
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);

    // Its end zone is the note press's: a resize of both.
    press (x (3.5) - 2.0f, y (61));
    EXPECT_EQ (roll.gestureState.lastTaker, 53);
    EXPECT_TRUE (roll.gestureState.resizeActive);
    releaseAt (x (3.5) - 2.0f, y (61));

    // The box handle while the latch is set.
    const auto corner = press::boxHandlePosition (press::selectionBoxOnScreen (roll), 0);
    press (corner.x, corner.y);
    EXPECT_TRUE (roll.gestureState.selectionBox.active);
    releaseAt (corner.x, corner.y);

    // A press on empty grid clears the latch and draws.
    press (x (8.0), y (70));
    EXPECT_FALSE (roll.gestureState.selectionLatch);
    releaseAt (x (8.0), y (70));
    // The two selected notes and the one just drawn: the press that clears the latch also does its
    // normal work.
    EXPECT_EQ (roll.seq.getNoteCount(), 3);
}
