/*
 * Drives mouse gestures on a piano roll from press to release and checks what they leave behind:
 * notes, pitch points, selection, undo steps, status text and MIDI output. A test sends a press,
 * some drags and a release through the fixture, which hands each one to the matching chain
 * together with the fake roll. The press and drag chains return a taker whose number tells which
 * link answered, and many tests pin that number as well as the result. Gesture state lives in the
 * roll between the calls, so their order matters: a drag or release only means something after its
 * press. Time is the roll's own clock value, which the tests advance by hand. Screen distances
 * follow a scale of 40 px per beat and 10 px per row, with y growing downwards.
 */
#include "pianoroll/mouse/DragChain.h"
#include "pianoroll/mouse/NotePress.h"
#include "pianoroll/mouse/PressChain.h"
#include "pianoroll/mouse/Release.h"
#include "pianoroll/FakePointerRoll.h"
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"

#include <gtest/gtest.h>

using namespace quillotone;
using testenv::FakePointerRoll;

namespace
{
    using Mods = testenv::PointerMods;

    // Presses, drags and releases through the whole press and drag chains of the fake roll.
    struct CurveGestures : ::testing::Test
    {
        FakePointerRoll roll;
        // Where the last press landed. Every later event carries it, so drags and releases measure
        // their travel from here; a drag sent without a press before it would measure from 0, 0.
        float pressX = 0, pressY = 0;

        // The catalog is a singleton that outlives the fixture, so a binding changed by one test
        // would otherwise reach the next. AppSettings is not reset here: a test that changes it
        // has to save and restore the values itself.
        void TearDown() override { ToolCatalog::instance().resetToDefaults(); }

        PointerEvent event (float x, float y, Mods m) const
        {
            return testenv::pointerAt (x, y, m, {pressX, pressY});
        }
        // Stores the position before building the event, so the press event already reports itself
        // as its own starting point, with no travel.
        chain::Taker press (float x, float y, Mods m = {})
        {
            pressX = x;
            pressY = y;
            return presses::run (roll, event (x, y, m));
        }
        chain::Taker drag (float x, float y, Mods m = {}) { return drags::run (roll, event (x, y, m)); }
        release::Outcome releaseAt (float x, float y, Mods m = {}) { return release::run (roll, event (x, y, m)); }
        // Releases exactly where it pressed, so no drag event and no travel come between the two.
        void click (float x, float y, Mods m = {})
        {
            press (x, y, m);
            releaseAt (x, y, m);
        }

        // Writes to the sequence directly instead of through a gesture. Neither this nor
        // setPitchPoints adds an undo step, so the tests can count from a depth of 0 after their
        // setup. The resync lets the roll take up the new note before an event arrives.
        int add (int note, double start, double length)
        {
            const int id = roll.seq.addNote (note, start, length);
            roll.resync();
            return id;
        }
        // Returns a copy, so a value fetched before a gesture does not change with it and has to
        // be fetched again. The id must exist, because the result of the lookup is dereferenced
        // unchecked.
        NoteData noteOf (int id) { return *roll.seq.findNote (id); }
        // Both helpers are static and know nothing of the roll's scroll position. With scrollX at
        // -2, x (1.0) therefore points at beat -1.
        static float x (double beat) { return FakePointerRoll::xOf (beat); }
        static float y (double pitch) { return FakePointerRoll::rowCentre (pitch); }
    };

    // The flags stand in the order Shift, Ctrl, Alt; a fourth one, used further down, is the right
    // button.
    constexpr Mods alt{false, false, true};
} // namespace

// The first press makes a very short note with one point. Later presses add points to that same
// note, and its length grows as needed. Points are stored as a time from 0 to 1 across the note
// and a value in semitones from its row, so lengthening the note also has to rescale the earlier
// times.
TEST_F (CurveGestures, ThreePointPressesDrawOneNoteWithThreePointsLengthenedToTheLast)
{
    EXPECT_EQ (press (x (2.1), y (60), alt).number, 40);
    releaseAt (x (2.1), y (60), alt);
    ASSERT_EQ (roll.seq.getNoteCount(), 1);
    // The press makes the new note current, which is how the following presses know which note to
    // extend.
    const int id = roll.current;
    auto n = noteOf (id);
    EXPECT_EQ (n.noteNumber, 60);
    EXPECT_DOUBLE_EQ (n.startBeat, 2.0) << "snapped unless Shift";
    EXPECT_DOUBLE_EQ (n.lengthBeats, 1.0 / 32.0);
    ASSERT_EQ (n.pitchPoints.size(), 1u);
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);

    // Beat 3 ends the note at length 1, and beat 4 then stretches it to 2. The middle point keeps
    // its beat, so its time falls from 1.0 to 0.5.
    click (x (3.0), y (62), alt);
    click (x (4.0), y (59), alt);
    n = noteOf (id);
    EXPECT_EQ (roll.seq.getNoteCount(), 1);
    EXPECT_DOUBLE_EQ (n.startBeat, 2.0);
    EXPECT_DOUBLE_EQ (n.lengthBeats, 2.0) << "lengthened to end at the last press";
    ASSERT_EQ (n.pitchPoints.size(), 3u);
    EXPECT_NEAR (n.pitchPoints.back().time, 1.0, 1e-9);
    EXPECT_NEAR (n.pitchPoints.back().value, -1.0, 1e-9) << "a row below the note";
    EXPECT_NEAR (n.pitchPoints[1].value, 2.0, 1e-9) << "two rows above";
    // The selection holds pairs of note id and point index.
    ASSERT_EQ (roll.points.size(), 1u) << "the point nearest the press is the selection";
    EXPECT_EQ (roll.points.begin()->first, id);
    EXPECT_EQ (roll.seq.getUndoDepth(), 3) << "one step per press";

    // Before the note's start: a point at t = 0, the note stays.
    click (x (1.0), y (61), alt);
    n = noteOf (id);
    EXPECT_DOUBLE_EQ (n.startBeat, 2.0);
    ASSERT_EQ (n.pitchPoints.size(), 4u);
    EXPECT_DOUBLE_EQ (n.pitchPoints.front().time, 0.0);
}

