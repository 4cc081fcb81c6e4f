// The hosted panel's docked editor in a real window under Xvfb, with the synth host and the test
// synth's bundle: embedded inside the window's own tree or as a native child of the top-level
// window, unmapped around a modal and mapped again, found and raised among its siblings, fitted
// through the plug-in wrapper (taken, refused, answered, fixed), an editor that deletes itself, an
// editor dropped (or torn down with its window and host) while the embedding's answer to a resize
// of the plug-in's window is still queued, and the detached built-in instrument panel docking back.

#include "HostFakes.h"
#include "TestBundles.h"

#include "editor/QuillotoneAudioProcessorEditor.h" // before the X11 headers further down, whose macros clash
#include "hosting/EditorHeldInstances.h"
#include "mixer/Breadcrumbs.h"
#include "mixer/HostedPluginEditor.h"
#include "mixer/RetiredEditors.h"
#include "plugins/TestEditors.h"
#include "plugins/TestPlugins.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "ui/PlatformWindowing.h"

#include "support/ShownWindow.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdlib>

namespace
{
    juce::File pictures()
    {
        static const juce::File folder (juce::String (testenv::makeTempSubfolder ("hosted-dock").string()));
        return folder;
    }

    struct Settings
    {
        int mode = AppSettings::instance().pluginHostingMode;
        explicit Settings (int hostingMode, const char* editorMode)
        {
            AppSettings::instance().pluginHostingMode = hostingMode;
            ::setenv ("QUILLOTONE_TEST_EDITOR", editorMode, 1);
        }
        ~Settings()
        {
            AppSettings::instance().pluginHostingMode = mode;
            ::unsetenv ("QUILLOTONE_TEST_EDITOR");
        }
    };

    struct HostedSine
    {
        quillotone::SynthHost host;
        HostedSine()
        {
            host.prepareToPlay (48000.0, 512);
            juce::PluginDescription d;
            auto instance = testbundles::create ("Test MPE Sine", d);
            if (instance != nullptr && hostfakes::insert (host, instance.release(), d))
                ready = true;
        }
        ~HostedSine() { host.releasePluginInstance(); }
        std::unique_ptr<juce::AudioProcessorEditor> editor() { return std::unique_ptr<juce::AudioProcessorEditor> (host.createPluginEditor()); }
        bool ready = false;
    };

    // The test synth hosted, a panel of the given size shown in a window of its own, and the synth's
    // editor docked in it.
    struct DockedSine
    {
        Settings settings;
        HostedSine sine;
        HostedPluginEditor panel;
        std::unique_ptr<testenv::ShownWindow> shown;
        juce::AudioProcessorEditor* editor = nullptr;

        DockedSine (int hostingMode, const char* editorMode, juce::Point<int> size, const char* title)
            : settings (hostingMode, editorMode)
        {
            panel.setSize (size.x, size.y);
            shown = std::make_unique<testenv::ShownWindow> (panel, title);
            if (sine.ready && shown->isReady())
            {
                panel.setPluginEditor (sine.editor(), "Test MPE Sine");
                editor = panel.getPluginEditor();
            }
        }
        ~DockedSine()
        {
            panel.clearPluginEditor();
            shown.reset();
        }
    };

