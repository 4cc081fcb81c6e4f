// The built standalone program hosting a synth, driven through X11: the synth tab's file dialog
// (the framework's own, typed into with XTest) loads a bundle, and the hosted synth strip's
// "Open editor" puts the plug-in's editor on screen as a second window of the program.

#include "editor/QuillotoneAudioProcessorEditor.h"
#include "hosting/LoadBreadcrumbs.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    juce::File bundlePath (const char* name) { return juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile (juce::String (name) + ".vst3"); }

    // The program started with a fresh HOME (the test's), its window found and settled.
    struct RunningProgram
    {
        RunningProgram (const juce::StringArray& args, const char* folderPrefix)
            : folder (juce::String (testenv::makeTempSubfolder (folderPrefix).string())),
              log (folder.getChildFile ("program.log")),
              program (QUILLOTONE_STANDALONE_PATH, args, log)
        {
        }

        bool findWindow()
        {
            if (!program.started() || !x11.isOpen())
                return false;
            if (x11.waitForWindow ("Quillotone", program.processId(), 20000, [] { pump (50); }) == 0)
                return false;
            pump (2500); // the window settles at its first size
            window = x11.waitForLargestWindowOf (program.processId(), 5000);
            bounds = x11.screenBounds (window);
            return window != 0;
        }

        // Where a point of an editor of the program's size lies on screen (the content sits inside an
        // even border with any title bar above it).
        juce::Point<int> screenPoint (const juce::Component& editor, juce::Point<int> inEditor) const
        {
            const int border = (bounds.getWidth() - editor.getWidth()) / 2;
            return {bounds.getX() + border + inEditor.x, bounds.getBottom() - border - editor.getHeight() + inEditor.y};
        }

        void snapshot (unsigned long w, const char* name) { testenv::X11Session::savePng (x11.capture (w), folder.getChildFile (name)); }

        juce::String output() const { return log.loadFileAsString(); }

        juce::File folder, log;
        testenv::ChildProgram program;
        testenv::X11Session x11;
        unsigned long window = 0;
        juce::Rectangle<int> bounds;
    };
} // namespace

TEST (StandaloneHostWindows, ABundleTypedIntoTheFileDialogLoadsAsTheHostedSynth)
{
    const auto crumbs = quillotone::getLoadBreadcrumbsFile();
    crumbs.deleteFile();
    RunningProgram run ({}, "load-dialog");
    ASSERT_TRUE (run.findWindow()) << run.output();

    QuillotoneAudioProcessor processor;
    QuillotoneAudioProcessorEditor editor (processor);
    run.x11.raise (run.window);
    run.x11.movePointer (run.screenPoint (editor, editor.getHeaderPlacement().synthTab.getCentre()));
    pump (150);
    run.x11.click();

    const auto dialog = run.x11.waitForWindow ("Select a VST3 plugin", run.program.processId(), 10000, [] { pump (50); });
    ASSERT_NE (dialog, 0u) << "the synth tab opens the framework's file dialog";
    pump (800);
    run.snapshot (dialog, "dialog-open.png");
    const auto box = run.x11.screenBounds (dialog);

    // The file name box: the line above the buttons, right of its label. A full path with a folder
    // in it is taken as the place to go, and a bundle is a folder: the dialog opens it, and the
    // opened folder is then what the Open button chooses.
    run.x11.movePointer ({box.getX() + box.getWidth() / 2, box.getBottom() - 62});
    pump (100);
    run.x11.click();
    pump (200);
    run.x11.typeText (bundlePath ("Test MPE Sine").getFullPathName());
    run.x11.typeKey ("Return");
    pump (600);
    run.snapshot (dialog, "dialog-typed.png");
    run.x11.movePointer ({box.getRight() - 56, box.getBottom() - 24});
    pump (100);
    run.x11.click();

    EXPECT_TRUE (testenv::waitForFileText (crumbs, "  [8c] Success callback returned OK", 30000))
        << crumbs.loadFileAsString() << run.output();
    const auto text = crumbs.loadFileAsString();
    EXPECT_GE (text.indexOf ("[host] Load VST3 chosen: " + bundlePath ("Test MPE Sine").getFullPathName()), 0) << text;
    EXPECT_GT (text.indexOf ("[0] "), text.indexOf ("[host] Load VST3 chosen")) << text;
    EXPECT_GT (text.indexOf ("[8c]"), text.indexOf ("[host] Load finished: OK")) << "the completion runs inside [8]";
    // The pipeline's own lines end with [8c]; the editor's timer may add its "[host]" lines after it.
    juce::StringArray pipelineLines;
    pipelineLines.addLines (text);
    pipelineLines.removeEmptyStrings();
    for (int i = pipelineLines.size(); --i >= 0;)
        if (pipelineLines[i].contains ("  [host] "))
            pipelineLines.remove (i);
    EXPECT_TRUE (pipelineLines[pipelineLines.size() - 1].endsWith ("  [8c] Success callback returned OK"))
        << "the load's lines end with the [8c] line:\n" << text;
    pump (800);
    run.snapshot (run.window, "loaded.png");

    run.program.signal (SIGTERM);
    EXPECT_EQ (run.program.waitForExit (15000), 0) << run.output();
}

