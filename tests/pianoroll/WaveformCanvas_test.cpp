// The shape dialogs' curve canvas, unshown at 400 x 200: mouse sequences synthesized as the
// framework would deliver them, the press-and-hold on an injected clock with the message loop
// pumped, the shape operations, and its painting probed in an image.

#include "model/CurveEvaluation.h"
#include "model/LfoShapes.h"
#include "pianoroll/dialogs/WaveformCanvas.h"
#include "settings/AppSettings.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "ui/UiScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quillotone;

namespace
{
using MK = juce::ModifierKeys;
// Feeds hand-made mouse events straight into a curve canvas that is never put on screen, and
// checks the points, selection, callback counts and painted pixels that result. Rig owns the
// canvas, counts its callbacks and supplies the clock that holds are timed by, so a test moves
// time forward by adding to that clock. Where a hold must fire, the test also waits, so that the
// canvas's real timer can run and read the new time. At 400 x 200 a time t lies at x = 400t and a
// value v at y = 100 - 90v, which is where the pixel positions and expected fractions come from.
const MK left = MK::leftButtonModifier;
const MK right = MK::rightButtonModifier;
const MK middle = MK::middleButtonModifier;

// Sets time and value alone; every other field keeps its default, which gives a corner point.
PitchPoint pt (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// The interface scale for one test, put back after.
struct ScopedScale
{
    // The old values are read by these initialisers, before the constructor body overwrites the
    // settings. The reference must stay declared first, since the two below read through it.
    AppSettings& s = AppSettings::instance();
    int before = s.uiScale;
    bool plugin = s.isPluginInstance;
    explicit ScopedScale (int percent)
    {
        s.isPluginInstance = false;
        s.uiScale = percent;
    }
    // Runs on an early return from a failed ASSERT too, so a changed scale does not leak into
    // later tests through the shared settings.
    ~ScopedScale()
    {
        s.uiScale = before;
        s.isPluginInstance = plugin;
    }
};

// A canvas with counted callbacks, a clock of its own and a mouse that sends what the framework
// sends: down, drags with the press position, up, and the double click after the second down.
struct Rig
{
    WaveformCanvas c;
    // Milliseconds, moved only by the tests; the canvas reads it through holdClock.
    juce::uint32 clock = 1000;
    int changes = 0, moves = 0;
    juce::Point<float> downAt;
    int clicks = 0;

    // The callbacks are attached after the shape is set, so loading it cannot add to the counts.
    // They capture this, so a Rig has to stay where it was built.
    explicit Rig (std::vector<PitchPoint> shape = lfoShapeSine())
    {
        c.setSize (400, 200);
        c.holdClock = [this] { return clock; };
        c.setShape (std::move (shape));
        c.onChange = [this] { ++changes; };
        c.onPointMoved = [this] (int, double, double) { ++moves; };
        picture(); // the link button's place comes from a paint
    }

    // Calls paint directly on a cleared image, so no window is needed. Painting also refreshes the
    // link button's bounds, so this has an effect beyond the returned picture.
    juce::Image picture()
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paint (g);
        return image;
    }

    // Press time and event time are the same instant, so an event carries no duration; how long a
    // button was held can come only from the injected clock. The press position is the one stored
    // by the last down().
    juce::MouseEvent event (juce::Point<float> p, MK mods, int count, bool dragged)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto when = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, when,
                                 downAt, when, count, dragged);
    }
    // Stores the position and click count that later drags and the release report. For a second
    // click the canvas gets the ordinary press first and the double click after it, so both
    // handlers run.
    void down (juce::Point<float> p, MK mods = left, int count = 1)
    {
        downAt = p;
        clicks = count;
        c.mouseDown (event (p, mods, count, false));
        if (count >= 2)
            c.mouseDoubleClick (event (p, mods, count, false));
    }
    void drag (juce::Point<float> p, MK mods = left) { c.mouseDrag (event (p, mods, clicks, true)); }
    // Takes the mouse buttons out of the modifiers but keeps keys such as Shift or Alt.
    void up (juce::Point<float> p, MK mods = {}) { c.mouseUp (event (p, mods.withoutMouseButtons(), clicks, false)); }
    void click (juce::Point<float> p, MK mods = left)
    {
        down (p, mods);
        up (p);
    }
    // The first press and release are complete, so the canvas handles two presses before the
    // double click itself.
    void doubleClick (juce::Point<float> p)
    {
        click (p);
        down (p, left, 2);
        up (p);
    }
    // Selects point i by a click on it, then forgets the counts.
    void select (int i)
    {
        // The position is computed from the point as it stands now, so this also works after a
        // shape has been changed.
        click (c.toPixel (c.points[(size_t) i].time, c.points[(size_t) i].value));
        // Lets a row's expected counts cover only what follows the selection.
        changes = moves = 0;
    }
    const PitchPoint& p (int i) const { return c.points[(size_t) i]; }
};

