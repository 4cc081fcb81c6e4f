// The hosted editor detached into a window of its own and docked back, with fake editors, the test
// plug-ins' "storm" editor and the windowing fake (the window stays off the screen): where the
// window goes, what it holds, the size rule of its constrainer, the scale follow, the hug's storm
// guard on a driven clock, the "Synth Detached" card and the loading placeholder.
#include "mixer/Breadcrumbs.h"
#include "mixer/HostedPluginEditor.h"
#include "mixer/RetiredEditors.h"
#include "plugins/TestEditors.h"
#include "settings/AppSettings.h"

#include "editor/FakeWindowing.h"
#include "editor/Scale100.h"
#include "support/ComponentPictures.h"
#include "support/FakeProcessor.h"
#include "support/RetiredEditorsGone.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    struct FakeEditor : juce::AudioProcessorEditor
    {
        FakeEditor (juce::AudioProcessor& p, int w, int h, bool resizable, double aspect = 0.0) : juce::AudioProcessorEditor (p)
        {
            setSize (w, h);
            if (resizable)
                setResizeLimits (10, 10, 5000, 5000);
            if (aspect > 0.0)
                getConstrainer()->setFixedAspectRatio (aspect);
        }
        ~FakeEditor() override { processor.editorBeingDeleted (this); }
    };

    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
    }

    void click (juce::Component& c, juce::Rectangle<float> r)
    {
        ASSERT_FALSE (r.isEmpty());
        c.mouseDown (mouseAt (c, r.getCentre()));
        c.mouseUp (mouseAt (c, r.getCentre()));
    }

    // A window manager whose size rule disagrees with the plug-in's: it keeps window widths even.
    // Each size the hug gives the window (the editor's odd-stepped answer) is rounded, so the
    // editor is handed a size it did not ask for and answers again. Counts the hug's follows.
    struct EvenWidths : juce::ComponentListener
    {
        int follows = 0;
        void componentMovedOrResized (juce::Component& c, bool, bool wasResized) override
        {
            if (!wasResized || c.getWidth() % 2 == 0)
                return;
            ++follows;
            // Later, as a window manager answers a configure request.
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (&c)]
                                             {
                                                 if (safe != nullptr && safe->getWidth() % 2 != 0)
                                                     safe->setSize (safe->getWidth() + 1, safe->getHeight());
                                             });
        }
    };

    struct Float : ::testing::Test
    {
        edtest::Scale100 scale;
        FakeWindowing windowing;
        testenv::FakeProcessor processor;
        AppSettings& settings = AppSettings::instance();
        const int mode = settings.pluginHostingMode;
        const bool opensDetached = settings.synthOpensDetached, onTop = settings.detachedSynthOnTop;
        juce::uint32 time = 100000;
        juce::int64 logStart = 0;
        // What the owner's createPluginEditor makes (nothing when not makeEditors).
        juce::Point<int> size {640, 480};
        bool resizable = false, makeEditors = true;
        double aspect = 0.0;
        int made = 0;
        std::vector<bool> floatingChanges;
        std::unique_ptr<HostedPluginEditor> panel;

        void SetUp() override
        {
            settings.pluginHostingMode = 1;
            windowing.setUserArea (1920, 1040);
            logStart = mixertest::breadcrumbLength();
            fresh();
        }
        void TearDown() override
        {
            panel = nullptr;
            // The editors made of the fixture's processor go before it.
            EXPECT_TRUE (testenv::waitForRetiredEditorsGone());
            settings.pluginHostingMode = mode;
            settings.synthOpensDetached = opensDetached;
            settings.detachedSynthOnTop = onTop;
        }
        juce::AudioProcessorEditor* make() { return new FakeEditor (processor, size.x, size.y, resizable, aspect); }
        void fresh()
        {
            panel = std::make_unique<HostedPluginEditor>();
            panel->setBounds (0, 0, 900, 700);
            panel->clock = [this] { return time; };
            panel->isMouseButtonDown = [] { return false; };
            panel->createPluginEditor = [this]() -> juce::AudioProcessorEditor*
            {
                if (!makeEditors)
                    return nullptr;
                ++made;
                return make();
            };
            panel->onFloatingChanged = [this] (bool f) { floatingChanges.push_back (f); };
        }
        void dock() { panel->setPluginEditor (std::unique_ptr<juce::AudioProcessorEditor> (make()), "Fake Synth"); }
        // Floats or docks back, then waits for the fresh editor, made once the old one is deleted.
        void floatTo (bool on)
        {
            panel->setFloating (on);
            ASSERT_TRUE (testenv::waitFor ([this] { return !panel->isAwaitingEditor(); }));
        }
        juce::StringArray lines (const juce::String& holding) const { return mixertest::breadcrumbsSince (logStart, holding); }
    };
} // namespace

