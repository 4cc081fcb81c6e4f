// The editor's "[host]" lines in the plug-in load breadcrumbs log.
#include "hosting/LoadBreadcrumbs.h"
#include "settings/AppSettings.h"
#include "settings/ShellFolders.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
    // Application data under a folder of the test's choosing (empty: the system cannot say).
    struct FoldersAt : SystemShellFolders
    {
        juce::File base;
        explicit FoldersAt (juce::File b) : base (std::move (b)) {}
        juce::File getApplicationDataFolder() const override { return base; }
    };

    struct FoldersGuard
    {
        explicit FoldersGuard (const juce::File& base) { setShellFolders (std::make_unique<FoldersAt> (base)); }
        ~FoldersGuard() { setShellFolders (nullptr); }
    };

    juce::int64 fixedClock()
    {
        return juce::Time (2026, 11, 27, 7, 5, 9, 250, true).toMilliseconds();
    }
} // namespace

TEST (HostBreadcrumbs, LinesEndInCrLfAndFollowLinesCarryNoTime)
{
    const juce::File root (juce::String (testenv::makeTempSubfolder ("breadcrumbs").string()));
    FoldersGuard folders (root);
    quillotone::breadcrumbs::setClock (fixedClock);
    quillotone::appendHostBreadcrumb ("dock fit: 800x600");
    quillotone::appendHostBreadcrumb ("detach: float window shown, peer=1\nsecond line\r\nthird");
    quillotone::breadcrumbs::setClock (nullptr);

    const auto file = root.getChildFile ("Quillotone").getChildFile ("plugin_load_breadcrumbs.log");
    ASSERT_TRUE (file.existsAsFile());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const juce::String text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    EXPECT_EQ (text, "07:05:09  [host] dock fit: 800x600\r\n"
                     "07:05:09  [host] detach: float window shown, peer=1\r\nsecond line\r\nthird\r\n");
    // Opened and closed per line: the text is on disk at once, and a later line appends.
    quillotone::appendHostBreadcrumb ("last");
    EXPECT_TRUE (file.loadFileAsString().endsWith ("  [host] last\r\n"));
}

TEST (HostBreadcrumbs, NoFolderOrAnUnwritableOneStaysSilent)
{
    const juce::File root (juce::String (testenv::makeTempSubfolder ("breadcrumbs-none").string()));
    const auto cwdLog = juce::File::getCurrentWorkingDirectory().getChildFile ("plugin_load_breadcrumbs.log");
    const bool cwdHadLog = cwdLog.existsAsFile();
    {
        // The system cannot name an application-data folder: nothing is written anywhere.
        FoldersGuard folders (juce::File {});
        quillotone::appendHostBreadcrumb ("lost");
    }
    EXPECT_EQ (cwdLog.existsAsFile(), cwdHadLog);
    EXPECT_FALSE (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getChildFile (".config/Quillotone/plugin_load_breadcrumbs.log")
                      .loadFileAsString()
                      .contains ("lost"));
    {
        // A folder that is a file: the call returns and writes nothing.
        const auto blocker = root.getChildFile ("blocked");
        ASSERT_TRUE (blocker.replaceWithText ("x"));
        FoldersGuard folders (blocker);
        quillotone::appendHostBreadcrumb ("cannot land");
        EXPECT_EQ (blocker.loadFileAsString(), "x");
    }
}
