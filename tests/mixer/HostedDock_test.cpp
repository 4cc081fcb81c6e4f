// The hosted panel's docked editor with a fake plug-in editor and the windowing fake: placement,
// the dock fit with its refusals and answers, the hosting rule, native-child hosting, and the
// title strip painted into an image and pressed with synthesized mouse events.
#include "mixer/Breadcrumbs.h"
#include "mixer/HostedPluginEditor.h"
#include "settings/AppSettings.h"

#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "support/ComponentPictures.h"
#include "support/FakeProcessor.h"
#include "support/RetiredEditorsGone.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

namespace
{
    // A plug-in editor whose answers to being sized the test decides.
    struct FakeEditor : juce::AudioProcessorEditor
    {
        // setSize() already calls this class's resized() from here, so `resizes` is not 0 in a new
        // editor. Compare it with a value read beforehand.
        FakeEditor (juce::AudioProcessor& p, int w, int h, bool resizable) : juce::AudioProcessorEditor (p)
        {
            setSize (w, h);
            if (resizable)
                setResizeLimits (10, 10, 5000, 5000);
        }
        // JUCE expects the processor to be told before the base destructor runs. The processor
        // must therefore outlive the editor, which the fixture's TearDown() sees to.
        ~FakeEditor() override { processor.editorBeingDeleted (this); }
        void resized() override
        {
            ++resizes;
            // A refusing editor answers a new size by setting `kept` from inside resized(). That
            // calls resized() again, and `snapping` stops the second call from answering in turn.
            // One refused size thus adds two to `resizes`.
            if (refuse && !snapping)
            {
                const juce::ScopedValueSetter<bool> s (snapping, true);
                setSize (kept.x, kept.y);
            }
        }
        bool refuse = false, snapping = false;
        // Stays 0 x 0 until a test sets it, so it has to be given together with `refuse` before
        // the next resize.
        juce::Point<int> kept;
        int resizes = 0;
    };

    juce::Point<int> sizeOf (const juce::Component& c) { return {c.getWidth(), c.getHeight()}; }

    // The point also serves as the event's mouse-down position, so an event's own drag distance is
    // zero. A drag made of these events moves something only because the panel remembers where the
    // press was.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
    }

    struct Dock : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        testenv::FakeProcessor processor;
        // Declared after the windowing fake and the processor, so it is destroyed before both.
        HostedPluginEditor panel;
        // The panel reads its time from here through the clock callback, so for it time passes
        // only where a test adds to this.
        juce::uint32 time = 100000;
        bool buttonHeld = false;
        // Read while the fixture is built, before SetUp() overwrites the setting. The settings
        // object is shared by the whole program, so TearDown() has to put the value back.
        int mode = AppSettings::instance().pluginHostingMode;
        juce::int64 logStart = 0;

        void SetUp() override
        {
            // Mode 1 embeds the editor as a child component whatever the plug-in is called. The
            // native-child test sets 2 after this.
            AppSettings::instance().pluginHostingMode = 1;
            panel.clock = [this] { return time; };
            panel.isMouseButtonDown = [this] { return buttonHeld; };
            logStart = mixertest::breadcrumbLength();
        }
        void TearDown() override
        {
            // The editors made of the fixture's processor go before it.
            panel.destroyFloatWindow();
            panel.clearPluginEditor();
            // Clearing only retires an editor and its deletion comes later. ~FakeEditor() still
            // calls the processor, so the wait must end before the fixture's members go.
            EXPECT_TRUE (testenv::waitForRetiredEditorsGone());
            AppSettings::instance().pluginHostingMode = mode;
        }

        // The panel owns the editor, so the reference is good only until the next give(), a
        // clearPluginEditor() or a detach. The editor still has its own size on return; the fit
        // comes with the next tick().
        FakeEditor& give (int w, int h, bool resizable, const juce::String& name = "Fake Synth")
        {
            auto editor = std::make_unique<FakeEditor> (processor, w, h, resizable);
            auto& ref = *editor;
            panel.setPluginEditor (std::move (editor), name);
            return ref;
        }
        juce::StringArray dockLines() const
        {
            // Holds every matching line since SetUp(), so the counts add up over all the editors
            // given in one test.
            return mixertest::breadcrumbsSince (logStart, "dock fit: ");
        }
    };
} // namespace

