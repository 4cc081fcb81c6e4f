/*
 * Drives the window by calling its mouse handlers with made-up events, then checks its bounds, hit
 * areas, menus, colours and pixels. Most tests put it in a plain 800 by 600 parent; the locked one
 * opens it over a real roll, since a click has to reach a note beneath. Menus never appear on
 * screen: a presenter keeps their entries and callback, and calling that with an item id stands
 * for the user's choice. A control is found by hovering, painting and then reading its area, so a
 * change of layout needs a new paint before the next press.
 */
#include "RollRig.h"
#include "ScopeSines.h"

#include "pianoroll/menus/MenuEntries.h"
#include "support/ComponentPictures.h"

#include <gtest/gtest.h>

// The oscilloscope window under synthesized mouse events: moving and resizing within the reach
// rule, the locked window's click-through and its menu, compact mode's pixels, the menus as data
// shown through a presenter, and the colour panel.

using namespace quillotone;
using View = OscilloscopeWindow::View;

namespace
{
    using MK = juce::ModifierKeys;

    // The position is in c's own coordinates, and c is both the event's component and its
    // originator.
    juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p, MK mods = MK (MK::leftButtonModifier), bool dragged = false)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        // The press position is given as p too, so an event asked for its drag distance would say
        // 0. The window has to measure a drag from what it kept at mouseDown.
        return juce::MouseEvent (source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1,
                                 dragged);
    }

    struct Shown
    {
        menus::MenuEntries entries;
        // Kept so that a test can answer the menu later, or after the window has gone.
        menus::MenuCallback callback;
    };

    // A window in a plain parent, with its menus caught instead of shown.
    struct WindowInParent
    {
        // The window is built on the feed's processor, so the feed comes first. Members are
        // destroyed in reverse, so the window also goes before the parent it sits in and the
        // processor it reads.
        scopesines::SineFeed feed;
        juce::Component parent;
        OscilloscopeWindow window { feed.processor };
        std::vector<Shown> menusShown;

        WindowInParent()
        {
            parent.setSize (800, 600);
            window.setBounds (100, 100, 420, 220);
            parent.addAndMakeVisible (window);
            // The menu is only a reference during this call, so its entries are read out at once.
            // The lambda holds this, so the rig must stay where it was built.
            window.presentMenu = [this] (const juce::PopupMenu& m, const juce::PopupMenu::Options&, menus::MenuCallback done) {
                menusShown.push_back ({ menus::readPopupMenu (m), std::move (done) });
            };
        }
        juce::Image paint() { return testenv::paintInto (window); }
        void hover (juce::Point<float> p)
        {
            window.mouseEnter (eventAt (window, p, {}));
            window.mouseMove (eventAt (window, p, {}));
        }
        void drag (juce::Point<float> from, juce::Point<float> by)
        {
            window.mouseDown (eventAt (window, from));
            // One drag event covers the whole distance. A second one would need its point worked
            // out again, as the window may have moved under the mouse by then.
            window.mouseDrag (eventAt (window, from + by, MK (MK::leftButtonModifier), true));
            window.mouseUp (eventAt (window, from + by, {}));
        }
    };

    int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += test (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    }
    // Alpha is tested on its own because the compact window is see-through: faint edge pixels of
    // the text keep their amber hue but are too weak to count.
    bool amber (juce::Colour c) { return c.getAlpha() > 40 && c.getRed() > 200 && c.getGreen() > 120 && c.getBlue() < 60; }
} // namespace

TEST (ScopeWindow, MovesKeepItReachableAndTheHeaderUnderTheTopEdge)
{
    // Each drag goes far past an edge and the table gives where the window is held. With the
    // controls shown, 80 px of its width or the 32 px header remain: 80 - 420 = -340 and 600 - 32
    // = 568. Compact, 40 px remain on either axis.
    struct Case
    {
        bool hidden;
        juce::Point<float> by;
        juce::Point<int> at;
    } cases[] = {
        { false, { 0.0f, -500.0f }, { 100, 0 } },      // the header stays visible
        { true, { 0.0f, -500.0f }, { 100, 40 - 220 } }, // compact: 40 px remain
        { false, { -900.0f, 900.0f }, { 80 - 420, 600 - 32 } },
        { true, { 900.0f, 900.0f }, { 800 - 40, 600 - 40 } },
    };
    for (const auto& k : cases)
    {
        WindowInParent w;
        w.window.setControlsHidden (k.hidden);
        w.paint();
        w.drag ({ 200.0f, 150.0f }, k.by); // in the plot: a move
        EXPECT_EQ (w.window.getPosition(), k.at) << (k.hidden ? "hidden " : "shown ") << k.by.toString();
    }
}

