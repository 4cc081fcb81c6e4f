#include "pianoroll/RollRig.h"

#include "ui/UiScale.h"
#include "pianoroll/expression/CurveLaneButtons.h"
#include "pianoroll/menus/ExpressionLanes.h"
#include "pianoroll/menus/RightPress.h"
#include "pianoroll/mouse/RollPointerAdapter.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // 100 px a beat, 10 px rows, MIDI 127 at the top.
    lanes::Geometry plainGeometry()
    {
        return {[] (double b) { return (float) (b * 100.0); }, [] (double p) { return (float) ((127.0 - p) * 10.0); }, 100.0f, 10.0f};
    }

    NoteData note (int id, int number, double start, std::vector<PitchPoint> pressure, std::vector<PitchPoint> pitch = {})
    {
        NoteData n;
        n.id = id;
        n.noteNumber = number;
        n.startBeat = start;
        n.lengthBeats = 1.0;
        n.pressurePoints = std::move (pressure);
        n.pitchPoints = std::move (pitch);
        return n;
    }
} // namespace

TEST (ExpressionLanes, BandGeometryAndHits)
{
    const auto g = plainGeometry();
    const auto flat = note (1, 60, 0.0, {{0.5, 0.0}});
    const auto dipping = note (2, 60, 0.0, {{0.5, 0.0}}, {{0.0, 0.0}, {0.5, -2.0}, {1.0, 0.0}});
    EXPECT_FLOAT_EQ (lanes::bandBaseY (dipping, g) - lanes::bandBaseY (flat, g), 2.0f * g.rowHeight);

    const std::vector<NoteData> notes {flat};
    const auto at = lanes::pointPosition (flat, g, flat.pressurePoints[0]);
    EXPECT_EQ (lanes::hitTestPressurePoint (notes, g, at.x + 8.0f, at.y - 8.0f), (std::pair<int, int> {1, 0}));
    EXPECT_EQ (lanes::hitTestPressurePoint (notes, g, at.x + 8.01f, at.y), (std::pair<int, int> {-1, -1}));
    EXPECT_EQ (lanes::hitTestPressurePoint (notes, g, at.x, at.y + 8.01f), (std::pair<int, int> {-1, -1}));
    EXPECT_EQ (lanes::hitTestSlidePoint (notes, g, at.x, at.y), (std::pair<int, int> {-1, -1}));

    // Overlapping bands: the earlier local copy wins.
    const std::vector<NoteData> overlapping {note (7, 60, 0.0, {{0.5, 0.5}}), note (3, 60, 0.0, {{0.5, 0.5}})};
    const auto shared = lanes::pointPosition (overlapping[0], g, overlapping[0].pressurePoints[0]);
    EXPECT_EQ (lanes::hitTestPressurePoint (overlapping, g, shared.x, shared.y).first, 7);
    EXPECT_EQ (lanes::findBandNote (overlapping, g, shared.x, shared.y), 7);
}

TEST (ExpressionLanes, OffsetsAndValues)
{
    EXPECT_DOUBLE_EQ (lanes::valueFromOffset (-100.0f, 10.0f), 1.0);  // ten rows up
    EXPECT_DOUBLE_EQ (lanes::valueFromOffset (5.0f, 10.0f), 0.0);     // below the base
    EXPECT_DOUBLE_EQ (lanes::valueFromOffset (-25.0f, 10.0f), 0.5);
    EXPECT_DOUBLE_EQ (lanes::valueFromOffset (-25.0f, 0.0009f), 0.0); // a collapsed roll
    EXPECT_FLOAT_EQ (lanes::offsetFromValue (0.5, 10.0f), -25.0f);
    for (double v : {0.0, 0.2, 0.75, 1.0})
        EXPECT_NEAR (lanes::valueFromOffset (lanes::offsetFromValue (v, 12.0f), 12.0f), v, 1e-6);
}