// The frame adds 5 px left and right, 32 above and 5 below. A 1000 x 500 editor scaled to 800 x
// 400 has a frame of 810 x 437, which is centred in 822 x 649 at (6, 106); the editor then sits at
// (11, 138). The fixed editor's frame is 1010 wide, so centring would give x = -94, and this is
// held at 0.
TEST_F (Dock, AResizableEditorIsScaledIntoTheAreaAndCentred)
{
    struct Case
    {
        juce::Point<int> natural, area;
        bool resizable;
        juce::Point<int> size, editorAt, frameAt;
    };
    const Case cases[] = {
        {{1000, 500}, {822, 649}, true, {800, 400}, {11, 138}, {6, 106}},
        {{400, 300}, {822, 649}, true, {400, 300}, {211, 188}, {206, 156}}, // never grown past its natural size
        {{1000, 500}, {822, 649}, false, {1000, 500}, {5, 88}, {0, 56}}, // fixed: as it is, its left edge shown
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.natural.toString() + " resizable " + juce::String ((int) c.resizable));
        // The insets take 30 px off the width and 28 off the height, at the right and the bottom:
        // the expected positions count from the panel's own origin.
        panel.setBounds (0, 0, c.area.x + 30, c.area.y + 28);
        panel.setInsets (28, 30);
        ASSERT_EQ (panel.getAvailableArea().getWidth(), c.area.x);
        auto& editor = give (c.natural.x, c.natural.y, c.resizable);
        panel.tick();
        EXPECT_EQ (sizeOf (editor), c.size);
        EXPECT_EQ (editor.getPosition(), c.editorAt);
        EXPECT_EQ (HostedPluginEditor::frameAround (editor.getBounds()).getPosition(), c.frameAt);
        // A fit that works leaves no line; only refusals and answers are logged.
        EXPECT_TRUE (dockLines().isEmpty());
    }
}

TEST_F (Dock, TooSmallAnAreaRetriesEachTickUntilThePanelGrows)
{
    panel.setBounds (0, 0, 221, 198);
    auto& editor = give (1000, 500, true);
    for (int i = 0; i < 3; ++i)
    {
        panel.tick();
        // The fit stays pending instead of being given up, so a later tick can do it without the
        // editor being set again.
        EXPECT_TRUE (panel.isFitPending());
        EXPECT_EQ (sizeOf (editor), juce::Point<int> (1000, 500));
    }
    // A held button (the user dragging the window's edge) holds the fit back too.
    panel.setBounds (0, 0, 822, 649);
    // Pressed after the panel has grown, so the button is now the only thing that holds the fit
    // back.
    buttonHeld = true;
    panel.tick();
    EXPECT_EQ (sizeOf (editor), juce::Point<int> (1000, 500));
    buttonHeld = false;
    panel.tick();
    EXPECT_EQ (sizeOf (editor), juce::Point<int> (800, 400));
    EXPECT_FALSE (panel.isFitPending());
}

TEST_F (Dock, AMinimumLargerThanTheFitKeepsTheSizeAndARefusalIsPutBackAndLogged)
{
    panel.setBounds (0, 0, 822, 649);
    {
        auto& editor = give (1000, 500, true);
        // The fit would be 800 x 400, below this minimum. The current 1000 x 500 is within the
        // limits, so the call itself changes no size.
        editor.setResizeLimits (900, 450, 5000, 5000);
        const int before = editor.resizes;
        panel.tick();
        EXPECT_EQ (sizeOf (editor), juce::Point<int> (1000, 500));
        EXPECT_EQ (editor.resizes, before) << "not even tried";
        EXPECT_TRUE (dockLines().isEmpty());
    }
    {
        auto& editor = give (1000, 500, true, "Stubborn");
        // Set after the constructor has given the editor its size and before the tick that tries
        // the fit; the size it is asked to take is the only one it refuses.
        editor.refuse = true;
        editor.kept = {1000, 500};
        panel.tick();
        EXPECT_EQ (sizeOf (editor), juce::Point<int> (1000, 500));
        EXPECT_TRUE (panel.isCropped());
        // The line names the size that was asked for, not the one the editor kept.
        EXPECT_EQ (dockLines(), juce::StringArray ("dock fit: Stubborn refused 800x400"));
        // Once per fit: the next tick does not try again until something changes.
        panel.tick();
        EXPECT_EQ (dockLines().size(), 1);
    }
}

