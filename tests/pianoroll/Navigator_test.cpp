// The pointer on the navigator: the docked strip's buttons, map and view window, the floating
// popup's map, edges, title and grip, following playback, and the hover cursor.
#include "pianoroll/RollRig.h"
#include "pianoroll/mouse/Navigator.h"
#include "pianoroll/paint/TimelinePaint.h"

#include "support/NoteBuilders.h"
#include "ui/StandardCursors.h"

#include <gtest/gtest.h>

#include <map>

using namespace quillotone;

namespace
{
    using Cursor = juce::MouseCursor::StandardCursorType;

    // A roll with a known view, plus shortcuts to its navigator state. The two references point
    // into rig, so rig has to stay declared before them.
    struct Nav
    {
        rollrig::RollRig rig;
        NavBarState& nav = rig->getTimelinePaint().nav;
        RollView& v = rig.view();

        explicit Nav (bool floating = false)
        {
            v.zoomX = 4.0f; // 16 of 64 beats in view
            v.scrollX = 8.0f;
            v.scrollY = 40.0f;
            if (floating)
                undock();
            // The navigator's rectangles come from painting. Without this first frame a test would
            // press on empty ones.
            rig.paint();
        }

        void undock()
        {
            // Sets the flag directly instead of pressing the undock button, so the button's
            // placing of the popup does not run here. The refresh then recomputes the rows above
            // the notes.
            rig->getPanels().navRowCollapsed = true;
            rig->refreshTopBarLayout();
        }

        // Whole pixels, as the framework hands them on.
        void drag (juce::Point<float> from, juce::Point<float> to, int steps = 40)
        {
            // Rounding moves a point by up to half a pixel, so exact expectations must be worked
            // out from the rounded position, as the tests below do.
            rig.dragGesture (from.roundToInt().toFloat(), to.roundToInt().toFloat(), steps);
            rig.paint();
        }

        // Both settings are needed: follow mode with a stopped transport does not count as
        // following.
        void follow()
        {
            rig->getState().followPlayhead = 1;
            rig->getState().externalPlayheadActive = true;
        }

        Cursor cursorAt (juce::Point<float> p)
        {
            rig->setMouseCursor (standardCursor (juce::MouseCursor::CopyingCursor)); // none the navigator uses
            rig->mouseMove (rig.mouseAt (p));
            // A juce::MouseCursor does not tell its type, so it is compared with each candidate in
            // turn. CopyingCursor comes back if the move left the cursor untouched or set one not
            // listed.
            for (auto c : {Cursor::NormalCursor, Cursor::PointingHandCursor, Cursor::DraggingHandCursor,
                           Cursor::LeftRightResizeCursor, Cursor::UpDownResizeCursor, Cursor::TopLeftCornerResizeCursor,
                           Cursor::TopRightCornerResizeCursor, Cursor::BottomRightCornerResizeCursor})
                if (rig->getMouseCursor() == standardCursor (c))
                    return c;
            return Cursor::CopyingCursor;
        }
    };

    // One pixel inside the edge at mid height, so the press takes the edge and stays away from the
    // corners.
    juce::Point<float> leftEdgeOf (juce::Rectangle<float> r) { return {r.getX() + 1.0f, r.getCentreY()}; }
} // namespace