namespace
{
    struct LaneRoll
    {
        LaneRoll()
        {
            id = rig.addNote (72, 1.0, 2.0);
            rig.sequence.setPressurePoints (id, {{0.0, 0.2}, {1.0, 0.2}});
            rig->resyncFromSequence();
            rig->getState().curveLayer = 2;
        }
        juce::Point<float> inBand (double t, double value)
        {
            const auto& v = rig.view();
            return {v.beatToX (1.0 + 2.0 * t), v.pitchToY (72) + v.getRowHeight() * (0.5f - 5.0f * (float) value)};
        }
        const NoteData& local() { return rig->getLocalNotes().front(); }
        rollrig::RollRig rig;
        int id = -1;
    };
} // namespace

TEST (ExpressionLanes, PressesOnTheChosenLayer)
{
    LaneRoll roll;
    const auto p = roll.inBand (0.4, 0.6);
    // The first press makes the note current; the next adds a point at the snapped time.
    roll.rig.press (p);
    roll.rig.release (p);
    EXPECT_EQ (roll.rig->getState().selection.primaryNoteId, roll.id);
    EXPECT_EQ (roll.local().pressurePoints.size(), 2u);
    const int depth = roll.rig.sequence.getUndoDepth();
    roll.rig.press (p);
    EXPECT_EQ (roll.rig->getMouse().gestures.lastTaker, 38);
    ASSERT_EQ (roll.local().pressurePoints.size(), 3u);
    EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth + 1);
    const auto& added = roll.local().pressurePoints[1];
    const double snapped = (std::round ((1.0 + 0.8) * 4.0) / 4.0 - 1.0) / 2.0; // the quarter-beat grid
    EXPECT_NEAR (added.time, snapped, 1e-9);
    EXPECT_NEAR (added.value, 0.6, 0.02);
    EXPECT_TRUE (roll.rig->getMouse().gestures.later.notePointStates[5]);
    roll.rig.release (p);

    // A double click on point 0 starts a drag, never a delete; on point 1 of three it deletes. Both
    // go through the press chain: the second press of each reaches the lane's row.
    roll.rig->getMouse().gestures.later.notePointStates[5] = false;
    roll.rig.advance (1000);
    roll.rig.doubleClick (roll.inBand (0.0, 0.2));
    EXPECT_EQ (roll.rig->getMouse().gestures.lastTaker, 38);
    EXPECT_EQ (roll.local().pressurePoints.size(), 3u);
    const auto middle = roll.local().pressurePoints[1];
    roll.rig.advance (1000);
    roll.rig.doubleClick (roll.inBand (middle.time, middle.value));
    EXPECT_EQ (roll.rig->getMouse().gestures.lastTaker, 38);
    EXPECT_EQ (roll.local().pressurePoints.size(), 2u);
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 1);
}