std::vector<PitchPoint> triangle() { return lfoShapeTriangle(); }
} // namespace

TEST (WaveformCanvas, MouseSequencesEndInTheirPointsSelectionAndCallbacks)
{
    // One mouse sequence and its outcome. act may hold checks of its own for states in the middle
    // of the sequence; the four numbers are compared once it ends, with selected at -1 for no
    // selection, and check then looks at the points themselves.
    struct Row
    {
        const char* name;
        std::function<std::vector<PitchPoint>()> shape;
        std::function<void (Rig&, float s)> act;
        int points, selected, changes, moves;
        std::function<void (Rig&, float s)> check;
    };
    const auto none = [] (Rig&, float) {};
    const Row rows[] = {
        { "a press at x = 0 adds a point at t 0.01 and drags it",
          lfoShapeSine, [] (Rig& r, float) { r.down ({ 0.0f, 55.0f }); }, 6, 1, 1, 0,
          [] (Rig& r, float) {
              // x = 0 would give time 0, where the first point already is, so the new one is kept
              // 0.01 inside. Its value is (100 - 55) / 90 = 0.5.
              EXPECT_DOUBLE_EQ (r.p (1).time, 0.01);
              EXPECT_NEAR (r.p (1).value, 0.5, 1e-9);
              EXPECT_FALSE (r.p (1).hasHandles());
          } },
        { "a right press with two points deletes nothing, and drags without adding",
          [] { return std::vector<PitchPoint> { pt (0, 0), pt (1, 0.5) }; },
          [] (Rig& r, float) {
              // With only two points the press removes nothing but still takes hold of the first
              // one, which the drag then moves.
              r.down ({ 0.0f, 100.0f }, right);
              EXPECT_FALSE (r.c.isHoldPending()) << "no hold without the left button";
              r.drag ({ 50.0f, 60.0f }, right);
              r.up ({ 50.0f, 60.0f });
          },
          2, 0, 1, 1,
          [] (Rig& r, float) {
              // An end point keeps its time whatever the pointer's x; y = 60 gives (100 - 60) /
              // 90.
              EXPECT_EQ (r.p (0).time, 0.0);
              EXPECT_NEAR (r.p (0).value, 40.0 / 90.0, 1e-9);
          } },
        { "a right press near an end point never deletes it", triangle,
          [] (Rig& r, float) { r.click ({ 0.0f, 100.0f }, right); }, 4, -1, 0, 0, none },
        { "a right press near an inner point deletes it", triangle,
          [] (Rig& r, float) { r.click ({ 110.0f, 10.0f }, right); }, 3, -1, 1, 0,
          [] (Rig& r, float) { EXPECT_EQ (r.p (1).value, -1.0); } },
        { "an inner point dragged past its neighbour stops 0.005 short", triangle,
          [] (Rig& r, float) {
              // x = 360 asks for time 0.9, beyond the next point at 0.75, so the drag ends at 0.75
              // - 0.005 = 0.745 and the order of the points holds.
              r.down ({ 100.0f, 10.0f });
              r.drag ({ 360.0f, 10.0f });
              r.up ({ 360.0f, 10.0f });
          },
          4, 1, 1, 1, [] (Rig& r, float) { EXPECT_NEAR (r.p (1).time, 0.745, 1e-12); } },
        { "the link button ties the ends and both then follow",
          [] { return std::vector<PitchPoint> { pt (0, 0), pt (0.25, 1), pt (0.75, -1), pt (1, 0.5) }; },
          [] (Rig& r, float) {
              // The button's place is known here because the Rig painted once when it was built.
              // This click is the first of the two expected changes; the drag makes the second.
              r.click (r.c.getLinkButtonBounds().getCentre());
              EXPECT_TRUE (r.c.tiedEndpoints);
              EXPECT_EQ (r.p (3).value, 0.0) << "switching on copies the first value to the last";
              r.down ({ 0.0f, 100.0f });
              r.drag ({ 30.0f, 55.0f });
              r.up ({ 30.0f, 55.0f });
          },
          4, 0, 2, 1,
          [] (Rig& r, float) {
              EXPECT_EQ (r.p (0).time, 0.0) << "end points move only vertically";
              EXPECT_NEAR (r.p (0).value, 0.5, 1e-9);
              EXPECT_EQ (r.p (3).value, r.p (0).value);
              EXPECT_EQ (r.p (3).time, 1.0);
          } },
        { "Shift snaps a dragged point to the grid", triangle,
          [] (Rig& r, float) {
              r.down ({ 100.0f, 10.0f });
              // The raw position is time 148 / 400 = 0.37 and value 27 / 90 = 0.3; the grid takes
              // them to 0.375 and 0.25.
              r.drag ({ 148.0f, 73.0f }, MK (MK::leftButtonModifier | MK::shiftModifier));
          },
          4, 1, 1, 1,
          [] (Rig& r, float) {
              EXPECT_DOUBLE_EQ (r.p (1).time, 0.375);
              EXPECT_DOUBLE_EQ (r.p (1).value, 0.25);
          } },
        { "the magnet flattens a handle within 6 x s of the point's level", lfoShapeSine,
          [] (Rig& r, float) {
              r.select (1);
              // Side 1 asks for the out-handle and -1 for the in-handle. The point is selected
              // first, as in the other handle rows.
              r.down (r.c.handleEnd (1, 1));
              r.drag ({ 180.0f, 18.0f });
          },
          5, 1, 1, 1,
          [] (Rig& r, float s) {
              // Measured from the point and not from where the press landed: (180 - 100) / 400 =
              // 0.2.
              EXPECT_DOUBLE_EQ (r.p (1).handleOutX, 0.2);
              // 8 px off the level: outside the magnet at scale 1, inside at 1.5.
              EXPECT_NEAR (r.p (1).handleOutY, s > 1.2f ? 0.0 : -8.0 / 90.0, 1e-9);
              // An unbroken pair mirrors, so flattening one handle flattens the other.
              EXPECT_EQ (r.p (1).handleInY, -r.p (1).handleOutY);
          } },
        { "Shift locks a handle drag to the axis chosen after 4 x s", lfoShapeSine,
          [] (Rig& r, float) {
              r.select (1);
              const auto shift = MK (MK::leftButtonModifier | MK::shiftModifier);
              r.down ({ 135.0f, 10.0f });
              // Past the hold's 3 x s, within 4 x s on each axis.
              r.drag ({ 139.0f, 13.0f }, shift);
              EXPECT_NEAR (r.p (1).handleOutX, 39.0 / 400.0, 1e-9) << "undecided within 4 x s: free";
              EXPECT_NEAR (r.p (1).handleOutY, -3.0 / 90.0, 1e-9);
              // From the press this is 5 px across and 30 px down, so the lock falls on the
              // vertical axis.
              r.drag ({ 140.0f, 40.0f }, shift);
              // The 115 px sideways no longer count; only the height is used, 45 - 10 = 35 px
              // below the point.
              r.drag ({ 250.0f, 45.0f }, shift);
          },
          5, 1, 3, 3,
          [] (Rig& r, float) {
              // Even an upright handle keeps 0.001 of width, on its own side of the point.
              EXPECT_DOUBLE_EQ (r.p (1).handleOutX, 0.001) << "locked upright";
              EXPECT_NEAR (r.p (1).handleOutY, -35.0 / 90.0, 1e-9);
              EXPECT_DOUBLE_EQ (r.p (1).handleInX, -0.001);
          } },
        { "a handle stops at a quarter of the width, its value does not", lfoShapeSine,
          [] (Rig& r, float) {
              r.select (1);
              r.down ({ 135.0f, 10.0f });
              r.drag ({ 300.0f, 160.0f });
              r.up ({ 300.0f, 160.0f });
          },
          5, 1, 1, 1,
          [] (Rig& r, float) {
              // 200 px would be 0.5 of the width and is cut to 0.25, while 150 px down gives -150
              // / 90, well outside the -1 to 1 of the curve's own points.
              EXPECT_DOUBLE_EQ (r.p (1).handleOutX, 0.25);
              EXPECT_NEAR (r.p (1).handleOutY, -150.0 / 90.0, 1e-9);
              EXPECT_DOUBLE_EQ (r.p (1).handleInX, -0.25);
              EXPECT_FALSE (r.p (1).handlesBroken);
          } },
        { "Alt during a handle drag breaks the pair", lfoShapeSine,
          [] (Rig& r, float) {
              r.select (1);
              r.down ({ 135.0f, 10.0f });
              r.drag ({ 160.0f, 40.0f }, MK (MK::leftButtonModifier | MK::altModifier));
          },
          5, 1, 1, 1,
          [] (Rig& r, float) {
              // Only the dragged handle moves, to (160 - 100) / 400 = 0.15; from here on the two
              // are independent.
              EXPECT_TRUE (r.p (1).handlesBroken);
              EXPECT_DOUBLE_EQ (r.p (1).handleOutX, 0.15);
              EXPECT_DOUBLE_EQ (r.p (1).handleInX, -0.087899) << "the other handle stays";
          } },
        { "a plain middle click on a smooth point makes it a corner", lfoShapeSine,
          [] (Rig& r, float) { r.click ({ 100.0f, 10.0f }, middle); }, 5, 1, 1, 0,
          [] (Rig& r, float) { EXPECT_FALSE (r.p (1).hasHandles()); } },
        { "a middle drag from a corner point with Alt pulls symmetric handles", triangle,
          [] (Rig& r, float) {
              // Alt means something else here than in a left drag on a handle: the pair that is
              // pulled out stays joined.
              const auto mods = MK (MK::middleButtonModifier | MK::altModifier);
              r.down ({ 100.0f, 10.0f }, mods);
              r.drag ({ 140.0f, 30.0f }, mods);
              r.up ({ 140.0f, 30.0f });
          },
          4, 1, 1, 1,
          [] (Rig& r, float) {
              EXPECT_FALSE (r.p (1).handlesBroken);
              EXPECT_DOUBLE_EQ (r.p (1).handleOutX, 0.1);
              EXPECT_NEAR (r.p (1).handleOutY, -20.0 / 90.0, 1e-9);
              EXPECT_DOUBLE_EQ (r.p (1).handleInX, -0.1);
              EXPECT_NEAR (r.p (1).handleInY, 20.0 / 90.0, 1e-9);
          } },
        { "a middle press away from every point does nothing", triangle,
          [] (Rig& r, float) { r.click ({ 200.0f, 150.0f }, middle); }, 4, -1, 0, 0, none },
        { "double clicks toggle a point between corner and smooth", triangle,
          [] (Rig& r, float) {
              r.doubleClick ({ 100.0f, 10.0f });
              // A corner has no handles to bring back, so smoothing gives it a level pair 0.08 to
              // each side.
              EXPECT_DOUBLE_EQ (r.p (1).handleOutX, 0.08);
              EXPECT_DOUBLE_EQ (r.p (1).handleInX, -0.08);
              r.doubleClick ({ 100.0f, 10.0f });
          },
          4, 1, 2, 0, [] (Rig& r, float) { EXPECT_FALSE (r.p (1).hasHandles()); } },
        { "a double click on a handle end removes that handle and breaks the point", lfoShapeSine,
          [] (Rig& r, float) {
              r.select (1);
              r.doubleClick ({ 135.0f, 10.0f });
          },
          5, 1, 1, 0,
          [] (Rig& r, float) {
              // Breaking the pair is what lets the in-handle stay; joined, it would have to mirror
              // the removed one.
              EXPECT_TRUE (r.p (1).handlesBroken);
              EXPECT_EQ (r.p (1).handleOutX, 0.0);
              EXPECT_EQ (r.p (1).handleOutY, 0.0);
              EXPECT_DOUBLE_EQ (r.p (1).handleInX, -0.087899);
          } },
    };
    // The pixel positions in the rows are the same at both scales while the canvas's reach and
    // thresholds grow with the scale, so a new row has to hold at 1 and at 1.5 unless its check
    // uses s.
    for (const int percent : { 100, 150 })
    {
        ScopedScale scale (percent);
        const float s = currentUiScaleFactor();
        // Stops the test if the setting did not take effect, since the rows would then run twice
        // at one scale.
        ASSERT_FLOAT_EQ (s, (float) percent / 100.0f);
        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (row.name) + " at scale " + std::to_string (percent));
            // Built inside the scope of the scale, so its first paint already places the link
            // button for it.
            Rig r (row.shape());
            r.changes = r.moves = 0;
            row.act (r, s);
            EXPECT_EQ ((int) r.c.points.size(), row.points);
            EXPECT_EQ (r.c.getSelectedIndex(), row.selected);
            EXPECT_EQ (r.changes, row.changes);
            EXPECT_EQ (r.moves, row.moves);
            row.check (r, s);
        }
    }
}

