// The editor's own window sizing: the live resize from the grips and the hosted panel's handle,
// the resize limits from the displays, the display clamp, and the floating plug-in window's z-order.
#include "editor/EditorRig.h"
#include "mixer/HostedPluginEditor.h"
#include "mixer/RetiredEditors.h"
#include "pianoroll/panels/PreferencesEnvironment.h"
#include "pianoroll/panels/PreferencesRows.h"
#include "settings/AppSettings.h"
#include "support/FakeProcessor.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
    // A plug-in's editor of a fixed size, for the hosted panel.
    struct FixedEditor : juce::AudioProcessorEditor
    {
        // Sets its size while it is built, so the hosted panel receives an editor that already has
        // its dimensions.
        FixedEditor (juce::AudioProcessor& p, int w, int h) : juce::AudioProcessorEditor (p) { setSize (w, h); }
    };

    // An editor rig with a hand-driven clock and a plug-in to host, so the spacing of resizes can
    // be checked to the millisecond without sleeping.
    struct ResizeRig : edtest::EditorRig
    {
        // Milliseconds as the editor sees them. It moves only when a test adds to it, so two drags
        // without a step between them happen at the same instant.
        juce::uint32 clock = 1000;
        testenv::FakeProcessor plugin;
        ResizeRig() { editor->loopClock = [this] { return clock; }; }
        ~ResizeRig()
        {
            // The plug-in is a member of this derived rig and goes before the base's members do,
            // so the panel has to let go of the plug-in's editor here, while the plug-in is still
            // alive.
            editor->getHostedPanel().clearPluginEditor();
            // The dropped editor is deleted from a posted call; the plug-in must outlive it.
            EXPECT_TRUE (testenv::waitFor ([this] { return !quillotone::RetiredEditors::isRetiring (&plugin); }));
        }
        // Hands a 400 x 300 editor over to the panel and shows it docked, the state in which the
        // window's resizes are spaced out. A test that wants it floating calls setFloating
        // afterwards.
        void dockPluginEditor()
        {
            auto& panel = editor->getHostedPanel();
            panel.setPluginEditor (std::make_unique<FixedEditor> (plugin, 400, 300), "Fake");
            panel.setFloating (false);
            panel.setVisible (true);
        }
        juce::Point<int> size() const { return {editor->getWidth(), editor->getHeight()}; }
    };

    // A left-button event at p in c's own coordinates. Press and current position are the same, so
    // a handler that looked at the event alone would see no travel.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
    }

    // Looks through the editor's direct children and returns the first grip of that kind, or
    // nullptr. The editor keeps the grip; the caller must not delete it. Kind 0 is the corner, 1
    // the right edge, 2 the bottom edge.
    WindowGrip* findGrip (juce::Component& editor, int kind)
    {
        for (auto* child : editor.getChildren())
            if (auto* grip = dynamic_cast<WindowGrip*> (child); grip != nullptr && grip->getKind() == kind)
                return grip;
        return nullptr;
    }
} // namespace

TEST (WindowResize, EveryMoveAppliesAtOnceWithoutADockedPluginEditor)
{
    ResizeRig rig;
    auto& e = rig.e();
    ASSERT_EQ (rig.size(), juce::Point<int> (1400, 850));
    e.dragWindowResize (100, 50);
    EXPECT_EQ (rig.size(), juce::Point<int> (1400, 850)) << "no resize has begun";

    e.beginWindowResize();
    EXPECT_TRUE (e.isResizing());
    for (int step = 1; step <= 4; ++step)
    {
        // The offset counts from the size at beginWindowResize, not from the previous step: step 4
        // passes (40, 20) and gives 1440 x 870, where adding up all four steps would give 1500 x
        // 900.
        e.dragWindowResize (10 * step, 5 * step);
        EXPECT_EQ (rig.size(), juce::Point<int> (1400 + 10 * step, 850 + 5 * step)) << step;
        EXPECT_FALSE (e.isResizePending());
        EXPECT_FALSE (e.isDragFlushRunning());
    }
    // A floating plug-in editor does not slow the window down either.
    rig.dockPluginEditor();
    // The editor is still hosted, just no longer docked, so the next drag has to land at once
    // although the clock has not moved since the last one.
    e.getHostedPanel().setFloating (true);
    e.dragWindowResize (60, 30);
    EXPECT_EQ (rig.size(), juce::Point<int> (1460, 880));
    e.endWindowResize();
    EXPECT_FALSE (e.isResizing());
    e.dragWindowResize (90, 90);
    EXPECT_EQ (rig.size(), juce::Point<int> (1460, 880)) << "after the release nothing moves";
}