TEST_F (Float, TheWindowIsSizedFromTheEditorAndPlacedOnThePanelsDisplay)
{
    struct Case
    {
        const char* what;
        bool docked, resizable;
        juce::Point<int> userArea;
        juce::Rectangle<int> window;
    };
    const Case cases[] = {
        {"fixed 640 x 480", true, false, {1920, 1040}, {639, 248, 642, 544}},
        {"resizable 640 x 480", true, true, {1920, 1040}, {640, 264, 640, 512}},
        {"no editor", false, false, {1920, 1040}, {559, 188, 802, 664}},
        {"no editor, small display", false, false, {700, 600}, {0, 0, 700, 600}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        windowing.setUserArea (c.userArea.x, c.userArea.y);
        resizable = c.resizable;
        fresh();
        if (c.docked)
            dock();
        floatTo (true);
        auto* window = panel->getFloatWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getBounds(), c.window);
        floatTo (false);
    }
    windowing.setUserArea (1920, 1040);

    // A fixed editor is centred under the toolbar; the next detach goes back where the window was,
    // pulled inside the display when it lay partly off it.
    fresh();
    dock();
    floatTo (true);
    auto* host = panel->getFloatContentHost();
    ASSERT_NE (host, nullptr);
    ASSERT_NE (host->getEditor(), nullptr);
    EXPECT_EQ (host->getEditor()->getBounds(), juce::Rectangle<int> (1, 48, 640, 480));
    EXPECT_EQ (host->getEditor(), panel->getPluginEditor());
    const struct
    {
        juce::Rectangle<int> left, comesBack;
    } moves[] = {{{100, 50, 642, 544}, {100, 50, 642, 544}}, {{1800, 900, 642, 544}, {1278, 496, 642, 544}}};
    for (const auto& m : moves)
    {
        panel->getFloatWindow()->setBounds (m.left);
        floatTo (false);
        EXPECT_EQ (panel->getLastFloatBounds(), m.left);
        floatTo (true);
        EXPECT_EQ (panel->getFloatWindow()->getBounds(), m.comesBack);
    }
    // A window larger than the display is shrunk to it.
    windowing.setUserArea (600, 400);
    floatTo (false);
    floatTo (true);
    EXPECT_EQ (panel->getFloatWindow()->getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
}

TEST_F (Float, DetachAndRedockSwapFreshEditorsWriteTheRecordAndTheirLines)
{
    dock();
    juce::Component::SafePointer<juce::Component> docked (panel->getPluginEditor());
    floatTo (true);
    ASSERT_TRUE (panel->isFloating());
    auto* window = panel->getFloatWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Fake Synth - Quillotone");
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xFF0A0E1Au));
    EXPECT_EQ (made, 1);
    EXPECT_EQ (docked, nullptr) << "the docked editor went; a fresh one is in the window";
    EXPECT_EQ (floatingChanges, std::vector<bool> ({true}));
    EXPECT_TRUE (settings.synthOpensDetached);
    EXPECT_EQ (getPluginWindowState (settings, " FAKE synth ", false)["docked"], juce::var (false));
    EXPECT_EQ (lines ("detach: "), juce::StringArray ({"detach: float window shown, peer=NO", "detach: content host in window, peer=NO",
                                                       "detach: editor hosted 640x480, editor peer=no (child), showing=NO, resizable=no, "
                                                       "constrainer=yes, window=642x544"}))
        << lines ("detach: ").joinIntoString ("\n");
    EXPECT_FALSE (panel->isBrowserShown());

    // Each way back: the window's close button, the toolbar's RE-DOCK pill, the card's "Re-dock".
    const std::function<void()> ways[] = {
        [&] { panel->getFloatWindow()->closeButtonPressed(); },
        [&]
        {
            auto* host = panel->getFloatContentHost();
            click (*host, host->getPillBounds (FloatContentHost::redockPill));
        },
        [&]
        {
            testenv::paintInto (*panel);
            click (*panel, panel->getCardButton (HostedPluginEditor::cardRedock));
        }};
    int way = 0;
    for (const auto& back : ways)
    {
        SCOPED_TRACE (way++);
        if (!panel->isFloating())
            floatTo (true);
        logStart = mixertest::breadcrumbLength();
        made = 0;
        back();
        EXPECT_TRUE (panel->isFloating()) << "posted: the window is still inside its own handler";
        ASSERT_TRUE (testenv::waitFor ([&] { return !panel->isFloating() && !panel->isAwaitingEditor(); }));
        EXPECT_EQ (panel->getFloatWindow(), nullptr);
        EXPECT_EQ (made, 1);
        ASSERT_NE (panel->getPluginEditor(), nullptr);
        EXPECT_EQ (panel->getPluginEditor()->getParentComponent(), panel.get()) << "docked again";
        EXPECT_EQ (lines ("redock: "), juce::StringArray ({"redock: window 642x544, float editor 640x480",
                                                           "redock: docked editor 640x480 (the plugin's own current size - a synth "
                                                           "that zoomed itself stays zoomed)"}));
    }
    EXPECT_EQ (floatingChanges.back(), false);

    // The choice outlives the program: a new store read from the file has it.
    AppSettings reread;
    reread.load();
    EXPECT_FALSE (reread.synthOpensDetached);
    EXPECT_EQ (getPluginWindowState (reread, "fake synth", false)["docked"], juce::var (true));
    floatTo (true);
    AppSettings again;
    again.load();
    EXPECT_TRUE (again.synthOpensDetached);
    EXPECT_EQ (getPluginWindowState (again, "fake synth", false)["docked"], juce::var (false));
}