TEST (WaveformCanvas, EmptyCallbacksAndStaleSelectionsAreSafe)
{
    Rig r;
    // Calling an empty std::function throws, so the canvas has to test each callback before using
    // it.
    r.c.onChange = nullptr;
    r.c.onPointMoved = nullptr;
    r.select (1);
    r.c.points.resize (1); // the owner shrank the list under the selection
    // The place of the removed point's out-handle. The selection still says 1 while the list has
    // one entry, so the index must be checked before any lookup through it.
    r.down ({ 135.0f, 10.0f });
    r.drag ({ 200.0f, 50.0f });
    r.up ({ 200.0f, 50.0f });
    // A double click beside the one point left, which is both the first and the last.
    r.down ({ 5.0f, 100.0f }, left, 2);
    r.picture();
    // An empty list has no front or back, so painting must not reach for either.
    r.c.points.clear();
    r.picture();
    EXPECT_TRUE (r.c.getLinkButtonBounds().isEmpty() == false) << "kept from the last paint with points";
    r.down ({ 200.0f, 100.0f });
    EXPECT_EQ (r.c.points.size(), 1u) << "a left press adds the first point";
}

TEST (WaveformCanvas, HoldingAHandleBreaksThenJoinsWithTheHeldSideMirrored)
{
    Rig r;
    r.select (1);
    const auto outEnd = r.c.handleEnd (1, 1);
    r.down (outEnd);
    ASSERT_TRUE (r.c.isHoldPending());
    ASSERT_TRUE (r.c.isHoldTimerRunning());
    const auto still = r.picture();
    // One millisecond before the ring may appear at 120 ms.
    r.clock += 119;
    EXPECT_TRUE (still.getPixelAt (0, 0) == r.picture().getPixelAt (0, 0));
    {
        // No ring before 120 ms: the whole picture is unchanged.
        const auto at119 = r.picture();
        int differing = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x)
                differing += still.getPixelAt (x, y) != at119.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
    r.clock += 200; // 319 ms: the ring has gone most of the way round
    {
        const auto ring = r.picture();
        // The ring is centred on the handle's end; this radius gives a pixel lying on it.
        const float radius = 3.9f + 6.0f;
        const auto threeOClock = (outEnd + juce::Point<float> (radius, 0.0f)).roundToInt();
        // 199 of the 280 ms between the ring's start and the hold's firing have passed, about
        // 0.71, so this side of the ring is already drawn.
        EXPECT_GT (ring.getPixelAt (threeOClock.x, threeOClock.y).getBrightness(),
                   still.getPixelAt (threeOClock.x, threeOClock.y).getBrightness() + 0.3f);
    }
    EXPECT_EQ (r.changes, 0);
    r.clock += 81; // 400 ms
    // Moving the clock fires nothing by itself. The wait pumps the message loop until the canvas's
    // timer calls back and finds that 119 + 200 + 81 = 400 ms have gone by.
    ASSERT_TRUE (testenv::waitFor ([&] { return r.c.isHoldFired(); }));
    EXPECT_FALSE (r.c.isHoldTimerRunning()) << "the timer runs only while a hold is pending";
    EXPECT_TRUE (r.p (1).handlesBroken);
    EXPECT_EQ (r.changes, 1);
    r.up (outEnd);
    // The release ends the fired state, so the next press can start a hold of its own.
    EXPECT_FALSE (r.c.isHoldFired());

    // Joining from the in-handle: the out-handle becomes its mirror.
    r.c.points[1].handleOutY = 0.3;
    // Unequal heights show which side wins: holding the in-handle makes the out-handle -0.2, while
    // the other way round the in-handle would become -0.3.
    r.c.points[1].handleInY = 0.2;
    const auto inEnd = r.c.handleEnd (1, -1);
    r.down (inEnd);
    // One jump is enough, as the hold counts from the clock's value at the press.
    r.clock += 400;
    ASSERT_TRUE (testenv::waitFor ([&] { return r.c.isHoldFired(); }));
    EXPECT_FALSE (r.p (1).handlesBroken);
    EXPECT_DOUBLE_EQ (r.p (1).handleOutX, -r.p (1).handleInX);
    EXPECT_DOUBLE_EQ (r.p (1).handleOutY, -0.2);
    EXPECT_EQ (r.changes, 2);
}

