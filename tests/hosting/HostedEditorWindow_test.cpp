// The hosted synth's own editor in a window of its own, on a bare X server (no window manager):
// the strip's "Open editor" shows it, a plug-in that crashes making its editor leaves no window
// and an empty host.

#include "HostFakes.h"
#include "TestBundles.h"

#include "editor/HostedSynthStrip.h"
#include "support/ForkedChild.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"
#include "support/WaitFor.h"
#include "support/X11Window.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
    juce::File snapshotFolder()
    {
        static const juce::File folder (juce::String (testenv::makeTempSubfolder ("plugin-editor").string()));
        return folder;
    }
} // namespace

TEST (HostedEditorWindow, OpenEditorShowsThePluginsEditorInItsOwnWindow)
{
    quillotone::SynthHost host;
    host.prepareToPlay (48000.0, 512);
    juce::PluginDescription d;
    auto instance = testbundles::create ("Test MPE Sine", d);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (hostfakes::insert (host, instance.release(), d));

    testenv::X11Session x11;
    ASSERT_TRUE (x11.isOpen());
    {
        quillotone::HostedSynthStrip strip (host);
        strip.openPluginEditor();
        ASSERT_TRUE (strip.isPluginEditorOpen());
        const auto window = x11.waitForWindow ("Test MPE Sine", getpid(), 5000, [] { testenv::pumpFor (20); });
        ASSERT_NE (window, 0u) << "the editor's window is on screen";
        testenv::pumpFor (500);
        const auto image = x11.capture (window);
        ASSERT_TRUE (testenv::X11Session::savePng (image, snapshotFolder().getChildFile ("test-mpe-sine-editor.png")));
        auto* editor = host.getPluginInstance()->getActiveEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_GE (image.getWidth(), editor->getWidth());
        EXPECT_GE (image.getHeight(), editor->getHeight());
        // The plug-in paints its own face: not one flat colour.
        const auto corner = image.getPixelAt (2, image.getHeight() - 3);
        const auto middle = image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
        int differing = 0;
        for (int y = 0; y < image.getHeight(); y += 4)
            for (int x = 0; x < image.getWidth(); x += 4)
                differing += image.getPixelAt (x, y) != corner ? 1 : 0;
        EXPECT_GT (differing, 20) << "corner " << corner.toString() << " middle " << middle.toString();

        // Unloading the synth closes the window first (the editor never outlives its instance).
        host.onBeforeRelease = [&strip] { strip.closePluginEditor(); };
        host.releasePluginInstance();
        EXPECT_FALSE (strip.isPluginEditorOpen());
        host.onBeforeRelease = nullptr;
        // The editor is deleted from a posted call; the instance waits for it, then goes.
        EXPECT_EQ (host.getEditorHeldCount(), 1u);
        EXPECT_TRUE (testenv::pumpUntil ([&] { return host.getEditorHeldCount() == 0; }, testenv::waitCeilingMs));
    }
}

TEST (HostedEditorWindow, APluginThatCrashesMakingItsEditorOpensNoWindow)
{
    if (testenv::sanitizerOwnsFaultSignals())
        GTEST_SKIP() << "a sanitizer's own fault handling holds the fault signals here";
    const int result = testenv::runInForkedChild (
        []
        {
            setenv ("QUILLOTONE_TEST_FAULT", "editor", 1);
            quillotone::SynthHost host;
            host.prepareToPlay (48000.0, 512);
            int faults = 0;
            host.onAudioFault = [&] (const juce::String&) { ++faults; };
            juce::PluginDescription d;
            auto instance = testbundles::create ("Test Fault", d);
            if (instance == nullptr || !hostfakes::insert (host, instance.release(), d))
                return 2;
            quillotone::HostedSynthStrip strip (host);
            strip.openPluginEditor();
            if (strip.isPluginEditorOpen())
                return 3;
            if (host.getPluginInstance() != nullptr || host.isReady() || host.getFaultedCount() != 1)
                return 4;
            return faults == 1 ? 0 : 5;
        },
        20000);
    EXPECT_EQ (result, 0);
}
