#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class AppSettings;

// The hosted plug-in panel's options menu: the folders the plug-in scan searches (defaults shown,
// the user's own removable), "Add scan path..." and the plug-in display mode. The menu is built as
// plain data so it can be inspected without showing it; toPopupMenu is the thin framework glue.
struct PluginMenuEntry
{
    enum class Kind
    {
        header,
        item,
        separator,
        submenu
    };

    Kind kind = Kind::item;
    juce::String text;
    int id = 0; // items only; -1 for display-only lines
    bool enabled = true;
    bool ticked = false;
    std::vector<PluginMenuEntry> children; // submenus only
};

namespace pluginoptions
{
    inline constexpr int displayOnlyId = -1;
    inline constexpr int addScanPathId = 100;
    inline constexpr int removePathBaseId = 200; // 200 + index of the custom path, up to 299
    inline constexpr int removePathLastId = 299;
    inline constexpr int modeBaseId = 301; // 301 Auto, 302 Embedded, 303 Native Window
    inline constexpr int checkMpeId = 400;

    // The menus' rows, as the editor's menus build them.
    inline PluginMenuEntry item (int id, const juce::String& text, bool enabled = true)
    {
        PluginMenuEntry e;
        e.id = id;
        e.text = text;
        e.enabled = enabled;
        return e;
    }
    inline PluginMenuEntry separator()
    {
        PluginMenuEntry e;
        e.kind = PluginMenuEntry::Kind::separator;
        return e;
    }
    inline PluginMenuEntry header (const juce::String& text)
    {
        PluginMenuEntry e;
        e.kind = PluginMenuEntry::Kind::header;
        e.text = text;
        e.id = displayOnlyId;
        return e;
    }

    // "Auto", "Embedded", "Native Window" for modes 0..2.
    juce::String hostingModeName (int mode);

    // With offerMpeCheck (a synth is hosted), "Check MPE" comes first.
    std::vector<PluginMenuEntry> buildMenu (const juce::Array<juce::File>& defaultFolders,
                                            const juce::StringArray& customPaths, int hostingMode,
                                            bool offerMpeCheck = false);

    juce::PopupMenu toPopupMenu (const std::vector<PluginMenuEntry>& entries);
} // namespace pluginoptions

// What the menu's choices do. Everything outside the settings goes through hooks (the hosted
// plug-in panel and the synth host are not this class's to own). Message thread only.
class PluginOptionsActions
{
public:
    using FolderCallback = std::function<void (const juce::File&)>;

    struct Hooks
    {
        // Default: getDefaultVst3Folders.
        std::function<juce::Array<juce::File>()> defaultFolders;
        // Shows the menu next to the settings button and hands back the chosen id (0: dismissed).
        // Default: the framework's asynchronous popup at the target component.
        std::function<void (const juce::PopupMenu&, std::function<void (int)>)> showMenu;
        // Asks for a folder; default: the framework's native folder chooser.
        std::function<void (const juce::String& title, const juce::File& start, FolderCallback)> chooseFolder;
        std::function<void()> confirmDeepScan, repaintPanel;
        // "Check MPE": tests a hidden copy of the hosted synth.
        std::function<void()> checkMpe;
        // Whether a hosted plug-in is loaded, and re-creating its editor so a new mode takes effect.
        std::function<bool()> hasHostedPlugin;
        std::function<void()> recreatePluginEditor;
        // Refloating a freshly embedded editor: whether the panel holds one, and detaching it.
        std::function<bool()> panelHasEditor;
        std::function<void (bool floating)> setFloating;
    };

    PluginOptionsActions (AppSettings& settings, Hooks hooks, juce::Component* menuTarget = nullptr);
    ~PluginOptionsActions();

    std::vector<PluginMenuEntry> buildMenu() const;
    void showPluginOptionsMenu();
    void handlePluginOptionsResult (int id);
    void addPluginScanPath (const juce::File& folder);
    // Posts the refloat step to run after the current message.
    void postRefloat (const juce::String& pluginName);
    void refloatPluginWindow (const juce::String& pluginName);

private:
    void offerDeepScan();

    AppSettings& settings;
    Hooks hooks;
    juce::Component::SafePointer<juce::Component> menuTarget;
    std::shared_ptr<juce::FileChooser> folderChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginOptionsActions)
    JUCE_DECLARE_NON_COPYABLE (PluginOptionsActions)
};