    unsigned long handleOf (const juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    // Pixels of one colour within a few steps (the server's visual may round).
    int pixelsOf (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
            {
                const auto p = image.getPixelAt (x, y);
                if (std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                        + std::abs (p.getBlue() - colour.getBlue()) < 24)
                    ++count;
            }
        return count;
    }

    juce::int64 logLength() { return mixertest::breadcrumbLength(); }
    juce::StringArray dockLinesSince (juce::int64 from) { return mixertest::breadcrumbsSince (from, "dock fit: "); }
} // namespace

TEST (HostedDockWindow, AnEmbeddedEditorLivesInsideTheWindowsTreeAndIsRaisedAmongItsSiblings)
{
    DockedSine docked (1, "fixed", {900, 700}, "Hosted dock embedded");
    auto& panel = docked.panel;
    auto& shown = *docked.shown;
    auto* editor = docked.editor;
    ASSERT_NE (editor, nullptr);
    EXPECT_FALSE (panel.isNativeChild());
    EXPECT_EQ (editor->getParentComponent(), &panel);

    auto& windowing = PlatformWindowing::get();
    void* child = nullptr;
    ASSERT_TRUE (shown.waitFor ([&] { return (child = windowing.findChildWindowAt (*editor)) != nullptr; }));
    const auto top = handleOf (panel);
    EXPECT_TRUE (windowing.windowContains ((void*) (juce::pointer_sized_uint) top, child));

    const auto colour = juce::Colour (testplugins::editorColour (testplugins::EditorMode::fixed));
    const auto inPanel = editor->getBounds();
    const auto image = shown.captureUntil ([&] (const juce::Image& i) { return pixelsOf (i, colour, inPanel) > 1000; });
    testenv::X11Session::savePng (image, pictures().getChildFile ("embedded.png"));
    EXPECT_GT (pixelsOf (image, colour, inPanel), (inPanel.getWidth() / 2) * (inPanel.getHeight() / 2) * 8 / 10)
        << "the plug-in's colour fills its place in the frame";

    // A sibling window made later lies above it; a raise puts the plug-in's window last again.
    juce::Component sibling;
    sibling.setBounds (editor->getX(), editor->getY(), 50, 50);
    sibling.addToDesktop (0, (void*) (juce::pointer_sized_uint) top);
    sibling.setVisible (true);
    const auto parent = shown.x11.parentOf ((unsigned long) (juce::pointer_sized_uint) child);
    ASSERT_TRUE (shown.waitFor ([&] { return shown.x11.childrenOf (parent).back() != (unsigned long) (juce::pointer_sized_uint) child; }));
    windowing.raiseChildWindowAt (*editor);
    EXPECT_TRUE (shown.waitFor ([&] { return shown.x11.childrenOf (parent).back() == (unsigned long) (juce::pointer_sized_uint) child; }));
    sibling.removeFromDesktop();

    // Hidden for a modal, the plug-in's window leaves the program's window; afterwards it is back.
    const auto inWindow = [&]
    { return windowing.windowContains ((void*) (juce::pointer_sized_uint) top, child) && !shown.x11.isUnmapped ((unsigned long) (juce::pointer_sized_uint) child); };
    panel.hideForModal();
    EXPECT_TRUE (shown.waitFor ([&] { return !inWindow(); }));
    panel.showAfterModal();
    EXPECT_TRUE (shown.waitFor (inWindow));
    const auto back = shown.captureUntil ([&] (const juce::Image& i) { return pixelsOf (i, colour, editor->getBounds()) > 1000; });
    EXPECT_GT (pixelsOf (back, colour, editor->getBounds()), 1000);
    // And with the panel hidden (another view in front).
    panel.setVisible (false);
    EXPECT_TRUE (shown.waitFor ([&] { return !inWindow(); }));
    panel.setVisible (true);
    EXPECT_TRUE (shown.waitFor (inWindow));
    panel.clearPluginEditor();
}

TEST (HostedDockWindow, ANativeChildHasTheTopLevelWindowAsItsParentAndIsUnmappedForAModal)
{
    DockedSine docked (2, "fixed", {900, 700}, "Hosted dock native");
    auto& panel = docked.panel;
    auto& shown = *docked.shown;
    auto* editor = docked.editor;
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (panel.isNativeChild());
    EXPECT_EQ (editor->getParentComponent(), nullptr);
    const auto own = handleOf (*editor);
    ASSERT_NE (own, 0u);
    EXPECT_EQ (panel.getHostedEditorWindow(), (void*) (juce::pointer_sized_uint) own);
    EXPECT_EQ (shown.x11.parentOf (own), handleOf (panel)) << "a child of the top-level window, not of the desktop";
    ASSERT_TRUE (shown.waitFor ([&] { return !shown.x11.isUnmapped (own); }));

    // Where the docked layout puts it, relative to the window.
    const auto expected = panel.getScreenPosition() + panel.getDockedEditorBounds().getPosition();
    EXPECT_TRUE (shown.waitFor ([&] { return shown.x11.screenBounds (own).getPosition() == expected; }))
        << shown.x11.screenBounds (own).toString() << " expected at " << expected.toString();
    const auto colour = juce::Colour (testplugins::editorColour (testplugins::EditorMode::fixed));
    const auto area = panel.getDockedEditorBounds();
    auto image = shown.captureUntil ([&] (const juce::Image& i) { return pixelsOf (i, colour, area) > 1000; });
    testenv::X11Session::savePng (image, pictures().getChildFile ("native.png"));
    EXPECT_GT (pixelsOf (image, colour, area), 1000);

    panel.hideForModal();
    EXPECT_TRUE (shown.waitFor ([&] { return shown.x11.isUnmapped (own); }));
    // The upkeep leaves it hidden while the modal lasts.
    for (int i = 0; i < 3; ++i)
        panel.tick();
    EXPECT_TRUE (shown.x11.isUnmapped (own));
    panel.showAfterModal();
    EXPECT_TRUE (shown.waitFor ([&] { return !shown.x11.isUnmapped (own); }));

    // The panel hidden (another view in front): the native window goes with it.
    panel.setVisible (false);
    EXPECT_TRUE (shown.waitFor ([&] { return shown.x11.isUnmapped (own); }));
    panel.setVisible (true);
    EXPECT_TRUE (shown.waitFor ([&] { return !shown.x11.isUnmapped (own); }));

    auto& windowing = PlatformWindowing::get();
    void* inner = nullptr;
    EXPECT_TRUE (shown.waitFor ([&] { return (inner = windowing.findChildWindowAt (*editor)) != nullptr; }))
        << "the plug-in's own window at the editor's corner";
    panel.clearPluginEditor();
}

TEST (HostedDockWindow, TheFitGoesThroughThePluginWrapper)
{
    struct Case
    {
        const char* mode;
        juce::Point<int> panel;
        juce::Point<int> settles;
        const char* line; // the breadcrumb the fit leaves, or none
    };
    const Case cases[] = {
        {"resizable", {900, 700}, {878, 614}, nullptr},
        {"refuse", {900, 700}, {1000, 700}, "dock fit: Test MPE Sine refused 878x614"},
        {"answer-larger", {900, 700}, {1000, 700}, "dock fit: plugin answered 998x704 - restored 1000x700"},
        {"fixed", {600, 450}, {640, 480}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        const auto from = logLength();
        DockedSine docked (1, c.mode, c.panel, "Hosted dock fit");
        auto& panel = docked.panel;
        auto& shown = *docked.shown;
        auto* editor = docked.editor;
        ASSERT_NE (editor, nullptr);
        // The panel's clock stands still from here, so the plug-in's delayed answer counts as the
        // answer to the fit however late a loaded machine delivers its timer.
        panel.clock = [] { return juce::uint32 (1u << 20); };
        const auto settled = [&]
        {
            return !panel.isFitPending() && juce::Point<int> (editor->getWidth(), editor->getHeight()) == c.settles
                   && (c.line == nullptr || dockLinesSince (from).contains (c.line));
        };
        EXPECT_TRUE (shown.waitFor (settled)) << editor->getWidth() << "x" << editor->getHeight() << " "
                                              << dockLinesSince (from).joinIntoString (" | ");
        if (c.line == nullptr)
        {
            EXPECT_TRUE (dockLinesSince (from).isEmpty()) << dockLinesSince (from).joinIntoString (" | ");
        }
        // The plug-in's view inside follows the size the frame holds.
        const auto colour = juce::Colour (testplugins::editorColour (testplugins::editorModeFromName (c.mode)));
        const auto area = editor->getBounds().getIntersection (panel.getLocalBounds());
        const int wanted = (area.getWidth() / 2) * (area.getHeight() / 2) * 8 / 10;
        const auto image = shown.captureUntil ([&] (const juce::Image& i) { return pixelsOf (i, colour, area) > wanted; });
        EXPECT_GT (pixelsOf (image, colour, area), wanted);
        testenv::X11Session::savePng (image, pictures().getChildFile (juce::String ("fit-") + c.mode + ".png"));
        panel.clearPluginEditor();
    }
}

TEST (HostedDockWindow, AnEditorThatDeletesItselfLeavesTheBrowserFace)
{
    for (const int hostingMode : {1, 2})
    {
        SCOPED_TRACE (hostingMode);
        const Settings settings (hostingMode, "vanish");
        auto processor = testplugins::create (testplugins::Kind::mpeSine);
        HostedPluginEditor panel;
        panel.setSize (900, 700);
        testenv::ShownWindow shown (panel, "Hosted dock vanish");
        ASSERT_TRUE (shown.isReady());
        panel.setPluginEditor (std::unique_ptr<juce::AudioProcessorEditor> (processor->createEditorIfNeeded()), "Test MPE Sine");
        ASSERT_TRUE (panel.hasPluginEditor());
        EXPECT_EQ (panel.isNativeChild(), hostingMode == 2);
        EXPECT_TRUE (shown.waitFor ([&] { return !panel.hasPluginEditor(); }));
        EXPECT_TRUE (panel.isBrowserShown());
        EXPECT_EQ (processor->getActiveEditor(), nullptr);
        for (int i = 0; i < 3; ++i)
            panel.tick();
        const auto image = shown.capture();
        testenv::X11Session::savePng (image, pictures().getChildFile ("vanished-" + juce::String (hostingMode) + ".png"));
    }
}

// The panel re-laid out moves the docked editor: the plug-in's own window inside goes with it, for
// an editor the fit sized and for one that refused.
TEST (HostedDockWindow, AMovedEditorTakesThePluginsViewAlong)
{
    for (const char* mode : {"resizable", "refuse"})
    {
        SCOPED_TRACE (mode);
        DockedSine docked (1, mode, {1300, 800}, "Hosted dock move");
        auto& panel = docked.panel;
        auto& shown = *docked.shown;
        auto* editor = docked.editor;
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (shown.waitFor ([&] { return !panel.isFitPending(); }));
        const auto colour = juce::Colour (testplugins::editorColour (testplugins::editorModeFromName (mode)));
        const auto leftStrip = [&] { return juce::Rectangle<int> (editor->getX(), editor->getY() + 20, 60, 200); };
        auto image = shown.captureUntil ([&] (const juce::Image& i) { return pixelsOf (i, colour, leftStrip()) > 2500; });
        // Moved alone (the owner's inset grew), then moved and fitted again (the window shrank).
        const std::function<void()> changes[] = {
            [&] { panel.setInsets (0, 200); },
            [&]
            {
                panel.setInsets (0, 0);
                shown.window().setSize (shown.window().getWidth() - 200, shown.window().getHeight() - 40);
            }};
        int step = 0;
        for (const auto& change : changes)
        {
            SCOPED_TRACE (step);
            const auto before = editor->getPosition();
            change();
            ASSERT_TRUE (shown.waitFor ([&] { return editor->getPosition() != before && !panel.isFitPending(); }));
            image = shown.captureUntil ([&] (const juce::Image& i) { return pixelsOf (i, colour, leftStrip()) > 2500; });
            testenv::X11Session::savePng (image, pictures().getChildFile (juce::String ("moved-") + mode + "-" + juce::String (step++) + ".png"));
            EXPECT_GT (pixelsOf (image, colour, leftStrip()), 2500) << editor->getBounds().toString();
        }
        panel.clearPluginEditor();
    }
}

//==================================================================================================
// The hosted editor detached into a window of its own on the real display.
#include "editor/SmartZOrderListener.h"
#include "support/ChildProgram.h"
#include "support/ComponentPictures.h"
#include "support/PostedCalls.h"
#include "support/WaitFor.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
    // The test synth docked in a shown panel, its owner making fresh editors from the host.
    struct FloatingSine : DockedSine
    {
        FloatingSine (int hostingMode, juce::Point<int> size, const char* title) : DockedSine (hostingMode, "fixed", size, title)
        {
            panel.createPluginEditor = [this] { return sine.host.createPluginEditor(); };
        }
        ~FloatingSine() { panel.destroyFloatWindow(); }
    };

    // A window-list property of the root window (empty when absent).
    std::vector<unsigned long> rootWindows (const char* property)
    {
        std::vector<unsigned long> out;
        auto* d = XOpenDisplay (nullptr);
        if (d == nullptr)
            return out;
        const auto atom = XInternAtom (d, property, True);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (atom != None
            && XGetWindowProperty (d, DefaultRootWindow (d), atom, 0, 1024, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success
            && data != nullptr)
        {
            const auto* windows = reinterpret_cast<const unsigned long*> (data);
            out.assign (windows, windows + count);
        }
        if (data != nullptr)
            XFree (data);
        XCloseDisplay (d);
        return out;
    }

    // The window manager's stacking list, bottom first, and whether one runs.
    std::vector<unsigned long> clientStacking() { return rootWindows ("_NET_CLIENT_LIST_STACKING"); }
    bool windowManagerRunning() { return rootWindows ("_NET_SUPPORTING_WM_CHECK").size() == 1; }

    int stackIndex (unsigned long window)
    {
        const auto list = clientStacking();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == window)
                return (int) i;
        return -1;
    }
} // namespace

TEST (HostedFloatWindow, ADetachedSynthHasATitledWindowWithItsColourAndClosingItDocksAFreshEditor)
{
    for (const int hostingMode : {1, 2})
    {
        SCOPED_TRACE (hostingMode == 1 ? "embedded" : "native");
        FloatingSine floating (hostingMode, {900, 700}, "Hosted float");
        auto& panel = floating.panel;
        auto& shown = *floating.shown;
        ASSERT_NE (floating.editor, nullptr);
        panel.setFloating (true);
        auto* window = panel.getFloatWindow();
        ASSERT_NE (window, nullptr);
        const auto handle = handleOf (*window);
        ASSERT_NE (handle, 0u);
        // The window's editor is made once the docked one has been deleted.
        ASSERT_TRUE (shown.waitFor ([&] { return !panel.isAwaitingEditor(); }));
        EXPECT_TRUE (shown.waitFor ([&] { return !shown.x11.isUnmapped (handle); }));
        EXPECT_EQ (shown.x11.windowTitle (handle), "Test MPE Sine - Quillotone");
        EXPECT_NE (shown.x11.parentOf (handle), handleOf (panel)) << "a top-level window of its own";
        auto* editor = panel.getPluginEditor();
        ASSERT_NE (editor, nullptr);
        if (hostingMode == 2)
            EXPECT_EQ (shown.x11.parentOf (handleOf (*editor)), handle) << "the native editor's parent is the float window";
        else
            EXPECT_EQ (editor->getParentComponent(), panel.getFloatContentHost());

        // The editor's colour fills its place under the toolbar.
        const auto colour = juce::Colour (testplugins::editorColour (testplugins::EditorMode::fixed));
        const juce::Rectangle<int> area (1, 32, 640, 480);
        juce::Image image;
        EXPECT_TRUE (shown.waitFor ([&]
                                    {
                                        image = shown.x11.capture (handle);
                                        return pixelsOf (image, colour, area) > (320 * 240) * 8 / 10;
                                    }))
            << pixelsOf (image, colour, area);
        testenv::X11Session::savePng (image, pictures().getChildFile ("float-window-" + juce::String (hostingMode) + ".png"));
        const auto card = shown.capture();
        testenv::X11Session::savePng (card, pictures().getChildFile ("float-card-" + juce::String (hostingMode) + ".png"));

        // The window's close button docks the synth back with a fresh editor.
        window->closeButtonPressed();
        ASSERT_TRUE (shown.waitFor ([&] { return !panel.isFloating() && panel.hasPluginEditor(); }));
        EXPECT_EQ (panel.getFloatWindow(), nullptr);
        EXPECT_EQ (panel.isNativeChild(), hostingMode == 2);
        const auto docked = shown.captureUntil ([&] (const juce::Image& i)
                                                { return pixelsOf (i, colour, panel.getDockedEditorBounds()) > 1000; });
        EXPECT_GT (pixelsOf (docked, colour, panel.getDockedEditorBounds()), 1000);
        testenv::X11Session::savePng (docked, pictures().getChildFile ("redocked-" + juce::String (hostingMode) + ".png"));
        panel.clearPluginEditor();
    }
}

TEST (HostedFloatWindow, UnderAWindowManagerPinnedStaysAboveAndAutoStepsBehindWhileThePointerIsOnTheRoll)
{
    auto& settings = AppSettings::instance();
    const bool pinned = settings.detachedSynthOnTop;
    settings.detachedSynthOnTop = true;
    {
        FloatingSine floating (1, {900, 700}, "Hosted float stacking");
        auto& panel = floating.panel;
        auto& shown = *floating.shown;
        ASSERT_NE (floating.editor, nullptr);
        // The window manager starts over the shown window and takes it on.
        const auto log = juce::File (juce::String (testenv::makeTempSubfolder ("openbox").string())).getChildFile ("openbox.log");
        testenv::ChildProgram openbox ("/usr/bin/openbox", {"--sm-disable"}, log);
        ASSERT_TRUE (openbox.started());
        ASSERT_TRUE (testenv::waitFor (windowManagerRunning)) << log.loadFileAsString();
        const auto main = handleOf (shown.window());
        // The window manager has taken the main window on.
        ASSERT_TRUE (shown.waitFor ([&] { return stackIndex (main) >= 0; })) << "no window manager";
        panel.setFloating (true);
        auto* window = panel.getFloatWindow();
        ASSERT_NE (window, nullptr);
        const auto own = handleOf (*window);
        ASSERT_TRUE (shown.waitFor ([&] { return stackIndex (own) >= 0; }));
        const auto above = [&] { return stackIndex (own) > stackIndex (main); };
        EXPECT_TRUE (shown.waitFor (above));
        // Pinned: raising the main window leaves the synth's above it.
        shown.x11.raise (main);
        for (int i = 0; i < 3; ++i)
            shown.handled();
        EXPECT_TRUE (above()) << "pinned";

        // Auto (the card's toggle): the pointer entering the roll puts it behind the main window,
        // leaving brings it back.
        testenv::paintInto (panel);
        const auto toggle = panel.getCardButton (HostedPluginEditor::cardPinned).getCentre();
        panel.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), toggle, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                           0.0f, &panel, &panel, juce::Time::getCurrentTime(), toggle, juce::Time::getCurrentTime(), 1,
                                           false));
        ASSERT_FALSE (settings.detachedSynthOnTop);
        SmartZOrderListener listener (panel, panel);
        const juce::MouseEvent enter (juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, &panel, &panel, juce::Time::getCurrentTime(), {10.0f, 10.0f}, juce::Time::getCurrentTime(),
                                      1, false);
        listener.mouseEnter (enter);
        EXPECT_TRUE (panel.isFloatRaisePending());
        EXPECT_TRUE (shown.waitFor ([&] { return stackIndex (own) >= 0 && stackIndex (own) < stackIndex (main); }))
            << "behind the main window while the pointer is on the roll";
        listener.mouseExit (enter);
        EXPECT_TRUE (shown.waitFor (above)) << "and above it again once it leaves";
        panel.destroyFloatWindow();
        panel.clearPluginEditor();
    }
    settings.detachedSynthOnTop = pinned;
}