TEST (Navigator, TheDockedStripsArrowsAndMapScrollAndItsWindowDrags)
{
    Nav n;
    const auto bar = n.nav.bar;
    ASSERT_FALSE (bar.isEmpty());

    // The arrow moves the view 4 beats, from 8 to 12, with 16 in view. The left arrow brings it
    // back, so the clicks below start from a known place.
    n.rig.press (n.nav.rightArrow.getCentre());
    n.rig.release (n.nav.rightArrow.getCentre());
    EXPECT_FLOAT_EQ (n.v.scrollX, 12.0f);
    n.rig.press (n.nav.leftArrow.getCentre());
    n.rig.release (n.nav.leftArrow.getCentre());
    EXPECT_FLOAT_EQ (n.v.scrollX, 8.0f);

    // A click on the strip centres the view on the beat there (the arrows' 18 px excluded).
    struct Jump
    {
        float fraction, expected;
    };
    const float canvas = (float) n.v.canvasLengthBeats, visible = n.v.getVisibleBeats();
    // If the view may go before bar one, the limit is a quarter of the visible span: -4 with 16
    // beats in view. Otherwise it is 0.
    const float lowest = n.v.viewBeforeBarOne ? -0.25f * visible : 0.0f;
    for (const auto& j : {Jump {0.5f, 0.0f}, Jump {0.25f, 0.0f}, Jump {0.0f, lowest}})
    {
        SCOPED_TRACE (j.fraction);
        n.rig.paint();
        const juce::Point<float> at = juce::Point<float> (bar.getX() + 18.0f + j.fraction * (bar.getWidth() - 36.0f), bar.getCentreY())
                                          .roundToInt()
                                          .toFloat();
        const float f = (at.x - bar.getX() - 18.0f) / (bar.getWidth() - 36.0f); // as pressed, on a whole pixel
        // A press inside the window would start a drag instead of a jump, so the window is moved
        // away first if it covers the point.
        if (n.nav.viewWindow.contains (at))
        {
            n.v.scrollX = 40.0f; // the click must land on the map, not the window
            n.rig.paint();
        }
        n.rig.press (at);
        n.rig.release (at);
        // With 64 beats on the map and 16 in view, a click at 0.25 is beat 16 and scrollX becomes
        // 16 - 8 = 8. At 0 the centre would ask for -8, so the lower limit applies and the table's
        // value is used.
        EXPECT_NEAR (n.v.scrollX, j.fraction > 0.0f ? f * canvas - visible / 2.0f : j.expected, 1e-4);
        EXPECT_EQ (n.v.zoomX, 4.0f);
    }

    // The window dragged by its middle moves the view by the map's beats per pixel.
    n.v.scrollX = 8.0f;
    n.rig.paint();
    const auto window = n.nav.viewWindow;
    // Dragging divides by the whole width of the bar, whereas the click above leaves out the 18 px
    // at each end. The two scales differ and should not be swapped.
    const float beatsPerPixel = canvas / bar.getWidth();
    n.drag (window.getCentre(), window.getCentre() + juce::Point<float> (100.0f, 30.0f));
    EXPECT_NEAR (n.v.scrollX, 8.0f + 100.0f * beatsPerPixel, 1e-3);
    EXPECT_FLOAT_EQ (n.v.scrollY, 40.0f) << "the strip moves only across";
}

TEST (Navigator, TheLeftEdgeStopsTwoBeatsBeforeTheRightAndTheRightEdgeZooms)
{
    Nav n;
    const float end = n.v.scrollX + n.v.getVisibleBeats();
    const auto window = n.nav.viewWindow;
    // Aims 40 px past the right edge. A step that would leave too short a span is not taken, so
    // the window keeps the last accepted one; 200 small steps make that land between 2 and 2.5
    // beats.
    n.drag (leftEdgeOf (window), {window.getRight() + 40.0f, window.getCentreY()}, 200);
    EXPECT_NEAR (n.v.scrollX + n.v.getVisibleBeats(), end, 1e-3) << "the right end stays";
    EXPECT_GT (n.v.getVisibleBeats(), 2.0f);
    EXPECT_LT (n.v.getVisibleBeats(), 2.5f) << "the last span above two beats";

    // A fresh roll, because the first one is zoomed in by now.
    Nav r;
    const auto w = r.nav.viewWindow;
    // Rounded as drag() will round it, so the expected beat is computed from the pixel really
    // reached.
    const float target = std::round (w.getRight() + 50.0f);
    r.drag ({w.getRight() - 1.0f, w.getCentreY()}, {target, w.getCentreY()});
    const float beat = (target - r.nav.bar.getX()) / r.nav.bar.getWidth() * (float) r.v.canvasLengthBeats;
    EXPECT_FLOAT_EQ (r.v.scrollX, 8.0f);
    // The left end stays at beat 8, so the visible span is the beat under the pointer minus 8.
    EXPECT_NEAR (r.v.getVisibleBeats(), beat - 8.0f, 1e-3);
}

