/*
 * Checks the plug-in options menu from both ends: the list of entries it is built from and what
 * happens when an entry's id comes back as a result. The tests put lambdas in place of the hooks,
 * so folder choice, deep scan offers, editor re-creation and floating become counters and flags
 * instead of windows. A typical test sets state, passes an id to handlePluginOptionsResult, then
 * reads the shared AppSettings and the counters. Some tests also load a second AppSettings to see
 * what was stored, and one keeps the menu's callback to answer it later.
 */
#include "export/PluginOptionsMenu.h"

#include "settings/AppSettings.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
    using Kind = PluginMenuEntry::Kind;

    // The hooks capture this, so a Fixture has to stay where it was constructed; a copied or moved
    // one would leave them pointing at the old object.
    struct Fixture
    {
        // Declared before actions and so destroyed after it. The actions work on this very object,
        // which is why tests can change it directly and see the menu follow.
        AppSettings settings;
        int deepScans = 0, repaints = 0, recreations = 0, floats = 0;
        bool pluginLoaded = false, panelEditor = true;
        // Default-constructed until a test sets it, which makes the folder hook answer with an
        // empty File, as if nothing had been chosen.
        juce::File chosenFolder;
        std::unique_ptr<PluginOptionsActions> actions;
        juce::File folder{testenv::makeTempSubfolder ("scan").string()};

        Fixture()
        {
            PluginOptionsActions::Hooks h;
            h.defaultFolders = [] {
                return juce::Array<juce::File>{juce::File ("/usr/lib/vst3"), juce::File ("/opt/vst3")};
            };
            // Answers at once instead of waiting for a dialog, so a call with id 100 has finished
            // adding the folder by the time it returns.
            h.chooseFolder = [this] (const juce::String&, const juce::File&, PluginOptionsActions::FolderCallback cb)
            { cb (chosenFolder); };
            h.confirmDeepScan = [this] { ++deepScans; };
            h.repaintPanel = [this] { ++repaints; };
            h.hasHostedPlugin = [this] { return pluginLoaded; };
            h.recreatePluginEditor = [this] { ++recreations; };
            h.panelHasEditor = [this] { return panelEditor; };
            // Counts requests to float only; a call with false leaves the counter as it was.
            h.setFloating = [this] (bool on) { floats += on ? 1 : 0; };
            actions = std::make_unique<PluginOptionsActions> (settings, h);
        }

        // Lines of the scan section: texts between the first header and the first separator.
        juce::StringArray scanLines() const
        {
            juce::StringArray lines;
            const auto menu = actions->buildMenu();
            // Starts at 1 to step over the header, which is entry 0 as long as no other item leads
            // the menu. The size check ends the loop if there is no separator.
            for (size_t i = 1; i < menu.size() && menu[i].kind != Kind::separator; ++i)
                lines.add (menu[i].text);
            return lines;
        }

        const PluginMenuEntry& modeSubmenu() const
        {
            // Static so that the returned reference outlives the call. The next call overwrites
            // the vector, so use the result before asking again.
            static std::vector<PluginMenuEntry> menu;
            menu = actions->buildMenu();
            // Relies on the display mode submenu being the last entry.
            return menu.back();
        }

        // Loads into a fresh AppSettings, so the count shows what was saved, not what is merely in
        // memory.
        int savedCustomPathCount() const
        {
            AppSettings reloaded;
            reloaded.load();
            return reloaded.customScanPaths.size();
        }
    };
} // namespace