//==================================================================================================
// The plug-in's window inside the editor changes size and the editor is dropped before the loop
// runs again: the framework's embedding answers such a ConfigureNotify with a posted call that holds
// a raw pointer into the editor, so the editor must still be there when that call runs. The resize
// is made through the rig's own connection and its event handed to the embedding exactly as the
// toolkit's loop hands it on, so the answer is queued when the drop comes, on every run.
namespace
{
    // The embedding inside an editor (null: none).
    juce::XEmbedComponent* embeddingIn (juce::Component& c)
    {
        if (auto* embed = dynamic_cast<juce::XEmbedComponent*> (&c))
            return embed;
        for (auto* child : c.getChildren())
            if (auto* found = embeddingIn (*child))
                return found;
        return nullptr;
    }

} // namespace

TEST (HostedDockWindow, AnEditorDroppedWhileTheEmbeddingsAnswerToAResizeIsQueuedOutlivesThatAnswer)
{
    struct Case
    {
        const char* what;
        int hostingMode;
        std::function<void (std::unique_ptr<FloatingSine>&)> drop;
        bool fresh; // a fresh editor of the same instance follows
    };
    const Case cases[] = {
        {"cleared, embedded", 1, [] (std::unique_ptr<FloatingSine>& d) { d->panel.clearPluginEditor(); }, false},
        {"cleared, native child", 2, [] (std::unique_ptr<FloatingSine>& d) { d->panel.clearPluginEditor(); }, false},
        {"floated", 1, [] (std::unique_ptr<FloatingSine>& d) { d->panel.setFloating (true); }, true},
        {"recreated", 1, [] (std::unique_ptr<FloatingSine>& d) { d->panel.recreatePluginEditor ("Test MPE Sine"); }, true},
        // The window closes with the panel, and the host goes right after, as when a plug-in's
        // editor window closes and its processor follows before the loop turns.
        {"torn down with its host", 1, [] (std::unique_ptr<FloatingSine>& d) { d = nullptr; }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto docked = std::make_unique<FloatingSine> (c.hostingMode, juce::Point<int> {900, 700}, "Hosted dock drop");
        auto& shown = *docked->shown;
        auto* editor = docked->editor;
        ASSERT_NE (editor, nullptr);
        auto* embed = embeddingIn (*editor);
        ASSERT_NE (embed, nullptr) << "the plug-in's view is embedded";
        // The plug-in's own window, shown inside the embedding's host window.
        const auto host = (unsigned long) embed->getHostWindowID();
        unsigned long client = 0;
        ASSERT_TRUE (shown.waitFor (
            [&]
            {
                const auto inside = shown.x11.childrenOf (host);
                client = inside.empty() ? 0 : inside.front();
                return client != 0 && !shown.x11.isUnmapped (client);
            }));

        // The window may show inside before the embedding has taken it on (and asked for its
        // events): until an event reaches the embedding, the window is resized again.
        const auto before = shown.x11.screenBounds (client);
        int step = 0;
        ASSERT_TRUE (shown.waitFor (
            [&]
            {
                ++step;
                shown.x11.resizeWindow (client, before.getWidth() + 2 * step, before.getHeight() + 2 * step);
                return testenv::deliverConfigureNotifyToEmbedding (client) == testenv::ToolkitDelivery::delivered;
            }))
            << "the embedding takes the window's event as its client's";
        auto* instance = docked->sine.host.getPluginInstance();
        c.drop (docked);

        if (docked == nullptr)
        {
            EXPECT_EQ (quillotone::RetiredEditors::countFor (instance), 1) << "the editor waits behind the queued answer";
            ASSERT_TRUE (testenv::runPostedCalls());
            EXPECT_TRUE (testenv::waitFor ([&] { return quillotone::RetiredEditors::count() == 0
                                                        && quillotone::EditorHeldInstances::orphans().size() == 0; }))
                << "the editor went, then the instance its host let go of";
            continue;
        }
        auto& panel = docked->panel;
        ASSERT_TRUE (testenv::runPostedCalls());
        EXPECT_TRUE (shown.waitFor ([&] { return !panel.isAwaitingEditor() && (instance->getActiveEditor() == nullptr) != c.fresh; }));
        if (c.fresh)
        {
            EXPECT_EQ (instance->getActiveEditor(), panel.getPluginEditor()) << "the fresh editor is the instance's editor";
            EXPECT_NE (panel.getPluginEditor(), nullptr);
        }
        else
            EXPECT_FALSE (panel.hasPluginEditor());
    }
}

//==================================================================================================
// The detached built-in instrument panel, in a real window on the display: a titled top-level
// window of its own holds the panel, and a real click on its RE-DOCK pill puts the panel back into
// the editor's card.

TEST (HostedFloatWindow, TheDetachedInstrumentPanelDocksBackByAClickOnItsRedockPill)
{
    auto& settings = AppSettings::instance();
    const bool quickStart = settings.showSynthQuickStart;
    settings.showSynthQuickStart = false;
    {
        QuillotoneAudioProcessor processor;
        auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
        testenv::ShownWindow shown (*editor, "Instrument dock window");
        ASSERT_TRUE (shown.isReady());
        editor->setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
        editor->getBuiltInShell().showPage (BuiltInSynthShell::kitPage);
        auto& kit = editor->getInstrumentPanel (BuiltInSynthShell::kitPage);
        editor->detachSynthView();
        auto* window = editor->getDetachedWindow();
        ASSERT_NE (window, nullptr);
        const auto handle = handleOf (*window);
        ASSERT_NE (handle, 0u);
        ASSERT_TRUE (shown.waitFor ([&] { return !shown.x11.isUnmapped (handle); }));
        EXPECT_EQ (shown.x11.windowTitle (handle), "Quillotone Kit - Quillotone");
        EXPECT_NE (shown.x11.parentOf (handle), handleOf (shown.window())) << "a top-level window of its own";
        EXPECT_EQ (kit.getParentComponent(), editor->getDetachedContent());
        auto* content = editor->getDetachedContent();
        ASSERT_TRUE (shown.waitFor ([&] { return !content->getPillBounds (FloatContentHost::redockPill).isEmpty(); }));
        EXPECT_TRUE (kit.isShowing()) << "the panel shows inside the window, under the toolbar";
        EXPECT_GE (kit.getY(), (int) content->getPillBounds (FloatContentHost::redockPill).getBottom());
        // The window on screen shows what its content paints: the RE-DOCK pill and the panel's middle.
        const auto own = testenv::paintInto (*content);
        const auto pillAt = content->getPillBounds (FloatContentHost::redockPill).getCentre().roundToInt();
        const auto panelAt = kit.getBounds().getCentre();
        const auto same = [&own] (const juce::Image& i, juce::Point<int> p)
        {
            const auto a = i.getPixelAt (p.x, p.y), b = own.getPixelAt (p.x, p.y);
            return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) < 24;
        };
        juce::Image floating;
        EXPECT_TRUE (shown.waitFor ([&]
                                    {
                                        floating = shown.x11.capture (handle);
                                        return floating.isValid() && same (floating, pillAt) && same (floating, panelAt);
                                    }));
        testenv::X11Session::savePng (floating, pictures().getChildFile ("instrument-detached.png"));

        // A real click on RE-DOCK: the window goes and the panel is the card's again.
        const auto pill = content->getPillBounds (FloatContentHost::redockPill).getCentre().roundToInt();
        const auto screen = content->localPointToGlobal (pill);
        shown.x11.movePointer (screen);
        shown.x11.waitUntilHandled (handle, testenv::waitCeilingMs, [&] { shown.pumpAwake(); });
        shown.x11.click (1);
        ASSERT_TRUE (shown.waitFor ([&] { return editor->getDetachedWindow() == nullptr; })) << "RE-DOCK at " << screen.toString();
        EXPECT_FALSE (editor->getBuiltInShell().detached);
        EXPECT_EQ (kit.getParentComponent(), &editor->getBuiltInShell()) << "back in the card";
        EXPECT_TRUE (shown.waitFor ([&] { return kit.isShowing(); }));
        const auto docked = shown.capture();
        testenv::X11Session::savePng (docked, pictures().getChildFile ("instrument-redocked.png"));
    }
    settings.showSynthQuickStart = quickStart;
}