// A dragged layer point follows the pointer on the note: its time through the grid unless Alt, its
// value from the band's height; the release lets it go. Pressure and slide, each on its own layer.
TEST (ExpressionLanes, ADraggedPointFollowsThePointerOnItsNote)
{
    for (const int layer : {2, 3})
    {
        SCOPED_TRACE (layer);
        LaneRoll roll;
        roll.rig.sequence.setSlidePoints (roll.id, {{0.0, 0.2}, {1.0, 0.2}});
        roll.rig->resyncFromSequence();
        roll.rig->getState().curveLayer = layer;
        const auto lane = [&] { return layer == 2 ? roll.local().pressurePoints : roll.local().slidePoints; };
        const auto last = roll.inBand (1.0, 0.2);
        roll.rig.press (last);
        roll.rig.release (last); // the note becomes current
        roll.rig.press (last);
        roll.rig.dragTo (roll.inBand (0.55, 0.7));
        EXPECT_NEAR (lane()[1].time, 0.5, 1e-9) << "beat 2.1 snaps to beat 2, half the note";
        EXPECT_NEAR (lane()[1].value, 0.7, 0.02);
        // Alt pressed mid-drag: the event carries it, as the window system reports it.
        const juce::ModifierKeys alt (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
        juce::ModifierKeys::currentModifiers = alt;
        roll.rig->mouseDrag (roll.rig.mouseAt (roll.inBand (0.55, 0.9), alt));
        EXPECT_NEAR (lane()[1].time, 0.55, 0.01) << "Alt leaves the time free";
        EXPECT_NEAR (lane()[1].value, 0.9, 0.02);
        roll.rig.release (roll.inBand (0.55, 0.9));
        roll.rig.savePng (roll.rig.paint(), layer == 2 ? "pressure-point-dragged.png" : "slide-point-dragged.png");
        const auto settled = lane();
        roll.rig.dragTo (roll.inBand (0.8, 0.3));
        EXPECT_EQ (lane()[1].time, settled[1].time) << "after the release nothing follows";
        EXPECT_EQ (lane().size(), 2u);
    }
}

// A right drag over a layer's points erases them, never the first; the stroke is one undo step. Slide
// and pressure, each on its own layer.
TEST (ExpressionLanes, ARightDragErasesPointsButTheFirstInOneStep)
{
    for (const int layer : {3, 2})
    {
        SCOPED_TRACE (layer);
        LaneRoll roll;
        const std::vector<PitchPoint> five {{0.0, 0.2}, {0.25, 0.6}, {0.5, 0.4}, {0.75, 0.9}, {1.0, 0.3}};
        roll.rig.sequence.setPressurePoints (roll.id, five);
        roll.rig.sequence.setSlidePoints (roll.id, five);
        roll.rig->resyncFromSequence();
        roll.rig->getState().curveLayer = layer;
        const auto lane = [&] { return layer == 2 ? roll.local().pressurePoints : roll.local().slidePoints; };
        const int depth = roll.rig.sequence.getUndoDepth();
        roll.rig.press (roll.inBand (0.0, 0.2), juce::ModifierKeys::rightButtonModifier);
        for (const auto& [t, v] : std::vector<std::pair<double, double>> {{0.25, 0.6}, {0.5, 0.4}, {0.0, 0.2}, {1.0, 0.3}})
            roll.rig.dragTo (roll.inBand (t, v));
        roll.rig.release (roll.inBand (1.0, 0.3));
        const auto left = lane();
        ASSERT_EQ (left.size(), 2u);
        EXPECT_NEAR (left[0].time, 0.0, 1e-9) << "the first point stays";
        EXPECT_NEAR (left[1].time, 0.75, 1e-9) << "the point the stroke never crossed stays";
        EXPECT_EQ ((layer == 2 ? roll.local().slidePoints : roll.local().pressurePoints).size(), 5u) << "the other lane is untouched";
        EXPECT_EQ (roll.rig.sequence.getUndoDepth(), depth + 1);
        roll.rig.sequence.undo();
        roll.rig->resyncFromSequence();
        EXPECT_EQ (lane().size(), 5u) << "one undo brings the stroke back";
    }
}

TEST (ExpressionLanes, AnEmptySpotShowsThePitchModeHintAndPlacesNoNote)
{
    LaneRoll roll;
    const auto empty = roll.rig.at (6.0, 72);
    roll.rig.press (empty);
    roll.rig.release (empty);
    EXPECT_EQ (roll.rig.sequence.getNoteCount(), 1);
    // The two-line notice reaches the status line when the roll has no notice of its own.
    EXPECT_TRUE (roll.rig.statusMessages.joinIntoString ("\n").contains ("Switch to Pitch mode to place notes"))
        << roll.rig.statusMessages.joinIntoString ("\n");
}

TEST (ExpressionLanes, LayerPointsShowOnlyWhileTheirLayerIsChosen)
{
    LaneRoll roll;
    roll.rig.sequence.setPressurePoints (roll.id, {{0.0, 0.2}, {0.5, 0.8}, {1.0, 0.2}});
    roll.rig->resyncFromSequence();
    const auto point = roll.inBand (0.5, 0.8);
    const auto shown = roll.rig.paint();
    roll.rig.savePng (shown, "pressure-layer.png");
    roll.rig->getState().curveLayer = 3;
    const auto other = roll.rig.paint();
    roll.rig->getState().curveLayer = 0;
    const auto none = roll.rig.paint();
    const auto pink = juce::Colour (0xFFF472B6);
    EXPECT_TRUE (rollrig::nearColour (rollrig::pixel (shown, point.x, point.y), pink, 30));
    EXPECT_FALSE (rollrig::nearColour (rollrig::pixel (other, point.x, point.y), pink, 30));
    EXPECT_FALSE (rollrig::nearColour (rollrig::pixel (none, point.x, point.y), pink, 30));
}

// The four curve-lane buttons at the grid's right edge choose the curve the notes' presses edit; the
// chosen one is filled in its lane's colour. A note under a button is not pressed through it.
TEST (ExpressionLanes, TheCurveLaneButtonsChooseTheLayer)
{
    LaneRoll roll;
    auto& rig = roll.rig;
    rig->getState().curveLayer = 0;
    const auto grid = rig.view().getNoteArea();
    const float width = (float) rig.view().width, top = grid[1], bottom = grid[1] + grid[3], ui = currentUiScaleFactor();
    struct Case
    {
        int button, layer;
        juce::uint32 colour;
    };
    const Case cases[] = {
        {3, 2, 0xFFF97316u}, // Pressure (Z)
        {2, 3, 0xFF8B5CF6u}, // Slide (Y)
        {1, 1, 0xFF22D3EEu}, // Pan (X)
        {0, 0, 0u},          // Pitch: the theme's accent
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        const auto r = curvelanes::buttonRect (c.button, width, top, ui);
        EXPECT_EQ (curvelanes::buttonAt (r.getBottomRight(), width, top, bottom, ui), c.button) << "edges included";
        const int notes = rig.sequence.getNoteCount();
        rig.press (r.getCentre());
        rig.release (r.getCentre());
        EXPECT_EQ (rig->getState().curveLayer, c.layer);
        EXPECT_EQ (rig.sequence.getNoteCount(), notes) << "no note placed under the button";
        const auto image = rig.paint();
        if (c.colour != 0u)
        {
            EXPECT_TRUE (rollrig::nearColour (rollrig::pixel (image, r.getX() + 4.0f, r.getY() + 3.0f), juce::Colour (c.colour).withAlpha (1.0f), 40))
                << rollrig::pixel (image, r.getX() + 4.0f, r.getY() + 3.0f).toDisplayString (true);
        }
        if (c.button == 3)
            rig.savePng (image, "curve-lane-buttons.png");
    }
    EXPECT_EQ (curvelanes::buttonAt ({width - 60.0f, top + 10.0f}, width, top, bottom, ui), -1) << "left of the buttons";
    EXPECT_EQ (curvelanes::buttonAt ({width - 10.0f, top + 2.0f}, width, top, bottom, ui), -1) << "above the first";
    EXPECT_EQ (curvelanes::buttonAt (curvelanes::buttonRect (3, width, top, ui).getCentre(), width, top, top + 60.0f, ui), -1)
        << "a grid too low to show the last button";

    // With the pressure curve chosen by its button, a press on empty grid places no note and says so.
    const auto press = curvelanes::buttonRect (3, width, top, ui).getCentre();
    rig.press (press);
    rig.release (press);
    const auto empty = rig.at (6.0, 74);
    rig.press (empty);
    rig.release (empty);
    EXPECT_EQ (rig.sequence.getNoteCount(), 1);
    EXPECT_TRUE (rig->getStatusToast().visible);
    EXPECT_EQ (rig->getStatusToast().title, "Switch to Pitch mode to place notes");
}