TEST (StandaloneHostWindows, OpenEditorOpensTheRestoredSynthsEditorAsASecondWindow)
{
    // A sketch naming "Test MPE Sine", made by a processor here, and an editor of the program's
    // size hosting the same synth: where the strip's "Open editor" button lies.
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath ("Test MPE Sine").getFullPathName());
        ASSERT_EQ (found.size(), 1);
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        auto& host = processor.getSynthHost();
        host.getGraph().suspendProcessing (true);
        {
            const juce::ScopedLock lock (host.getGraph().getCallbackLock());
            ASSERT_TRUE (host.runLoadStepsGuarded (instance.release(), *found[0]));
        }
        host.getGraph().suspendProcessing (false);
    }
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("editor-sketch").string()));
    const auto sketch = folder.getChildFile ("with synth.qo");
    {
        juce::MemoryBlock data;
        processor.getStateInformation (data);
        ASSERT_TRUE (sketch.replaceWithData (data.getData(), data.getSize()));
    }
    QuillotoneAudioProcessorEditor editor (processor);
    editor.runLoopTickForTests();
    auto& strip = editor.getHostedSynthStrip();
    ASSERT_TRUE (strip.isVisible());
    const auto openButton = editor.getLocalPoint (&strip, juce::Point<int> (strip.getWidth() - 76 - 50, strip.getHeight() / 2));

    const auto crumbs = quillotone::getLoadBreadcrumbsFile();
    crumbs.deleteFile();
    RunningProgram run ({sketch.getFullPathName()}, "open-editor");
    ASSERT_TRUE (testenv::waitForFileText (crumbs, "  [8c] Success callback returned OK", 30000)) << crumbs.loadFileAsString() << run.output();
    EXPECT_GE (crumbs.loadFileAsString().indexOf ("========== Loading plugin: 'Test MPE Sine' =========="), 0);
    ASSERT_TRUE (run.findWindow()) << run.output();
    pump (500);
    run.snapshot (run.window, "restored.png");

    run.x11.raise (run.window);
    run.x11.movePointer (run.screenPoint (editor, openButton));
    pump (150);
    run.x11.click();
    const auto pluginWindow = run.x11.waitForWindow ("Test MPE Sine", run.program.processId(), 10000, [] { pump (50); });
    ASSERT_NE (pluginWindow, 0u) << "a second window of the program shows the plug-in's editor\n" << run.output();
    EXPECT_NE (pluginWindow, run.window);
    pump (600);
    run.snapshot (pluginWindow, "plugin-editor.png");
    const auto size = run.x11.screenBounds (pluginWindow);
    EXPECT_GT (size.getWidth(), 100);
    EXPECT_GT (size.getHeight(), 50);

    run.program.signal (SIGTERM);
    EXPECT_EQ (run.program.waitForExit (15000), 0) << run.output();
}