TEST_F (CurveGestures, PointDrawingClampsSnapsAndLeavesCurvesAlone)
{
    // Before bar 1 the grid's edge hint answers first: no note.
    roll.scrollX = -2.0;
    click (x (1.0), y (50), alt); // beat -1
    EXPECT_EQ (roll.seq.getNoteCount(), 0);
    EXPECT_EQ (roll.status, "Before bar 1 - the song starts at the bright line");
    roll.scrollX = 0.0;

    // Shift and Alt together. The beat travels through a float pixel position and back, hence the
    // tolerance instead of an exact comparison.
    click (x (1.1), y (50), {true, false, true});
    const int id = roll.current;
    EXPECT_NEAR (noteOf (id).startBeat, 1.1, 1e-5) << "Shift leaves the beat unsnapped";
    // Ctrl is the select binding by default, which keeps point drawing away; moved to Shift, Ctrl is free.
    ToolCatalog::instance().setModifier (0, ToolCatalog::modShift);
    // 3 px below the centre of row 52 is 0.3 semitone lower, which gives pitch 51.7, or 1.7 above
    // the note's row 50. With snapping the value would be 2.0.
    click (x (2.0), y (52) + 3.0f, {false, true, true});
    auto n = noteOf (id);
    ASSERT_EQ (n.pitchPoints.size(), 2u);
    EXPECT_NEAR (n.pitchPoints.back().value, 1.7, 1e-6) << "Ctrl: the pitch delta is not snapped";

    // A press on the note's own curve changes nothing.
    const auto version = roll.seq.getVersion();
    // Beat 1.6 lies between the two points at 1.1 and 2.0, so the press hits the line and not a
    // point. The version is compared as well as the point count, so that a point that moved would
    // show too.
    const float onCurve = FakePointerRoll::pitchToYCentre (roll, id, 1.6);
    click (x (1.6), onCurve, alt);
    EXPECT_EQ (roll.seq.getVersion(), version);
    EXPECT_EQ (noteOf (id).pitchPoints.size(), 2u);
}

// Slot 1 of the catalog holds the binding for drawing points, slot 0 the one for selecting. Moving
// slot 1 to Shift separates two effects of Alt that coincide by default: drawing points, and
// preparing a plain note with a curve.
TEST_F (CurveGestures, OnlyTheBoundModifierDrawsButAltStillPreparesCurves)
{
    ToolCatalog::instance().setModifier (1, ToolCatalog::modShift);
    click (x (2.0), y (60), alt);
    ASSERT_EQ (roll.seq.getNoteCount(), 1);
    EXPECT_TRUE (noteOf (roll.current).pitchPoints.empty()) << "Alt alone draws a plain note, no points";

    // With no current note the next press starts a note of its own instead of continuing the last
    // one.
    roll.current = -1;
    click (x (4.0), y (62), {true, false, false});
    ASSERT_EQ (roll.seq.getNoteCount(), 2);
    EXPECT_EQ (noteOf (roll.current).pitchPoints.size(), 1u) << "the bound modifier draws points";

    // Alt on a plain note gives it a flat two-point curve before the note presses see it, and the
    // click places a point where it ended: one undo step gives the bare note back.
    const int plain = add (64, 6.0, 2.0);
    roll.current = -1;
    // Taken before the press, so that the prepared curve and the placed point are both counted in
    // the check for a single step.
    const int depth = roll.seq.getUndoDepth();
    // Beat 7 is halfway through the note from 6 to 8, hence the time 0.5 expected later. 3 px up
    // is 0.3 semitone above the row.
    press (x (7.0), y (64) - 3.0f, alt);
    auto n = noteOf (plain);
    // At this stage only the flat curve from the preparation is there; the clicked point arrives
    // with the release.
    ASSERT_EQ (n.pitchPoints.size(), 2u);
    EXPECT_DOUBLE_EQ (n.pitchPoints[0].time, 0.0);
    EXPECT_DOUBLE_EQ (n.pitchPoints[1].time, 1.0);
    releaseAt (x (7.0), y (64) - 3.0f, alt);
    n = noteOf (plain);
    ASSERT_EQ (n.pitchPoints.size(), 3u);
    EXPECT_NEAR (n.pitchPoints[1].time, 0.5, 1e-9);
    EXPECT_NEAR (n.pitchPoints[1].value, 0.0, 1e-9) << "0.3 above the row snaps to the row";
    EXPECT_EQ (roll.seq.getUndoDepth(), depth + 1);
    roll.seq.undo();
    EXPECT_TRUE (noteOf (plain).pitchPoints.empty());
}

// A new point waits for travel before the drag turns into pulling its handles. Below 8 px the wait
// continues, and at exactly 8 px the pending state is handed over to the handle drag, which takes
// the same note and point index.
TEST_F (CurveGestures, ADragOfEightPixelsFromANewPointPullsHandles)
{
    // This click makes the note and its point 0, so the press at beat 3 adds point 1.
    click (x (2.0), y (60), alt);
    const int id = roll.current;
    press (x (3.0), y (60), alt);
    ASSERT_TRUE (roll.gestures().pendingPointDragActive);
    const int index = roll.gestures().pendingPointIndex;
    EXPECT_EQ (index, 1);

    EXPECT_EQ (drag (x (3.0) + 7.0f, y (60), alt).number, 29) << "under 8 px the event ends at the wait";
    EXPECT_FALSE (roll.gestures().handleDragActive);
    drag (x (3.0) + 8.0f, y (60), alt);
    EXPECT_TRUE (roll.gestures().handleDragActive);
    EXPECT_TRUE (roll.gestures().handleNew);
    EXPECT_EQ (roll.gestures().handleNoteId, id);
    EXPECT_EQ (roll.gestures().handlePointIndex, index);
    EXPECT_FALSE (roll.gestures().pendingPointDragActive);
    releaseAt (x (3.0) + 8.0f, y (60), alt);

    // A press and release without travel leaves only the point.
    press (x (4.0), y (60), alt);
    // The release has to clear the pending state even though no drag consumed it, or the next
    // gesture would start with a stale point.
    releaseAt (x (4.0), y (60), alt);
    EXPECT_FALSE (roll.gestures().handleDragActive);
    EXPECT_FALSE (roll.gestures().pendingPointDragActive);
    EXPECT_EQ (noteOf (id).pitchPoints.size(), 3u);
}

// ---- The grid presses before the tools ----

TEST_F (CurveGestures, AltClickJoinRefusesOverlapsAndJoinsWithTheRollsJoin)
{
    // The first note runs from 0 to 2 and the second starts at 1.5, so they overlap by half a beat
    // and the join has to refuse.
    const int a = add (60, 0.0, 2.0);
    const int b = add (62, 1.5, 2.0);
    roll.seq.setPitchPoints (a, {{0.0, 0.0}, {1.0, 0.0}});
    roll.resync();
    // The join starts from a selected last point: index 1 of the first note's two points.
    roll.points = {{a, 1}};
    const auto version = roll.seq.getVersion();
    // Number 8 also answers when the join is refused, so the press is used up and does not fall
    // through to the note below it. Only the status and the unchanged version tell the refusal
    // apart.
    EXPECT_EQ (press (x (1.6), y (62), alt).number, 8);
    releaseAt (x (1.6), y (62), alt);
    EXPECT_EQ (roll.status, "Join: the other note must start after this one ends");
    EXPECT_EQ (roll.seq.getVersion(), version);

    // Far into the second note it is a press on that note, not a join.
    roll.seq.moveNote (b, 62, 2.0);
    // The second note now starts at beat 2, exactly where the first one ends, which is enough for
    // a join.
    roll.resync();
    roll.status = {};
    EXPECT_NE (press (x (3.5), y (62), alt).number, 8);
    releaseAt (x (3.5), y (62), alt);

    // Only a middle point selected: no join either.
    roll.points = {{a, 0}};
    // Index 0 is the start of the first note's curve. The press is close to the second note's
    // start as a join needs, so the selected point alone decides here.
    EXPECT_NE (press (x (2.1), y (62), alt).number, 8);
    releaseAt (x (2.1), y (62), alt);

    std::vector<int> asked;
    // Takes the place of the roll's join: it records the ids it is given and names the first as
    // the surviving note. The selection afterwards has to consist of that returned id.
    roll.join = [&] (const std::vector<int>& ids)
    {
        asked = ids;
        return ids.front();
    };
    roll.points = {{a, 1}};
    roll.selected = {a, b};
    const int depth = roll.seq.getUndoDepth();
    EXPECT_EQ (press (x (2.1), y (62), alt).number, 8);
    releaseAt (x (2.1), y (62), alt);
    EXPECT_EQ (asked, (std::vector<int>{a, b})) << "in time order";
    EXPECT_EQ (roll.status, "Joined");
    EXPECT_EQ (roll.selected, std::set<int>{a});
    EXPECT_TRUE (roll.points.empty());
    // The lambda changes no note, yet the depth grows by one, so the undo step comes from the
    // press handling and not from the join itself.
    EXPECT_EQ (roll.seq.getUndoDepth(), depth + 1);
}