TEST (Navigator, UndockingPlacesThePopupInsideTheNoteAreasCornerAndDockComesBack)
{
    Nav n;
    const int dockedTop = n.v.noteAreaTop;
    // Placed well away from the corner, so the checks below pass only if the button itself moves
    // the popup there.
    n.nav.popupBounds = {30.0f, 300.0f, 300.0f, 150.0f};
    n.rig.press (n.nav.undockButton.getCentre());
    n.rig.release (n.nav.undockButton.getCentre());
    ASSERT_TRUE (n.rig->getPanels().navRowCollapsed);
    EXPECT_EQ (n.v.noteAreaTop, dockedTop - 22) << "the strip's row is gone";
    const auto area = n.v.getNoteArea();
    // The note area is given as x, y, width, height, so its right side is the sum of the first and
    // third. The popup sits 8 px in from the top right.
    EXPECT_FLOAT_EQ (n.nav.popupBounds.getRight(), area[0] + area[2] - 8.0f);
    EXPECT_FLOAT_EQ (n.nav.popupBounds.getY(), area[1] + 8.0f);
    // The dock button belongs to the popup and gets its rectangle when the popup is first painted.
    const auto image = n.rig.paint();
    n.rig.savePng (image, "navigator-undocked.png");
    ASSERT_FALSE (n.nav.dockButton.isEmpty());
    n.rig.press (n.nav.dockButton.getCentre());
    n.rig.release (n.nav.dockButton.getCentre());
    EXPECT_FALSE (n.rig->getPanels().navRowCollapsed);
    EXPECT_EQ (n.v.noteAreaTop, dockedTop);
}

TEST (Navigator, ThePopupsMapJumpsOnBothAxesAndItsWindowDragsRows)
{
    Nav n (true);
    // Notes at 40 and 80 make the popup's map cover pitches 35 to 85, which is 51 rows; the later
    // sums depend on that count.
    n.rig.sequence.setNotesRenumbered ({testenv::makeNote (40, 0.0, 4.0), testenv::makeNote (80, 60.0, 4.0)});
    n.rig.tick();
    n.rig.paint();
    const auto map = n.nav.overviewArea;
    ASSERT_FALSE (map.isEmpty());
    const int lower = 35, upper = 85; // the notes' pitches widened by 5
    const auto at = juce::Point<float> (map.getX() + 0.875f * map.getWidth(), map.getY() + 0.8f * map.getHeight()).roundToInt().toFloat();
    ASSERT_FALSE (n.nav.viewWindow.contains (at));
    n.rig.press (at);
    n.rig.release (at);
    // The map's top is the highest pitch. At 0.8 of the way down, 0.2 * 51 + 35 gives about 45.2.
    const double pitch = (1.0 - (at.y - map.getY()) / map.getHeight()) * (upper - lower + 1) + lower;
    const float canvas = (float) n.v.canvasLengthBeats;
    // 0.875 of 64 beats is beat 56; less half of the 16 in view, the view starts near 48.
    EXPECT_NEAR (n.v.scrollX, (at.x - map.getX()) / map.getWidth() * canvas - n.v.getVisibleBeats() / 2.0f, 1e-3);
    // scrollY counts rows down from pitch 127, so pitch 45.2 is row 81.8, and half the visible
    // rows come off to centre it.
    EXPECT_NEAR (n.v.scrollY, 127.0 - pitch - n.v.getVisibleRows() / 2.0f, 1e-3);

    // The window's middle moves the rows by the map's rows per pixel, and the beats with them.
    n.rig.paint();
    const auto w = n.nav.viewWindow;
    const float x0 = n.v.scrollX, y0 = n.v.scrollY;
    // The view already reaches the end of the map at beat 64, so the drag goes left and up, where
    // there is room to move.
    n.drag (w.getCentre(), w.getCentre() + juce::Point<float> (-20.0f, -6.0f));
    EXPECT_NEAR (n.v.scrollX, x0 - 20.0f / (map.getWidth() / canvas), 1e-3);
    EXPECT_NEAR (n.v.scrollY, y0 - 6.0f / (map.getHeight() / (float) (upper - lower + 1)), 1e-3);
}

