/*
 * Runs the built standalone program as a child process and judges its self-test from outside, by
 * exit status, report file and log. The first test passes --selftest with three ways of settling
 * where the report goes and compares the file with the program's standard output. The second
 * leaves --selftest out and checks that neither place holds a report. Each run logs to a file in
 * the test's own temporary subfolder, which is read only after the program has exited or a wait
 * has ended.
 */
#include "model/ProgramVersion.h"
#include "support/ChildProgram.h"
#include "support/WaitFor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <csignal>
#include <unistd.h>

namespace
{
    // The built standalone program as a child process, its output in a log file.
    struct Program : testenv::ChildProgram
    {
        Program (const juce::StringArray& args, const juce::File& log)
            : testenv::ChildProgram (QUILLOTONE_STANDALONE_PATH, args, log)
        {
        }
    };

    // addLines splits at "\r\n" as well as at "\n" and drops the line ends, so the report and the
    // log can be compared line by line. Text that ends in a line break yields an empty last piece,
    // which removeEmptyStrings takes out: "a\r\nb\r\n" gives "a" and "b".
    juce::StringArray reportLines (const juce::String& text)
    {
        juce::StringArray lines;
        lines.addLines (text);
        lines.removeEmptyStrings();
        return lines;
    }

    // The report's own lines within the program's output (the framework may print other lines).
    juce::StringArray selfTestLinesIn (const juce::String& output)
    {
        juce::StringArray out;
        for (const auto& line : reportLines (output))
            if (line.startsWith ("PASS ") || line.startsWith ("FAIL ") || line.startsWith ("SELFTEST "))
                out.add (line);
        return out;
    }

    TEST (SelfTestProgram, ChecksItselfWritesTheReportAndExitsWithItsStatus)
    {
        const juce::File folder (juce::String (testenv::makeTempSubfolder ("selftest").string()));
        struct Case
        {
            const char* what;
            juce::File report;
            // With named false no --selftest-out is passed, so report must then be the path the
            // program picks for itself. quoted puts the quotation marks inside the argument, while
            // report stays the path without them.
            bool named, quoted;
        };
        // The program inherits the test's TMPDIR, so its default report lands in the test's folder.
        const juce::File temp (juce::String (testenv::tempFolder().string()));
        const Case cases[] = {
            {"plain absolute path", folder.getChildFile ("report.txt"), true, false},
            {"quoted path with spaces", folder.getChildFile ("with spaces/the report.txt"), true, true},
            {"default file", temp.getChildFile ("quillotone-selftest.txt"), false, false},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // The folder "with spaces" does not exist yet; for the other cases the call succeeds
            // on a folder already there.
            ASSERT_TRUE (c.report.getParentDirectory().createDirectory());
            const auto log = folder.getChildFile (juce::String (c.what).replaceCharacter (' ', '-') + ".log");
            const auto path = c.report.getFullPathName();
            juce::StringArray args{"--selftest"};
            if (c.named)
                args.add ("--selftest-out=" + (c.quoted ? path.quoted() : path));
            Program program (args, log);
            ASSERT_TRUE (program.started());
            EXPECT_EQ (program.waitForExit (60000), 0) << log.loadFileAsString();

            ASSERT_TRUE (c.report.existsAsFile()) << log.loadFileAsString();
            juce::MemoryBlock bytes;
            // Read as raw bytes because loadFileAsString would drop a byte-order mark and hide it
            // from the check below.
            ASSERT_TRUE (c.report.loadFileAsData (bytes));
            const auto text = bytes.toString();
            const auto lines = reportLines (text);
            ASSERT_EQ (lines.size(), 3) << text;
            EXPECT_EQ (lines[0], juce::String ("PASS version - ") + quillotone::programVersion);
            EXPECT_TRUE (lines[1].startsWith ("PASS state save / load - ")) << lines[1];
            EXPECT_TRUE (lines[1].endsWith (" bytes"));
            EXPECT_EQ (lines[2], "SELFTEST PASS");
            // Carriage return and line feed after every line, no byte-order mark.
            EXPECT_TRUE (text.startsWith ("PASS "));
            // Joining the split lines again gives back the same text only if every line ended in
            // "\r\n" and no blank line was removed: three lines, three line ends.
            EXPECT_EQ (text, lines.joinIntoString ("\r\n") + "\r\n");

            // The same lines on standard output.
            EXPECT_EQ (selfTestLinesIn (log.loadFileAsString()), lines);
        }
    }

    TEST (SelfTestProgram, WithoutTheOptionNoReportIsWritten)
    {
        const juce::File folder (juce::String (testenv::makeTempSubfolder ("no-selftest").string()));
        const auto report = folder.getChildFile ("report.txt");
        const auto log = folder.getChildFile ("program.log");

        // A sketch to open tells when the editor's timer, and so the message loop, has run.
        const auto sketch = folder.getChildFile ("s.qo");
        juce::XmlElement root ("Quillotone");
        root.setAttribute ("schema", "quillotone-sketch/1");
        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary (root, data);
        ASSERT_TRUE (sketch.replaceWithData (data.getData(), data.getSize()));

        // The report path is given without --selftest, so naming a file must not start a self-test
        // by itself.
        Program program ({"--selftest-out=" + report.getFullPathName(), sketch.getFullPathName()}, log);
        ASSERT_TRUE (program.started());
        ASSERT_TRUE (testenv::waitForFileText (log, "opened sketch " + sketch.getFullPathName(), 30000))
            << log.loadFileAsString();
        program.signal (SIGTERM);
        EXPECT_EQ (program.waitForExit (testenv::waitCeilingMs), 0);
        // Checked after the exit, so a report written while quitting would be caught too.
        EXPECT_FALSE (report.exists());
        EXPECT_TRUE (selfTestLinesIn (log.loadFileAsString()).isEmpty()) << log.loadFileAsString();
    }
} // namespace
