// The standalone program restores the hosted synth named by a sketch it is given on the command
// line, through the load pipeline.

#include "hosting/LoadBreadcrumbs.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "support/ChildProgram.h"
#include "support/WaitFor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>

// Works in two halves: a processor inside the test loads the test synth and saves its state as a
// sketch, then the standalone program is started with that sketch and its load breadcrumbs show
// whether the synth came back.
TEST (StandaloneHostedSynth, ASketchNamingAHostedSynthLoadsItAtStart)
{
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("hosted").string()));
    const auto sketch = folder.getChildFile ("hosted synth.qo");
    {
        QuillotoneAudioProcessor source;
        source.prepareToPlay (48000.0, 512);
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile ("Test MPE Sine.vst3").getFullPathName());
        ASSERT_EQ (found.size(), 1);
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        auto& host = source.getSynthHost();
        // The graph is suspended and its callback lock held until the load steps are done, so that
        // no block is processed while they run.
        host.getGraph().suspendProcessing (true);
        {
            const juce::ScopedLock lock (host.getGraph().getCallbackLock());
            // release() gives up the test's ownership, so instance is null from here on.
            ASSERT_TRUE (host.runLoadStepsGuarded (instance.release(), *found[0]));
        }
        host.getGraph().suspendProcessing (false);
        juce::MemoryBlock data;
        source.getStateInformation (data);
        ASSERT_TRUE (sketch.replaceWithData (data.getData(), data.getSize()));
    }
    const auto log = quillotone::getLoadBreadcrumbsFile();
    // Deleted after the load above and before the program starts, so an old success line cannot
    // satisfy the wait below.
    log.deleteFile();

    testenv::ChildProgram program (QUILLOTONE_STANDALONE_PATH, {sketch.getFullPathName()}, folder.getChildFile ("program.log"));
    ASSERT_TRUE (program.started());
    EXPECT_TRUE (testenv::waitForFileText (log, "  [8c] Success callback returned OK", 30000))
        << log.loadFileAsString() << folder.getChildFile ("program.log").loadFileAsString();
    const auto text = log.loadFileAsString();
    const int loading = text.indexOf ("========== Loading plugin: 'Test MPE Sine' ==========");
    // indexOf gives -1 for a missing line, and any success line would come after that, so the
    // order check below means something only together with this one.
    EXPECT_GE (loading, 0) << text;
    EXPECT_GT (text.indexOf ("  [8c] Success callback returned OK"), loading);
    program.signal (SIGTERM);
    EXPECT_EQ (program.waitForExit (testenv::waitCeilingMs), 0);
}