TEST_F (CurveGestures, RightDragWithTheSelectModifierBoxesPointsAndCountsThem)
{
    const int a = add (60, 1.0, 2.0);
    roll.seq.setPitchPoints (a, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}});
    roll.resync();
    // Ctrl with the right button. Ctrl counts because it is the default select binding.
    const Mods rightCtrl{false, true, false, true};
    EXPECT_EQ (press (x (1.5), y (63), rightCtrl).number, 8);
    drag (x (2.2), y (61), rightCtrl);
    EXPECT_EQ (drag (x (2.5), y (59), rightCtrl).number, 98);
    releaseAt (x (2.5), y (59), rightCtrl);
    EXPECT_EQ (roll.points, (std::set<std::pair<int, int>>{{a, 1}}));
    EXPECT_EQ (roll.status, "1 point selected");

    // No drag comes in between, so the box has to take its far corner from the release itself.
    // Beats 0.5 to 3.5 cover all three points.
    press (x (0.5), y (63), rightCtrl);
    releaseAt (x (3.5), y (58), rightCtrl);
    EXPECT_EQ (roll.points.size(), 3u);
    EXPECT_EQ (roll.status, "3 points selected");

    // A box that catches nothing says nothing; without the modifier a right drag is no point box.
    roll.status = {};
    press (x (8.0), y (63), rightCtrl);
    releaseAt (x (9.0), y (58), rightCtrl);
    EXPECT_TRUE (roll.status.isEmpty());
    EXPECT_NE (press (x (8.0), y (63), {false, false, false, true}).number, 8);
    releaseAt (x (8.0), y (63));
}

// The press only notes which segment was hit, and the selection changes on release. A segment is
// named by the index of its left point, and selecting it also selects the points at both of its
// ends.
TEST_F (CurveGestures, APointToolClickOnASegmentSelectsItOnRelease)
{
    const int a = add (60, 1.0, 2.0);
    roll.seq.setPitchPoints (a, {{0.0, 0.0}, {0.5, 3.0}, {1.0, 3.0}});
    roll.resync();
    roll.currentTool = RollTool::point;
    // Beat 2.5 is time 0.75 in the note, between points 1 and 2, where the curve is level at 3
    // semitones.
    const float curveY = FakePointerRoll::pitchToYCentre (roll, a, 2.5);
    press (x (2.5), curveY, {});
    EXPECT_EQ (roll.gestures().pendingSegmentNoteId, a);
    EXPECT_EQ (roll.gestures().pendingSegmentIndex, 1);
    releaseAt (x (2.5), curveY);
    EXPECT_EQ (roll.segments, (std::set<std::pair<int, int>>{{a, 1}}));
    EXPECT_EQ (roll.points, (std::set<std::pair<int, int>>{{a, 1}, {a, 2}}));
    EXPECT_EQ (roll.current, a);
}

// ---- Brush ----

TEST_F (CurveGestures, ABrushStrokeIsOneNoteFollowingTheHandAndOneUndoStep)
{
    // The settings are a singleton shared by the whole test run, so the old value is kept and put
    // back.
    auto& settings = AppSettings::instance();
    const bool snapWas = settings.brushSnapStart2;
    settings.brushSnapStart2 = true;
    roll.currentTool = RollTool::brush;
    EXPECT_EQ (press (x (9.1), y (60)).number, 44);
    ASSERT_FALSE (roll.sent.empty());
    // A reference into the list of sent messages. It is read before the drags, which append to
    // that list and may move its contents.
    const auto& on = roll.sent.back();
    EXPECT_TRUE (on.isNoteOn());
    EXPECT_EQ (on.getChannel(), 16);
    EXPECT_EQ (on.getNoteNumber(), 60);
    EXPECT_EQ (on.getVelocity(), 80);

    // Each step goes 0.1 beat to the right and 1 px up, in all 2 beats and 20 px, or two rows. The
    // pitch climbs evenly from 60 to 62, so its mean is 61.
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ (drag (x (9.1 + 0.1 * i), y (60) - (float) i).number, 44);
    releaseAt (x (11.1), y (60) - 20.0f);
    // Restored ahead of the ASSERT below, since a failing ASSERT leaves the test body at once.
    settings.brushSnapStart2 = snapWas;
    ASSERT_EQ (roll.seq.getNoteCount(), 1);
    const auto n = roll.seq.getNotes().front();
    EXPECT_EQ (n.noteNumber, 61) << "the row of the stroke's mean pitch";
    EXPECT_DOUBLE_EQ (n.startBeat, 9.0) << "the stroke's start lands on the grid";
    // Snapping shifts the note from 9.1 to 9.0 as a whole; the length stays that of the hand's
    // path from 9.1 to 11.1.
    EXPECT_NEAR (n.lengthBeats, 2.0, 1e-5) << "as long as the stroke";
    ASSERT_GE (n.pitchPoints.size(), 2u);
    EXPECT_NEAR (n.pitchPoints.back().value, 1.0, 1e-6) << "the curve ends a row above the note, where the hand did";
    EXPECT_NEAR (n.pitchPoints.front().value, -1.0, 0.06) << "and starts a row below";
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
    roll.seq.undo();
    EXPECT_EQ (roll.seq.getNoteCount(), 0);
}

namespace
{
    // Keeps the messages on the channel the brush sounds on, in the order they were sent. Passing
    // the list's earlier size as from limits the result to what one event added.
    std::vector<juce::MidiMessage> onChannel16 (const std::vector<juce::MidiMessage>& sent, size_t from = 0)
    {
        std::vector<juce::MidiMessage> out;
        for (size_t i = from; i < sent.size(); ++i)
            if (sent[i].getChannel() == 16)
                out.push_back (sent[i]);
        return out;
    }
} // namespace