TEST (PluginOptionsMenu, LayoutAndIdsOfTheMenu)
{
    const auto menu = pluginoptions::buildMenu ({juce::File ("/usr/lib/vst3")}, {"/home/a", "/home/b"}, 1);
    // Stops here if the menu is short, since the checks below index up to entry 7.
    ASSERT_GE (menu.size(), 8u);
    EXPECT_EQ (menu[0].kind, Kind::header);
    EXPECT_EQ (menu[0].text, "Plugin Scan Paths");
    EXPECT_EQ (menu[1].text, "/usr/lib/vst3  (default)");
    EXPECT_FALSE (menu[1].enabled);
    EXPECT_EQ (menu[1].id, -1);
    for (int i = 0; i < 2; ++i)
    {
        // Custom paths follow the header and the single default folder, hence the offset of 2.
        const auto& sub = menu[2 + (size_t)i];
        EXPECT_EQ (sub.kind, Kind::submenu);
        ASSERT_EQ (sub.children.size(), 1u);
        EXPECT_EQ (sub.children[0].text, "Remove this path");
        // The id carries the path's index: /home/b is index 1 and gets 201.
        EXPECT_EQ (sub.children[0].id, 200 + i);
    }
    EXPECT_EQ (menu[4].kind, Kind::separator);
    EXPECT_EQ (menu[5].text, "Add scan path...");
    EXPECT_EQ (menu[5].id, 100);
    EXPECT_EQ (menu[6].kind, Kind::separator);
    EXPECT_EQ (menu[7].text, "Plugin Display Mode");
    const auto& modes = menu.back();
    EXPECT_EQ (modes.text, "Plugin Display Mode:  Embedded");
    ASSERT_EQ (modes.children.size(), 7u);
    for (int m = 0; m < 3; ++m)
    {
        // Ids 301 to 303 stand for modes 0 to 2, so the mode 1 passed to buildMenu ticks the item
        // with id 302.
        EXPECT_EQ (modes.children[(size_t)m].id, 301 + m);
        EXPECT_EQ (modes.children[(size_t)m].ticked, m == 1);
    }
    EXPECT_EQ (modes.children[3].kind, Kind::separator);
    EXPECT_EQ (modes.children[6].text, "Native Window: fixes crashing plugins");
    EXPECT_FALSE (modes.children[6].enabled);

    // The framework menu carries the same items.
    const auto popup = pluginoptions::toPopupMenu (menu);
    // The true makes the iterator descend into submenus; both texts looked for below sit inside
    // one.
    juce::PopupMenu::MenuItemIterator it (popup, true);
    juce::StringArray texts;
    while (it.next())
        texts.add (it.getItem().text);
    EXPECT_TRUE (texts.contains ("Remove this path"));
    EXPECT_TRUE (texts.contains ("Auto (recommended)"));
}

TEST (PluginOptionsMenu, AddingFoldersSkipsDuplicatesInAnyCase)
{
    Fixture f;
    const auto sub = f.folder.getChildFile ("Plugins");
    ASSERT_TRUE (sub.createDirectory());
    f.chosenFolder = sub;
    f.actions->handlePluginOptionsResult (100);
    EXPECT_EQ (f.settings.customScanPaths, juce::StringArray (sub.getFullPathName()));
    EXPECT_EQ (f.savedCustomPathCount(), 1);
    EXPECT_EQ (f.deepScans, 1);

    // Changes the case of the stored entry in memory, so the same folder no longer matches letter
    // for letter and only a comparison ignoring case finds it.
    f.settings.customScanPaths.set (0, sub.getFullPathName().toUpperCase());
    f.actions->addPluginScanPath (sub);
    EXPECT_EQ (f.settings.customScanPaths.size(), 1);
    EXPECT_EQ (f.deepScans, 2); // offered all the same

    // Not a folder: ignored, nothing offered.
    f.actions->addPluginScanPath (f.folder.getChildFile ("missing"));
    f.chosenFolder = juce::File();
    f.actions->handlePluginOptionsResult (100);
    EXPECT_EQ (f.deepScans, 2);
    EXPECT_EQ (f.settings.customScanPaths.size(), 1);
}

