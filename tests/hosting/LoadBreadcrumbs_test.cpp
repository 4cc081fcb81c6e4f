/*
 * Checks the timed log behind the breadcrumb functions: its line format, its rotation at a size
 * limit and its behaviour under concurrent writers. The fixture deletes the log and restarts the
 * run before each test, since rotation is decided at the run's first line and an earlier test's
 * state would carry over. Writes go through the public functions and the results are read back
 * from the file as plain text. One test swaps in a fixed clock, which the teardown takes out
 * again.
 */
#include "hosting/LoadBreadcrumbs.h"
#include "hosting/PluginScanner.h"

#include <gtest/gtest.h>

#include <thread>

namespace bc = quillotone::breadcrumbs;

namespace
{
    // JUCE counts months from 0, so the 2 here is March. The last argument asks for local time,
    // which makes the expected 09:05:03.007 hold in whichever time zone the test runs.
    juce::int64 fixedClock()
    {
        return juce::Time (2026, 2, 14, 9, 5, 3, 7, true).toMilliseconds();
    }

    struct BreadcrumbTest : ::testing::Test
    {
        juce::File log = quillotone::getLoadBreadcrumbsFile();
        void SetUp() override
        {
            log.deleteFile();
            bc::restartRun();
        }
        void TearDown() override
        {
            bc::setClock (nullptr);
            bc::restartRun();
        }
    };
} // namespace

TEST_F (BreadcrumbTest, LinesCarryTheTimeWithMillisecondsAndEndInCrLf)
{
    bc::setClock (fixedClock);
    quillotone::writeLoadBreadcrumb ("[0] first");
    // The line feed inside the text becomes CR LF as well, and the wrapped part gets no time of
    // its own.
    quillotone::writeLoadBreadcrumb ("  [1] second\nwrapped");
    EXPECT_EQ (log.loadFileAsString(),
               juce::String ("09:05:03.007  [0] first\r\n09:05:03.007    [1] second\r\nwrapped\r\n"));
}

TEST_F (BreadcrumbTest, TheRunsFirstLineRotatesAnOversizedLog)
{
    struct Case
    {
        juce::int64 size;
        bool rotated;
    };
    // The limit itself is still allowed: a log of exactly that many bytes is kept, one byte more
    // is rotated.
    const Case cases[] = {{3 * 1024 * 1024, true}, {bc::rotationLimitBytes, false}, {bc::rotationLimitBytes + 1, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        log.getParentDirectory().createDirectory();
        log.replaceWithText (juce::String::repeatedString ("x", (int)c.size), false, false, nullptr);
        ASSERT_EQ (log.getSize(), c.size);
        bc::restartRun();
        quillotone::writeLoadBreadcrumb ("[0] new");
        quillotone::writeLoadBreadcrumb ("[0] again");
        const auto text = log.loadFileAsString();
        if (c.rotated)
        {
            juce::StringArray lines;
            lines.addTokens (text, "\n", "");
            // The split at LF yields an empty fourth token after the final line end and leaves the
            // CR on the other three.
            ASSERT_EQ (lines.size(), 4) << "rotation line, two new lines, nothing after the last line end";
            EXPECT_EQ (lines[0], juce::String (bc::rotatedLine) + "\r");
            EXPECT_TRUE (lines[1].endsWith ("  [0] new\r"));
            EXPECT_TRUE (lines[2].endsWith ("  [0] again\r"));
        }
        else
        {
            EXPECT_TRUE (text.startsWith (juce::String::repeatedString ("x", 64)));
            // The sample line is 12 + 2 + 7 + 2 = 23 characters. "again" is two longer than "new",
            // so the log must grow by 23 + 25 = 48 bytes.
            EXPECT_EQ (log.getSize(), c.size + 2 * (juce::int64) juce::String ("00:00:00.000  [0] new\r\n").length() + 2);
        }
    }
}

// The load's own steps, the editor's [host] lines and the scanner's [scan] lines from threads of
// their own: every line of each arrives whole and in its writer's order (each write seeks to the
// end when it opens the file, so writers without the one lock write over each other's lines).
TEST_F (BreadcrumbTest, ConcurrentWritersKeepEveryLineWhole)
{
    constexpr int threads = 9, linesEach = 1000;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([t] {
            for (int i = 0; i < linesEach; ++i)
            {
                const auto text = "writer " + juce::String (t) + " line " + juce::String (i) + " end";
                if (t % 3 == 0)
                    quillotone::writeLoadBreadcrumb (text);
                else if (t % 3 == 1)
                    quillotone::appendHostBreadcrumb (text);
                else
                    quillotone::PluginScanner::appendScanBreadcrumb (text);
            }
        });
    for (auto& w : writers)
        w.join();

    juce::StringArray lines;
    lines.addTokens (log.loadFileAsString(), "\n", "");
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), threads * linesEach);
    std::vector<int> next (threads, 0);
    for (const auto& line : lines)
    {
        ASSERT_TRUE (line.endsWith (" end\r")) << line;
        const auto body = line.fromFirstOccurrenceOf (" writer ", false, false);
        const int t = body.getIntValue();
        const int i = body.fromFirstOccurrenceOf (" line ", false, false).getIntValue();
        ASSERT_TRUE (t >= 0 && t < threads) << line;
        EXPECT_EQ (i, next[(size_t)t]++) << "each writer's lines in its order";
    }
}