// The brush plays a single held note and follows the hand with the pitch wheel alone. Each drag
// therefore has to send one wheel message on this channel and no new note.
TEST_F (CurveGestures, TheBrushSoundsItsStrokeOnChannelSixteen)
{
    roll.currentTool = RollTool::brush;
    press (x (9), y (60));
    auto pressed = onChannel16 (roll.sent);
    ASSERT_GE (pressed.size(), 2u);
    EXPECT_TRUE (pressed.front().isPitchWheel());
    EXPECT_EQ (pressed.front().getPitchWheelValue(), 8192) << "the wheel centred before the note";
    EXPECT_TRUE (pressed.back().isNoteOn());
    EXPECT_EQ (pressed.back().getVelocity(), 80);
    EXPECT_EQ (roll.gestures().brushAuditionNote, 60);

    const double units = roll.audition().bendUnitsPerSemitone();
    // Offsets are from the pressed row, not from the previous drag: 5 px up is half a semitone up,
    // 10 px down a whole one down.
    const struct { float dy; double semitones; } bends[] = { {-5.0f, 0.5}, {-10.0f, 1.0}, {10.0f, -1.0} };
    float px = x (9);
    for (const auto& b : bends)
    {
        const size_t before = roll.sent.size();
        // Each drag also moves 8 px, or 0.2 beat, to the right, so the stroke keeps advancing
        // while the pitch jumps about.
        drag (px += 8.0f, y (60) + b.dy);
        const auto moved = onChannel16 (roll.sent, before);
        ASSERT_EQ (moved.size(), 1u);
        ASSERT_TRUE (moved.front().isPitchWheel());
        EXPECT_EQ (moved.front().getPitchWheelValue(), (int) std::lround (b.semitones * units) + 8192) << b.dy;
    }
    // 2000 px are 200 rows, far beyond any bend range. The wheel value has 14 bits, so it has to
    // stop at 0 and 16383 instead of wrapping round.
    for (const float dy : {-2000.0f, 2000.0f})
    {
        const size_t before = roll.sent.size();
        drag (px += 8.0f, y (60) + dy);
        const auto moved = onChannel16 (roll.sent, before);
        ASSERT_EQ (moved.size(), 1u);
        EXPECT_EQ (moved.front().getPitchWheelValue(), dy < 0 ? 16383 : 0) << "clamped";
    }

    const size_t before = roll.sent.size();
    releaseAt (px, y (60));
    const auto released = onChannel16 (roll.sent, before);
    ASSERT_GE (released.size(), 2u);
    // The note-off precedes the recentring. In the other order the note would still sound while
    // its pitch slid back.
    EXPECT_TRUE (released[0].isNoteOff());
    EXPECT_EQ (released[0].getNoteNumber(), 60);
    EXPECT_TRUE (released[1].isPitchWheel());
    EXPECT_EQ (released[1].getPitchWheelValue(), 8192);
    EXPECT_EQ (roll.gestures().brushAuditionNote, -1);
    EXPECT_EQ (roll.seq.getNoteCount(), 1);
}

// Turning the preview off suppresses the note-on, but the pressed note is still remembered,
// because it is the reference from which the bends are worked out.
TEST_F (CurveGestures, WithoutPreviewOnDrawTheBrushOnlyBends)
{
    roll.audition().preferences.previewOnDraw = false;
    roll.currentTool = RollTool::brush;
    press (x (9), y (62));
    for (const auto& m : roll.sent)
        EXPECT_FALSE (m.isNoteOn());
    EXPECT_EQ (roll.gestures().brushAuditionNote, 62) << "the wheel still follows the stroke";
    const size_t before = roll.sent.size();
    drag (x (9.5), y (62) - 5.0f);
    EXPECT_EQ (onChannel16 (roll.sent, before).size(), 1u);
    releaseAt (x (9.5), y (62) - 5.0f);
}

// A sample is kept once the hand has moved far enough in time or in pitch; either alone will do.
// While Shift or the right button is down, samples go on in time but their pitch is held.
TEST_F (CurveGestures, BrushSamplesAreThinnedAndShiftOrTheRightButtonHoldsThePitch)
{
    roll.currentTool = RollTool::brush;
    auto& g = roll.gestures();
    press (x (9), y (60));
    drag (x (9) + 0.2f, y (60) - 0.3f); // 0.005 beat, 0.03 semitone
    EXPECT_EQ (g.brushPoints.size(), 1u) << "too little movement for a sample";
    drag (x (9) + 0.6f, y (60));       // 0.015 beat
    EXPECT_EQ (g.brushPoints.size(), 2u);
    drag (x (9) + 0.6f, y (60) - 0.8f); // 0.08 semitone
    EXPECT_EQ (g.brushPoints.size(), 3u);

    // The hand swings 12 px, more than a row, to either side of the row on every step. Without the
    // hold these samples would lie at 61.2 and 58.8.
    const Mods shift{true, false, false};
    for (int i = 1; i <= 10; ++i)
        drag (x (9 + 0.1 * i), y (60) + (i % 2 == 0 ? -12.0f : 12.0f), shift);
    // The right button is read here from the roll's own state and not from the event's modifiers,
    // so it is set and cleared around the loop.
    roll.rightHeld = true;
    for (int i = 11; i <= 20; ++i)
        drag (x (9 + 0.1 * i), y (60) + (i % 2 == 0 ? -12.0f : 12.0f));
    roll.rightHeld = false;
    // Starts at index 3 because the first three samples come from the free movement above. The
    // held pitch is 60, not the 60.08 of the last free sample.
    for (size_t i = 3; i < g.brushPoints.size(); ++i)
        EXPECT_DOUBLE_EQ (g.brushPoints[i].pitch, 60.0) << "sample " << i;
    releaseAt (x (11), y (60), shift);
    ASSERT_EQ (roll.seq.getNoteCount(), 1);
    const auto n = roll.seq.getNotes().front();
    EXPECT_EQ (n.noteNumber, 60);
    for (const auto& p : n.pitchPoints)
        EXPECT_NEAR (p.value, 0.0, 0.05) << "a flat curve";
}

// A release that arrives while the left button is still down must leave the stroke running and its
// note sounding. The drag after it extends the same stroke, so the one note made covers beats 9 to
// 10.5.
TEST_F (CurveGestures, LettingGoOfTheRightButtonDoesNotEndABrushStroke)
{
    roll.currentTool = RollTool::brush;
    press (x (9), y (60));
    drag (x (9.5), y (60));
    roll.leftHeld = true;
    const auto out = releaseAt (x (9.5), y (60), Mods{});
    roll.leftHeld = false;
    EXPECT_TRUE (roll.gestures().brushActive);
    EXPECT_EQ (roll.seq.getNoteCount(), 0);
    EXPECT_EQ (roll.gestures().brushAuditionNote, 60) << "still sounding";
    (void) out;
    drag (x (10.5), y (60));
    releaseAt (x (10.5), y (60));
    EXPECT_FALSE (roll.gestures().brushActive);
    ASSERT_EQ (roll.seq.getNoteCount(), 1);
    EXPECT_NEAR (roll.seq.getNotes().front().lengthBeats, 1.5, 1e-9);
}