TEST (PluginOptionsMenu, RemovingPathsAndOutOfRangeIds)
{
    Fixture f;
    f.settings.customScanPaths = {"/x/one", "/x/two"};
    // 201 - 200 = 1, so the second path goes and the first stays.
    f.actions->handlePluginOptionsResult (201);
    EXPECT_EQ (f.settings.customScanPaths, juce::StringArray ("/x/one"));
    f.actions->handlePluginOptionsResult (250); // beyond the list: removes nothing, still offers
    EXPECT_EQ (f.settings.customScanPaths.size(), 1);
    EXPECT_EQ (f.deepScans, 2);
    f.actions->handlePluginOptionsResult (200);
    EXPECT_TRUE (f.settings.customScanPaths.isEmpty());
    EXPECT_EQ (f.scanLines(), juce::StringArray ({"/usr/lib/vst3  (default)", "/opt/vst3  (default)"}));
    // Ids that belong to no item, among them the neighbours of the used ones: 99 below 100, and
    // 300 and 304 on either side of the modes. The count stays at 3, from ids 201, 250 and 200.
    for (int id : {0, -1, 99, 300, 304})
        f.actions->handlePluginOptionsResult (id);
    EXPECT_EQ (f.deepScans, 3);
    EXPECT_EQ (f.recreations, 0);
}

TEST (PluginOptionsMenu, DisplayModeChangesStoreAndRecreateTheEditor)
{
    Fixture f;
    f.actions->handlePluginOptionsResult (302); // no plug-in loaded: only stored
    EXPECT_EQ (f.settings.pluginHostingMode, 1);
    EXPECT_EQ (f.recreations, 0);
    EXPECT_EQ (f.modeSubmenu().text, "Plugin Display Mode:  Embedded");

    f.pluginLoaded = true;
    f.actions->handlePluginOptionsResult (302); // the same mode re-creates all the same
    EXPECT_EQ (f.recreations, 1);
    f.actions->handlePluginOptionsResult (303);
    EXPECT_EQ (f.settings.pluginHostingMode, 2);
    EXPECT_EQ (f.recreations, 2);
    EXPECT_EQ (f.modeSubmenu().text, "Plugin Display Mode:  Native Window");
    AppSettings reloaded;
    reloaded.load();
    EXPECT_EQ (reloaded.pluginHostingMode, 2);
}

TEST (PluginOptionsMenu, RefloatFollowsTheSavedWindowState)
{
    Fixture f;
    auto state = getPluginWindowState (f.settings, "Dexed", true);
    ASSERT_TRUE (state.isObject());
    // The var shares its DynamicObject by reference, so setting the property here changes the
    // state held in the settings, which refloatPluginWindow then reads.
    state.getDynamicObject()->setProperty ("docked", false);
    f.actions->refloatPluginWindow ("Dexed");
    EXPECT_EQ (f.floats, 1);
    state.getDynamicObject()->setProperty ("docked", true);
    f.actions->refloatPluginWindow ("Dexed");
    EXPECT_EQ (f.floats, 1);
    // With no editor in the panel there is nothing to float, even though the state says undocked
    // again.
    f.panelEditor = false;
    state.getDynamicObject()->setProperty ("docked", false);
    f.actions->refloatPluginWindow ("Dexed");
    EXPECT_EQ (f.floats, 1);
}