TEST (ScopeWindow, ResizesFromTheGripNoSmallerThan200By120AndAShrinkingParentPushesItBack)
{
    WindowInParent w;
    w.paint();
    const auto grip = w.window.hits().resizeGrip.getCentre();
    w.drag (grip, { 50.0f, 30.0f });
    EXPECT_EQ (w.window.getBounds(), juce::Rectangle<int> (100, 100, 470, 250));
    // The grip moved with the corner, so it is looked up again after a paint. The drag would make
    // the size negative; the smallest size holds and the top-left corner stays where it was.
    w.paint();
    w.drag (w.window.hits().resizeGrip.getCentre(), { -600.0f, -600.0f });
    EXPECT_EQ (w.window.getBounds(), juce::Rectangle<int> (100, 100, 200, 120));

    // Starts outside the parent's coming size of 400 by 300. Shrinking the parent applies the same
    // limits as a drag, 80 px across and 32 px down, without any mouse event.
    w.window.setBounds (500, 400, 300, 180);
    w.parent.setSize (400, 300);
    EXPECT_EQ (w.window.getPosition(), juce::Point<int> (400 - 80, 300 - 32));
}

TEST (ScopeWindow, ALockedWindowPassesLeftClicksToTheRollAndOffersUnlock)
{
    QuillotoneAudioProcessor processor;
    rollrig::RollRig rig (1000, 600, &processor);
    // The note covers beats 4 to 6, so a click at beat 5 lands in its middle and not on an edge.
    const int id = rig.addNote (64, 4.0, 2.0);
    rig->resyncFromSequence();
    rig->openOscilloscope();
    auto* window = rig->getOscilloscopes().newest();
    ASSERT_NE (window, nullptr);
    const auto onNote = rig.at (5.0, 64);
    // Puts the window so that the note lies about 150, 100 inside it, away from the window's own
    // edges.
    window->setTopLeftPosition ((onNote - juce::Point<float> (150.0f, 100.0f)).roundToInt());
    window->setLocked (true);
    // Worked out from the position the window really got, since rounding to whole pixels can shift
    // it by a fraction from 150, 100.
    const auto inWindow = onNote - window->getPosition().toFloat();
    // The event goes to the window, not the roll: the window itself must pass it on, turned into
    // the roll's coordinates, or the note would not be hit.
    window->mouseDown (eventAt (*window, inWindow));
    window->mouseUp (eventAt (*window, inWindow, {}));
    EXPECT_EQ (rig->getState().selection.noteIds.count (id), 1u) << "the note under the window took the click";
    EXPECT_EQ (window->getPosition(), (onNote - juce::Point<float> (150.0f, 100.0f)).roundToInt()) << "not moved";

    std::vector<Shown> shown;
    window->presentMenu = [&] (const juce::PopupMenu& m, const juce::PopupMenu::Options&, menus::MenuCallback done) {
        shown.push_back ({ menus::readPopupMenu (m), std::move (done) });
    };
    // A right click is not passed through, or a locked window could not be unlocked from its own
    // menu.
    window->mouseDown (eventAt (*window, inWindow, MK (MK::rightButtonModifier)));
    ASSERT_EQ (shown.size(), 1u);
    const auto* unlock = menus::findEntry (shown[0].entries, OscilloscopeWindow::lockItem);
    ASSERT_NE (unlock, nullptr);
    EXPECT_EQ (unlock->text, "Unlock");
    // Compared while the window is still locked, the state the shown entries were built in.
    EXPECT_EQ (shown[0].entries, window->contextMenuEntries());
    shown[0].callback (OscilloscopeWindow::lockItem);
    EXPECT_FALSE (window->isLocked());
}