TEST_F (Float, WithoutAFreshEditorTheWindowStillShowsAndDockingBackShowsTheBrowser)
{
    dock();
    makeEditors = false;
    floatTo (true);
    ASSERT_NE (panel->getFloatWindow(), nullptr);
    EXPECT_EQ (panel->getFloatWindow()->getBounds().getWidth(), 642);
    EXPECT_EQ (panel->getFloatContentHost(), nullptr);
    EXPECT_FALSE (panel->hasPluginEditor());
    const auto image = testenv::paintInto (*panel);
    testenv::savePng (image, "synth-detached-card.png");
    // The card's two sky-blue buttons and the Pinned box, where the paint recorded them.
    for (const int b : {HostedPluginEditor::cardRedock, HostedPluginEditor::cardShowSynth})
    {
        const auto r = panel->getCardButton (b);
        EXPECT_EQ (r.getWidth(), 110.0f);
        const auto edge = image.getPixelAt ((int) r.getX() + 1, (int) r.getCentreY());
        EXPECT_GT (edge.getBlue(), edge.getRed() + 30) << "button " << b;
    }
    floatTo (false);
    EXPECT_FALSE (panel->hasPluginEditor());
    EXPECT_TRUE (panel->isBrowserShown());
}

// The synth view asks for an editor whenever it shows without one. Asked while a floated window's
// fresh editor is on its way, or while the docked editor it replaces is still being retired, the
// panel neither drops the waiting request nor asks a plug-in whose old editor still lives (it
// would make none): the editor comes, once, when the old one has gone.
TEST_F (Float, AnEditorAskedForWhileTheOldOneIsRetiringComesOnceItHasGone)
{
    for (const bool floated : {true, false})
    {
        SCOPED_TRACE (floated ? "floated" : "cleared");
        fresh();
        made = 0;
        // Like a hosted plug-in: no second editor while one of it lives.
        panel->createPluginEditor = [this]() -> juce::AudioProcessorEditor*
        {
            if (quillotone::RetiredEditors::isRetiring (&processor))
                return nullptr;
            ++made;
            return make();
        };
        dock();
        if (floated)
            panel->setFloating (true);
        else
            panel->clearPluginEditor();
        ASSERT_TRUE (quillotone::RetiredEditors::isRetiring (&processor));
        panel->makeEditorOnceFree ("Fake Synth");
        EXPECT_FALSE (panel->hasPluginEditor()) << "not while the old editor lives";
        ASSERT_TRUE (testenv::waitFor ([this] { return panel->hasPluginEditor(); }));
        EXPECT_EQ (made, 1);
        EXPECT_EQ (panel->isFloating(), floated);
        if (floated)
        {
            ASSERT_NE (panel->getFloatContentHost(), nullptr);
            EXPECT_EQ (panel->getFloatContentHost()->getEditor(), panel->getPluginEditor());
            floatTo (false);
        }
    }
}