TEST (WindowResize, ADockedPluginEditorGetsOneSizePer25Ms)
{
    ResizeRig rig;
    auto& e = rig.e();
    rig.dockPluginEditor();
    e.beginWindowResize();
    // The first move of a resize is applied at once (nothing applied yet in this resize).
    e.dragWindowResize (10, 0);
    EXPECT_EQ (rig.size(), juce::Point<int> (1410, 850));
    // 10 ms after the applied size: waits, the timer set for the 15 ms left.
    rig.clock += 10;
    e.dragWindowResize (20, 0);
    EXPECT_EQ (rig.size(), juce::Point<int> (1410, 850));
    EXPECT_TRUE (e.isResizePending());
    ASSERT_TRUE (e.isDragFlushRunning());
    // 25 ms between sizes, less the 10 already gone.
    EXPECT_EQ (e.getDragFlushInterval(), 15);
    // 20 ms after it: the running timer is left alone.
    rig.clock += 10;
    e.dragWindowResize (30, 4);
    // Restarting the timer on each move would push the size back for as long as the pointer keeps
    // moving. Here it stays at 15, and only the waiting size is replaced, by 1400 + 30 and 850 +
    // 4.
    EXPECT_EQ (e.getDragFlushInterval(), 15);
    EXPECT_EQ (e.getPendingResizeSize(), juce::Point<int> (1430, 854));
    EXPECT_EQ (rig.size(), juce::Point<int> (1410, 850));
    // The timer brings in the last size.
    e.fireDragFlushForTests();
    // The 1420 of the earlier move is skipped: one size waits at a time and the newest wins.
    EXPECT_EQ (rig.size(), juce::Point<int> (1430, 854));
    EXPECT_FALSE (e.isResizePending());
    // 25 ms or more after the last applied size: at once again.
    rig.clock += 25;
    e.dragWindowResize (40, 4);
    EXPECT_EQ (rig.size(), juce::Point<int> (1440, 854));
    EXPECT_FALSE (e.isDragFlushRunning());
    // A waiting size lands at the release.
    rig.clock += 3;
    e.dragWindowResize (50, 4);
    EXPECT_TRUE (e.isDragFlushRunning());
    // The last size was applied 3 ms ago, which leaves 22 of the 25.
    EXPECT_EQ (e.getDragFlushInterval(), 22);
    // The release does not wait for those 22 ms. It applies the waiting size and stops the timer,
    // so no late resize follows the end of the drag.
    e.endWindowResize();
    EXPECT_EQ (rig.size(), juce::Point<int> (1450, 854));
    EXPECT_FALSE (e.isDragFlushRunning());
    EXPECT_FALSE (e.isResizing());
}

