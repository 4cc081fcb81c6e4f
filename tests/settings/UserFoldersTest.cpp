/*
 * Checks where the program looks for its data, documents, sketches and plug-in folders, and what
 * it does when one is missing. The tests run against a home folder of their own and create or
 * delete real files there. Remembered folders live as path texts in the settings store, which
 * checks them again when they are asked for and falls back to a standard place. Where the system
 * itself must fail to name a folder, a fake shell is installed before any path is requested.
 */
#include "SettingsTestSupport.h"

#include "settings/ShellFolders.h"
#include "support/TestEnvironment.h"

using namespace settingstest;

namespace
{
    juce::File testHome()
    {
        return juce::File (juce::String (testenv::homeFolder().string()));
    }

    // Adds nothing to its base; TEST_F takes the suite name from the fixture class, so this gives
    // these tests a name of their own.
    class UserFolders : public FreshFolders
    {
    };

    // Stands in for a system that cannot name some of its folders.
    struct FakeShell : ShellFolders
    {
        // A member left unset is an empty File, which is how the fake says that the system has no
        // such folder.
        juce::File appData, documents, userVst3;
        juce::Array<juce::File> systemVst3;

        juce::File getApplicationDataFolder() const override { return appData; }
        juce::File getDocumentsFolder() const override { return documents; }
        juce::File getDesktopFolder() const override { return {}; }
        juce::File getUserVst3Folder() const override { return userVst3; }
        juce::Array<juce::File> getSystemVst3Folders() const override { return systemVst3; }
    };

    // Installs a shell for the length of a scope. The destructor runs even when an ASSERT leaves
    // the test early, so a fake cannot leak into the next test.
    struct ScopedShell
    {
        explicit ScopedShell (std::unique_ptr<ShellFolders> s) { setShellFolders (std::move (s)); }
        ~ScopedShell() { setShellFolders (nullptr); }
    };
} // namespace

TEST_F (UserFolders, SystemLocationsFollowHome)
{
    EXPECT_EQ (getAppDataFolder(), testHome().getChildFile (".config").getChildFile ("Quillotone"));
    EXPECT_EQ (AppSettings::getDocumentsFolder(), testHome().getChildFile ("Documents"));
    EXPECT_EQ (AppSettings::getSketchesFolder(), testHome().getChildFile ("Documents/Quillotone/Sketches"));
    EXPECT_FALSE (getAppDataFolder().exists()) << "asking for the folder does not create it";
}

TEST_F (UserFolders, FreshInstallation)
{
    auto store = initialiseStore();
    const auto sketches = store->getSketchFolder();
    EXPECT_EQ (sketches, AppSettings::getSketchesFolder());
    EXPECT_TRUE (sketches.isDirectory()) << "the sketch folder is created on demand";
    EXPECT_EQ (store->getBrowseFolder(), AppSettings::getDocumentsFolder());
}