// Every reversal of direction closes one note and opens the next. The path 9.1 to 10.2, back to
// 9.7 and on to 10.8 has two reversals and so gives three notes, all recorded as one undo step.
TEST_F (CurveGestures, AZigzagBrushStrokeIsANotePerSweepSelectedAndUndoneTogether)
{
    auto& settings = AppSettings::instance();
    const bool snapWas = settings.brushSnapStart2;
    const auto colourWas = settings.brushColour;
    settings.brushSnapStart2 = true;
    settings.brushColour = 0xFF3366CCu;
    // An unrelated note, selected beforehand, to show that the stroke replaces the selection and
    // that the undo leaves older notes in place.
    const int other = add (40, 0.0, 1.0);
    roll.selected = {other};
    roll.currentTool = RollTool::brush;
    // 40 px per beat, away from the edges that scroll: right 1.1 beat (44 px), back 0.5 (20 px), right 1.1 again.
    press (x (9.1), y (70));
    const double turns[] = {10.2, 9.7, 10.8};
    double at = 9.1;
    for (const double to : turns)
    {
        // 20 steps make at least 0.025 beat each, more than the 0.015 beat that is known to be
        // enough for a sample.
        const int steps = 20;
        const double from = at;
        for (int i = 1; i <= steps; ++i)
            drag (x (from + (to - from) * i / steps), y (70));
        at = to;
    }
    releaseAt (x (at), y (70));
    settings.brushSnapStart2 = snapWas;
    settings.brushColour = colourWas;

    ASSERT_EQ (roll.seq.getNoteCount(), 4);
    std::vector<NoteData> made;
    for (const auto& n : roll.seq.getNotes())
        if (n.id != other)
            made.push_back (n);
    // Sorted by id, not by start: the second sweep runs backwards and begins at its left end, 9.7,
    // which is also where the third sweep starts.
    std::sort (made.begin(), made.end(), [] (const NoteData& a, const NoteData& b) { return a.id < b.id; });
    ASSERT_EQ (made.size(), 3u);
    EXPECT_DOUBLE_EQ (made[0].startBeat, 9.0) << "the first sweep snapped";
    EXPECT_NEAR (made[1].startBeat, 9.7, 1e-6) << "the others where they were drawn";
    EXPECT_NEAR (made[2].startBeat, 9.7, 1e-6);
    for (const auto& n : made)
    {
        EXPECT_EQ (n.noteNumber, 70);
        EXPECT_EQ (n.colourA, 0xFF3366CCu);
        EXPECT_EQ (n.colourB, 0xFF3366CCu);
    }
    EXPECT_EQ (roll.selected, (std::set<int>{made[0].id, made[1].id, made[2].id})) << "the new notes alone";
    EXPECT_EQ (roll.current, made[2].id);
    roll.seq.undo();
    ASSERT_EQ (roll.seq.getNoteCount(), 1);
    EXPECT_EQ (roll.seq.getNotes().front().id, other);
}

// The brush's own snap setting is on here, but it has no effect while the roll's time snapping is
// off.
TEST_F (CurveGestures, WithTimeSnappingOffTheBrushStartIsNotSnapped)
{
    auto& settings = AppSettings::instance();
    const bool snapWas = settings.brushSnapStart2;
    settings.brushSnapStart2 = true;
    roll.timeSnap = false;
    roll.currentTool = RollTool::brush;
    press (x (9.1), y (60));
    for (int i = 1; i <= 10; ++i)
        drag (x (9.1 + 0.1 * i), y (60));
    releaseAt (x (10.1), y (60));
    settings.brushSnapStart2 = snapWas;
    ASSERT_EQ (roll.seq.getNoteCount(), 1);
    EXPECT_NEAR (roll.seq.getNotes().front().startBeat, 9.1, 1e-6);
}

// A press without travel has no length to make a note of. The selection may only be replaced once
// there are new notes to take its place.
TEST_F (CurveGestures, ABrushClickMakesNothingAndKeepsTheSelection)
{
    const int a = add (60, 4.0, 1.0);
    roll.selected = {a};
    roll.currentTool = RollTool::brush;
    click (x (9), y (60));
    EXPECT_EQ (roll.seq.getNoteCount(), 1);
    EXPECT_EQ (roll.selected, std::set<int>{a});
}

// Two cases in which another action takes precedence over the brush: a pitch point under the
// pointer, and the select modifier, which toggles the note and makes it current or clears the
// current note again. Neither may leave an undo step.
TEST_F (CurveGestures, ABrushPressOnAPointOrWithTheSelectModifierNeverStrokes)
{
    const int a = add (60, 1.0, 2.0);
    roll.seq.setPitchPoints (a, {{0.0, 0.0}, {1.0, 0.0}});
    roll.resync();
    roll.currentTool = RollTool::brush;
    press (x (1.0), y (60));
    EXPECT_FALSE (roll.gestures().brushActive);
    releaseAt (x (1.0), y (60));
    EXPECT_EQ (roll.seq.getNoteCount(), 1);

    const Mods ctrl{false, true, false};
    press (x (2.0), y (60), ctrl);
    releaseAt (x (2.0), y (60), ctrl);
    EXPECT_FALSE (roll.gestures().brushActive);
    EXPECT_EQ (roll.selected, std::set<int>{a}) << "a toggle on the note";
    EXPECT_EQ (roll.current, a);
    press (x (2.0), y (60), ctrl);
    releaseAt (x (2.0), y (60), ctrl);
    EXPECT_TRUE (roll.selected.empty());
    EXPECT_EQ (roll.current, -1);
    EXPECT_EQ (roll.seq.getUndoDepth(), 0);
}

// ---- The Point tool ----

TEST_F (CurveGestures, PointToolAltOnAPointPullsHandlesAndQuickSecondPressesStraighten)
{
    roll.currentTool = RollTool::point;
    const int a = add (60, 1.0, 2.0);
    std::vector<PitchPoint> curve{{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}};
    // The outgoing handle of point 1 and the incoming one of point 2 together shape segment 1, so
    // straightening that segment has to clear both.
    curve[1].handleOutX = 0.1;
    curve[1].handleOutY = 1.0;
    curve[2].handleInX = -0.1;
    curve[2].handleInY = 1.0;
    roll.seq.setPitchPoints (a, curve);
    roll.resync();

    const float px = x (2.0), py = FakePointerRoll::pitchToYCentre (roll, a, 2.0);
    EXPECT_EQ (press (px, py, alt).number, 50);
    EXPECT_TRUE (roll.gestures().handleDragActive);
    EXPECT_TRUE (roll.gestures().handleNew);
    EXPECT_FALSE (roll.gestures().pointDragActive) << "Alt pulls handles instead of moving the point";
    EXPECT_EQ (roll.points, (std::set<std::pair<int, int>>{{a, 1}}));
    releaseAt (px, py, alt);

    // A segment press, then a slower second one: only the selection.
    const float sx = x (2.5), sy = FakePointerRoll::pitchToYCentre (roll, a, 2.5);
    press (sx, sy);
    releaseAt (sx, sy);
    EXPECT_EQ (roll.segments, (std::set<std::pair<int, int>>{{a, 1}}));
    // 500 ms is over the limit of 400, so the next press counts as the first of a new pair. The
    // one after it, 300 ms later and 5 px away, then completes that pair.
    roll.clockMs += 500;
    press (sx, sy);
    releaseAt (sx, sy);
    EXPECT_TRUE (noteOf (a).pitchPoints[1].hasHandles()) << "500 ms later is a new first press";

    roll.clockMs += 300;
    press (sx + 5.0f, sy);
    releaseAt (sx + 5.0f, sy);
    const auto n = noteOf (a);
    EXPECT_DOUBLE_EQ (n.pitchPoints[1].handleOutX, 0.0) << "within 400 ms and 20 px: straight";
    EXPECT_DOUBLE_EQ (n.pitchPoints[2].handleInX, 0.0);
    EXPECT_EQ (roll.seq.getUndoDepth(), 2) << "the pull and the straightening";
}

