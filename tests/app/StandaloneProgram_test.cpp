/*
 * Starts the built standalone program as one or two child processes and checks its life from
 * outside: its window, its exit status, its settings file and its log. A run is taken as ready
 * once a window owned by its process id appears, and only then is it signalled or joined by a
 * second instance. A second instance given sketch files must pass them on and exit, while one
 * without files must stay open beside the first. Runs that stay open are ended with SIGTERM and
 * must exit with status 0.
 */
#include "support/ChildProgram.h"
#include "support/WaitFor.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <csignal>
#include <unistd.h>

namespace
{
    // The built standalone program as a child process, its output in a log file.
    struct ProgramRun : testenv::ChildProgram
    {
        ProgramRun (const juce::StringArray& args, const juce::File& log)
            : testenv::ChildProgram (QUILLOTONE_STANDALONE_PATH, args, log)
        {
        }
    };

    // A window with this title owned by the process (other tests may run their own copies of the
    // program on the same display).
    bool waitForWindow (const char* title, pid_t pid, int limitMs)
    {
        // Each call opens its own X11 session. If the display cannot be opened the result is false
        // at once, the same as when no window appears within the limit.
        testenv::X11Session x11;
        return x11.isOpen() && x11.waitForWindow (title, pid, limitMs) != 0;
    }

    juce::File settingsFile()
    {
        return juce::File (juce::String (testenv::homeFolder().string()))
            .getChildFile (".config/Quillotone/Quillotone.settings");
    }

    TEST (StandaloneProgram, StartsShowsItsWindowAndQuitsCleanlySavingItsState)
    {
        const juce::File folder (juce::String (testenv::makeTempSubfolder ("standalone").string()));
        // Removed first, so that finding the file after the exit proves this run wrote it.
        settingsFile().deleteFile();

        ProgramRun program ({}, folder.getChildFile ("first.log"));
        ASSERT_TRUE (program.started());
        ASSERT_TRUE (waitForWindow ("Quillotone", program.processId(), 20000))
            << folder.getChildFile ("first.log").loadFileAsString();
        EXPECT_TRUE (program.isRunning());

        // A termination request goes through the normal quit: state saved, clean exit.
        program.signal (SIGTERM);
        // The settings are read only after the exit, when the program can no longer be writing
        // them.
        EXPECT_EQ (program.waitForExit (testenv::waitCeilingMs), 0);
        ASSERT_TRUE (settingsFile().existsAsFile());
        const auto xml = juce::parseXML (settingsFile());
        ASSERT_NE (xml, nullptr);
        // Looks for an entry named "filterState" among the root's children; its value is not
        // examined, only that it is there.
        bool hasState = false;
        for (auto* e : xml->getChildIterator())
            hasState = hasState || e->getStringAttribute ("name") == "filterState";
        EXPECT_TRUE (hasState);
    }

    TEST (StandaloneProgram, SecondInstanceHandsItsFilesToTheFirstAndExits)
    {
        const juce::File folder (juce::String (testenv::makeTempSubfolder ("handoff").string()));
        const auto sketch = folder.getChildFile ("song with spaces.qo");
        const auto other = folder.getChildFile ("b.qo");
        for (const auto& f : {sketch, other})
        {
            // A sketch file holds the processor state: the framework's XML container.
            juce::XmlElement root ("Quillotone");
            root.setAttribute ("schema", "quillotone-sketch/1");
            root.setAttribute ("tempoBpm", 101.0);
            juce::MemoryBlock data;
            juce::AudioProcessor::copyXmlToBinary (root, data);
            ASSERT_TRUE (f.replaceWithData (data.getData(), data.getSize()));
        }
        const auto firstLog = folder.getChildFile ("first.log");

        ProgramRun first ({}, firstLog);
        ASSERT_TRUE (first.started());
        // The first instance must be up before the second starts, or it would not be settled which
        // of them is the running one.
        ASSERT_TRUE (waitForWindow ("Quillotone", first.processId(), 20000)) << firstLog.loadFileAsString();

        // Three arguments, of which two are to arrive: the absolute paths, one of them with
        // spaces. The bare "relative.qo" names no file the test has made and must not reach the
        // first instance's log.
        ProgramRun second ({sketch.getFullPathName(), "relative.qo", other.getFullPathName()},
                           folder.getChildFile ("second.log"));
        ASSERT_TRUE (second.started());
        // No signal is sent, so the second instance has to end by itself once its files are handed
        // over.
        EXPECT_EQ (second.waitForExit (testenv::waitCeilingMs), 0);

        // The running instance queues both files and its editor asks what to take from the first.
        EXPECT_TRUE (testenv::waitForFileText (firstLog, "queued sketch " + sketch.getFullPathName(), 10000))
            << firstLog.loadFileAsString();
        EXPECT_TRUE (testenv::waitForFileText (firstLog, "queued sketch " + other.getFullPathName(), 10000));
        EXPECT_TRUE (testenv::waitForFileText (firstLog, "asked how to open " + sketch.getFullPathName(), 10000))
            << firstLog.loadFileAsString();
        // One sketch at a time: the second handed sketch is noted, not opened over the first.
        EXPECT_TRUE (testenv::waitForFileText (firstLog, "not opened (one sketch at a time) " + other.getFullPathName(), 10000));
        // These checks for missing text come after the waits above, when the first instance has
        // already logged what it did with both files. Made earlier, they could pass just because
        // nothing had happened yet.
        EXPECT_FALSE (firstLog.loadFileAsString().contains ("opened sketch " + other.getFullPathName()));
        EXPECT_FALSE (firstLog.loadFileAsString().contains ("relative.qo"));
        EXPECT_TRUE (first.isRunning());

        first.signal (SIGTERM);
        EXPECT_EQ (first.waitForExit (testenv::waitCeilingMs), 0);
    }
    TEST (StandaloneProgram, SecondInstanceWithoutFilesRunsOnItsOwn)
    {
        const juce::File folder (juce::String (testenv::makeTempSubfolder ("second").string()));
        ProgramRun first ({}, folder.getChildFile ("first.log"));
        ASSERT_TRUE (first.started());
        ASSERT_TRUE (waitForWindow ("Quillotone", first.processId(), 20000));

        // The second instance does get an argument, but an option and not a file, so it has
        // nothing to hand over and must not exit.
        ProgramRun second ({"--some-option"}, folder.getChildFile ("second.log"));
        ASSERT_TRUE (second.started());
        // Both windows have the same title, so the process id is what shows that this one belongs
        // to the second instance.
        EXPECT_TRUE (waitForWindow ("Quillotone", second.processId(), 20000))
            << folder.getChildFile ("second.log").loadFileAsString();
        // Still running after its window was seen, which rules out an instance that shows itself
        // briefly and then quits.
        EXPECT_TRUE (second.isRunning());

        second.signal (SIGTERM);
        EXPECT_EQ (second.waitForExit (testenv::waitCeilingMs), 0);
        first.signal (SIGTERM);
        EXPECT_EQ (first.waitForExit (testenv::waitCeilingMs), 0);
    }
} // namespace
