// The base curve under an open LFO dialog edited on the roll with the pointer: Alt places points,
// the right button deletes them, a left press drags one, the point tool bends a segment. Every edit
// lands in the dialog's saved copy and in the dialog at once, never in the note's own points and never
// as an undo step.

#include "pianoroll/HitFixtures.h"
#include "pianoroll/RollRig.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/lfo/LfoDialog.h"
#include "pianoroll/mouse/Gestures.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
using hitfix::point;

const auto left = juce::ModifierKeys::leftButtonModifier;
const auto right = juce::ModifierKeys::rightButtonModifier;
juce::ModifierKeys withLeft (int flags) { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | flags); }

// A six-beat note of seven points one beat apart, the dialog open on all of them; 60 px a beat and
// 16 px a row, with the grid on whole beats.
struct BaseEdit
{
    rollrig::RollRig rig { 1000, 600 };
    int id = -1;

    explicit BaseEdit (std::vector<std::pair<int, int>> runs = {})
    {
        id = rig.addNote (60, 1.0, 6.0);
        std::vector<PitchPoint> points;
        for (int i = 0; i <= 6; ++i)
            points.push_back (point (i / 6.0, i % 2 == 0 ? 0.0 : 1.0));
        rig.sequence.setPitchPoints (id, points);
        rig->resyncFromSequence();
        auto& v = rig.view();
        v.zoomX = 60.0f / (v.getPixelsPerBeat() / v.zoomX);
        v.zoomY = 16.0f * 128.0f / (float) (v.height - v.noteAreaTop);
        v.scrollX = 0.0f;
        v.scrollY = (float) (127 - 60) - 16.0f;
        rig->getState().gridDivisionChoice = 1; // quarter notes: whole beats
        rig->getMouse().gridDivisionsPerBeat = 1;
        rig->getState().lfoEditTarget.extraRanges = std::move (runs);
        rig->openLfoOnPointRange (id, 0, 6);
        rig.paint();
    }
    LFODialog* dialog() { return rig->getLfoDialog(); }
    const LfoEditTarget& edit() { return rig->getState().lfoEditTarget; }
    const std::vector<PitchPoint>& saved() { return edit().savedPoints; }
    // Where a time of the note and a value over its pitch are on the roll.
    juce::Point<float> at (double t, double value)
    {
        const auto& v = rig.view();
        return { v.beatToX (1.0 + 6.0 * t), v.pitchToY (60.0) + v.getRowHeight() * 0.5f + v.pitchSpanToPixels (60.0, value) };
    }
    void click (juce::Point<float> p, juce::ModifierKeys mods)
    {
        rig.press (p, mods);
        rig.release (p);
        rig.paint();
    }
};
} // namespace