TEST (Navigator, ARowEdgeZoomsOnlyBetweenFourAndAFullKeyboardOfRows)
{
    struct Case
    {
        const char* name;
        float rowsShown; // what the bottom edge asks for
        bool zooms;
    };
    for (const auto& c : {Case {"64 rows", 64.0f, true}, Case {"20 rows", 20.0f, true}, Case {"3 rows", 3.0f, false},
                          Case {"more than a whole keyboard", 130.0f, false}, Case {"beyond it", 200.0f, false}})
    {
        SCOPED_TRACE (c.name);
        // Each case starts anew, since an accepted zoom would change the next case's starting
        // window.
        Nav n (true);
        // With pitches 3 and 124, widening by 5 passes both ends of the keyboard, so the map shows
        // all 128 rows.
        n.rig.sequence.setNotesRenumbered ({testenv::makeNote (3, 0.0, 4.0), testenv::makeNote (124, 8.0, 4.0)});
        n.rig.tick();
        n.v.zoomY = 3.2f; // 40 rows
        n.v.scrollY = 30.0f;
        n.rig.paint();
        const auto map = n.nav.overviewArea, w = n.nav.viewWindow;
        ASSERT_FALSE (w.isEmpty());
        const float rowHeight = map.getHeight() / 128.0f; // pitches 0..127 on the map
        // The top row is 30, so the bottom edge belongs 30 plus the wanted rows down. For 130 rows
        // that is row 160, below the map, and the request must still be refused.
        const float targetY = std::round (map.getY() + (30.0f + c.rowsShown) * rowHeight);
        // One step: the edge jumps there without passing the spans between.
        n.drag ({w.getCentreX(), w.getBottom() - 1.0f}, {w.getCentreX(), targetY}, 1);
        // zoomY is 128 divided by the visible rows: 64 rows give 2.0 and 20 give 6.4, adjusted for
        // the rounded pixel. Out of range the drag is refused, not limited: 3 rows leaves 3.2
        // instead of stopping at 4 rows.
        if (c.zooms)
            EXPECT_NEAR (n.v.zoomY, 128.0f / ((targetY - map.getY()) / rowHeight - 30.0f), 1e-3);
        else
            EXPECT_FLOAT_EQ (n.v.zoomY, 3.2f);
        EXPECT_FLOAT_EQ (n.v.scrollY, 30.0f) << "the bottom edge leaves the top row";
    }
}

TEST (Navigator, ThePopupMovesByItsTitleAndResizesWithinLimits)
{
    Nav n (true);
    const auto start = n.nav.popupBounds;
    const juce::Point<float> title (start.getX() + 30.0f, start.getY() + 8.0f);
    n.drag (title, title + juce::Point<float> (-100.0f, 50.0f));
    EXPECT_FLOAT_EQ (n.nav.popupBounds.getX(), start.getX() - 100.0f);
    EXPECT_FLOAT_EQ (n.nav.popupBounds.getY(), start.getY() + 50.0f);
    // Moving by the title must not resize.
    EXPECT_EQ (n.nav.popupBounds.getWidth(), start.getWidth());

    struct Size
    {
        float dx, dy, w, h;
    };
    // The first two drags run far past the limits and stop at 800 by 500 and 200 by 120. The third
    // stays between them: -1 means start size plus drag, so 300 - 40 = 260 wide and 160 + 20 = 180
    // high.
    for (const auto& s : {Size {2000.0f, 2000.0f, 800.0f, 500.0f}, Size {-2000.0f, -2000.0f, 200.0f, 120.0f},
                          Size {-40.0f, 20.0f, -1.0f, -1.0f}})
    {
        n.nav.popupBounds = {100.0f, 80.0f, 300.0f, 160.0f};
        n.rig.paint();
        // Read back after the paint, since painting may itself pull the popup into place.
        const auto p = n.nav.popupBounds;
        const juce::Point<float> grip (p.getRight() - 4.0f, p.getBottom() - 4.0f);
        n.drag (grip, grip + juce::Point<float> (s.dx, s.dy), 4);
        EXPECT_FLOAT_EQ (n.nav.popupBounds.getWidth(), s.w > 0.0f ? s.w : 300.0f + s.dx);
        EXPECT_FLOAT_EQ (n.nav.popupBounds.getHeight(), s.h > 0.0f ? s.h : 160.0f + s.dy);
    }
}

TEST (Navigator, FollowingPlaybackLeavesMapAndWindowAloneButTheArrowsScroll)
{
    for (const bool floating : {false, true})
    {
        SCOPED_TRACE (floating ? "popup" : "strip");
        Nav n (floating);
        n.follow();
        const auto map = floating ? n.nav.overviewArea : n.nav.bar;
        // 30 px in from the right clears the strip's 18 px arrow, so the press lands on the bare
        // map in both layouts.
        const juce::Point<float> onMap (map.getRight() - 30.0f, map.getBottom() - 3.0f);
        ASSERT_FALSE (n.nav.viewWindow.contains (onMap));
        n.rig.press (onMap);
        n.rig.release (onMap);
        EXPECT_FLOAT_EQ (n.v.scrollX, 8.0f);
        EXPECT_FLOAT_EQ (n.v.scrollY, 40.0f);
        // No paint in between: a painted frame would follow the playhead itself.
        const auto w = n.nav.viewWindow;
        // Calls the rig directly because drag() paints afterwards. First the middle is dragged,
        // then the left edge, so neither scrolling nor zooming may happen.
        n.rig.dragGesture (w.getCentre(), w.getCentre() + juce::Point<float> (80.0f, 5.0f));
        n.rig.dragGesture (leftEdgeOf (w), leftEdgeOf (w) + juce::Point<float> (30.0f, 0.0f));
        EXPECT_FLOAT_EQ (n.v.scrollX, 8.0f);
        EXPECT_FLOAT_EQ (n.v.zoomX, 4.0f);
        // The arrows belong to the docked strip. They still move the view 4 beats while playback
        // is followed.
        if (!floating)
        {
            n.rig.press (n.nav.rightArrow.getCentre());
            n.rig.release (n.nav.rightArrow.getCentre());
            EXPECT_FLOAT_EQ (n.v.scrollX, 12.0f);
        }
    }
}

