/*
 * Follows the self-test from its command-line options through the checks and the report to the
 * published output. The checks save a processor's state, load it back and save it again, then
 * compare the two sizes; each check adds a PASS or FAIL line, and a closing verdict decides the
 * exit status. Two small fake processors drive the outcomes, one whose state grows on every load
 * and one that returns what it was given, while the real processor proves that its own state
 * survives. The runner tests join these steps together and hand the status to a callback.
 */
#include "processor/SelfTest.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "support/TestEnvironment.h"

#include "support/FakeProcessor.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
    using namespace quillotone;

    // A processor whose state reader adds to what it read, as a reader that fills in defaults
    // would, so every round trip grows the state.
    struct GrowingStateProcessor : testenv::FakeProcessor
    {
        // Sixteen zeroed bytes unless a test resizes the block before running the checks.
        juce::MemoryBlock state{16, true};
        // Counts loads, so a test can prove that the state check ran, and ran once, whatever the
        // version check said.
        int setCalls = 0;

        const juce::String getName() const override { return "growing"; }
        void getStateInformation (juce::MemoryBlock& dest) override
        {
            dest.replaceAll (state.getData(), state.getSize());
        }
        void setStateInformation (const void* data, int size) override
        {
            ++setCalls;
            state.replaceAll (data, (size_t)size);
            // Eight characters are added without the terminating null, so one load turns 16 bytes
            // into 24 and the second save no longer matches the first.
            state.append ("defaults", 8);
        }
    };

    // Returns everything written to a stream that was opened for both writing and reading, leaving
    // the position at its end.
    juce::String readStream (std::FILE* f)
    {
        // C requires a flush or a repositioning between writing and reading on one stream; the
        // rewind also takes the reading back to the first byte.
        std::fflush (f);
        std::rewind (f);
        juce::MemoryOutputStream out;
        char chunk[256];
        size_t n = 0;
        // The last chunk is usually short, so n bytes are copied rather than the whole array; a
        // count of zero ends the loop.
        while ((n = std::fread (chunk, 1, sizeof (chunk), f)) > 0)
            out.write (chunk, n);
        return out.toString();
    }

    TEST (SelfTestOptions, TriggerAndOutputFile)
    {
        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        struct Case
        {
            juce::StringArray args;
            bool runs;
            juce::File file;
        };
        // The trigger must match a whole argument, so "--selftests" and "--selftest=1" do not run
        // anything. For the path, the last option with a value wins, surrounding quotes are
        // dropped, later equals signs belong to the name, and a relative path starts at the
        // working directory. An empty "--selftest-out=" leaves the earlier path in force.
        const Case cases[] = {
            {{"--selftest"}, true, temp.getChildFile ("quillotone-selftest.txt")},
            {{"a.qo", "--selftest", "--selftest-out=/x/report.txt"}, true, juce::File ("/x/report.txt")},
            {{"--selftest-out=\"/x/with spaces/r.txt\"", "--selftest"}, true, juce::File ("/x/with spaces/r.txt")},
            {{"--selftest-out=/x/first.txt", "--selftest", "--selftest-out=/x/last.txt"},
             true,
             juce::File ("/x/last.txt")},
            {{"--selftest-out=/x/a=b.txt", "--selftest"}, true, juce::File ("/x/a=b.txt")},
            {{"--selftest-out=/x/a.txt", "--selftest-out="}, false, juce::File ("/x/a.txt")},
            {{"--selftest-out=rel/out.txt"}, false, cwd.getChildFile ("rel/out.txt")},
            {{"--selftests", "-selftest", "--selftest=1"}, false, temp.getChildFile ("quillotone-selftest.txt")},
            {{}, false, temp.getChildFile ("quillotone-selftest.txt")},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.args.joinIntoString (" "));
            // The two questions are independent: the path is resolved even when no run is asked
            // for, as the rows with false show.
            EXPECT_EQ (commandLineAsksForSelfTest (c.args), c.runs);
            EXPECT_EQ (selfTestOutputFile (c.args), c.file);
        }
    }

    // What differs between two saved states, to show where a round trip changes the sketch.
    juce::String describeStateDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        // The reader returns null when the block is not in JUCE's binary XML form, which is why
        // both results are tested before use.
        auto xa = juce::AudioProcessor::getXmlFromBinary (a.getData(), (int)a.getSize());
        auto xb = juce::AudioProcessor::getXmlFromBinary (b.getData(), (int)b.getSize());
        if (xa == nullptr || xb == nullptr)
            return "unreadable state";
        juce::StringArray la, lb;
        la.addLines (xa->toString());
        lb.addLines (xb->toString());
        juce::String out;
        // Runs to the end of the longer text. StringArray gives an empty string for an index past
        // its end, so surplus lines are shown against nothing. The comparison goes by position, so
        // one inserted line can make all that follow it appear as differences.
        for (int i = 0; i < juce::jmax (la.size(), lb.size()); ++i)
            if (la[i] != lb[i])
                out << "\n  before: " << la[i].trim() << "\n  after:  " << lb[i].trim();
        return out;
    }

    TEST (SelfTestChecks, RunningProcessorPassesBothChecks)
    {
        QuillotoneAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        // As in the running program, whose editor binds the live sketch to a pattern.
        processor.ensureBoundPattern();
        processor.getSketchSettings().tempoBpm = 133.0;
        processor.applySketchSettings();

        // One round trip is made by hand before the checks, because the report carries just sizes
        // while this failure message can show which lines changed.
        juce::MemoryBlock before, after;
        processor.getStateInformation (before);
        processor.setStateInformation (before.getData(), (int)before.getSize());
        processor.getStateInformation (after);
        EXPECT_EQ (before.getSize(), after.getSize()) << describeStateDifference (before, after);

        const auto report = runSelfTestChecks (processor, "0.9.104");
        ASSERT_EQ (report.lines.size(), 3) << report.text();
        EXPECT_EQ (report.lines[0], "PASS version - 0.9.104");
        // Saved anew after the checks. Its size has to equal both numbers in the report, so the
        // expected line holds for whatever size the state has.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        EXPECT_EQ (report.lines[1], "PASS state save / load - " + juce::String ((int)state.getSize()) + " -> " +
                                        juce::String ((int)state.getSize()) + " bytes");
        EXPECT_EQ (report.lines[2], "SELFTEST PASS");
        EXPECT_EQ (report.exitStatus(), 0);
        // The round trip left the sketch as it was.
        EXPECT_EQ (processor.getSketchSettings().tempoBpm, 133.0);
    }

    // Readers that give back exactly what they read, or ignore it.
    struct FaithfulStateProcessor : GrowingStateProcessor
    {
        void setStateInformation (const void* data, int size) override
        {
            // The base method is not called, since it would append its eight bytes; the counter
            // therefore has to be raised here as well.
            ++setCalls;
            state.replaceAll (data, (size_t)size);
        }
    };

    TEST (SelfTestChecks, FailuresAreReportedAndDoNotStopLaterChecks)
    {
        struct Case
        {
            juce::String version;
            bool growing;
            size_t stateSize;
            juce::StringArray expected;
        };
        // The rows combine a failing or passing version with a failing or passing state. With 100
        // bytes, the growing reader gives 100 + 8 = 108, and the second line is expected even when
        // the first says FAIL.
        const Case cases[] = {
            {"", false, 16, {"FAIL version - ", "PASS state save / load - 16 -> 16 bytes", "SELFTEST FAIL"}},
            {"1.2.3", true, 16, {"PASS version - 1.2.3", "FAIL state save / load - 16 -> 24 bytes", "SELFTEST FAIL"}},
            {"", true, 100, {"FAIL version - ", "FAIL state save / load - 100 -> 108 bytes", "SELFTEST FAIL"}},
            // An empty state fails even though both sizes agree.
            {"1.0", false, 0, {"PASS version - 1.0", "FAIL state save / load - 0 -> 0 bytes", "SELFTEST FAIL"}},
            {"1.0", false, 5, {"PASS version - 1.0", "PASS state save / load - 5 -> 5 bytes", "SELFTEST PASS"}},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.expected.joinIntoString (" | "));
            GrowingStateProcessor growing;
            FaithfulStateProcessor faithful;
            // Both processors are built for every row and the reference picks one; the virtual
            // load method then decides whether the state grows.
            GrowingStateProcessor& processor = c.growing ? growing : faithful;
            // Replaces the default 16 bytes: the block is cut to 5 or 0, or extended to 100 with
            // zeros.
            processor.state.setSize (c.stateSize, true);
            const auto report = runSelfTestChecks (processor, c.version);
            EXPECT_EQ (report.lines, c.expected);
            // Exactly one load is expected in every row, including those whose version has already
            // failed and the one with an empty state.
            EXPECT_EQ (processor.setCalls, 1);
            EXPECT_EQ (report.exitStatus(), c.expected[2] == "SELFTEST PASS" ? 0 : 1);
        }
    }

    TEST (SelfTestReportOutput, FileHasCrLfLinesAndStandardOutputHasLineFeeds)
    {
        SelfTestReport report;
        report.record ("version", true, "0.9.104");
        report.record ("state save / load", true, "10 -> 10 bytes");
        // Adds the verdict line, so it comes after the last record.
        report.finish();

        const juce::File folder (juce::String (testenv::makeTempSubfolder ("selftest").string()));
        const auto file = folder.getChildFile ("report.txt");
        // The old text is longer than the report, so a write that failed to truncate the file
        // would leave a tail behind and break the byte comparison.
        ASSERT_TRUE (file.replaceWithText ("old content that is longer than the report ........................"));
        // tmpfile opens in binary update mode, so line feeds are stored as written and can be read
        // back; the file vanishes when it is closed.
        std::FILE* out = std::tmpfile();
        ASSERT_NE (out, nullptr);
        EXPECT_TRUE (publishSelfTestReport (report, file, out));

        juce::MemoryBlock bytes;
        // Loaded as raw bytes, because the carriage returns are part of what is checked.
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_EQ (bytes.toString(),
                   "PASS version - 0.9.104\r\nPASS state save / load - 10 -> 10 bytes\r\nSELFTEST PASS\r\n");
        EXPECT_EQ (readStream (out),
                   "PASS version - 0.9.104\nPASS state save / load - 10 -> 10 bytes\nSELFTEST PASS\n");
        std::fclose (out);
    }

    TEST (SelfTestReportOutput, UnwritableFileStillPrints)
    {
        SelfTestReport report;
        report.record ("version", false, "");
        report.finish();
        const juce::File folder (juce::String (testenv::makeTempSubfolder ("selftest-missing").string()));
        std::FILE* out = std::tmpfile();
        ASSERT_NE (out, nullptr);
        // The result tells whether the file was written. A false result does not hold back the
        // printed report, which is read back below.
        EXPECT_FALSE (publishSelfTestReport (report, folder.getChildFile ("no/such/folder/r.txt"), out));
        // Missing parent folders are not created on the way to the failure.
        EXPECT_FALSE (folder.getChildFile ("no").exists());
        EXPECT_EQ (readStream (out), "FAIL version - \nSELFTEST FAIL\n");
        std::fclose (out);
    }

    TEST (SelfTestRunnerRun, WritesTheNamedFileAndEndsWithTheStatus)
    {
        const juce::File folder (juce::String (testenv::makeTempSubfolder ("selftest-run").string()));
        const auto file = folder.getChildFile ("out file.txt");
        FaithfulStateProcessor processor;
        // Neither 0 nor 1, so a callback that was not called would be noticed.
        int exitStatus = -1;
        // The quoted path with a space is one argument, as a shell hands it over.
        SelfTestRunner runner (processor, {"--selftest", "--selftest-out=\"" + file.getFullPathName() + "\""},
                               [&] (int s) { exitStatus = s; });
        // Does the work within the call, with no message loop needed: the status and the file are
        // both read straight afterwards.
        runner.runNow();
        // Outside an application there is no version to report, so the run fails.
        EXPECT_EQ (exitStatus, 1);
        juce::StringArray lines;
        // Splitting into lines drops the line endings, which have their own test above.
        lines.addLines (file.loadFileAsString());
        lines.removeEmptyStrings();
        EXPECT_EQ (lines,
                   juce::StringArray ("FAIL version - ", "PASS state save / load - 16 -> 16 bytes", "SELFTEST FAIL"));
    }

    TEST (SelfTestScheduling, OnlyTheOptionSchedulesARun)
    {
        // The output option by itself gives null, just as an empty argument list does; it names a
        // file but does not ask for a run.
        GrowingStateProcessor processor;
        EXPECT_EQ (scheduleSelfTestIfRequested (processor, {"--selftest-out=/tmp/x.txt"}), nullptr);
        EXPECT_EQ (scheduleSelfTestIfRequested (processor, {}), nullptr);
        // A scheduled run that is dropped before the message loop reaches it never runs.
        EXPECT_NE (scheduleSelfTestIfRequested (processor, {"--selftest"}), nullptr);
        // Outside the standalone program the processor never schedules one.
        QuillotoneAudioProcessor plugin;
        EXPECT_FALSE (plugin.isSelfTestScheduled());
    }
} // namespace
