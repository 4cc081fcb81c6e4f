/*
 * Builds the plugin options menu, shows it and carries out the chosen line. The menu is first made
 * as a plain tree of entries, then turned into a JUCE popup, so its content can be examined
 * without a window. The chosen id is the only link between the two halves: buildMenu gives out ids
 * from fixed bases and handlePluginOptionsResult maps them back to an action, so both must change
 * together. Changed settings are saved at once, and a scan path choice then leads to the deep scan
 * offer. Menu, folder and posted callbacks hold weak references, as they may run after the object
 * is gone.
 */
#include "export/PluginOptionsMenu.h"

#include "settings/AppSettings.h"

namespace pluginoptions
{
    juce::String hostingModeName (int mode)
    {
        // Mode 0 and any unknown value both read as "Auto".
        switch (mode)
        {
            case 1:
                return "Embedded";
            case 2:
                return "Native Window";
            default:
                return "Auto";
        }
    }

    // One menu line; submenus get their children afterwards.
    static PluginMenuEntry entry (PluginMenuEntry::Kind kind, const juce::String& text = {}, int id = 0,
                                  bool enabled = true, bool ticked = false)
    {
        PluginMenuEntry e;
        e.kind = kind;
        e.text = text;
        e.id = id;
        e.enabled = enabled;
        e.ticked = ticked;
        return e;
    }

    std::vector<PluginMenuEntry> buildMenu (const juce::Array<juce::File>& defaultFolders,
                                            const juce::StringArray& customPaths, int hostingMode,
                                            bool offerMpeCheck)
    {
        using K = PluginMenuEntry::Kind;
        std::vector<PluginMenuEntry> m;
        if (offerMpeCheck)
        {
            m.push_back (entry (K::item, "Check MPE", checkMpeId));
            m.push_back (entry (K::separator));
        }
        m.push_back (entry (K::header, "Plugin Scan Paths"));
        // Default folders are shown for information only: they are disabled and share one display
        // id, so they cannot be removed from here.
        for (const auto& f : defaultFolders)
            m.push_back (entry (K::item, f.getFullPathName() + "  (default)", displayOnlyId, false));
        // The position in customPaths is coded into the id: the fourth path has index 3 and gets
        // removePathBaseId + 3. Paths whose id would pass removePathLastId get no line, which
        // keeps the ids inside the range the handler tests for.
        for (int i = 0; i < customPaths.size() && removePathBaseId + i <= removePathLastId; ++i)
        {
            auto sub = entry (K::submenu, customPaths[i]);
            sub.children.push_back (entry (K::item, "Remove this path", removePathBaseId + i));
            m.push_back (std::move (sub));
        }
        m.push_back (entry (K::separator));
        m.push_back (entry (K::item, "Add scan path...", addScanPathId));
        m.push_back (entry (K::separator));
        m.push_back (entry (K::header, "Plugin Display Mode"));

        // An out-of-range setting is clamped first, so 5 counts as 2. The submenu title and the
        // tick then agree, and exactly one mode is ticked.
        const int mode = juce::jlimit (0, 2, hostingMode);
        auto modes = entry (K::submenu, "Plugin Display Mode:  " + hostingModeName (mode));
        modes.children.push_back (entry (K::item, "Auto (recommended)", modeBaseId, true, mode == 0));
        modes.children.push_back (entry (K::item, "Embedded", modeBaseId + 1, true, mode == 1));
        modes.children.push_back (entry (K::item, "Native Window", modeBaseId + 2, true, mode == 2));
        modes.children.push_back (entry (K::separator));
        // Disabled lines that only explain the three modes; they have no action behind them.
        for (const char* line : {"Auto: detects per-plugin (default)", "Embedded: fixes black-screen plugins",
                                 "Native Window: fixes crashing plugins"})
            modes.children.push_back (entry (K::item, line, displayOnlyId, false));
        m.push_back (std::move (modes));
        return m;
    }

    juce::PopupMenu toPopupMenu (const std::vector<PluginMenuEntry>& entries)
    {
        juce::PopupMenu menu;
        for (const auto& e : entries)
        {
            switch (e.kind)
            {
                case PluginMenuEntry::Kind::header:
                    menu.addSectionHeader (e.text);
                    break;
                case PluginMenuEntry::Kind::separator:
                    menu.addSeparator();
                    break;
                case PluginMenuEntry::Kind::submenu:
                    // Recurses into the children, so nesting may be of any depth. The id, enabled
                    // and ticked fields of a submenu entry are not used.
                    menu.addSubMenu (e.text, toPopupMenu (e.children));
                    break;
                case PluginMenuEntry::Kind::item:
                    menu.addItem (e.id, e.text, e.enabled, e.ticked);
                    break;
            }
        }
        return menu;
    }
} // namespace pluginoptions

PluginOptionsActions::PluginOptionsActions (AppSettings& s, Hooks h, juce::Component* target)
    : settings (s), hooks (std::move (h)), menuTarget (target)
{
}

PluginOptionsActions::~PluginOptionsActions() = default;