TEST_F (Dock, AnAnswerTooLargeIsRestoredOnceAndALaterChangeIsThePluginsOwn)
{
    panel.setBounds (0, 0, 822, 649);
    auto& editor = give (1000, 500, true, "Answering Synth");
    panel.tick();
    ASSERT_EQ (sizeOf (editor), juce::Point<int> (800, 400));
    time += 150;
    // Even at 920 x 490 the editor is wider than the 822 px area. The panel goes back to the
    // natural 1000 x 500, not to the fitted 800 x 400, and does so before setSize() returns.
    editor.setSize (920, 490); // the plug-in's answer, inside the answer window
    EXPECT_EQ (sizeOf (editor), juce::Point<int> (1000, 500));
    EXPECT_EQ (dockLines(), juce::StringArray ("dock fit: plugin answered 920x490 - restored 1000x500"));
    time += 100;
    // This comes 250 ms after the fit. The one restore is used up, so the size stands although it
    // is too large as well.
    editor.setSize (930, 495);
    EXPECT_EQ (sizeOf (editor), juce::Point<int> (930, 495)) << "restored once per fit";
    EXPECT_EQ (dockLines().size(), 1);

    // Long after the fit the plug-in sizes itself: that is the size to fit from, and it is kept.
    time += 2000;
    // By now 2250 ms have passed since the fit, so this is no answer to it. The size becomes the
    // natural one and is stored under the plug-in's name.
    editor.setSize (600, 450);
    EXPECT_EQ (panel.getNaturalSize(), juce::Point<int> (600, 450));
    auto* state = getPluginWindowState (AppSettings::instance(), "Answering Synth", false).getDynamicObject();
    ASSERT_NE (state, nullptr);
    EXPECT_EQ ((int) state->getProperty ("w"), 600);
    EXPECT_EQ ((int) state->getProperty ("h"), 450);
    // The next editor of that plug-in starts from the kept size.
    auto& next = give (1000, 500, true, "Answering Synth");
    // The new editor was built at 1000 x 500, but the stored size counts. It fits the area
    // unscaled, so the tick sets exactly 600 x 450.
    EXPECT_EQ (panel.getNaturalSize(), juce::Point<int> (600, 450));
    panel.tick();
    EXPECT_EQ (sizeOf (next), juce::Point<int> (600, 450));
}

TEST_F (Dock, AUserDraggedEditorKeepsItsOffsetOnResizeAndANewOneIsCentred)
{
    panel.setBounds (0, 0, 822, 649);
    auto& editor = give (400, 300, true);
    panel.tick();
    // The offset is that of the frame: ((822 - 410) / 2, (649 - 337) / 2) = (206, 156).
    const auto centred = panel.getPanOffset();
    auto image = testenv::paintInto (panel); // lays out the title strip
    const auto grab = panel.getTitleStrip().strip.getTopLeft() + juce::Point<float> (60.0f, 10.0f);
    // The grab point has to lie left of the first button, or the press would work the button
    // instead of starting a drag.
    ASSERT_LT (grab.x, panel.getTitleStrip().buttons[HostedPluginEditor::tierBadge].getX());
    panel.mouseDown (mouseAt (panel, grab));
    panel.mouseDrag (mouseAt (panel, grab + juce::Point<float> (-150.0f, -100.0f)));
    panel.mouseUp (mouseAt (panel, grab + juce::Point<float> (-150.0f, -100.0f)));
    EXPECT_TRUE (panel.isUserMoved());
    // The drag leaves the offset at (56, 56). The editor itself is 5 px further right and 32
    // further down, inside its frame.
    EXPECT_EQ (panel.getPanOffset(), centred - juce::Point<int> (150, 100));
    EXPECT_EQ (editor.getPosition(), panel.getPanOffset() + juce::Point<int> (5, 32));

    // The window shrinks: the offset stays, clamped to the smaller area.
    panel.setSize (500, 420);
    panel.tick();
    const auto a = panel.getAvailableArea();
    const auto offset = panel.getPanOffset();
    // The limits are now 500 - 400 - 10 = 90 and 420 - 300 - 37 = 83. An offset of 56 is below
    // both, so nothing is clamped and the dragged place survives the resize.
    EXPECT_EQ (offset.x, juce::jmin (centred.x - 150, a.getWidth() - editor.getWidth() - 10));
    EXPECT_EQ (offset.y, juce::jmin (centred.y - 100, a.getHeight() - editor.getHeight() - 37));

    // Dragged past the edge: held at it.
    panel.mouseDown (mouseAt (panel, panel.getTitleStrip().strip.getTopLeft() + juce::Point<float> (60.0f, 10.0f)));
    panel.mouseDrag (mouseAt (panel, {-900.0f, -900.0f}));
    panel.mouseUp (mouseAt (panel, {-900.0f, -900.0f}));
    EXPECT_EQ (panel.getPanOffset(), juce::Point<int> (0, 0));

    // A new editor forgets the drag. It is centred in 500 x 420 at (45, 41); the jmax in the check
    // below keeps at least 6 px above the frame.
    give (400, 300, true);
    panel.tick();
    EXPECT_FALSE (panel.isUserMoved());
    EXPECT_EQ (panel.getPanOffset(), juce::Point<int> ((a.getWidth() - 410) / 2, juce::jmax (6, (a.getHeight() - 337) / 2)));
    juce::ignoreUnused (image);
}

