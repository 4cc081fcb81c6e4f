/*
 * Gives the settings tests a fresh start and two views of what was saved: the file's raw JSON, or
 * a new store read from it. No store is kept here, so the settings file is what links one store to
 * the next.
 */
#include "SettingsTestSupport.h"

#include "settings/ShellFolders.h"
#include "support/TestEnvironment.h"

namespace settingstest
{
    void clearUserFolders()
    {
        setShellFolders (nullptr);
        // Only ever clean below the test process's own HOME.
        const juce::File home (juce::String (testenv::homeFolder().string()));
        // On failure this assertion returns from the function, so none of the recursive deletions
        // below it run.
        ASSERT_TRUE (getAppDataFolder().isAChildOf (home));
        getAppDataFolder().deleteRecursively();
        home.getChildFile ("Documents").deleteRecursively();
        home.getChildFile (".vst3").deleteRecursively();
    }

    void writeSettingsText (const juce::String& text)
    {
        ASSERT_TRUE (AppSettings::getSettingsFile().replaceWithText (text));
    }

    juce::var readSettingsJson()
    {
        const auto file = AppSettings::getSettingsFile();
        if (!file.existsAsFile())
            return {};
        return juce::JSON::parse (file.loadFileAsString());
    }

    LoadedStore loadStore()
    {
        LoadedStore store;
        store->load();
        return store;
    }

    LoadedStore initialiseStore()
    {
        LoadedStore store;
        store->initialise();
        return store;
    }
} // namespace settingstest