TEST_F (UserFolders, RememberedFolders)
{
    auto store = initialiseStore();
    const auto folder = testHome().getChildFile ("Music/Projects");
    // The folder has to exist on disk, because a remembered path that is not a directory is passed
    // over when it is read.
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile ("song.mid");
    ASSERT_TRUE (file.replaceWithText ("x"));

    struct Row
    {
        juce::File picked;
        const char* what;
    };
    // All three picks must end at the same folder: a directory is kept as it is, while an existing
    // file or a name not yet on disk gives its parent.
    const Row rows[] = {
        {folder, "a folder"},
        {file, "a file in it"},
        {folder.getChildFile ("not-yet-saved.mid"), "a new file to be saved there"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Both are emptied first, otherwise the folder remembered by the previous row would let
        // this one pass.
        store->lastBrowseDirectory = {};
        store->lastSketchDirectory = {};
        store->setBrowseFolder (row.picked);
        store->setSketchFolder (row.picked);
        EXPECT_EQ (store->getBrowseFolder(), folder);
        EXPECT_EQ (store->getSketchFolder(), folder);

        // A second store reads the settings back. No save is called in between, so the setters
        // have to write them out themselves.
        auto reloaded = loadStore();
        EXPECT_EQ (reloaded->lastBrowseDirectory, folder.getFullPathName());
        EXPECT_EQ (reloaded->lastSketchDirectory, folder.getFullPathName());
    }
}

TEST_F (UserFolders, UnusableRememberedFoldersFallBack)
{
    auto store = initialiseStore();
    const auto gone = testHome().getChildFile ("gone");
    ASSERT_TRUE (gone.createDirectory().wasOk());
    store->setSketchFolder (gone);
    store->setBrowseFolder (gone);
    // Shows that the folder really was in use, so the fallback below is caused by deleting it.
    ASSERT_EQ (store->getSketchFolder(), gone);
    ASSERT_TRUE (gone.deleteRecursively());

    const auto sketches = AppSettings::getSketchesFolder();
    // Removed as well, so that the fallback has to create the folder and cannot just find it.
    sketches.deleteRecursively();
    EXPECT_EQ (store->getSketchFolder(), sketches);
    EXPECT_TRUE (sketches.isDirectory()) << "created again";
    EXPECT_EQ (store->getBrowseFolder(), AppSettings::getDocumentsFolder());

    // A remembered path that names a file, or a relative text, is not a folder to open.
    const auto aFile = testHome().getChildFile ("plain.txt");
    ASSERT_TRUE (aFile.replaceWithText ("x"));
    // Written directly to the member, because setBrowseFolder would turn the file into its parent
    // folder and the bad value would never be stored.
    store->lastBrowseDirectory = aFile.getFullPathName();
    EXPECT_EQ (store->getBrowseFolder(), AppSettings::getDocumentsFolder());
    store->lastBrowseDirectory = "relative/path";
    EXPECT_EQ (store->getBrowseFolder(), AppSettings::getDocumentsFolder());
}

TEST_F (UserFolders, SketchesFolderThatCannotBeCreatedFallsBackToDocuments)
{
    auto store = initialiseStore();
    const auto documents = AppSettings::getDocumentsFolder();
    // Documents must exist first, both to hold the blocking file and to be a usable fallback.
    ASSERT_TRUE (documents.createDirectory().wasOk());
    // A plain file where the program's documents folder should be blocks the Sketches folder.
    ASSERT_TRUE (documents.getChildFile ("Quillotone").replaceWithText ("in the way"));
    EXPECT_EQ (store->getSketchFolder(), documents);
}

TEST_F (UserFolders, NoDocumentsFolderGivesEmptyPaths)
{
    auto fake = std::make_unique<FakeShell>();
    // Just the data folder is named, and documents stay empty. The fake goes in before the store
    // is loaded, so the store sees it from the start.
    fake->appData = testHome().getChildFile (".config");
    ScopedShell shell (std::move (fake));

    LoadedStore store;
    EXPECT_EQ (store->getBrowseFolder(), juce::File());
    EXPECT_EQ (store->getSketchFolder(), juce::File());
}

TEST_F (UserFolders, NoApplicationDataFolderStaysBelowHome)
{
    ScopedShell shell (std::make_unique<FakeShell>());
    const auto folder = getAppDataFolder();
    EXPECT_TRUE (folder.isAChildOf (testHome())) << folder.getFullPathName();
    EXPECT_EQ (folder.getFileName(), "Quillotone");
}

TEST_F (UserFolders, DefaultVst3Folders)
{
    const juce::Array<juce::File> system{juce::File ("/usr/lib/vst3"), juce::File ("/usr/local/lib/vst3")};
    EXPECT_EQ (getDefaultVst3Folders(), system) << "no per-user folder yet";

    const auto user = testHome().getChildFile (".vst3");
    ASSERT_TRUE (user.createDirectory().wasOk());
    auto withUser = system;
    // The per-user folder goes in front of the system ones; the comparison depends on that order.
    withUser.insert (0, user);
    EXPECT_EQ (getDefaultVst3Folders(), withUser);

    // A file in place of the per-user folder does not count.
    ASSERT_TRUE (user.deleteRecursively());
    ASSERT_TRUE (user.replaceWithText ("x"));
    EXPECT_EQ (getDefaultVst3Folders(), system);
}