// ---- The LFO dialog follows a dragged range end ----

namespace
{
    // Records what a drag tells the dialog. By default no note matches it, and the range covers
    // points 0 to 2.
    struct FakeLfoDialog : drag::LfoDialogLink
    {
        int noteId = -1, first = 0, last = 2;
        std::vector<PitchPoint> saved;
        std::vector<PitchPoint> base;
        // Set to -1 until the first call. Entry 1 receives the value at the start of the range and
        // entry 3 the one at its end.
        double ends[4] = {-1, -1, -1, -1};
        int previews = 0;

        bool isOpenOn (int id) const override { return id == noteId; }
        int firstPoint() const override { return first; }
        int lastPoint() const override { return last; }
        // Returns a writable reference, so the drag can change the saved curve in place.
        std::vector<PitchPoint>& originalPoints() override { return saved; }
        void setBaseCurve (const std::vector<PitchPoint>& c) override { base = c; }
        void setRangeEndPoints (double a, double b, double c, double d) override
        {
            ends[0] = a;
            ends[1] = b;
            ends[2] = c;
            ends[3] = d;
        }
        void previewSessionPoints() override { ++previews; }
    };
} // namespace

// Points 0 and 2 are the ends of the dialog's range. Moving one of them changes the curve the LFO
// is built on, while a point between them only calls for a new preview.
TEST_F (CurveGestures, DraggingARangeEndMovesTheLfoDialogsBaseCurveAndAMiddlePointOnlyPreviews)
{
    const int a = add (60, 1.0, 2.0);
    roll.seq.setPitchPoints (a, {{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}});
    roll.resync();
    FakeLfoDialog dialog;
    dialog.noteId = a;
    dialog.saved = noteOf (a).pitchPoints;
    // The roll holds just a pointer to this local object, so the dialog has to live for as long as
    // it is set.
    roll.lfo = &dialog;

    // The middle point: a preview, the base curve untouched.
    press (x (2.0), y (60));
    drag (x (2.0), y (62));
    releaseAt (x (2.0), y (62));
    EXPECT_GE (dialog.previews, 1);
    EXPECT_TRUE (dialog.base.empty());

    // The last point, the range's end: the saved curve, base curve and range ends follow.
    press (x (3.0), y (60));
    drag (x (3.0), y (57));
    releaseAt (x (3.0), y (57));
    ASSERT_EQ (dialog.base.size(), 3u);
    EXPECT_NEAR (dialog.base[2].value, -3.0, 1e-9);
    EXPECT_NEAR (dialog.ends[3], -3.0, 1e-9);
    EXPECT_NEAR (dialog.ends[1], 0.0, 1e-9);

    // No dialog on the note: its LFO points are rebuilt instead.
    roll.lfo = nullptr;
    // Row 62 is where the first drag left the middle point.
    press (x (2.0), y (62));
    drag (x (2.0), y (61));
    releaseAt (x (2.0), y (61));
    EXPECT_GE (roll.lfoRebuilds, 1);
}

TEST_F (CurveGestures, EdgeHintsRefuseNotesButLetABoxStartLeftOfBarOne)
{
    roll.scrollX = -2.0;  // beat 0 two beats into the grid
    roll.scrollY = 100.0; // the lowest rows and below are in view
    // Goes through the roll's own pitchToY, because the vertical scroll matters here and the
    // static helper leaves it out. Half a row is added to reach the row's centre.
    const auto yv = [this] (double pitch) { return roll.pitchToY (pitch) + FakePointerRoll::rowH / 2; };
    click (x (1.0), yv (10));
    EXPECT_EQ (roll.status, "Before bar 1 - the song starts at the bright line");
    roll.status = {};
    // With two beats of scroll this is beat 2, inside the song. Pitch -3 lies below the lowest
    // row, so just the keyboard's edge applies.
    click (x (4.0), yv (-3));
    EXPECT_EQ (roll.status, "Past the end of the keyboard - no notes out here");
    roll.status = {};
    click (x (1.0), yv (-3));
    EXPECT_EQ (roll.status, "Before bar 1 - the song starts at the bright line") << "bar 1 wins when both apply";
    EXPECT_EQ (roll.seq.getNoteCount(), 0);

    roll.status = {};
    const Mods ctrl{false, true, false};
    EXPECT_NE (press (x (1.0), yv (10), ctrl).number, 39) << "the select binding left of bar 1 goes on";
    releaseAt (x (1.0), yv (10), ctrl);
    EXPECT_TRUE (roll.status.isEmpty());
    EXPECT_EQ (roll.seq.getNoteCount(), 0);
}

// With a single curved note selected, a press on its body arms two things at once: a hold on the
// segment under the pointer and an ordinary move. Which one wins depends on how the gesture goes
// on.
TEST_F (CurveGestures, APlainPressOnACurvedNoteAloneHoldsTheSegmentUnderIt)
{
    const int a = add (60, 1.0, 2.0);
    roll.seq.setPitchPoints (a, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}});
    roll.resync();
    roll.selected = {a};
    roll.current = a;
    roll.clockMs = 123456;
    // Three quarters in, on the row (the curve is a semitone above there): the second segment.
    press (x (2.5), y (60));
    const auto& g = roll.gestureState;
    EXPECT_TRUE (g.segmentHoldArmed && g.segmentHoldActive);
    EXPECT_EQ (g.segmentHold.noteId, a);
    // The index of the segment's left point. The stored values and times hold its two ends, here
    // points 1 and 2, as they were at the press.
    EXPECT_EQ (g.segmentHold.first, 1);
    EXPECT_EQ (g.segmentHold.pressMs, 123456);
    EXPECT_DOUBLE_EQ (g.segmentHold.values[0], 2.0);
    EXPECT_DOUBLE_EQ (g.segmentHold.times[1], 1.0);
    ASSERT_EQ (g.segmentHold.points.size(), 3u);
    // The note starts at 1 and is 2 beats long, so time 0.5 becomes beat 2.0.
    EXPECT_DOUBLE_EQ (g.segmentHold.points[1].first, 2.0) << "absolute beats";
    EXPECT_EQ (roll.points, (std::set<std::pair<int, int>>{{a, 1}, {a, 2}}));
    EXPECT_TRUE (g.moveActive) << "the drag may still move the note";
    releaseAt (x (2.5), y (60));
    EXPECT_EQ (roll.seq.getUndoDepth(), 0) << "a click records nothing";
    EXPECT_FALSE (roll.gestureState.segmentHoldArmed);

    // Within several selected notes, or on a plain note, there is no hold.
    const int b = add (70, 1.0, 1.0);
    roll.selected = {a, b};
    press (x (2.5), y (60));
    EXPECT_FALSE (roll.gestureState.segmentHoldArmed);
    releaseAt (x (2.5), y (60));
    roll.selected = {b};
    press (x (1.3), y (70));
    EXPECT_FALSE (roll.gestureState.segmentHoldArmed);
    releaseAt (x (1.3), y (70));
}

