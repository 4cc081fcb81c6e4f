/*
 * Changes the live store, its saved file, a neighbouring state file and one tool key, runs the
 * step, and then compares the result with defaults. Saved values are compared twice, on the live
 * store and on one loaded from the file, because either could be put back without the other.
 */
#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"
#include "support/TestEnvironment.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

// Whatever a test does to the process-wide store, its file or the key bindings, the step the test
// main runs after it gives the next test the store a test process starts with.
TEST (SettingsBetweenTests, TheStepAfterEachTestPutsTheStoreItsFileAndTheBindingsBack)
{
    auto& store = AppSettings::instance();
    auto& catalog = ToolCatalog::instance();
    // The expected values come from a catalog and a store built here, so the test holds no numbers
    // that would have to follow a change of the defaults.
    ToolCatalog builtIn;
    const AppSettings defaults (builtIn);
    const auto session = store.sessionId;
    constexpr int selectTool = 3;

    store.setScanPanelTab (defaults.scanPanelTab + 2);
    store.setScanAnchorSnap (!defaults.scanAnchorSnap);
    store.showModeOnboarding = true; // the starting file has it off
    store.uiScale = defaults.uiScale + 50;
    store.isPluginInstance = !defaults.isPluginInstance;
    store.rollPanelFlags[0] = !defaults.rollPanelFlags[0];
    store.rollChooserFolder = "/left/by/a/test";
    store.save();
    const auto programState = AppSettings::getSettingsFile().getSiblingFile ("Quillotone.settings");
    ASSERT_TRUE (programState.replaceWithText ("<PROPERTIES/>"));
    catalog.assignToolKey (selectTool, 'q');
    catalog.enabled = false;
    // Had the key assignment changed nothing, the label comparison after the step would pass
    // without proving anything.
    ASSERT_NE (catalog.getToolKeysLabel (selectTool), builtIn.getToolKeysLabel (selectTool));

    testenv::runAfterEachTestSteps();

    auto fromFile = settingstest::loadStore();
    for (const AppSettings* s : {&store, &*fromFile})
    {
        SCOPED_TRACE (s == &store ? "the process-wide store" : "a store loaded from the file");
        EXPECT_EQ (s->scanPanelTab, defaults.scanPanelTab);
        EXPECT_EQ (s->scanAnchorSnap, defaults.scanAnchorSnap);
        EXPECT_EQ (s->uiScale, defaults.uiScale);
        EXPECT_FALSE (s->showModeOnboarding);
    }
    // Checked on the live store only; the loop above covers the values that must also be right in
    // the file.
    EXPECT_EQ (store.isPluginInstance, defaults.isPluginInstance);
    EXPECT_EQ (store.rollPanelFlags, defaults.rollPanelFlags);
    EXPECT_EQ (store.rollChooserFolder, defaults.rollChooserFolder);
    EXPECT_EQ (store.sessionId, session) << "one process is one session";
    EXPECT_EQ (catalog.getToolKeysLabel (selectTool), builtIn.getToolKeysLabel (selectTool));
    EXPECT_TRUE (catalog.enabled);
    EXPECT_FALSE (programState.exists()) << "the standalone program's saved state goes too";
}