TEST (Navigator, TheHoverShowsWhatAPressWouldDo)
{
    Nav n;
    const auto w = n.nav.viewWindow;
    struct Case
    {
        const char* name;
        juce::Point<float> at;
        Cursor cursor;
    };
    const Case docked[] = {
        {"window's left edge", {w.getX() + 2.0f, w.getCentreY()}, Cursor::LeftRightResizeCursor},
        {"window's right edge", {w.getRight() - 2.0f, w.getCentreY()}, Cursor::LeftRightResizeCursor},
        {"inside the window", w.getCentre(), Cursor::DraggingHandCursor},
        {"the map", {n.nav.bar.getRight() - 40.0f, w.getCentreY()}, Cursor::PointingHandCursor},
        {"the undock icon", n.nav.undockButton.getCentre(), Cursor::PointingHandCursor},
    };
    for (const auto& c : docked)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (n.cursorAt (c.at), c.cursor);
    }
    // hoveredArrow is -1 over the left arrow, 1 over the right and 0 elsewhere. It is checked
    // apart from the cursor because it decides which chevron is painted in the accent.
    n.cursorAt (n.nav.leftArrow.getCentre());
    EXPECT_EQ (n.nav.hoveredArrow, -1);
    n.cursorAt (n.nav.rightArrow.getCentre());
    EXPECT_EQ (n.nav.hoveredArrow, 1);
    n.cursorAt (w.getCentre());
    EXPECT_EQ (n.nav.hoveredArrow, 0);
    // Back onto an arrow first, so leaving the strip has a hover to clear.
    n.cursorAt (n.nav.leftArrow.getCentre());
    n.cursorAt ({500.0f, 300.0f}); // off the strip, over the notes
    EXPECT_EQ (n.nav.hoveredArrow, 0);

    Nav f (true);
    const auto pw = f.nav.viewWindow, p = f.nav.popupBounds;
    // The points below sit 2 px inside the borders and at the middles; a smaller window would
    // bring them too close together to tell the zones apart.
    ASSERT_GT (pw.getHeight(), 12.0f);
    ASSERT_GT (pw.getWidth(), 12.0f);
    // Opposite corners share a diagonal, so the bottom-right one expects the top-left cursor. The
    // grip is measured from the popup's own bounds, the rest from the view window.
    const Case popup[] = {
        {"top-left corner", pw.getTopLeft() + juce::Point<float> (2.0f, 2.0f), Cursor::TopLeftCornerResizeCursor},
        {"bottom-right corner", pw.getBottomRight() - juce::Point<float> (2.0f, 2.0f), Cursor::TopLeftCornerResizeCursor},
        {"top-right corner", pw.getTopRight() + juce::Point<float> (-2.0f, 2.0f), Cursor::TopRightCornerResizeCursor},
        {"bottom edge", {pw.getCentreX(), pw.getBottom() - 2.0f}, Cursor::UpDownResizeCursor},
        {"left edge", {pw.getX() + 2.0f, pw.getCentreY()}, Cursor::LeftRightResizeCursor},
        {"inside", pw.getCentre(), Cursor::DraggingHandCursor},
        {"the grip", p.getBottomRight() - juce::Point<float> (3.0f, 3.0f), Cursor::BottomRightCornerResizeCursor},
    };
    for (const auto& c : popup)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (f.cursorAt (c.at), c.cursor);
    }
}