// With the anchor flag set, a point drag uses the horizontal travel and ignores the vertical. The
// release has to drop the flag, or the next ordinary point drag would be locked to its row as
// well.
TEST_F (CurveGestures, AnLfoAnchorPointMovesInTimeOnly)
{
    const int a = add (60, 1.0, 4.0);
    roll.seq.setPitchPoints (a, {{0.0, 0.0}, {0.25, 1.0}, {0.75, 1.0}, {1.0, 0.0}});
    roll.resync();
    roll.selected = {a};
    roll.current = a;
    const float px = x (2.0), py = FakePointerRoll::pitchToYCentre (roll, a, 2.0);
    press (px, py);
    ASSERT_TRUE (roll.gestureState.pointDragActive);
    ASSERT_EQ (roll.gestureState.pointIndex, 1);
    // Set after the press, which has just started a normal point drag, and before the first
    // movement.
    roll.gestureState.lfoAnchorPointDrag = true; // as the LFO's start marker arms it
    // 20 px is half a beat, an eighth of the 4-beat note: 0.25 + 0.125 = 0.375. The 30 px upwards
    // would be three semitones if they counted.
    drag (px + 20.0f, py - 30.0f);
    releaseAt (px + 20.0f, py - 30.0f);
    const auto n = noteOf (a);
    EXPECT_NEAR (n.pitchPoints[1].time, 0.375, 1e-9) << "half a beat later";
    EXPECT_NEAR (n.pitchPoints[1].value, 1.0, 1e-9) << "its value stays";
    EXPECT_TRUE (roll.hint.isEmpty());
    EXPECT_FALSE (roll.gestureState.lfoAnchorPointDrag);
}

// The panel's areas are set by hand, so each press can be aimed at one control by its pixel
// position. A press inside the panel must be used up there even where it hits no control, or the
// brush would draw beneath it.
TEST_F (CurveGestures, BrushPanelPressesSetTheBrushAndNeverStroke)
{
    auto& settings = AppSettings::instance();
    const float simplify = settings.brushSimplify;
    const auto colour = settings.brushColour;
    const auto recent = settings.brushRecentColours;
    const bool snap = settings.brushSnapStart2;
    settings.brushRecentColours = {0xFF112233u, 0xFF445566u};
    settings.brushColour = 0xFFABCDEFu;
    settings.brushSnapStart2 = false;
    roll.currentTool = RollTool::brush;
    auto& p = roll.brushPanel;
    p.panel = {500, 100, 200, 160};
    p.header = {500, 100, 200, 20};
    p.simplifySlider = {520, 130, 100, 10};
    p.snapToggle = {520, 150, 20, 20};
    p.clearColour = {550, 150, 20, 20};
    p.colourButton = {580, 150, 20, 20};
    // Three chips for two recent colours, so the third one has an area but no colour to give.
    p.recentColours = {{520, 180, 16, 16}, {540, 180, 16, 16}, {560, 180, 16, 16}};

    const auto pressAt = [this] (float px, float py)
    {
        press (px, py);
        releaseAt (px, py);
    };
    press (520, 135);
    EXPECT_FLOAT_EQ (settings.brushSimplify, 0.05f) << "the slider's left edge";
    // The slider runs from x 520 to 620 and its values from 0.05 to 1. At 570 it is half way: 0.05
    // + 0.475 = 0.525.
    drag (570, 135);
    EXPECT_NEAR (settings.brushSimplify, 0.05f + 0.95f * 0.5f, 1e-6);
    drag (700, 135);
    EXPECT_FLOAT_EQ (settings.brushSimplify, 1.0f) << "never past 1";
    releaseAt (700, 135);
    EXPECT_FALSE (roll.gestureState.later.brushSliderDragging);

    pressAt (525, 155);
    EXPECT_TRUE (settings.brushSnapStart2);
    pressAt (545, 185);
    EXPECT_EQ (settings.brushColour, 0xFF445566u);
    pressAt (565, 185); // a chip without a colour
    EXPECT_EQ (settings.brushColour, 0xFF445566u);
    pressAt (555, 155);
    // 0 means that no brush colour is set.
    EXPECT_EQ (settings.brushColour, 0u);
    pressAt (585, 155);
    EXPECT_EQ (roll.entryPoints, juce::StringArray ("Brush Colour"));
    press (600, 105);
    EXPECT_TRUE (roll.gestureState.later.brushPanelMoving);
    releaseAt (600, 105);
    EXPECT_FALSE (roll.gestureState.later.brushPanelMoving);
    pressAt (650, 240); // elsewhere in the panel: nothing
    EXPECT_EQ (roll.seq.getNoteCount(), 0);
    // A brush click makes no note, so the note count alone could not show a stroke. The undo depth
    // can: the same click without the panel raises it to 1.
    EXPECT_EQ (roll.seq.getUndoDepth(), 0) << "no press in the panel strokes";

    // Without a drawn panel the same place strokes.
    p = {};
    pressAt (650, 240);
    EXPECT_EQ (roll.seq.getUndoDepth(), 1);
    settings.brushSimplify = simplify;
    settings.brushColour = colour;
    settings.brushRecentColours = recent;
    settings.brushSnapStart2 = snap;
}