TEST_F (Float, TheCardsPinnedToggleAndTheToolbarsPillsFlipTheirSettings)
{
    dock();
    floatTo (true);
    auto* window = panel->getFloatWindow();
    auto* host = panel->getFloatContentHost();
    ASSERT_NE (host, nullptr);
    settings.detachedSynthOnTop = true;
    testenv::paintInto (*panel);
    windowing.zCalls.clear();
    click (*panel, panel->getCardButton (HostedPluginEditor::cardPinned));
    EXPECT_FALSE (settings.detachedSynthOnTop);
    click (*host, host->getPillBounds (FloatContentHost::pinPill));
    EXPECT_TRUE (settings.detachedSynthOnTop);
    ASSERT_EQ (windowing.zCalls.size(), 2u);
    EXPECT_EQ (windowing.zCalls[0].what, "normal");
    EXPECT_EQ (windowing.zCalls[1].what, "above");
    EXPECT_EQ (windowing.zCalls[1].window, window);

    // SPACE flips the Space target and tells the owner; a press released elsewhere does nothing.
    int spaceCalls = 0;
    host->onSpace = [&] { ++spaceCalls; };
    const bool lock = settings.synthSpaceLock;
    host->resized();
    click (*host, host->getPillBounds (FloatContentHost::spacePill));
    EXPECT_NE (settings.synthSpaceLock, lock);
    const auto space = host->getPillBounds (FloatContentHost::spacePill);
    host->mouseDown (mouseAt (*host, space.getCentre()));
    host->mouseUp (mouseAt (*host, {2.0f, (float) host->getHeight() - 2.0f}));
    EXPECT_NE (settings.synthSpaceLock, lock);
    EXPECT_EQ (spaceCalls, 1);
    settings.synthSpaceLock = lock;
    // Hover lights a pill from 2 px outside it.
    host->mouseMove (mouseAt (*host, space.getTopLeft().translated (-1.5f, -1.5f)));
    EXPECT_TRUE (host->isHovered (FloatContentHost::spacePill));
    const auto image = testenv::paintInto (*host);
    testenv::savePng (image, "float-toolbar.png");
}

TEST_F (Float, TheConstrainerKeepsThePluginsRuleWithTheOppositeEdgeHeldAndLogsThreeTimes)
{
    resizable = true;
    aspect = 4.0 / 3.0;
    size = {800, 600};
    dock();
    floatTo (true);
    auto* constrainer = panel->getFloatConstrainer();
    ASSERT_NE (constrainer, nullptr);
    ASSERT_NE (constrainer->pluginConstrainer, nullptr);
    EXPECT_EQ (panel->getFloatWindow()->getWidth(), 800) << "resizable: the editor's width, no border";
    EXPECT_EQ (panel->getFloatWindow()->getHeight(), 632);
    const juce::Rectangle<int> before (300, 200, 800, 632), limits (0, 0, 4000, 3000);
    struct Drag
    {
        const char* edge;
        juce::Rectangle<int> proposed;
        bool top, left, bottom, right;
    };
    const Drag drags[] = {
        {"right wider", {300, 200, 1000, 632}, false, false, false, true},
        {"left wider", {100, 200, 1000, 632}, false, true, false, false},
        {"bottom taller", {300, 200, 800, 782}, false, false, true, false},
        {"top-left corner", {200, 150, 900, 682}, true, true, false, false},
        {"bottom-right corner", {300, 200, 1100, 700}, false, false, true, true},
    };
    for (const auto& d : drags)
    {
        SCOPED_TRACE (d.edge);
        auto r = d.proposed;
        constrainer->checkBounds (r, before, limits, d.top, d.left, d.bottom, d.right);
        const int editorH = r.getHeight() - 32;
        EXPECT_LE (std::abs (r.getWidth() * 3 - editorH * 4), 4) << r.toString() << ": the area under the toolbar keeps 4:3";
        if (d.left)
            EXPECT_EQ (r.getRight(), d.proposed.getRight());
        else
            EXPECT_EQ (r.getX(), d.proposed.getX());
        if (d.top)
            EXPECT_EQ (r.getBottom(), d.proposed.getBottom());
        else
            EXPECT_EQ (r.getY(), d.proposed.getY());
    }
    EXPECT_EQ (lines ("float constrainer: ").size(), 3);
    EXPECT_TRUE (lines ("float constrainer: ")[0].startsWith ("float constrainer: window 1000x632 -> 1000x782 (plugin size rule, toolbar 32)"))
        << lines ("float constrainer: ")[0];
}