TEST (WaveformCanvas, HoldingAPointThenDraggingPullsOutMirroredHandles)
{
    Rig r (lfoShapeTriangle());
    r.down ({ 100.0f, 10.0f });
    r.clock += 400;
    ASSERT_TRUE (testenv::waitFor ([&] { return r.c.isHoldFired(); }));
    EXPECT_EQ (r.changes, 0) << "a point hold only repaints";
    // About 2.2 px from the press. Without this slack a slight tremble after the hold would pull
    // out tiny handles.
    r.drag ({ 102.0f, 11.0f });
    EXPECT_FALSE (r.p (1).hasHandles()) << "within 3 x s of the hold the drag is ignored";
    EXPECT_EQ (r.changes, 0);
    r.drag ({ 140.0f, 40.0f });
    EXPECT_DOUBLE_EQ (r.p (1).handleOutX, 0.1);
    EXPECT_NEAR (r.p (1).handleOutY, -30.0 / 90.0, 1e-9);
    EXPECT_DOUBLE_EQ (r.p (1).handleInX, -0.1);
    // Left of the point the pointer holds the in-handle, at -0.1 and -30 / 90, so the out-handle
    // shows the mirrored height, +30 / 90.
    r.drag ({ 60.0f, 40.0f });
    EXPECT_DOUBLE_EQ (r.p (1).handleOutX, 0.1) << "leftwards: the out-handle still points right";
    EXPECT_NEAR (r.p (1).handleOutY, 30.0 / 90.0, 1e-9);
    EXPECT_EQ (r.p (1).time, 0.25) << "the point itself stays";
    r.up ({ 60.0f, 40.0f });
    EXPECT_TRUE (r.p (1).hasHandles());

    // Moving 3 x s away before 400 ms cancels the hold and drags the point instead.
    Rig early (lfoShapeTriangle());
    early.down ({ 100.0f, 10.0f });
    early.clock += 100;
    // Far beyond the slack and 300 ms too soon, so this is an ordinary move to time 150 / 400.
    early.drag ({ 150.0f, 40.0f });
    EXPECT_FALSE (early.c.isHoldPending());
    EXPECT_FALSE (early.c.isHoldTimerRunning());
    EXPECT_DOUBLE_EQ (early.p (1).time, 150.0 / 400.0);
    EXPECT_FALSE (early.p (1).hasHandles());
}

