#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"
#include "support/TestEnvironment.h"

// Linked into every test program that links the settings store (see the build's
// quillotone_fresh_settings_for_tests): after each test the store, its file and the key bindings
// are as the process started with them, so a whole program run as one process gives no test the
// choices (a panel's tab, a snap, a binding) that the tests before it made.
namespace
{
    void restoreStartingSettings()
    {
        auto& catalog = ToolCatalog::instance();
        catalog.resetToDefaults();
        catalog.enabled = true;

        testenv::writeStartingSettings();
        auto& settings = AppSettings::instance();
        // One process is one session.
        const auto session = settings.sessionId;
        settings.load();
        settings.sessionId = session;

        // The values of one run that no file holds go back to a new store's.
        const AppSettings fresh (catalog);
        settings.pluginFitScale = fresh.pluginFitScale;
        settings.pluginAutoScale = fresh.pluginAutoScale;
        settings.isPluginInstance = fresh.isPluginInstance;
        settings.settingsFileMissing = fresh.settingsFileMissing;
        settings.rollPanelFlags = fresh.rollPanelFlags;
        settings.rollChooserFolder = fresh.rollChooserFolder;
    }

    const bool registered = [] {
        testenv::afterEachTest (restoreStartingSettings);
        return true;
    }();
} // namespace