TEST (ScopeWindow, CompactShowsOnlyTheViewAwayFromTheMouseAndLockedShowsLocked)
{
    WindowInParent w;
    w.window.setControlsHidden (true);
    EXPECT_FALSE (w.window.isOpaque());
    // Fixed places in the 420 by 220 window: the handle at the top left, the toggle at the bottom
    // right and the label at the top right. Nothing is written to the feed, so the trace is a flat
    // line well away from them.
    const juce::Rectangle<int> handle (4, 4, 18, 18), toggle (420 - 28, 220 - 24, 20, 18), locked (300, 4, 116, 14);
    const auto visible = [] (juce::Colour c) { return c.getAlpha() > 20; };
    struct Case
    {
        bool lock, hover;
        bool handleShown, lockedShown;
    } cases[] = {
        { false, false, false, false },
        { false, true, true, false },
        { true, false, false, true },
        { true, true, false, true },
    };
    // One window serves all the cases, so each sets both the lock and the mouse state and takes
    // nothing from the one before.
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.lock ? "locked" : "unlocked") + (k.hover ? ", mouse over" : ", mouse away"));
        w.window.setLocked (k.lock);
        if (k.hover)
            w.hover ({ 200.0f, 100.0f });
        else
            w.window.mouseExit (eventAt (w.window, { -5.0f, -5.0f }, {}));
        const auto image = w.paint();
        testenv::savePng (image, (juce::String ("scope-compact-") + (k.lock ? "locked-" : "") + (k.hover ? "hover" : "away") + ".png").toRawUTF8());
        // The handle and the toggle come and go together, and a lock hides both even under the
        // mouse. More than 10 pixels are asked for, so a few stray ones do not count as shown.
        EXPECT_EQ (countPixels (image, handle, visible) > 10, k.handleShown);
        EXPECT_EQ (countPixels (image, toggle, visible) > 10, k.handleShown);
        EXPECT_EQ (countPixels (image, locked, amber) > 10, k.lockedShown);
        // Outside the trace's middle band nothing else is drawn.
        EXPECT_EQ (countPixels (image, { 30, 30, 360, 50 }, visible), 0);
    }

    // With the controls shown, locking changes nothing that is drawn.
    w.window.setControlsHidden (false);
    // The mouse is still over the window from the last case for both pictures, so the lock is the
    // only thing that differs.
    w.window.setLocked (false);
    const auto unlockedShot = w.paint();
    w.window.setLocked (true);
    EXPECT_TRUE (testenv::samePixels (unlockedShot, w.paint()));
}

TEST (ScopeWindow, TheMenusAreDataAndChoosingTheCurrentViewClearsTheXYTrail)
{
    WindowInParent w;
    w.hover ({ 200.0f, 100.0f });
    testenv::savePng (w.paint(), "scope-chrome-wave.png");
    const auto pill = w.window.hits().titlePill.getCentre();
    // An empty area would still give a centre, and the press would then land on something else.
    ASSERT_FALSE (w.window.hits().titlePill.isEmpty());
    w.window.mouseDown (eventAt (w.window, pill));
    ASSERT_EQ (w.menusShown.size(), 1u);
    const auto& views = w.menusShown[0].entries;
    ASSERT_EQ (views.size(), 4u);
    const char* names[] { "Wave", "XY", "Groove", "Chord" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (views[(size_t) i].text, names[i]);
        EXPECT_EQ (views[(size_t) i].ticked, i == 0);
    }
    // The ids are the view's place in the list plus one, so 2 is XY. A result of 0 is what JUCE
    // gives for a menu closed without a choice.
    w.menusShown[0].callback (2);
    EXPECT_EQ (w.window.getView(), View::xy);

    // Persist has to be above 0 and a frame painted, or there would be no trail for the second
    // choice to drop.
    w.window.xy.setParameter (1, 0.5f);
    w.feed.write (220.0, 2048);
    w.window.tickOnScreen();
    w.paint();
    ASSERT_TRUE (w.window.xy.hasTrail());
    // This point was measured with Wave shown, so it must still lie in the pill now that the title
    // is XY.
    w.window.mouseDown (eventAt (w.window, pill));
    ASSERT_EQ (w.menusShown.size(), 2u);
    EXPECT_TRUE (w.menusShown[1].entries[1].ticked);
    w.menusShown[1].callback (2);
    EXPECT_EQ (w.window.getView(), View::xy);
    EXPECT_FALSE (w.window.xy.hasTrail()) << "the same view chosen again drops the trail";

    // The context menu hides the controls and closes; an answer after the window went does nothing.
    w.window.mouseDown (eventAt (w.window, { 200.0f, 100.0f }, MK (MK::rightButtonModifier)));
    ASSERT_EQ (w.menusShown.size(), 3u);
    EXPECT_EQ (w.menusShown[2].entries[1].text, "Hide Controls");
    w.menusShown[2].callback (OscilloscopeWindow::controlsItem);
    EXPECT_TRUE (w.window.controlsHidden());
    int closes = 0;
    // Closing only calls this; the window is not deleted here, and its owner decides what happens
    // to it.
    w.window.onClose = [&] (OscilloscopeWindow&) { ++closes; };
    w.window.mouseDown (eventAt (w.window, { 200.0f, 100.0f }, MK (MK::rightButtonModifier)));
    EXPECT_EQ (w.menusShown.back().entries[1].text, "Show Controls");
    w.menusShown.back().callback (OscilloscopeWindow::closeItem);
    EXPECT_EQ (closes, 1);

    auto late = std::make_unique<OscilloscopeWindow> (w.feed.processor);
    menus::MenuCallback answer;
    // The callback is moved out to a local variable, so it outlives the window that made it.
    late->presentMenu = [&] (const juce::PopupMenu&, const juce::PopupMenu::Options&, menus::MenuCallback done) { answer = std::move (done); };
    late->setSize (300, 200);
    late->mouseDown (eventAt (*late, { 50.0f, 50.0f }, MK (MK::rightButtonModifier)));
    late.reset();
    ASSERT_TRUE (answer);
    // The window is already deleted, so the callback has to notice that and return without
    // touching it.
    answer (OscilloscopeWindow::closeItem);
}