TEST (WindowResize, BackToTheCurrentSizeDropsTheWaitingOne)
{
    ResizeRig rig;
    auto& e = rig.e();
    rig.dockPluginEditor();
    e.beginWindowResize();
    // An offset of zero asks for the size the window already has, so nothing is applied and
    // nothing waits. It does not use up the free first move either: the next drag lands at once
    // with the clock unmoved.
    e.dragWindowResize (0, 0);
    EXPECT_FALSE (e.isResizePending());
    EXPECT_EQ (rig.size(), juce::Point<int> (1400, 850));
    e.dragWindowResize (10, 10); // applied (the first of the resize)
    rig.clock += 5;
    e.dragWindowResize (30, 20);
    ASSERT_TRUE (e.isDragFlushRunning());
    // The waiting 1430 x 870 has to be dropped together with its timer. If it stayed, the release
    // would make the window jump to a size the pointer has already left.
    e.dragWindowResize (10, 10); // back where the window is
    EXPECT_FALSE (e.isResizePending());
    EXPECT_FALSE (e.isDragFlushRunning());
    e.endWindowResize();
    EXPECT_EQ (rig.size(), juce::Point<int> (1410, 860)) << "nothing was applied after the return";
}

TEST (WindowResize, LimitsHoldAndTheMinimumWinsOverALowerMaximum)
{
    ResizeRig rig;
    auto& e = rig.e();
    auto* limits = e.getConstrainer();
    ASSERT_NE (limits, nullptr);
    const int minW = limits->getMinimumWidth(), minH = limits->getMinimumHeight();
    EXPECT_EQ (minW, 600);
    EXPECT_EQ (minH, 400);
    e.beginWindowResize();
    // 1400 - 5000 and 850 - 5000 are negative, so both axes stop at the minimum.
    e.dragWindowResize (-5000, -5000);
    EXPECT_EQ (rig.size(), juce::Point<int> (minW, minH));
    // Still the same resize, so this is 1400 + 9000 and 850 + 9000, measured from the starting
    // size and not from the minimum just reached. Both lie over the maximum.
    e.dragWindowResize (9000, 9000);
    EXPECT_EQ (rig.size(), juce::Point<int> (limits->getMaximumWidth(), limits->getMaximumHeight()));
    e.endWindowResize();
    // A maximum below the minimum: the minimum is what the window gets.
    limits->setMaximumWidth (minW - 100);
    limits->setMaximumHeight (minH - 100);
    e.beginWindowResize();
    e.dragWindowResize (500, 500);
    EXPECT_EQ (rig.size(), juce::Point<int> (minW, minH));
    e.endWindowResize();
}

TEST (WindowResize, GripsDriveTheResizeAndTheReleaseEndsIt)
{
    ResizeRig rig;
    auto& e = rig.e();
    auto* corner = findGrip (e, 0);
    ASSERT_NE (corner, nullptr);
    // Only the corner grip exists outside AU hosts; the edge grips are made here by kind.
    auto right = makeWindowGrip (e, 1), bottom = makeWindowGrip (e, 2);
    // The pointer's travel and the change in size it should cause.
    struct Case
    {
        int kind;
        juce::Point<int> move, grows;
    };
    // The edge grips take one axis each: the right one turns a travel of (25, 60) into (25, 0),
    // the bottom one (70, 15) into (0, 15).
    const Case cases[] = {{0, {40, 30}, {40, 30}}, {1, {25, 60}, {25, 0}}, {2, {70, 15}, {0, 15}}};
    for (const auto& c : cases)
    {
        WindowGrip* grip = c.kind == 0 ? corner : c.kind == 1 ? right.get() : bottom.get();
        // Read again for each grip, because the sizes add up from one case to the next.
        const auto before = rig.size();
        // Each grip measures the pointer's travel on the desktop.
        const juce::Point<int> start (300, 300);
        juce::Desktop::setMousePosition (start);
        // The pointer's new position may arrive late, so the press waits for it; a press before
        // that would measure the travel from the wrong start.
        ASSERT_TRUE (edtest::pumpUntil ([&] { return juce::Desktop::getMousePosition() == start; }));
        grip->mouseDown (mouseAt (*grip, {2.0f, 2.0f}));
        EXPECT_TRUE (e.isResizing());
        juce::Desktop::setMousePosition (start + c.move);
        ASSERT_TRUE (edtest::pumpUntil ([&] { return juce::Desktop::getMousePosition() == start + c.move; }));
        // The drag carries the same local point as the press, so the growth can come only from the
        // pointer's position on the desktop.
        grip->mouseDrag (mouseAt (*grip, {2.0f, 2.0f}));
        grip->mouseUp (mouseAt (*grip, {2.0f, 2.0f}));
        EXPECT_FALSE (e.isResizing()) << c.kind;
        EXPECT_EQ (rig.size(), before + c.grows) << c.kind;
    }
}