std::vector<PluginMenuEntry> PluginOptionsActions::buildMenu() const
{
    const auto defaults = hooks.defaultFolders ? hooks.defaultFolders() : getDefaultVst3Folders();
    // The MPE check is offered only if there is a hook to run it and a plugin is reported as
    // hosted; with either hook unset the line is left out.
    const bool hosted = hooks.checkMpe && hooks.hasHostedPlugin && hooks.hasHostedPlugin();
    return pluginoptions::buildMenu (defaults, settings.customScanPaths, settings.pluginHostingMode, hosted);
}

void PluginOptionsActions::showPluginOptionsMenu()
{
    auto menu = pluginoptions::toPopupMenu (buildMenu());
    juce::WeakReference<PluginOptionsActions> safe (this);
    // JUCE reports 0 when the menu is closed without a choice, so 0 must stay free of any action.
    auto onResult = [safe] (int id)
    {
        if (safe != nullptr)
            safe->handlePluginOptionsResult (id);
    };
    if (hooks.showMenu)
    {
        hooks.showMenu (menu, onResult);
        return;
    }
    auto options = juce::PopupMenu::Options();
    if (menuTarget != nullptr)
        options = options.withTargetComponent (menuTarget.getComponent());
    menu.showMenuAsync (options, onResult);
}

void PluginOptionsActions::offerDeepScan()
{
    // Both hooks are optional. The repaint does not depend on the confirmation, so the panel shows
    // the changed path list in either case.
    if (hooks.confirmDeepScan)
        hooks.confirmDeepScan();
    if (hooks.repaintPanel)
        hooks.repaintPanel();
}

void PluginOptionsActions::handlePluginOptionsResult (int id)
{
    using namespace pluginoptions;
    // The branches test separate id ranges, and an id that fits none of them falls through without
    // effect. A new entry needs an id outside the ranges used here.
    if (id == checkMpeId)
    {
        if (hooks.checkMpe)
            hooks.checkMpe();
        return;
    }
    if (id == addScanPathId)
    {
        juce::WeakReference<PluginOptionsActions> safe (this);
        auto onFolder = [safe] (const juce::File& folder)
        {
            // A cancelled dialog passes an empty File, which addPluginScanPath ignores.
            if (safe != nullptr)
                safe->addPluginScanPath (folder);
        };
        const auto start = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
        if (hooks.chooseFolder)
        {
            hooks.chooseFolder ("Select plugin scan directory", start, onFolder);
            return;
        }
        // The chooser is kept alive by its own callback until it answers.
        auto chooser = std::make_shared<juce::FileChooser> ("Select plugin scan directory", start, "", true);
        folderChooser = chooser;
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [chooser, onFolder] (const juce::FileChooser& fc) { onFolder (fc.getResult()); });
        return;
    }
    if (id >= removePathBaseId && id <= removePathLastId)
    {
        const int index = id - removePathBaseId;
        // The menu is asynchronous, so the list may have become shorter since the ids were given
        // out. An index past the end removes and saves nothing, but the scan is still offered.
        if (index < settings.customScanPaths.size())
        {
            settings.customScanPaths.remove (index);
            settings.save();
        }
        offerDeepScan();
        return;
    }
    if (id >= modeBaseId && id <= modeBaseId + 2)
    {
        // Reverses the coding in buildMenu: modeBaseId + 1 stores 1, which is "Embedded".
        settings.pluginHostingMode = juce::jlimit (0, 2, id - modeBaseId);
        settings.save();
        // Choosing the mode already set re-creates the editor all the same.
        if (hooks.hasHostedPlugin && hooks.hasHostedPlugin() && hooks.recreatePluginEditor)
            hooks.recreatePluginEditor();
    }
}

void PluginOptionsActions::addPluginScanPath (const juce::File& folder)
{
    if (folder == juce::File() || !folder.isDirectory())
        return;
    const auto path = folder.getFullPathName();
    bool listed = false;
    // Compared without regard to case, so "C:\Plugins" and "c:\plugins" count as one path and the
    // spelling already stored is kept.
    for (const auto& p : settings.customScanPaths)
        listed = listed || p.equalsIgnoreCase (path);
    if (!listed)
    {
        settings.customScanPaths.add (path);
        settings.save();
    }
    // Offered for a path already listed too, so choosing a known folder again is a way to rescan
    // it.
    offerDeepScan();
}

void PluginOptionsActions::postRefloat (const juce::String& pluginName)
{
    // Runs later from the message queue, after the current call has returned. The name is captured
    // by value because the caller's string may be gone by then.
    juce::WeakReference<PluginOptionsActions> safe (this);
    juce::MessageManager::callAsync (
        [safe, pluginName]
        {
            if (safe != nullptr)
                safe->refloatPluginWindow (pluginName);
        });
}

void PluginOptionsActions::refloatPluginWindow (const juce::String& pluginName)
{
    // Asked when the posted call runs, not when it was posted, so an editor closed in between is
    // left alone. An unset hook counts as no editor.
    if (!hooks.panelHasEditor || !hooks.panelHasEditor())
        return;
    // Works in one direction only: a window remembered as detached is floated again, while one
    // that is not is left as it is, never docked.
    if (settings.isPluginWindowDetached (pluginName) && hooks.setFloating)
        hooks.setFloating (true);
}