TEST (HostingRule, NativeByNameUnderModeZeroEmbeddedUnderOneNativeForAllUnderTwo)
{
    struct Case
    {
        const char* name;
        int mode;
        bool native;
    };
    // Under mode 0 the case of the name does not matter and the known word may stand anywhere in
    // it, as in "The Trilian Bass". Modes 1 and 2 do not look at the name, and an empty name is
    // never native under mode 0.
    const Case cases[] = {
        {"Kontakt 7", 0, true},  {"FM8", 0, true},       {"OMNISPHERE", 0, true}, {"The Trilian Bass", 0, true},
        {"Test MPE Sine", 0, false}, {"Kontakt 7", 1, false}, {"Test MPE Sine", 2, true}, {"", 0, false},
        {"fm8", 7, true}, // an unknown mode decides by name
    };
    for (const auto& c : cases)
        EXPECT_EQ (HostedPluginEditor::usesNativeWindowHosting (c.name, c.mode), c.native) << c.name << " mode " << c.mode;
}

TEST_F (Dock, ANativeChildIsAttachedToTheTopLevelWindowShownHiddenAndFollowsANewWindow)
{
    // Has to be set before give(), since "Fake Synth" would not be hosted natively by its name.
    AppSettings::instance().pluginHostingMode = 2;
    panel.setBounds (0, 0, 822, 649);
    panel.setVisible (true);
    // Not on a window yet: the attachment waits.
    auto& editor = give (640, 480, false);
    EXPECT_FALSE (panel.isNativeChild());
    EXPECT_TRUE (windowing.childCalls.empty());
    EXPECT_EQ (editor.getParentComponent(), nullptr) << "never a child component";
    // Only the addresses of these two count; they serve as two different window handles.
    int top = 0, second = 0;
    windowing.nativeWindows[&panel] = &top;
    // Attaching is part of the tick's upkeep, so an editor given before the panel has a window is
    // picked up as soon as there is one.
    panel.tick();
    ASSERT_TRUE (panel.isNativeChild());
    EXPECT_EQ (windowing.childParents[&editor], (void*) &top);
    EXPECT_EQ (panel.getNativeChildParent(), (void*) &top);
    EXPECT_EQ (editor.getPosition(), panel.getDockedEditorBounds().getPosition());

    // Emptied so that the comparison below sees nothing but the calls made by hideForModal().
    windowing.childCalls.clear();
    panel.hideForModal();
    EXPECT_EQ (windowing.childCalls, std::vector<juce::String> ({"hide"}));
    panel.tick();
    EXPECT_FALSE (editor.isVisible()) << "the upkeep leaves a hidden editor alone";
    // Back after the modal only as far as the panel shows (this one is on no screen).
    panel.showAfterModal();
    EXPECT_FALSE (panel.isHiddenForModal());
    EXPECT_EQ (windowing.childCalls.back(), panel.isShowing() ? "show" : "hide");

    // The program's window made anew: the editor goes with it.
    windowing.nativeWindows[&panel] = &second;
    // The tick compares the window handle with the one it attached to, and a different one is
    // enough to move the editor over.
    panel.tick();
    EXPECT_EQ (windowing.childParents[&editor], (void*) &second);
    panel.clearPluginEditor();
    EXPECT_EQ (windowing.childCalls.back(), "detach");
    EXPECT_FALSE (panel.isNativeChild());
}