TEST (ScopeWindow, TheColourPanelSetsACustomColourAndResetTakesItAway)
{
    WindowInParent w;
    w.hover ({ 200.0f, 100.0f });
    w.paint();
    const auto accent = w.window.getDrawColour();
    w.window.mouseDown (eventAt (w.window, w.window.hits().swatch.getCentre()));
    ASSERT_TRUE (w.window.colourPanel.open);
    const auto open = w.paint();
    testenv::savePng (open, "scope-colour-panel.png");
    // The square is built at the first paint of the open panel and depends on the hue, so only a
    // change of hue may build it again.
    EXPECT_EQ (w.window.colourPanel.squareBuilds, 1);
    w.paint();
    EXPECT_EQ (w.window.colourPanel.squareBuilds, 1) << "kept between paints";

    // Hue a third of the way along the strip (green), then the square's top-right corner.
    const auto strip = w.window.colourPanel.strip;
    // The strip runs through the hues from 0 to 1, so a third of its width is 1/3, or 120 degrees:
    // green.
    w.window.mouseDown (eventAt (w.window, { strip.getX() + strip.getWidth() / 3.0f, strip.getCentreY() }));
    // The release is sent at 0, 0: it ends the drag and must not pick a colour there.
    w.window.mouseUp (eventAt (w.window, {}, {}));
    w.paint();
    EXPECT_EQ (w.window.colourPanel.squareBuilds, 2) << "a new hue, a new square";
    const auto square = w.window.colourPanel.square;
    // Half a pixel inside the corner, because a rectangle's right edge is not part of it. The
    // right side means full saturation and the top full brightness, hence both checks against
    // 0.95.
    w.window.mouseDown (eventAt (w.window, square.getTopRight() + juce::Point<float> (-0.5f, 0.5f)));
    w.window.mouseUp (eventAt (w.window, {}, {}));
    w.window.tickOnScreen();
    const auto c = w.window.getDrawColour();
    EXPECT_NEAR (c.getHue(), 1.0f / 3.0f, 0.02f);
    EXPECT_GT (c.getSaturation(), 0.95f);
    EXPECT_GT (c.getBrightness(), 0.95f);

    w.paint();
    // Reset acts on the press and closes the panel as well, so no release follows.
    w.window.mouseDown (eventAt (w.window, w.window.colourPanel.resetButton.getCentre()));
    EXPECT_FALSE (w.window.colourPanel.open);
    w.window.tickOnScreen();
    EXPECT_NE (w.window.getDrawColour(), c);
    juce::ignoreUnused (accent);
}

TEST (ScopeWindow, TooltipsAndCursorsFollowThePointer)
{
    WindowInParent w;
    w.hover ({ 200.0f, 100.0f });
    w.paint();
    const auto hits = w.window.hits();
    // The first four points are hit areas read with the controls shown. The compact ones are given
    // as numbers: 13, 13 is the middle of the 18 px handle at 4, 4, and 402, 205 that of the
    // toggle at 392, 196.
    struct Case
    {
        bool hidden;
        juce::Point<float> at;
        const char* tip;
    } cases[] = {
        { false, hits.backgroundToggle.getCentre(), "Hide background" },
        { false, hits.closeButton.getCentre(), "Close" },
        { false, hits.swatch.getCentre(), "Colour" },
        { false, { 200.0f, 100.0f }, "" },
        { true, { 13.0f, 13.0f }, "Move (or Shift+drag anywhere)" },
        { true, { 420.0f - 18.0f, 220.0f - 15.0f }, "Show background" },
    };
    for (const auto& k : cases)
    {
        w.window.setControlsHidden (k.hidden);
        // The first hover brings the mouse over the window, the paint lays out what shows then,
        // and the second hover is judged by that layout.
        w.hover (k.at);
        w.paint();
        w.hover (k.at);
        EXPECT_EQ (w.window.getTooltip(), k.tip) << k.at.toString();
    }
    w.window.setControlsHidden (false);
    w.hover ({ 200.0f, 100.0f });
    w.paint();
    // The grip is looked up again because the last case above left the window compact, with other
    // parts on show.
    w.hover (w.window.hits().resizeGrip.getCentre());
    EXPECT_TRUE (w.window.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor));
    w.window.setControlsHidden (true);
    w.paint();
    w.hover ({ 13.0f, 13.0f });
    EXPECT_TRUE (w.window.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
}
