/*
 * Drives presses, drags and double clicks on a note's pitch curve and checks what they leave in
 * the sequence. Time passes only through the rig's advance(), and a tick must follow before a
 * pending hold can act on it. Each scenario builds its own rig, so selection, clocks and undo
 * history don't leak from one to the next. Screen positions are computed from the view in the way
 * the roll lays out the curve, and the results are read back from the sequence instead of from
 * pixels.
 */
#include "pianoroll/RollRig.h"

#include <gtest/gtest.h>

// The roll's press-and-hold on a Bezier handle and its double click, driven through its mouse
// overrides with the rig's fake clocks.

using namespace quillotone;

namespace
{
    using M = juce::ModifierKeys;
    const M left = M::leftButtonModifier;

    PitchPoint pt (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    // Note 64 over beats 1..5 with a curve (0, 0), (0.5, 2), (1, 0); the middle point has joined
    // handles (-0.1, 1) and (0.1, -1) and is selected, the note current, the Pencil on.
    struct HeldHandle
    {
        rollrig::RollRig rig;
        int id = -1;

        HeldHandle()
        {
            // Four beats from beat 1: a point's time t lies at beat 1 + 4t, the conversion behind
            // the positions in these tests.
            id = rig.addNote (64, 1.0, 4.0);
            auto b = pt (0.5, 2.0);
            b.handleInX = -0.1;
            b.handleInY = 1.0;
            b.handleOutX = 0.1;
            b.handleOutY = -1.0;
            rig.sequence.setPitchPoints (id, {pt (0.0, 0.0), b, pt (1.0, 0.0)});
            rig.tick();
            rig->setTool (0);
            rig->getState().selection.primaryNoteId = id;
            // The pair is note id and point index, so this picks the middle point, whose handles
            // are the ones pressed.
            rig->getMouse().selectedPoints = {{id, 1}};
            // Painted last, once the selection that brings the handles up is in place, so that the
            // press finds them where they are drawn.
            rig.paint();
        }
        // Looks the note up again and returns a copy, so each call shows the curve as it is at
        // that moment.
        PitchPoint point() { return rig.sequence.findNote (id)->pitchPoints[1]; }
        // The outgoing handle's end on screen.
        juce::Point<float> outHandle()
        {
            const auto& v = rig.view();
            // With the initial curve the end is at time 0.5 + 0.1 = 0.6, beat 3.4, and at value 2
            // - 1 = 1 semitone above note 64.
            const auto p = point();
            return {v.beatToX (1.0 + 4.0 * (p.time + p.handleOutX)),
                    v.pitchToY (64.0) + v.getRowHeight() * 0.5f + v.pitchSpanToPixels (64.0, p.value + p.handleOutY)};
        }
        const HandleHold& hold() { return rig->getState().handleHold; }
    };
} // namespace

TEST (CurvePointer, AHeldHandleTogglesItsLinkAfterFourHundredMillisecondsOnly)
{
    {
        SCOPED_TRACE ("released at 300 ms");
        HeldHandle h;
        // Fixed before the press, because outHandle() follows the point and would move along with
        // a drag.
        const auto at = h.outHandle();
        h.rig.press (at);
        ASSERT_EQ (h.hold().kind, 1) << "a plain press on a handle arms the hold";
        h.rig.advance (300);
        h.rig.tick();
        h.rig.release (at);
        EXPECT_EQ (h.hold().kind, 0);
        // 300 + 200 ms is past the 400 ms limit, so this shows that the release ended the hold and
        // that it doesn't fire late.
        h.rig.advance (200);
        h.rig.tick();
        EXPECT_FALSE (h.point().handlesBroken);
        EXPECT_NEAR (h.point().handleOutX, 0.1, 1e-9);
        EXPECT_TRUE (h.rig.statusMessages.isEmpty());
    }
    {
        SCOPED_TRACE ("held within 2 px for 400 ms, then dragged");
        HeldHandle h;
        const auto at = h.outHandle();
        h.rig.press (at);
        h.rig.dragTo (at + juce::Point<float> (2.0f, 0.0f));
        EXPECT_NEAR (h.point().handleOutX, 0.1, 1e-9) << "the drag waits while the hold does";
        // 399 ms and then 1 more pin the limit: the toggle comes at exactly 400 ms, not after it.
        // The 2 px move before it hasn't restarted the count.
        h.rig.advance (399);
        h.rig.tick();
        EXPECT_FALSE (h.point().handlesBroken);
        h.rig.advance (1);
        h.rig.tick();
        EXPECT_TRUE (h.point().handlesBroken) << "linked handles became independent";
        EXPECT_EQ (h.rig.statusMessages.joinIntoString ("|"), "Handles independent");
        // The drag goes on in the new state: only the outgoing handle follows.
        h.rig.dragTo (at + juce::Point<float> (20.0f, 0.0f));
        h.rig.release (at + juce::Point<float> (20.0f, 0.0f));
        // With the link broken, the incoming handle must keep (-0.1, 1.0) while this one grows;
        // linked, it would have mirrored the drag.
        EXPECT_GT (h.point().handleOutX, 0.1);
        EXPECT_NEAR (h.point().handleInX, -0.1, 1e-9);
        EXPECT_NEAR (h.point().handleInY, 1.0, 1e-9);
        EXPECT_EQ (h.hold().kind, 0);
    }
    {
        SCOPED_TRACE ("moved 5 px within 400 ms");
        HeldHandle h;
        const auto at = h.outHandle();
        h.rig.press (at);
        EXPECT_FALSE (h.point().handlesBroken) << " in " << h.rig->getMouse().gestures.handleIncoming;
        h.rig.advance (100);
        h.rig.dragTo (at + juce::Point<float> (5.0f, 0.0f));
        EXPECT_EQ (h.hold().kind, 0) << "cancelled";
        EXPECT_GT (h.point().handleOutX, 0.1) << "the drag started from that event";
        EXPECT_NEAR (h.point().handleInX, -h.point().handleOutX, 1e-9) << "still mirrored";
        // 500 ms after the press in all, with the button still down: a cancelled hold must not
        // come back while the drag goes on.
        h.rig.advance (400);
        h.rig.tick();
        EXPECT_FALSE (h.point().handlesBroken);
        h.rig.release (at + juce::Point<float> (5.0f, 0.0f));
    }
}

TEST (CurvePointer, IndependentHandlesHeldBecomeLinkedAroundThePressedOne)
{
    HeldHandle h;
    // The incoming handle (-0.05, 0.5) is deliberately no mirror of the outgoing (0.1, -1.0);
    // otherwise linking them would change nothing that could be checked.
    h.rig.sequence.setPitchPointHandles (h.id, 1, -0.05, 0.5, 0.1, -1.0);
    h.rig.sequence.setPitchPointBroken (h.id, 1, true);
    h.rig.tick();
    h.rig.paint();
    const auto at = h.outHandle();
    h.rig.press (at);
    h.rig.advance (450);
    h.rig.tick();
    EXPECT_FALSE (h.point().handlesBroken);
    // The pressed outgoing handle sets the result: the incoming one becomes its negation, (-0.1,
    // 1.0).
    EXPECT_NEAR (h.point().handleInX, -0.1, 1e-9);
    EXPECT_NEAR (h.point().handleInY, 1.0, 1e-9);
    EXPECT_EQ (h.rig.statusMessages.joinIntoString ("|"), "Handles linked");
    h.rig.release (at);
}

TEST (CurvePointer, ShiftAltAndTheSecondPressOfADoubleClickNeverArmAHold)
{
    // Each case differs from the plain single press that arms a hold in just one respect, a
    // modifier or the click count.
    for (const auto& [mods, clicks] : {std::pair{left.withFlags (M::shiftModifier), 1}, std::pair{left.withFlags (M::altModifier), 1},
                                       std::pair{left, 2}})
    {
        HeldHandle h;
        h.rig.press (h.outHandle(), mods, clicks);
        EXPECT_EQ (h.hold().kind, 0) << mods.getRawFlags() << " " << clicks;
        h.rig.release (h.outHandle());
    }
}

namespace
{
    // The same note as in HeldHandle but without a curve, and with nothing selected by the
    // fixture.
    struct Clicked
    {
        rollrig::RollRig rig;
        int id = -1;
        Clicked()
        {
            id = rig.addNote (64, 1.0, 4.0);
            rig.tick();
            rig.paint();
        }
        std::vector<PitchPoint> points() { return rig.sequence.findNote (id)->pitchPoints; }
    };
} // namespace

TEST (CurvePointer, DoubleClicksAddSelectOrDeletePitchPoints)
{
    {
        SCOPED_TRACE ("an unselected note is only selected, a second double click adds a point");
        Clicked c;
        // Beat 3 is (3 - 1) / 4 = 0.5 of the note, the time expected of the new point.
        const auto at = c.rig.at (3.0, 64.0);
        c.rig.doubleClick (at);
        EXPECT_TRUE (c.points().empty());
        // The fixture's addNote isn't counted as an undo step, so the depths below count the
        // double clicks' own edits.
        EXPECT_EQ (c.rig.sequence.getUndoDepth(), 0);
        // Goes beyond the 500 ms within which a repeat at the same place is ignored, so the next
        // double click counts as a new one.
        c.rig.advance (600);
        c.rig.doubleClick (at);
        const auto p = c.points();
        ASSERT_EQ (p.size(), 3u) << "the clicked point and the note's two ends";
        EXPECT_NEAR (p[0].time, 0.0, 1e-9);
        EXPECT_NEAR (p[1].time, 0.5, 1e-9);
        EXPECT_NEAR (p[1].value, 0.0, 1e-9) << "Pitch Snap keeps the curve";
        EXPECT_TRUE (p[2].autoEndPoint);
        EXPECT_EQ (c.rig.sequence.getUndoDepth(), 1);

        // The same place again within 500 ms deletes nothing; later it deletes the point.
        c.rig.advance (200);
        c.rig.doubleClick (at);
        EXPECT_EQ (c.points().size(), 3u);
        c.rig.advance (600);
        // Sent straight to the handler with a click count of 3; the time limit has passed, so the
        // count alone must stop the deletion.
        c.rig->mouseDoubleClick (c.rig.mouseAt (at, left, 3));
        EXPECT_EQ (c.points().size(), 3u) << "the third click of a run deletes nothing";
        c.rig.doubleClick (at);
        // Only the clicked point goes; the two end points that came with it stay.
        EXPECT_EQ (c.points().size(), 2u);
        EXPECT_EQ (c.rig.sequence.getUndoDepth(), 2);
    }
    {
        SCOPED_TRACE ("Ctrl lands on the clicked pitch");
        Clicked c;
        c.rig->getState().selection.primaryNoteId = c.id;
        c.rig->getState().selection.noteIds = {c.id};
        // Beat 2 gives time 0.25. The click is 0.3 of a row above the row's centre, so an
        // unsnapped value can be told from 0.
        const auto at = c.rig.at (2.0, 64.0) + juce::Point<float> (0.0f, -0.3f * c.rig.view().getRowHeight());
        // (Ctrl on a press toggles the note's selection; the double click's own rule is what is shown.)
        c.rig->mouseDoubleClick (c.rig.mouseAt (at, left.withFlags (M::ctrlModifier), 2));
        const auto p = c.points();
        ASSERT_EQ (p.size(), 3u);
        EXPECT_NEAR (p[1].time, 0.25, 1e-9);
        const auto& v = c.rig.view();
        // The roll reads the event's whole-pixel position.
        const float y = (float) juce::roundToInt (at.y);
        EXPECT_NEAR (p[1].value, v.pixelsToPitchSpan (64.0, y - (v.pitchToY (64.0) + v.getRowHeight() * 0.5f)), 1e-9);
        // Guards against a snapped result: 0.3 of a row, less the rounding to whole pixels, still
        // leaves more than 0.2 semitones.
        EXPECT_GT (p[1].value, 0.2);
    }
    {
        SCOPED_TRACE ("Alt on a plain note body does nothing");
        Clicked c;
        c.rig->getState().selection.primaryNoteId = c.id;
        c.rig->getState().selection.noteIds = {c.id};
        // (Alt presses draw pitch points themselves; the double click adds none of its own.)
        c.rig->mouseDoubleClick (c.rig.mouseAt (c.rig.at (2.0, 64.0), left.withFlags (M::altModifier), 2));
        EXPECT_TRUE (c.points().empty());
        EXPECT_EQ (c.rig.sequence.getUndoDepth(), 0);
    }
}

TEST (CurvePointer, ADoubleClickNearTheSelectedLfoAddsADepthPoint)
{
    struct Case
    {
        float pixelsLeftOfSpan;
        bool added;
    };
    // The two distances lie either side of the reach: 9 px before the span still counts as on the
    // LFO, 11 px doesn't.
    for (const auto c : {Case {9.0f, true}, Case {11.0f, false}})
    {
        Clicked k;
        // A flat curve at 0 keeps the note's pitch on the row's centre line, the height at which
        // the click is aimed.
        k.rig.sequence.setPitchPoints (k.id, {pt (0.0, 0.0), pt (1.0, 0.0)});
        PitchLfo lfo;
        lfo.startTime = 0.25;
        lfo.endTime = 0.75;
        lfo.depth = 1.0;
        k.rig.sequence.addPitchLfo (k.id, lfo);
        k.rig.tick();
        k.rig->getState().selection.primaryNoteId = k.id;
        k.rig->getState().selectedLfoNote = k.id;
        k.rig->getState().selectedLfoIndex = 0;
        k.rig.paint();
        const auto& v = k.rig.view();
        // The LFO starts at time 0.25, beat 2, so the offset is taken to the left from there.
        const juce::Point<float> at (v.beatToX (2.0) - c.pixelsLeftOfSpan, v.pitchToY (64.0) + v.getRowHeight() * 0.5f);
        // The double click's own step (a first press there lets the LFO go: the presses decide that).
        k.rig->mouseDoubleClick (k.rig.mouseAt (at, left, 2));
        const auto n = *k.rig.sequence.findNote (k.id);
        ASSERT_EQ (n.pitchLfos.size(), 1u);
        const auto& env = n.pitchLfos[0].depthPoints;
        if (!c.added)
        {
            EXPECT_TRUE (env.empty()) << c.pixelsLeftOfSpan;
            continue;
        }
        ASSERT_EQ (env.size(), 3u);
        // The click lies before the span, so the point is pulled just inside its start. Depth
        // points count time within the LFO: 0.0001 of the note over a span of 0.75 - 0.25 = 0.5
        // gives 0.0002.
        EXPECT_NEAR (env[1].time, 0.0001 / 0.5, 1e-6) << "at t0 + 0.0001 of the note";
        EXPECT_NEAR (env[1].value, 1.0, 1e-9);
        EXPECT_NEAR (env[0].time, 0.0, 1e-12);
        EXPECT_NEAR (env[2].time, 1.0, 1e-12);
        // Setting the curve and adding the LFO directly on the sequence left no undo step, so this
        // one is the double click's, with all three points in it.
        EXPECT_EQ (k.rig.sequence.getUndoDepth(), 1);
    }
}
