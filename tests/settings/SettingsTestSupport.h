#pragma once

#include "settings/AppSettings.h"
#include "settings/ToolCatalog.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <memory>

namespace settingstest
{
    // The folders below the test HOME that the settings code writes to, removed so each test
    // starts like a fresh installation.
    void clearUserFolders();

    // Writes the text as the settings file (creating the folder).
    void writeSettingsText (const juce::String& text);

    // The settings file parsed, or void when it is missing or not JSON.
    juce::var readSettingsJson();

    // A fresh store on its own catalog, loaded from whatever settings file exists now.
    struct LoadedStore
    {
        std::unique_ptr<ToolCatalog> catalog = std::make_unique<ToolCatalog>();
        std::unique_ptr<AppSettings> settings = std::make_unique<AppSettings> (*catalog);

        AppSettings* operator->() const { return settings.get(); }
        AppSettings& operator*() const { return *settings; }
    };
    LoadedStore loadStore();
    LoadedStore initialiseStore(); // load, then the first-use session id and save

    // Test fixture: fresh user folders before every test.
    class FreshFolders : public ::testing::Test
    {
    protected:
        void SetUp() override { clearUserFolders(); }
    };
} // namespace settingstest