TEST_F (Float, AScaleChangeGrowsTheWindowByTheToolbarsDifference)
{
    dock();
    floatTo (true);
    auto* window = panel->getFloatWindow();
    const auto height = window->getHeight();
    settings.uiScale = 150;
    panel->getFloatContentHost()->followScale();
    EXPECT_EQ (window->getHeight(), height + 16);
    EXPECT_EQ (panel->getFloatContentHost()->getScalePercent(), 150);
    panel->getFloatContentHost()->followScale();
    EXPECT_EQ (window->getHeight(), height + 16) << "once per change";
}

TEST_F (Float, TheHugFollowsAStormTwentyTimesThenPausesForTwoSeconds)
{
    ::setenv ("QUILLOTONE_TEST_EDITOR", "storm", 1);
    // The test plug-ins' editor in the mode the environment names.
    panel->createPluginEditor = [this]() -> juce::AudioProcessorEditor*
    { return testplugins::createTestEditor (processor, testplugins::EditorMode::fixed); };
    panel->setPluginEditor (std::unique_ptr<juce::AudioProcessorEditor> (panel->createPluginEditor()), "Storm Synth");
    floatTo (true);
    ::unsetenv ("QUILLOTONE_TEST_EDITOR");
    auto* window = panel->getFloatWindow();
    auto* editor = panel->getPluginEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (window, nullptr);
    EvenWidths windowManager;
    window->addComponentListener (&windowManager);

    // The user drags the window: the storm starts answering every size it is given.
    logStart = mixertest::breadcrumbLength();
    window->setSize (window->getWidth() + 40, window->getHeight() + 30);
    const auto storm = [&] { return lines ("float hug STORM").size() == 1; };
    ASSERT_TRUE (testenv::waitFor (storm, 8000)) << lines ("float hug").joinIntoString (" | ")
                                                  << " window " << window->getBounds().toString() << " editor " << editor->getBounds().toString()
                                                  << " host " << panel->getFloatContentHost()->getBounds().toString();
    EXPECT_EQ (windowManager.follows, 20) << "followed twenty times within the second; the 21st not";
    const auto paused = window->getBounds();
    // Paused: the plug-in's next sizes within the two seconds are not followed.
    for (int i = 1; i <= 5; ++i)
    {
        time += 300;
        editor->setSize (editor->getWidth() + 50 * (i % 2 == 0 ? -1 : 1), editor->getHeight());
        EXPECT_EQ (window->getBounds(), paused) << "at +" << (int) (300 * i) << " ms";
    }
    EXPECT_EQ (lines ("float hug STORM").size(), 1);
    // After two seconds it follows again.
    time += 501;
    editor->setSize (editor->getWidth() + 50, editor->getHeight());
    EXPECT_NE (window->getBounds(), paused);
    const auto hugLines = lines ("float hug: ");
    EXPECT_EQ (hugLines.size(), 12);
    EXPECT_EQ (lines ("float: breadcrumb budget for this detach spent").size(), 1);
    EXPECT_TRUE (lines ("float hug STORM")[0].startsWith ("float hug STORM: more than 20 window follows in a second (editor "));
    EXPECT_TRUE (lines ("float hug STORM")[0].endsWith (
        ") - paused 2s. The window's size rule and the plugin's disagree; see FloatEditorConstrainer."));
    window->removeComponentListener (&windowManager);
    panel->destroyFloatWindow();
    panel->clearPluginEditor();
}

TEST_F (Float, TheLoadingPlaceholderPaintsItsRingsAndDot)
{
    panel->setLoading (true, "Big Synth");
    const auto image = testenv::paintInto (*panel);
    testenv::savePng (image, "loading-placeholder.png");
    const int cx = panel->getWidth() / 2, cy = (int) (0.42f * (float) panel->getHeight());
    const auto dot = image.getPixelAt (cx, cy);
    EXPECT_EQ (dot, juce::Colour (0xFF22C55Eu)) << "the centre dot";
    const auto background = image.getPixelAt (cx + 80, cy - 80);
    // The innermost ring (radius 22) is the strongest, the outermost (64) the faintest.
    const auto ring = [&] (int r)
    {
        int best = 0;
        for (int dx = -1; dx <= 1; ++dx)
            best = std::max (best, image.getPixelAt (cx + r + dx, cy).getGreen() - background.getGreen());
        return best;
    };
    EXPECT_GT (ring (22), ring (64));
    EXPECT_GT (ring (64), 0);
    // The text rows below it hold bright pixels; the rows between are empty.
    const auto brightIn = [&] (int y0, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        return n;
    };
    EXPECT_GT (brightIn (cy + 60, cy + 90), 50);
    EXPECT_GT (brightIn (cy + 88, cy + 108), 20);
    EXPECT_EQ (brightIn (cy + 30, cy + 58), 0);
}