TEST (WaveformCanvas, RotatingAndReversingKeepTheCyclicCurve)
{
    const auto sine = lfoShapeSine();
    for (const double whole : { 0.0, 1.0, -2.0 })
    {
        Rig r;
        r.c.rotatePhase (whole);
        // Compared exactly: a whole turn must leave the points untouched and report no change, not
        // rebuild an equal curve with rounding in it.
        EXPECT_EQ (r.c.points, sine) << whole;
        EXPECT_EQ (r.changes, 0) << whole;
    }
    {
        Rig r;
        r.c.reverseShape();
        // Time 0.25 now shows what was at 0.75, the trough.
        EXPECT_NEAR (evaluateEnvelopeCurve (r.c.points, 0.25), -1.0, 1e-9);
        r.c.reverseShape();
        // The loop indexes both lists, so differing lengths have to stop the test here.
        ASSERT_EQ (r.c.points.size(), sine.size());
        for (size_t i = 0; i < sine.size(); ++i)
        {
            // Times go through 1 - t twice and may pick up rounding; values and handles must come
            // back exactly.
            EXPECT_NEAR (r.c.points[i].time, sine[i].time, 1e-12);
            EXPECT_EQ (r.c.points[i].value, sine[i].value);
            EXPECT_EQ (r.c.points[i].handleInX, sine[i].handleInX);
            EXPECT_EQ (r.c.points[i].handleOutY, sine[i].handleOutY);
        }
        EXPECT_EQ (r.changes, 2);
    }
    {
        Rig r;
        r.c.rotatePhase (0.25);
        // A positive turn delays the curve, so the start shows the old value at 0 - 0.25, wrapped
        // to 0.75.
        EXPECT_EQ (r.c.points.front().value, -1.0);
        EXPECT_NEAR (evaluateEnvelopeCurve (r.c.points, 0.25), 0.0, 1e-9);
        EXPECT_NEAR (evaluateEnvelopeCurve (r.c.points, 0.5), 1.0, 1e-9);
        // Exact ends, although the points in between were moved and wrapped.
        EXPECT_EQ (r.c.points.front().time, 0.0);
        EXPECT_EQ (r.c.points.back().time, 1.0);
        EXPECT_EQ (r.changes, 1);
    }
    // Delays that cut a segment: the new curve at t is the old one at t - delay, wrapped.
    struct Case
    {
        // cycles is what the canvas is given and delay the same turn brought into 0 to 1, so
        // -0.125 pairs with 0.875.
        std::vector<PitchPoint> shape;
        double cycles, delay;
    };
    for (const auto& c : { Case { sine, 0.125, 0.125 }, Case { sine, 0.3, 0.3 }, Case { sine, -0.125, 0.875 },
                           Case { lfoShapeTriangle(), 0.3, 0.3 }, Case { lfoShapeDecay(), 0.6, 0.6 } })
    {
        Rig r (c.shape);
        r.c.rotatePhase (c.cycles);
        for (double t = 0.0; t <= 1.0; t += 0.01)
        {
            // The added 1.0 keeps the argument from going negative, as fmod keeps the sign of its
            // input: t = 0 with a delay of 0.875 gives 0.125.
            const double old = std::fmod (t - c.delay + 1.0, 1.0);
            EXPECT_NEAR (evaluateEnvelopeCurve (r.c.points, t), evaluateEnvelopeCurve (c.shape, old), 2e-3)
                << c.cycles << " at " << t;
        }
    }
    Rig back, forward;
    // Both eighths are exact in binary, so wrapping adds no rounding and the points can be
    // compared for equality.
    back.c.rotatePhase (-1.0 / 8.0);
    forward.c.rotatePhase (7.0 / 8.0);
    EXPECT_EQ (back.c.points, forward.c.points);
}

