#include "RollRig.h"

#include <gtest/gtest.h>

#include <cmath>

using rollrig::RollRig;

// What the pointer's gestures show on the painted roll: the boxes around the selected notes and
// points with their handles where the presses grab them, the rubber band and the Cut line.

namespace
{
    constexpr int highlightTool = 2, pointTool = 1, cutTool = 3;
    const juce::Colour handleOutline (0xFFFBBF24u);

    // The selected notes' box as drawn: from 0.15 row below the top of the highest row to 0.85 row
    // into the lowest.
    juce::Rectangle<float> noteBox (RollRig& rig, double start, double end, double low, double high)
    {
        const auto& v = rig.view();
        const float x0 = v.beatToX (start), x1 = v.beatToX (end);
        const float y0 = v.pitchToY (high) + 0.15f * v.getRowHeight(), y1 = v.pitchToY (low) + 0.85f * v.getRowHeight();
        return {x0, y0, x1 - x0, y1 - y0};
    }

    // Any pixel within `reach` of p near the colour.
    bool colourAround (const juce::Image& image, juce::Point<float> p, juce::Colour c, int tolerance = 40, int reach = 1)
    {
        for (int dx = -reach; dx <= reach; ++dx)
            for (int dy = -reach; dy <= reach; ++dy)
                if (rollrig::nearColour (image.getPixelAt ((int) p.x + dx, (int) p.y + dy), c, tolerance))
                    return true;
        return false;
    }
} // namespace

TEST (GestureOverlays, TheNoteBoxShowsItsHandlesAndTheCornerHandleScalesTheNotes)
{
    RollRig rig;
    const int a = rig.addNote (72, 1.0, 1.0), b = rig.addNote (76, 2.0, 2.0);
    rig->getState().currentTool = highlightTool;
    rig->getState().selection.noteIds = {a, b};
    auto image = rig.paint();
    rig.savePng (image, "note-box.png");

    const auto box = noteBox (rig, 1.0, 4.0, 72.0, 76.0);
    // Handles: 8 x 8 white squares outlined in amber at the corners and edge middles (looked at 1 px
    // off their centres, where the repeat span's guides do not pass).
    for (const auto p : {box.getTopLeft(), box.getTopRight(), box.getBottomRight(), box.getBottomLeft(),
                         juce::Point<float> (box.getCentreX(), box.getY()), juce::Point<float> (box.getRight(), box.getCentreY())})
    {
        EXPECT_TRUE (rollrig::nearColour (image.getPixelAt ((int) std::round (p.x) + 1, (int) std::round (p.y) + 1), juce::Colours::white, 30))
            << p.x << ", " << p.y;
        EXPECT_TRUE (colourAround (image, p, handleOutline, 40, 5)) << p.x << ", " << p.y;
    }
    // Nothing of the box in the Pencil tool without a box selection.
    rig->getState().currentTool = 0;
    EXPECT_FALSE (rollrig::nearColour (rig.paint().getPixelAt ((int) std::round (box.getRight()) + 1, (int) std::round (box.getBottom()) + 1), juce::Colours::white, 30));
    rig->getState().currentTool = highlightTool;
    rig.paint();

    // The bottom-right handle pulled two beats right: the box's width grows from 3 to 5 beats.
    const int depth = rig.sequence.getUndoDepth();
    rig.dragGesture (box.getBottomRight(), box.getBottomRight() + juce::Point<float> (2.0f * rig.view().getPixelsPerBeat(), 0.0f));
    const auto na = *rig.sequence.findNote (a), nb = *rig.sequence.findNote (b);
    EXPECT_NEAR (na.lengthBeats, 5.0 / 3.0, 1e-6);
    EXPECT_NEAR (nb.startBeat, 1.0 + 5.0 / 3.0, 1e-6);
    EXPECT_NEAR (nb.lengthBeats, 10.0 / 3.0, 1e-6);
    EXPECT_EQ (na.noteNumber, 72);
    EXPECT_EQ (nb.noteNumber, 76);
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
    image = rig.paint();
    rig.savePng (image, "note-box-scaled.png");
    const auto scaled = noteBox (rig, 1.0, 6.0, 72.0, 76.0);
    EXPECT_TRUE (colourAround (image, scaled.getBottomRight(), juce::Colours::white, 30, 2))
        << "the box follows the scaled notes";
}