TEST (Navigator, TheStripsSnapButtonsMenuAndTheTuningSnapButton)
{
    Nav n;
    const auto snap = n.nav.snapButton, tuning = n.nav.tuningSnapButton;
    ASSERT_FALSE (snap.isEmpty()) << "the strip paints its snap button";
    ASSERT_FALSE (tuning.isEmpty()) << "and its Tuning Snap button";
    // From the right: the snap button touches the roll's edge, the tuning button touches the snap
    // button, and the bar ends with the right arrow.
    EXPECT_FLOAT_EQ (snap.getRight(), (float) n.v.width);
    EXPECT_FLOAT_EQ (tuning.getRight(), snap.getX());
    EXPECT_LE (n.nav.rightArrow.getRight(), tuning.getX()) << "the map and its arrows end before the buttons";
    EXPECT_FLOAT_EQ (n.nav.bar.getRight(), n.nav.rightArrow.getRight());
    n.rig.savePng (n.rig.paint(), "nav-strip-buttons.png");

    // The snap button opens the snapping menu under it: its labels say the state, an answer switches it.
    n.rig.press (snap.getCentre());
    n.rig.release (snap.getCentre());
    // The rig records menus instead of showing them, which lets the test read the items and answer
    // later.
    ASSERT_EQ (n.rig.shownMenus.size(), 1u);
    const auto& shown = n.rig.shownMenus.back();
    EXPECT_EQ (shown.options.getMinimumWidth(), 180);
    EXPECT_EQ (shown.options.getTargetScreenArea(),
               n.rig->localAreaToGlobal (juce::Rectangle<int> (juce::roundToInt (snap.getX()), juce::roundToInt (snap.getBottom()), 1, 1)))
        << "anchored at the button's bottom-left";
    auto& state = n.rig->getState();
    // Keyed by item ID, because the answer given below is an ID too: 1 for time snapping, 2 for
    // pitch snapping.
    std::map<int, juce::String> labels;
    for (juce::PopupMenu::MenuItemIterator it (shown.menu); it.next();)
        labels[it.getItem().itemID] = it.getItem().text;
    EXPECT_EQ (labels[1], state.timeSnapOn ? "Time Snapping  (On)" : "Time Snapping  (Off)");
    EXPECT_EQ (labels[2], state.pitchSnapOn ? "Pitch Snapping  (On)" : "Pitch Snapping  (Off)");
    const bool before = state.timeSnapOn;
    n.rig.chooseMenuItem (1);
    EXPECT_NE (state.timeSnapOn, before);

    // The label takes the (green) accent with any snapping on and goes grey with none.
    const auto accentPixels = [&n, snap] {
        const auto image = n.rig.paint();
        int count = 0;
        const auto r = snap.reduced (4.0f, 5.0f).toNearestInt();
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += c.getGreen() > std::max (c.getRed(), c.getBlue()) + 60 ? 1 : 0;
            }
        return count;
    };
    state.timeSnapOn = false;
    // Pitch snapping alone must be enough to light the label, so time snapping is switched off
    // first.
    state.pitchSnapOn = true;
    const int lit = accentPixels();
    state.pitchSnapOn = false;
    EXPECT_GT (lit, 10);
    EXPECT_EQ (accentPixels(), 0) << "the accent only while snapping is on";

    EXPECT_FALSE (n.rig->getPanels().tuningPanelOpen);
    n.rig.press (tuning.getCentre());
    n.rig.release (tuning.getCentre());
    EXPECT_TRUE (n.rig->getPanels().tuningPanelOpen);
}

TEST (Navigator, ANarrowStripDropsTheTuningSnapButtonFirst)
{
    struct Case
    {
        float width;
        int buttons;
    };
    // Each width starts with a 46 px key column and 36 px for two arrows. At 236 px, 154 remain
    // for map and buttons and one button fits; at 182 px just 100 remain and there are none.
    for (const auto& c : {Case {1000.0f, 2}, Case {46.0f + 36.0f + 120.0f + 34.0f, 1}, Case {46.0f + 36.0f + 100.0f, 0}})
    {
        SCOPED_TRACE (c.width);
        const auto l = navStripLayout (46.0f, c.width);
        EXPECT_EQ (l.buttons, c.buttons);
        EXPECT_FLOAT_EQ (l.mapRight, c.width - (float) c.buttons * NavStripLayout::buttonWidth);
        // A button is kept only while the map beside it has its minimum width. With none left, the
        // map may be narrower but never negative.
        EXPECT_GE (l.mapRight - 46.0f - 36.0f, c.buttons > 0 ? NavStripLayout::minMap : 0.0f);
    }
}