TEST (WaveformCanvas, PaintingDrawsTheGridRulesTheLinkButtonAndTheCurve)
{
    // The button's bounds and the probed pixels below hold for scale 1.
    ScopedScale scale (100);
    // A flat shape along the top keeps the probes below clear of the curve.
    Rig r ({ pt (0, 1), pt (1, 1) });
    // White at the given opacity over a background grey of 5: 0.10 gives 5 + 25 = 30, and 0 leaves
    // the bare 5.
    const auto expectedGrey = [] (float alpha) { return juce::roundToInt (5.0f + alpha * 250.0f); };
    const int y = (int) r.c.toPixel (0, -0.5).y; // row 1 of 4, row 2 of 8, row 4 of 16
    struct Rows
    {
        int rows;
        float alpha;
    };
    // The same height is an odd line of 4 rows and so faint, but an even line of 8 and 16 and so
    // stronger. With 2 rows no line falls there.
    for (const auto& c : { Rows { 4, 0.04f }, Rows { 8, 0.10f }, Rows { 16, 0.10f }, Rows { 2, 0.0f } })
    {
        r.c.gridRows = c.rows;
        const auto image = r.picture();
        EXPECT_NEAR (image.getPixelAt (25, y).getRed(), expectedGrey (c.alpha), 2) << c.rows << " rows";
    }
    // Eight rows put lines at y = 145 and 167.5, which keeps the column probes at y = 160 off
    // them.
    r.c.gridRows = 8;
    struct Columns
    {
        int columns, x;
        float alpha;
    };
    // The middle column is strongest, the quarters come next and the odd eighths are faintest.
    for (const auto& c : { Columns { 4, 100, 0.10f }, Columns { 4, 200, 0.14f }, Columns { 8, 50, 0.035f },
                           Columns { 8, 100, 0.10f }, Columns { 8, 150, 0.035f } })
    {
        r.c.gridColumns = c.columns;
        const auto image = r.picture();
        EXPECT_NEAR (image.getPixelAt (c.x, 160).getRed(), expectedGrey (c.alpha), 2) << c.columns << " columns at " << c.x;
    }

    // Counts clearly green pixels inside the button; grey has equal channels and never passes. The
    // bounds are read at each call, after the paint that produced the image.
    const auto greenIn = [&] (const juce::Image& image) {
        int count = 0;
        const auto box = r.c.getLinkButtonBounds().toNearestInt();
        for (int py = box.getY(); py < box.getBottom(); ++py)
            for (int px = box.getX(); px < box.getRight(); ++px)
            {
                const auto p = image.getPixelAt (px, py);
                count += p.getGreen() > p.getRed() + 80 && p.getGreen() > p.getBlue() + 40 ? 1 : 0;
            }
        return count;
    };
    EXPECT_EQ (greenIn (r.picture()), 0) << "off: grey";
    r.c.tiedEndpoints = true;
    const auto tied = r.picture();
    EXPECT_GT (greenIn (tied), 5) << "on: green";
    // The left edge is 22 px in from the right side of the 400 px canvas.
    EXPECT_EQ (r.c.getLinkButtonBounds(), juce::Rectangle<float> (400.0f - 22.0f, 6.0f, 14.0f, 14.0f));

    Rig sine;
    sine.c.topLabel = "+2 st";
    sine.c.bottomLabel = "-2 st";
    sine.select (1);
    const auto shot = sine.picture();
    const auto peak = sine.c.toPixel (0.25, 1.0).roundToInt();
    const auto accent = juce::Colour (sine.c.curveColour);
    // 20 px right of the peak is 0.05 in time, so the height is the curve's at 0.3. Hue is
    // compared because a blended edge pixel can differ from the accent in brightness.
    const auto probe = shot.getPixelAt (peak.x + 20, (int) sine.c.toPixel (0.3, evaluateEnvelopeCurve (sine.c.points, 0.3)).y);
    EXPECT_LT (std::abs (probe.getHue() - accent.getHue()), 0.05f) << "the curve in its colour";
    // Keeps the picture as a file to look at; only the writing is checked, not its contents.
    const auto folder = testenv::makeTempSubfolder ("canvas");
    juce::PNGImageFormat png;
    juce::FileOutputStream out (juce::File (folder.string()).getChildFile ("canvas-sine-selected.png"));
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (png.writeImageToStream (shot, out));
}