TEST (PluginOptionsMenu, ShownMenuIsInspectedAndItsResultActedOn)
{
    Fixture f;
    juce::PopupMenu shown;
    std::function<void (int)> answer;
    PluginOptionsActions::Hooks h;
    h.defaultFolders = [] { return juce::Array<juce::File>{juce::File ("/usr/lib/vst3")}; };
    // Keeps a copy of the menu and the callback instead of answering, so the test decides when,
    // and with which id, the result arrives.
    h.showMenu = [&] (const juce::PopupMenu& menu, std::function<void (int)> callback)
    {
        shown = menu;
        answer = std::move (callback);
    };
    h.confirmDeepScan = [&] { ++f.deepScans; };
    f.settings.customScanPaths = {"/home/a"};
    f.settings.pluginHostingMode = 2;
    // A second set of actions on the fixture's settings, held by pointer so that it can be
    // destroyed while the callback is still kept.
    auto actions = std::make_unique<PluginOptionsActions> (f.settings, h);
    actions->showPluginOptionsMenu();
    ASSERT_TRUE (answer != nullptr);

    // Every item of the framework menu, submenus included, without putting it on screen.
    struct Seen
    {
        juce::String text;
        int id;
        bool enabled, ticked, submenu;
    };
    std::vector<Seen> items;
    juce::PopupMenu::MenuItemIterator it (shown, true);
    while (it.next())
    {
        const auto& item = it.getItem();
        if (!item.isSeparator)
            items.push_back ({item.text, item.itemID, item.isEnabled, item.isTicked, item.subMenu != nullptr});
    }
    // Matches the whole text, so "Native Window" finds the mode item and not the submenu title
    // ending in the same words. The pointer refers into items, which must not grow afterwards.
    const auto find = [&] (const juce::String& text) -> const Seen*
    {
        for (const auto& s : items)
            if (s.text == text)
                return &s;
        return nullptr;
    };
    const auto* defaultLine = find ("/usr/lib/vst3  (default)");
    ASSERT_NE (defaultLine, nullptr);
    EXPECT_FALSE (defaultLine->enabled);
    ASSERT_NE (find ("/home/a"), nullptr);
    EXPECT_TRUE (find ("/home/a")->submenu);
    ASSERT_NE (find ("Remove this path"), nullptr);
    EXPECT_EQ (find ("Remove this path")->id, 200);
    ASSERT_NE (find ("Plugin Display Mode:  Native Window"), nullptr);
    ASSERT_NE (find ("Native Window"), nullptr);
    EXPECT_TRUE (find ("Native Window")->ticked);
    EXPECT_FALSE (find ("Auto (recommended)")->ticked);

    // The callback acts on the chosen item; a dismissed menu (0) changes nothing.
    answer (0);
    EXPECT_EQ (f.settings.customScanPaths.size(), 1);
    answer (200);
    EXPECT_TRUE (f.settings.customScanPaths.isEmpty());
    EXPECT_EQ (f.deepScans, 1);

    // A callback that arrives after the actions are gone does nothing.
    actions.reset();
    // While the actions lived, 301 would have selected mode 0; the mode staying at 2 shows that
    // the late answer was dropped.
    answer (301);
    EXPECT_EQ (f.settings.pluginHostingMode, 2);
}

TEST (PluginOptionsMenu, CheckMpeLeadsTheMenuWhileASynthIsHosted)
{
    AppSettings settings;
    bool hosted = false;
    int checks = 0;
    PluginOptionsActions::Hooks h;
    h.defaultFolders = [] { return juce::Array<juce::File> {juce::File ("/usr/lib/vst3")}; };
    // Captured by reference, so flipping hosted below changes the next menu without building new
    // actions.
    h.hasHostedPlugin = [&hosted] { return hosted; };
    h.checkMpe = [&checks] { ++checks; };
    PluginOptionsActions actions (settings, h);

    EXPECT_EQ (actions.buildMenu()[0].text, "Plugin Scan Paths") << "nothing hosted: nothing to check";
    hosted = true;
    const auto menu = actions.buildMenu();
    ASSERT_GE (menu.size(), 3u);
    EXPECT_EQ (menu[0].text, "Check MPE");
    EXPECT_EQ (menu[0].id, pluginoptions::checkMpeId);
    EXPECT_TRUE (menu[0].enabled);
    // The item and its separator push the scan section down by two, moving its header from entry 0
    // to entry 2.
    EXPECT_EQ (menu[1].kind, Kind::separator);
    EXPECT_EQ (menu[2].text, "Plugin Scan Paths");
    actions.handlePluginOptionsResult (pluginoptions::checkMpeId);
    EXPECT_EQ (checks, 1);
    actions.handlePluginOptionsResult (0);
    EXPECT_EQ (checks, 1);
}