TEST_F (Dock, AnEditorThatDeletesItselfLeavesTheBrowser)
{
    panel.setBounds (0, 0, 822, 649);
    auto* editor = &give (640, 480, true);
    ASSERT_TRUE (panel.hasPluginEditor());
    // The panel owns this editor but does not delete it here. It has to let go of its pointer when
    // the editor dies, or it would delete it a second time.
    delete editor; // as a plug-in that closes its own view
    EXPECT_FALSE (panel.hasPluginEditor());
    EXPECT_TRUE (panel.isBrowserShown());
    // Nothing is checked after this: the tick just must not touch the editor that is gone.
    panel.tick();
}

//==================================================================================================
struct TitleStrip : Dock
{
    // All callbacks write to one list, so the tests check their order as well as that they came.
    std::vector<juce::String> calls;
    void SetUp() override
    {
        // Dock's SetUp() has to be called by hand because this one overrides it; without it the
        // panel has no test clock and the hosting mode is not set.
        Dock::SetUp();
        panel.onCloseSynth = [this] { calls.push_back ("close"); };
        panel.onMpeGuide = [this] { calls.push_back ("guide"); };
        panel.onMpeCheck = [this] { calls.push_back ("check"); };
        panel.onFitWindow = [this] { calls.push_back ("fit"); };
        panel.onDragResizeStart = [this] { calls.push_back ("grip start"); };
        panel.onDragResizeMove = [this] (int dx, int dy) { calls.push_back ("grip " + juce::String (dx) + "," + juce::String (dy)); };
        panel.onDragResizeEnd = [this] { calls.push_back ("grip end"); };
        panel.onSpaceTargetChanged = [this] { calls.push_back ("space"); };
    }
    // The area is taken by value: callers pass one out of the panel's live layout, which the press
    // may change before the release is sent.
    void press (juce::Rectangle<float> r)
    {
        ASSERT_FALSE (r.isEmpty());
        panel.mouseDown (mouseAt (panel, r.getCentre()));
        panel.mouseUp (mouseAt (panel, r.getCentre()));
    }
    juce::String tooltipOver (juce::Rectangle<float> r)
    {
        // The tooltip depends on what the last mouse move hovered over, so the move has to come
        // first.
        panel.mouseMove (mouseAt (panel, r.getCentre()));
        return panel.getTooltip();
    }
};

