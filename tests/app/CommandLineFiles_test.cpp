/*
 * Checks the two ways file paths reach the program as text: a raw command line parsed into files,
 * and a hand-over message built from files and parsed back. The fixture puts two files and a
 * folder on disk first, because what the parser keeps depends on what exists there. Results are
 * compared as full path names, so order and repeats count.
 */
#include "app/CommandLineFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
    using namespace quillotone;

    struct CommandLineFilesTest : ::testing::Test
    {
        // Declared first because the three members below are initialised from it. Its path must
        // hold no spaces, since the cases pass the plain file's path unquoted.
        juce::File folder{juce::String (testenv::makeTempSubfolder ("cmdline").string())};
        juce::File plain = folder.getChildFile ("one.qo");
        juce::File spaced = folder.getChildFile ("my sketch 2.qo");
        juce::File subfolder = folder.getChildFile ("a folder");

        void SetUp() override
        {
            // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs
            // against a missing file.
            ASSERT_TRUE (plain.replaceWithText ("x"));
            ASSERT_TRUE (spaced.replaceWithText ("x"));
            ASSERT_TRUE (subfolder.createDirectory());
        }

        juce::StringArray names (const juce::Array<juce::File>& files) const
        {
            juce::StringArray out;
            for (const auto& f : files)
                out.add (f.getFullPathName());
            return out;
        }
    };

    TEST_F (CommandLineFilesTest, KeepsExistingAbsoluteFilesInOrder)
    {
        const auto p = plain.getFullPathName();
        const auto s = spaced.getFullPathName();
        struct Case
        {
            const char* what;
            juce::String commandLine;
            juce::StringArray expected;
        };
        // In the unquoted case the path breaks into a piece ending in "my", then "sketch" and
        // "2.qo". The first is absolute but does not exist and the others are relative, so nothing
        // is left.
        const Case cases[] = {
            {"one plain path", p, {p}},
            {"double-quoted path with spaces", s.quoted(), {s}},
            {"single-quoted path without spaces", "'" + p + "'", {p}},
            {"two files in order", s.quoted() + " " + p, {s, p}},
            {"options are ignored", "--selftest " + p + " --selftest-out=/tmp/x", {p}},
            {"relative paths are dropped", "one.qo sub/one.qo ./one.qo " + p, {p}},
            {"home-relative paths are dropped", "~/one.qo", {}},
            {"missing files are dropped", folder.getChildFile ("missing.qo").getFullPathName() + " " + p, {p}},
            {"folders are dropped", subfolder.getFullPathName().quoted() + " " + p, {p}},
            {"unquoted spaces split the path", s, {}},
            {"extra spaces between tokens", "   " + p + "    " + s.quoted() + "  ", {p, s}},
            {"empty command line", "", {}},
            {"the same file twice stays twice", p + " " + p, {p, p}},
        };
        for (const auto& c : cases)
            EXPECT_EQ (names (parseCommandLineFiles (c.commandLine)), c.expected) << c.what;
    }

    TEST_F (CommandLineFilesTest, HandOverMessageQuotesEveryPath)
    {
        const juce::Array<juce::File> files{spaced, plain};
        const auto message = buildOpenFilesMessage (files);
        EXPECT_EQ (message,
                   "QuillotoneOpenFiles/" + spaced.getFullPathName().quoted() + " " + plain.getFullPathName().quoted());

        const auto back = parseOpenFilesMessage (message);
        ASSERT_TRUE (back.has_value());
        EXPECT_EQ (names (*back), names (files));
    }

    TEST_F (CommandLineFilesTest, OtherMessagesAreNotHandOvers)
    {
        EXPECT_FALSE (parseOpenFilesMessage ("").has_value());
        EXPECT_FALSE (parseOpenFilesMessage ("SomethingElse/" + plain.getFullPathName()).has_value());
        // The prefix is matched with its case, so the lower-case spelling is not a hand-over.
        EXPECT_FALSE (parseOpenFilesMessage ("quillotoneopenfiles/" + plain.getFullPathName()).has_value());

        // A bare prefix is still a hand-over, with an empty list; callers can tell it from a
        // foreign message, which gives no value.
        const auto empty = parseOpenFilesMessage ("QuillotoneOpenFiles/");
        ASSERT_TRUE (empty.has_value());
        EXPECT_TRUE (empty->isEmpty());
    }
} // namespace