// An Alt press on a curved note stores the note and segment for later steps of the gesture. Time
// 0.75 lies between points 1 and 2, whose times are 0.25 and 1.0.
TEST_F (CurveGestures, AltOnACurvedNoteRemembersTheSegmentAndTheSelectBindingBoxesEmptyGrid)
{
    const int a = add (60, 1.0, 2.0);
    roll.seq.setPitchPoints (a, {{0.0, 0.0}, {0.25, 0.0}, {1.0, 0.0}});
    roll.resync();
    press (x (2.5), y (60) + 3.0f, alt); // t = 0.75: the second segment, off the curve
    EXPECT_EQ (roll.gestureState.pendingAltClickNoteId, a);
    EXPECT_EQ (roll.gestureState.segmentPressNoteId, a);
    EXPECT_EQ (roll.gestureState.segmentPressIndex, 1);
    releaseAt (x (2.5), y (60) + 3.0f, alt);

    // The box on empty grid follows the "Highlight Select" binding, not the Ctrl key as such.
    ToolCatalog::instance().setModifier (0, ToolCatalog::modShift);
    press (x (6.0), y (70), {false, true, false});
    EXPECT_FALSE (roll.gestureState.boxActive);
    releaseAt (x (6.0), y (70), {false, true, false});
    // Counted only now, because the Ctrl press above is no longer a select press and may have
    // added a note of its own.
    const int notes = roll.seq.getNoteCount();
    press (x (8.0), y (70), {true, false, false});
    EXPECT_TRUE (roll.gestureState.boxActive);
    releaseAt (x (8.0), y (70), {true, false, false});
    EXPECT_EQ (roll.seq.getNoteCount(), notes);
}

// One press can end in two ways. Early movement bends the held segment; keeping within 3 px until
// the hold time is over turns the gesture into a move of the whole note.
TEST_F (CurveGestures, TheSegmentHoldBendsUntilHeldStillThenTheWholeNoteMoves)
{
    // Starts each half with a fresh note under a new id. The undo history stays, so the depth is
    // read again after every call.
    const auto setUp = [this]
    {
        roll.seq.clearNotes();
        const int a = add (60, 1.0, 2.0);
        roll.seq.setPitchPoints (a, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}});
        roll.resync();
        roll.selected = {a};
        roll.current = a;
        return a;
    };
    // The second segment, three quarters into the note.
    const float px = x (2.5), py = y (60);

    // A drag straight away bends the held segment: its two points follow, the first stays.
    int a = setUp();
    int depth = roll.seq.getUndoDepth();
    press (px, py);
    // Points 1 and 2 rise from 2 and 0 to 3 and 1. Point 2 also moves from beat 3 to 3.5, and as
    // the last point it sets the note's end.
    drag (px + 20.0f, py - 10.0f); // half a beat later, a row up
    EXPECT_FALSE (roll.gestureState.segmentHoldActive) << "past 3 px the hold stops";
    // Returns whether the hold is still running. It gives false both for a hold that was stopped
    // and at the moment one is completed.
    EXPECT_FALSE (press::checkSegmentHold (roll));
    roll.clockMs += 2000;
    EXPECT_FALSE (press::checkSegmentHold (roll)) << "a stopped hold never turns into a move";
    releaseAt (px + 20.0f, py - 10.0f);
    auto n = noteOf (a);
    EXPECT_DOUBLE_EQ (n.startBeat, 1.0);
    EXPECT_DOUBLE_EQ (n.pitchPoints[0].value, 0.0);
    EXPECT_DOUBLE_EQ (n.pitchPoints[1].value, 3.0);
    EXPECT_DOUBLE_EQ (n.pitchPoints[2].value, 1.0);
    EXPECT_DOUBLE_EQ (n.endBeat(), 3.5) << "the last point took the note's end along";
    EXPECT_EQ (roll.seq.getUndoDepth(), depth + 1);

    // Held still (within 3 px) for the hold's time: the wobble's bend goes and the note moves whole.
    a = setUp();
    depth = roll.seq.getUndoDepth();
    press (px, py);
    const int repaints = roll.repaints;
    // Exactly 3 px on both axes still counts as still, though the segment bends a little along
    // with it.
    drag (px + 3.0f, py - 3.0f);
    roll.clockMs += press::kSegmentHoldMs - 1;
    EXPECT_TRUE (press::checkSegmentHold (roll)) << "still running one millisecond short";
    EXPECT_GT (roll.repaints, repaints) << "the progress ring repaints while the hold runs";
    // The hold is now complete: this check takes back the small bend and switches from the segment
    // drag to the move.
    roll.clockMs += 1;
    EXPECT_FALSE (press::checkSegmentHold (roll));
    EXPECT_FALSE (roll.gestureState.segmentDragActive);
    // 40 px is one beat and 10 px one row, which takes the note from beat 1 to 2 and from row 60
    // to 61.
    drag (px + 40.0f, py - 10.0f);
    releaseAt (px + 40.0f, py - 10.0f);
    n = noteOf (a);
    EXPECT_DOUBLE_EQ (n.startBeat, 2.0) << "a beat later";
    EXPECT_EQ (n.noteNumber, 61) << "a row up";
    EXPECT_DOUBLE_EQ (n.pitchPoints[1].value, 2.0) << "the curve is as it was";
    EXPECT_EQ (roll.seq.getUndoDepth(), depth + 1) << "one step for the whole gesture";
    roll.seq.undo();
    roll.resync();
    EXPECT_DOUBLE_EQ (noteOf (a).startBeat, 1.0);
    EXPECT_EQ (noteOf (a).noteNumber, 60);
}

// The receiver has to know pressure, slide and pan before the note starts, or its attack would
// sound with whatever the channel was last set to.
TEST_F (CurveGestures, ABodyPressSoundsTheNoteWithItsOpeningExpression)
{
    const int a = add (64, 1.0, 2.0);
    roll.seq.setPressurePoints (a, {{0.0, 0.3}, {1.0, 1.0}});
    roll.seq.setSlidePoints (a, {{0.0, 0.8}});
    roll.resync();
    const int plain = add (70, 1.0, 2.0);
    // Expected MIDI values from 0 to 127, rounded from the first point of each curve: 0.3 x 127 =
    // 38.1 gives 38, and 0.8 x 127 = 101.6 gives 102.
    struct Case
    {
        int id, note, pressure, slide, pan;
    } cases[] = {
        {a, 64, 38, 102, 64},     // its first pressure and slide points; no pan points: the centre
        {plain, 70, 127, 64, 64}, // none: full pressure, slide and pan in the middle
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        // Both cases start with no messages and no selection, so the second cannot pass on what
        // the first one sent.
        roll.sent.clear();
        roll.selected.clear();
        press (x (1.5), y (c.note));
        releaseAt (x (1.5), y (c.note));
        // -1 stands for not seen yet. The note-on check relies on it: it is true only if all three
        // values had arrived by the time the note-on came.
        int cc10 = -1, cc74 = -1, pressure = -1;
        bool noteOnAfter = false;
        for (const auto& m : roll.sent)
        {
            if (m.getChannel() != 16)
                continue;
            if (m.isController() && m.getControllerNumber() == 10)
                cc10 = m.getControllerValue();
            else if (m.isController() && m.getControllerNumber() == 74)
                cc74 = m.getControllerValue();
            else if (m.isChannelPressure())
                pressure = m.getChannelPressureValue();
            else if (m.isNoteOn())
                noteOnAfter = cc10 >= 0 && cc74 >= 0 && pressure >= 0 && m.getNoteNumber() == c.note;
        }
        EXPECT_EQ (pressure, c.pressure);
        EXPECT_EQ (cc74, c.slide);
        EXPECT_EQ (cc10, c.pan);
        EXPECT_TRUE (noteOnAfter) << "the expression goes before the note-on";
    }
}