TEST_F (TitleStrip, EveryButtonReachesItsCallbackAndTheCroppedOnesAppearWhenCropped)
{
    panel.setBounds (0, 0, 900, 700);
    give (500, 400, true);
    panel.tick();
    auto image = testenv::paintInto (panel);
    testenv::savePng (image, "docked-frame.png");
    // A reference to the panel's own layout, not a copy. After each later tick and paint the same
    // `t` describes the new editor.
    const auto& t = panel.getTitleStrip();
    using B = HostedPluginEditor;
    EXPECT_FALSE (t.cropped);
    EXPECT_TRUE (t.buttons[B::floatTextButton].isEmpty());
    EXPECT_TRUE (t.buttons[B::fitWindowButton].isEmpty());
    press (t.buttons[B::tierBadge]);
    press (t.buttons[B::checkMpeButton]);
    press (t.buttons[B::resetSizeButton]);
    // The setting is shared with other tests, so the value is kept here and put back once the
    // toggle has been checked.
    const bool spaceBefore = AppSettings::instance().synthSpaceLock;
    press (t.buttons[B::spaceToggle]);
    EXPECT_NE (AppSettings::instance().synthSpaceLock, spaceBefore);
    AppSettings::instance().synthSpaceLock = spaceBefore;
    press (t.closeButton);
    EXPECT_TRUE (testenv::waitFor ([&] { return !calls.empty() && calls.back() == "close"; })) << "posted, after the press";
    // The reset-size button reports through the same callback as "Fit window", hence the "fit" in
    // third place.
    EXPECT_EQ (calls, std::vector<juce::String> ({"guide", "check", "fit", "space", "close"}));
    EXPECT_EQ (tooltipOver (t.buttons[B::resizeGrip]), "Drag to resize the window");
    EXPECT_EQ (panel.getHoveredIndex(), (int) B::resizeGrip);
    EXPECT_EQ (tooltipOver (t.buttons[B::checkMpeButton]), "");

    // The grip reports the drag from the press, in screen pixels.
    calls.clear();
    const auto grip = t.buttons[B::resizeGrip].getCentre();
    panel.mouseDown (mouseAt (panel, grip));
    panel.mouseDrag (mouseAt (panel, grip + juce::Point<float> (30.0f, 12.0f)));
    panel.mouseUp (mouseAt (panel, grip + juce::Point<float> (30.0f, 12.0f)));
    EXPECT_EQ (calls, std::vector<juce::String> ({"grip start", "grip 30,12", "grip end"}));

    // Float: posted, and the panel floats.
    press (t.floatButton);
    EXPECT_TRUE (testenv::waitFor ([&] { return panel.isFloating(); }));
    panel.setFloating (false);

    // A fixed editor larger than the panel: cropped, with "Fit window" and "Float".
    calls.clear();
    // At 1200 x 900 in a panel of 900 x 700 a fixed editor can't be scaled, so it is cropped. The
    // tick places it and the paint lays out the strip that `t` then shows.
    give (1200, 900, false);
    panel.tick();
    image = testenv::paintInto (panel);
    testenv::savePng (image, "docked-frame-cropped.png");
    EXPECT_TRUE (t.cropped);
    EXPECT_TRUE (t.buttons[B::resetSizeButton].isEmpty());
    EXPECT_TRUE (t.buttons[B::spaceToggle].isEmpty());
    EXPECT_EQ (tooltipOver (t.buttons[B::floatTextButton]), "The synth is bigger than this panel: open it in its own window");
    EXPECT_EQ (tooltipOver (t.buttons[B::fitWindowButton]), "The synth is bigger than this panel: make Quillotone's window fit it");
    press (t.buttons[B::fitWindowButton]);
    EXPECT_EQ (calls, std::vector<juce::String> ({"fit"}));
    press (t.buttons[B::floatTextButton]);
    EXPECT_TRUE (testenv::waitFor ([&] { return panel.isFloating(); }));
    panel.setFloating (false);
    // This fixture sets no createPluginEditor, so neither floating nor docking back can make a new
    // editor. The next part has to give one itself.
    EXPECT_FALSE (panel.hasPluginEditor()) << "the docked editor went with the detach, and no new one was made";

    // A title-strip drag pans the cropped editor sideways.
    give (1200, 900, false);
    panel.tick();
    testenv::paintInto (panel);
    // The cropped frame starts with its left edge at 0, as in the fixed case above, so the drag
    // takes the offset to -120. A frame that fits is never moved below 0.
    const auto before = panel.getPanOffset();
    const auto grab = t.strip.getTopLeft() + juce::Point<float> (8.0f, 16.0f);
    panel.mouseDown (mouseAt (panel, grab));
    panel.mouseDrag (mouseAt (panel, grab + juce::Point<float> (-120.0f, 0.0f)));
    panel.mouseUp (mouseAt (panel, grab + juce::Point<float> (-120.0f, 0.0f)));
    EXPECT_EQ (panel.getPanOffset().x, before.x - 120);
}

TEST_F (TitleStrip, WithoutAGripCallbackTheFloatButtonSitsBesideClose)
{
    // Cleared before the first paint, because the layout leaves the grip out when nobody listens
    // to it.
    panel.onDragResizeMove = nullptr;
    panel.setBounds (0, 0, 900, 700);
    give (500, 400, true);
    panel.tick();
    testenv::paintInto (panel);
    const auto& t = panel.getTitleStrip();
    EXPECT_TRUE (t.buttons[HostedPluginEditor::resizeGrip].isEmpty());
    // With the grip gone, the float button moves up to 4 px from the close button.
    EXPECT_FLOAT_EQ (t.floatButton.getRight(), t.closeButton.getX() - 4.0f);
    // The badge's colour follows the tier.
    for (const int tier : {0, 2})
    {
        // The tier is a plain field that is read while painting, so each value needs a paint of
        // its own.
        panel.synthTier = tier;
        const auto image = testenv::paintInto (panel);
        const auto b = t.buttons[HostedPluginEditor::tierBadge];
        // Samples 1.6 px below the badge's top edge, on its outline and clear of the text in the
        // middle. Red outweighs green there for tier 2 but not for tier 0.
        const auto ring = image.getPixelAt ((int) b.getCentreX(), (int) (b.getY() + 1.6f));
        EXPECT_EQ (ring.getRed() > ring.getGreen(), tier == 2) << "tier " << tier;
    }
}