TEST (WindowResize, FullScreenStopsGripsAndTheDisplayClamp)
{
    edtest::Scale100 scale;
    FakeWindowing windowing;
    windowing.standalone = true;
    // The whole display first, then the part left for windows, 40 px less in height. The clamp is
    // checked against the second.
    windowing.display = PlatformWindowing::DisplayAreas {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    windowing.screen = {100, 80, 1300, 860};
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    juce::DocumentWindow window ("Quillotone", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    window.setResizable (true, false);
    // Non-owned, since the editor is a local of this test; the window must not delete it. The
    // content is taken out again at the end, before either is destroyed.
    window.setContentNonOwned (&editor, true);
    window.setBounds (100, 80, 1300, 860);

    // Windowed, the clamp keeps the editor inside the display with a margin.
    editor.setSize (1900, 1000);
    editor.clampWindowToDisplay();
    // The bound is 1904 x 1024, 16 px under the usable area on each axis.
    EXPECT_LE (editor.getWidth(), 1920 - 16);
    EXPECT_LE (editor.getHeight(), 1040 - 16);

    editor.toggleFullscreen();
    ASSERT_TRUE (editor.isFullscreenOn());
    // Taken once full screen is on, so both the drag and the clamp are compared with the
    // full-screen bounds.
    const auto full = editor.getBounds();
    editor.beginWindowResize();
    editor.dragWindowResize (-300, -200);
    editor.endWindowResize();
    EXPECT_EQ (editor.getBounds(), full);
    editor.clampWindowToDisplay();
    EXPECT_EQ (editor.getBounds(), full);
    editor.toggleFullscreen();
    window.clearContentComponent();
}

TEST (WindowLimits, FromTheDisplaysAndTheWantedSize)
{
    edtest::Scale100 scale;
    FakeWindowing windowing;
    windowing.standalone = true;
    windowing.setUserArea (1920, 1040); // a 1920 x 1080 display
    windowing.onDesktop = false;
    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    // Minimum width and height, then maximum width and height, the order of the expected arrays
    // below.
    auto limits = [&]
    {
        const auto* c = editor.getConstrainer();
        return std::array<int, 4> {c->getMinimumWidth(), c->getMinimumHeight(), c->getMaximumWidth(), c->getMaximumHeight()};
    };
    struct Case
    {
        const char* what;
        std::vector<juce::Rectangle<int>> displays;
        int wantedW, wantedH;
        std::array<int, 4> expected;
    };
    // The maximum on each axis is the largest of 2000 x 1200, the displays' union plus 64, and the
    // wanted size plus 200. Two displays side by side give 3840 + 64 = 3904, stacked ones 2160 +
    // 64 = 2224, and a wanted width of 3000 gives 3200. One display gives 1984 x 1144, so 2000 x
    // 1200 stands.
    const Case cases[] = {
        {"one display", {}, 0, 0, {600, 400, 2000, 1200}},
        {"wanted 3000 wide on one 1920 display", {}, 3000, 0, {600, 400, 3200, 1200}},
        {"wanted taller than the displays", {}, 0, 1500, {600, 400, 2000, 1700}},
        {"two displays side by side", {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, 0, 0, {600, 400, 3904, 1200}},
        {"a zero-width display adds nothing", {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}, {3840, 0, 0, 1080}}, 0, 0, {600, 400, 3904, 1200}},
        {"stacked displays", {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}}, 0, 0, {600, 400, 2000, 2224}},
    };
    for (const auto& c : cases)
    {
        windowing.displays = c.displays;
        // The limits are worked out on this call, so the displays have to be in place before it.
        editor.updateResizeLimits (c.wantedW, c.wantedH);
        EXPECT_EQ (limits(), c.expected) << c.what;
    }
    // A small display lowers the minimum to fit it, never under 320 x 240.
    windowing.displays.clear();
    windowing.setUserArea (500, 300);
    editor.updateResizeLimits (0, 0);
    // The width may use all 500 px, while the height gives up 40 of its 300. At 250 x 250 both
    // would fall under the floor, so 320 x 240 applies.
    EXPECT_EQ (limits()[0], 500);
    EXPECT_EQ (limits()[1], 260);
    windowing.setUserArea (250, 250);
    editor.updateResizeLimits (0, 0);
    EXPECT_EQ (limits()[0], 320);
    EXPECT_EQ (limits()[1], 240);

    auto& s = AppSettings::instance();
    // The row is 28 px times the scale, 35 at 125 % and 42 at 150 %, but does not shrink below 28:
    // 90 % would give about 25.
    for (auto [percent, row] : {std::pair {90, 28}, std::pair {100, 28}, std::pair {125, 35}, std::pair {150, 42}})
    {
        s.uiScale = s.uiScalePlugin = percent;
        EXPECT_EQ (editor.headerRowHeight(), row) << percent;
    }
}

TEST (WindowLimits, UnionSkipsDisplaysWithoutArea)
{
    using W = PlatformWindowing;
    EXPECT_TRUE (W::unionOfDisplays ({}).isEmpty());
    // Neither a zero width nor a negative height counts, and the skipped display's origin (10, 10)
    // must not show in the result.
    EXPECT_EQ (W::unionOfDisplays ({{0, 0, 0, 1080}, {10, 10, 1920, -5}}), juce::Rectangle<int>());
    // Spans x from -1920 to 2560, which is 4480 wide; the empty display in the middle is passed
    // over. The height is that of the taller display.
    EXPECT_EQ (W::unionOfDisplays ({{-1920, 0, 1920, 1080}, {0, 0, 0, 0}, {0, 0, 2560, 1440}}),
               juce::Rectangle<int> (-1920, 0, 4480, 1440));
}

TEST (WindowZOrder, AnUnpinnedFloatWindowStepsBehindTheEditorWhileThePointerIsThere)
{
    ResizeRig rig;
    auto& e = rig.e();
    auto& settings = AppSettings::instance();
    // The settings object is shared by the whole test program, so the pin is put back at the end.
    const bool pinned = settings.detachedSynthOnTop;
    auto& panel = e.getHostedPanel();
    auto& w = rig.windowing;
    // Only the addresses matter: they serve as the native window handles, and the numbers just
    // tell them apart for a reader.
    int editorWindow = 1, floatWindow = 2; // the editor's window and the floating window's own
    w.nativeWindows[&e] = &editorWindow;
    rig.dockPluginEditor();
    auto* listener = e.getZOrderListener();
    ASSERT_NE (listener, nullptr);
    auto& roll = e.getPianoRoll();
    const juce::Component* window = nullptr;
    // Returns the z-order calls since the last look and empties the list, so each check sees only
    // its own step. A call for a window other than the expected one gets a question mark and fails
    // the comparison.
    auto calls = [&]
    {
        juce::String out;
        for (const auto& c : w.zCalls)
            out << c.what << (c.window == window ? "" : "?") << " ";
        w.zCalls.clear();
        return out.trim();
    };
    // Reports whether the enter lowered the float window. It has to look before the exit, which
    // raises the window again and clears the flag.
    auto enterAndLeave = [&]
    {
        listener->mouseEnter (mouseAt (roll, {10.0f, 10.0f}));
        const bool lowered = panel.isFloatRaisePending();
        listener->mouseExit (mouseAt (roll, {10.0f, 10.0f}));
        return lowered;
    };

    settings.detachedSynthOnTop = false;
    EXPECT_FALSE (enterAndLeave()) << "docked: never touched";
    EXPECT_EQ (calls(), "");

    panel.setFloating (true);
    // The float window is known only after setFloating, and it needs its handle registered before
    // the pointer enters.
    window = panel.getFloatWindow();
    ASSERT_NE (window, nullptr);
    w.nativeWindows[window] = &floatWindow;
    w.ownWindows.push_back (window);
    listener->mouseEnter (mouseAt (roll, {10.0f, 10.0f}));
    EXPECT_TRUE (panel.isFloatRaisePending());
    listener->mouseEnter (mouseAt (roll, {20.0f, 10.0f})); // once lowered, entering another child does nothing
    EXPECT_EQ (calls(), "behind");
    listener->mouseExit (mouseAt (roll, {20.0f, 10.0f}));
    EXPECT_FALSE (panel.isFloatRaisePending());
    EXPECT_EQ (calls(), "front");

    // Pinned: the window stays where it is.
    settings.detachedSynthOnTop = true;
    EXPECT_FALSE (enterAndLeave());
    settings.detachedSynthOnTop = false;
    EXPECT_EQ (calls(), "");
    // A modal component open.
    juce::Component modal;
    // An open modal stops the lowering as a pin does, so the float window is left where it is.
    modal.enterModalState (false);
    EXPECT_FALSE (enterAndLeave());
    EXPECT_EQ (calls(), "");
    // Lowered, then a modal opens: the pointer leaving does not lift it.
    modal.exitModalState (0);
    listener->mouseEnter (mouseAt (roll, {10.0f, 10.0f}));
    modal.enterModalState (false);
    listener->mouseExit (mouseAt (roll, {10.0f, 10.0f}));
    // The raise is still owed and not forgotten, so the next exit without a modal brings the
    // window to the front.
    EXPECT_TRUE (panel.isFloatRaisePending());
    modal.exitModalState (0);
    EXPECT_EQ (calls(), "behind");
    listener->mouseExit (mouseAt (roll, {10.0f, 10.0f}));
    EXPECT_EQ (calls(), "front");
    // Docked again: nothing moves.
    panel.setFloating (false);
    // With no expected window left, a call on any real one would show up with a question mark.
    window = nullptr;
    EXPECT_FALSE (enterAndLeave());
    EXPECT_EQ (calls(), "");
    settings.detachedSynthOnTop = pinned;
}

TEST (WindowZOrder, ChildWindowsOfTheFakeTree)
{
    ResizeRig rig;
    auto& w = rig.windowing;
    juce::Component panel;
    int top = 1, plugin = 2, offCorner = 3, inner = 4;
    // The panel's top left corner on screen is (200, 100), the point a child window has to match.
    w.screen = {200, 100, 400, 300};
    w.nativeWindows[&panel] = &top;
    // A window 5 px off the corner comes first in the tree; the one within 4 px is the answer.
    w.descendants[&top] = {{&offCorner, {205, 100}}, {&plugin, {203, 96}}, {&inner, {203, 96}}};
    // Makes inner a grandchild of the top window. It shares the plug-in window's position but
    // comes later in the tree, so the search settles on the plug-in window at 3 and 4 px off, the
    // 4 still being within range.
    w.parents[&inner] = &plugin;
    w.parents[&plugin] = &top;
    auto& windowing = PlatformWindowing::get();
    EXPECT_EQ (windowing.findChildWindowAt (panel), &plugin);
    windowing.raiseChildWindowAt (panel);
    ASSERT_EQ (w.raised.size(), 1u);
    EXPECT_EQ (w.raised[0], &plugin);
    // The focus sits in the grandchild and not in the found window itself, so the answer has to
    // come from walking up the parents: inner, then plugin.
    w.focusWindow = &inner;
    EXPECT_TRUE (windowing.isFocusInChildWindowAt (panel));
    w.focusWindow = &offCorner;
    EXPECT_FALSE (windowing.isFocusInChildWindowAt (panel));
    w.descendants[&top] = {{&offCorner, {205, 100}}, {&plugin, {200, 105}}};
    EXPECT_EQ (windowing.findChildWindowAt (panel), nullptr) << "5 px off in y";
    w.nativeWindows.clear();
    EXPECT_EQ (windowing.findChildWindowAt (panel), nullptr) << "no window of its own";
}

// The design panel's and the preferences' "UI Scale" choice on the editor: the settings take the
// scale in every case; the editor's size follows the ratio within the new minimum and 2000 x 1200,
// 8 pixels inside the display, unless its size lock answers true or the window is full screen; the
// scale already chosen changes nothing.
TEST (WindowResize, AnInterfaceScaleResizesTheEditorByTheRatioUnlessLockedOrFullScreen)
{
    // The scale change, the editor's size before it, the usable display area, the two conditions
    // that keep the size, and the size expected afterwards.
    struct Case
    {
        const char* what;
        int from, to, width, height, displayW, displayH;
        bool locked, fullscreen;
        int expectW, expectH;
    };
    // 850 x 1.25 = 1062 is cut to 1040 - 16 = 1024. 1400 x 900 at 1.5 would be 2100 x 1350 and
    // stops at 2000 x 1200. 500 x 350 at 0.75 would be 375 x 262, under the new minimum of 600 x
    // 400 times 0.75, which is 450 x 300.
    const Case cases[] = {
        {"by the ratio", 100, 125, 1000, 600, 1920, 1040, false, false, 1250, 750},
        {"kept 8 pixels inside the display", 100, 125, 1400, 850, 1920, 1040, false, false, 1750, 1024},
        {"at most 2000 x 1200 on a large display", 100, 150, 1400, 900, 2560, 1400, false, false, 2000, 1200},
        {"smaller, not below the new minimum", 100, 75, 500, 350, 1920, 1040, false, false, 450, 300},
        {"locked: the scale only", 100, 150, 1000, 600, 1920, 1040, true, false, 1000, 600},
        {"full screen: the scale only", 100, 150, 1000, 600, 1920, 1040, false, true, 1000, 600},
        {"the scale already chosen", 125, 125, 1000, 600, 1920, 1040, false, false, 1000, 600},
    };
    auto& settings = AppSettings::instance();
    const int scaleBefore = settings.uiScale;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ResizeRig rig;
        rig.windowing.setUserArea (c.displayW, c.displayH);
        auto& e = rig.e();
        // Written straight into the settings, so the starting scale is in place without a resize
        // of its own. The size is set after it, and the flag is cleared to show whether the choice
        // below sets it.
        settings.uiScale = c.from;
        settings.uiScaleChosen = false;
        e.setSize (c.width, c.height);
        const bool locked = c.locked;
        e.sizeLocked = [locked] { return locked; };
        const bool fullscreen = c.fullscreen;
        e.getPianoRoll().getHooks().isFullscreenQuery = [fullscreen] { return fullscreen; };
        auto ctx = e.getPianoRoll().context();
        auto env = quillotone::preferencesEnvironment (ctx);
        quillotone::prefs::chooseUiScale (env, c.to);
        EXPECT_EQ (settings.uiScale, c.to);
        // Choosing 125 at 125 leaves the flag false, so picking the current scale does not count
        // as a choice.
        EXPECT_EQ (settings.uiScaleChosen, c.from != c.to) << "stored as the user's own choice";
        EXPECT_EQ (rig.size(), juce::Point<int> (c.expectW, c.expectH));
    }
    settings.uiScale = scaleBefore;
}