// Alt places a point (snapped to the grid and the pitch rows unless Shift or Ctrl), an Alt press on an
// inner point's time sets that point, and a right press on an inner point deletes it; the last index
// and the further runs' indices after the change follow, and the dialog's base curve is the copy.
TEST (LfoBaseEdit, AltPlacesPointsTheRightButtonDeletesThemAndTheRunsFollow)
{
    struct Case
    {
        const char* what;
        double t, value; // where the pointer is
        int flags;
        double expectT, expectValue;
        size_t count;
    };
    const Case cases[] = {
        {"snapped onto point 2's beat and a row", 2.4 / 6.0, 0.8, juce::ModifierKeys::altModifier, 2.0 / 6.0, 1.0, 7u},
        {"Shift: the time as pointed", 2.4 / 6.0, 0.4, juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier, 2.4 / 6.0, 0.0, 8u},
        {"Ctrl: the value as pointed", 2.6 / 6.0, 0.4, juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier, 3.0 / 6.0, 0.4, 7u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BaseEdit b ({{0, 2}, {3, 6}});
        ASSERT_NE (b.dialog(), nullptr);
        const auto noteBefore = b.rig.sequence.findNote (b.id)->pitchPoints;
        const int undo = b.rig.sequence.getUndoDepth();
        b.click (b.at (c.t, c.value), withLeft (c.flags));
        ASSERT_EQ (b.saved().size(), c.count);
        const auto found = std::find_if (b.saved().begin(), b.saved().end(), [&] (const PitchPoint& p) { return std::abs (p.time - c.expectT) < 1e-6; });
        ASSERT_NE (found, b.saved().end());
        // Within a third of a row: the pointer lands on whole pixels.
        EXPECT_NEAR (found->value, c.expectValue, 0.07);
        EXPECT_NEAR (b.dialog()->baseCurve (c.expectT), found->value, 1e-6) << "the dialog draws over the copy";
        EXPECT_EQ (b.edit().lastPoint, (int) c.count - 1);
        EXPECT_EQ (b.rig.sequence.getUndoDepth(), undo);
        if (c.count == 8u)
        {
            // Inserted at index 3: the run (3, 6) moves up, (0, 2) stays.
            EXPECT_EQ (b.edit().extraRanges, (std::vector<std::pair<int, int>> {{0, 2}, {4, 7}}));
            b.click (b.at (found->time, found->value), right);
            EXPECT_EQ (b.saved().size(), 7u);
            EXPECT_EQ (b.edit().lastPoint, 6);
            EXPECT_EQ (b.edit().extraRanges, (std::vector<std::pair<int, int>> {{0, 2}, {3, 6}}));
            EXPECT_NEAR (b.dialog()->baseCurve (2.4 / 6.0), evaluatePitchPoints (b.saved(), 2.4 / 6.0), 1e-6);
        }
        // Alt on an end's time adds nothing.
        const auto count = b.saved().size();
        b.click (b.at (1.0, 0.5), withLeft (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier));
        EXPECT_EQ (b.saved().size(), count);
        EXPECT_EQ (b.rig.sequence.getUndoDepth(), undo) << "base edits take no undo step";
    }
}

// A left press on an inner point drags it inside its neighbours (snapped unless Alt or Shift); the
// dialog follows every step and the release leaves the point where it was let go.
TEST (LfoBaseEdit, ADraggedPointStaysBetweenItsNeighboursAndTheDialogFollows)
{
    BaseEdit b;
    ASSERT_NE (b.dialog(), nullptr);
    const int undo = b.rig.sequence.getUndoDepth();
    b.rig.press (b.at (2.0 / 6.0, 0.0), left);
    EXPECT_TRUE (b.rig->getMouse().gestures.later.lfoBasePointDragging);
    b.rig.dragTo (b.at (2.6 / 6.0, 2.2));
    EXPECT_NEAR (b.saved()[2].time, 3.0 / 6.0 - 0.001, 1e-9) << "snapped to beat 3, kept short of the next point";
    EXPECT_NEAR (b.saved()[2].value, 2.0, 1e-9);
    EXPECT_NEAR (b.dialog()->baseCurve (b.saved()[2].time), 2.0, 1e-6);
    b.rig.dragTo (b.at (1.4 / 6.0, -1.0));
    EXPECT_NEAR (b.saved()[2].time, 1.0 / 6.0 + 0.001, 1e-9);
    b.rig.release (b.at (1.4 / 6.0, -1.0));
    EXPECT_FALSE (b.rig->getMouse().gestures.later.lfoBasePointDragging);
    EXPECT_NEAR (b.saved()[2].value, -1.0, 1e-9);
    EXPECT_EQ (b.rig.sequence.getUndoDepth(), undo);

    // Neighbours closer than 0.002: the point cannot move.
    BaseEdit tight;
    auto& saved = tight.rig->getState().lfoEditTarget.savedPoints;
    saved[1].time = saved[2].time - 0.0009;
    saved[3].time = saved[2].time + 0.0009;
    const auto before = saved[2];
    tight.rig.paint();
    tight.rig.press (tight.at (before.time, before.value), left);
    tight.rig.dragTo (tight.at (before.time + 0.05, before.value + 1.0));
    tight.rig.release (tight.at (before.time + 0.05, before.value + 1.0));
    EXPECT_NEAR (saved[2].time, before.time, 1e-12);
    EXPECT_NEAR (saved[2].value, before.value, 1e-12);
}

// With the point tool a press on the base curve waits 4 px, then bends the segment: both handles
// point at the pointer, kept between 5 % and 95 % of the segment, the two points broken.
TEST (LfoBaseEdit, ThePointToolBendsASegmentPastFourPixelsWithinFiveAndNinetyFivePercent)
{
    struct Case
    {
        const char* what;
        double toT; // pointer time after the press at t = 2.5 / 6
        double expectU;
    };
    for (const auto& c : {Case {"inside", 2.25 / 6.0, 0.25}, Case {"past the end", 4.5 / 6.0, 0.95}, Case {"before the start", 0.5 / 6.0, 0.05}})
    {
        SCOPED_TRACE (c.what);
        BaseEdit b;
        b.rig->getState().currentTool = 1;
        b.rig.paint();
        const auto before = b.saved();
        const double onCurve = evaluatePitchPoints (before, 2.5 / 6.0);
        const auto press = b.at (2.5 / 6.0, onCurve);
        b.rig.press (press, left);
        ASSERT_TRUE (b.rig->getMouse().gestures.later.lfoBaseSegmentArmed);
        b.rig.dragTo (press + juce::Point<float> (0.0f, -3.0f));
        EXPECT_EQ (b.saved(), before) << "3 px bends nothing";
        b.rig.dragTo (b.at (c.toT, 1.5));
        b.rig.release (b.at (c.toT, 1.5));
        const auto& a = b.saved()[2];
        const auto& e = b.saved()[3];
        const double span = e.time - a.time;
        EXPECT_TRUE (a.handlesBroken && e.handlesBroken);
        EXPECT_NEAR (a.handleOutX, c.expectU * span, 1e-6);
        EXPECT_NEAR (e.handleInX, -(1.0 - c.expectU) * span, 1e-6);
        EXPECT_NEAR (a.value + a.handleOutY, 1.5, 1e-3);
        EXPECT_NEAR (e.value + e.handleInY, 1.5, 1e-3);
        EXPECT_FALSE (b.rig->getMouse().gestures.later.lfoBaseSegmentBending);
    }
}

// Cancel gives the note the saved copy back, so no preview stays behind; the dialog is gone.
TEST (LfoBaseEdit, APlacedPointThenCancelLeavesTheCopyInTheNoteAndNoUndoStep)
{
    BaseEdit b;
    ASSERT_NE (b.dialog(), nullptr);
    const int undo = b.rig.sequence.getUndoDepth();
    b.click (b.at (2.4 / 6.0, 0.4), withLeft (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier));
    const auto copy = b.saved();
    ASSERT_EQ (copy.size(), 8u);
    juce::Component::SafePointer<LFODialog> open (b.dialog());
    open->onCancel();
    EXPECT_TRUE (testenv::waitFor ([&] { return open == nullptr; }));
    EXPECT_EQ (b.rig.sequence.findNote (b.id)->pitchPoints, copy);
    EXPECT_EQ (b.rig.sequence.getUndoDepth(), undo);
}