TEST (GestureOverlays, ThePointBoxShowsItsCentreAndTheCentreMovesThePoints)
{
    RollRig rig;
    const int a = rig.addNote (72, 1.0, 2.0);
    rig.sequence.setPitchPoints (a, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}});
    rig->resyncFromSequence();
    rig->getState().currentTool = pointTool;
    rig->getState().selection.noteIds = {a};
    rig->getState().selection.primaryNoteId = a;
    rig->getMouse().selectedPoints = {{a, 0}, {a, 1}, {a, 2}};
    auto image = rig.paint();
    rig.savePng (image, "point-box.png");

    const auto& v = rig.view();
    const float half = v.getRowHeight() * 0.5f;
    const juce::Rectangle<float> box (juce::Point<float> (v.beatToX (1.0) - 8.0f, v.pitchToY (74.0) + half - 8.0f),
                                      juce::Point<float> (v.beatToX (3.0) + 8.0f, v.pitchToY (72.0) + half + 8.0f));
    const auto centre = box.getCentre();
    EXPECT_TRUE (colourAround (image, centre, handleOutline, 30)) << "the amber dot at the centre";
    EXPECT_TRUE (rollrig::nearColour (image.getPixelAt ((int) std::round (box.getX()), (int) std::round (box.getY())), juce::Colours::white, 30))
        << "a white corner handle";

    // The centre dragged one beat right and two rows up: every point moves, the note grows to hold them.
    rig.dragGesture (centre, centre + juce::Point<float> (v.getPixelsPerBeat(), -2.0f * v.getRowHeight()));
    const auto n = *rig.sequence.findNote (a);
    EXPECT_NEAR (n.endBeat(), 4.0, 1e-6);
    EXPECT_NEAR (n.startBeat, 1.0, 1e-6) << "the start stays: the note only grows";
    ASSERT_EQ (n.pitchPoints.size(), 3u);
    EXPECT_NEAR (n.pitchPoints[1].value, 4.0, 0.05);
    EXPECT_NEAR (n.startBeat + n.pitchPoints[0].time * n.lengthBeats, 2.0, 1e-6);
    rig.savePng (rig.paint(), "point-box-moved.png");
}

TEST (GestureOverlays, TheRubberBandAndTheCutLineShowWhileTheyAreDragged)
{
    RollRig rig;
    rig.addNote (72, 1.0, 4.0);
    rig->getState().currentTool = highlightTool;
    const auto background = rig.paint();

    // A rubber band from empty grid: its tint covers the area it spans while the drag runs.
    const auto from = rig.at (6.0, 78.0), to = rig.at (9.0, 74.0);
    rig.press (from);
    rig.dragTo ((from + to) * 0.5f);
    rig.dragTo (to);
    auto image = rig.paint();
    rig.savePng (image, "rubber-band.png");
    const auto inside = (from + to) * 0.5f;
    const auto before = background.getPixelAt ((int) inside.x, (int) inside.y), now = image.getPixelAt ((int) inside.x, (int) inside.y);
    EXPECT_GT (now.getBlue(), before.getBlue()) << "the blue tint over the grid";
    rig.release (to);
    EXPECT_EQ (rig.paint().getPixelAt ((int) inside.x, (int) inside.y), before) << "gone with the release";

    // The Cut line: dashed, in translucent red, from the press to the pointer.
    rig->getState().currentTool = cutTool;
    const auto c0 = rig.at (2.5, 75.0), c1 = rig.at (2.5, 69.0);
    rig.press (c0);
    rig.dragTo ((c0 + c1) * 0.5f);
    rig.dragTo (c1);
    image = rig.paint();
    rig.savePng (image, "cut-line.png");
    int reddish = 0;
    for (float y = c0.y + 2.0f; y < c1.y - 2.0f; y += 1.0f)
    {
        const auto p = image.getPixelAt ((int) c0.x, (int) y), q = background.getPixelAt ((int) c0.x, (int) y);
        reddish += p.getRed() > q.getRed() + 20 ? 1 : 0;
    }
    EXPECT_GT (reddish, 10) << "the line is drawn along the drag";
    rig.release (c1);
}

TEST (GestureOverlays, TheRepeatSpanIsDrawnAndItsButtonCopiesTheSelection)
{
    RollRig rig;
    const int a = rig.addNote (72, 1.0, 1.0), b = rig.addNote (74, 1.5, 0.5);
    rig->getState().currentTool = highlightTool;
    rig->getState().selection.noteIds = {a, b};
    auto image = rig.paint();
    rig.savePng (image, "repeat-span.png");
    const auto& span = rig->getMouse().gestures.repeat;
    ASSERT_FALSE (span.buttonRect.isEmpty()) << "the paint records the button";
    ASSERT_FALSE (span.endHandleRect.isEmpty());
    EXPECT_DOUBLE_EQ (span.start, 1.0);
    EXPECT_DOUBLE_EQ (span.end, 2.0);
    EXPECT_NEAR (span.endHandleRect.getCentreX(), rig.view().beatToX (2.0), 0.5);

    // A click on the button: one copy of both notes a period on, one undo step.
    const int depth = rig.sequence.getUndoDepth();
    const auto button = span.buttonRect.getCentre();
    rig.press (button);
    rig.release (button);
    EXPECT_EQ (rig.sequence.getNoteCount(), 4);
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_EQ (rig->getState().selection.noteIds.size(), 2u) << "the copies are selected";

    // A drag from the button two periods right: two more copies on release.
    rig.paint();
    const auto again = span.buttonRect.getCentre();
    const float period = rig.view().getPixelsPerBeat();
    rig.press (again);
    rig.dragTo (again + juce::Point<float> (period, 0.0f));
    rig.dragTo (again + juce::Point<float> (2.0f * period, 0.0f));
    image = rig.paint();
    rig.savePng (image, "repeat-span-dragging.png");
    EXPECT_EQ (span.copyCount, 2);
    rig.release (again + juce::Point<float> (2.0f * period, 0.0f));
    EXPECT_EQ (rig.sequence.getNoteCount(), 8);
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 2);
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNoteCount(), 4) << "one undo takes both copies back";
}
