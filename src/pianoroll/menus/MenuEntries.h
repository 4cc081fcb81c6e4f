#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The roll's popup menus as plain data: a builder returns entries (id, text, enabled, ticked, or a
// separator), the presenter turns them into a juce::PopupMenu and shows it asynchronously, and a
// handler applies the chosen id. Tests read the entries (or the shown menu) and call the handler
// without a menu on screen. Message thread.
namespace quillotone::menus
{
    struct MenuEntry
    {
        int id = 0;             // 0 for a separator
        juce::String text;
        bool enabled = true;
        bool ticked = false;
        bool separator = false;
        std::vector<MenuEntry> submenu; // a submenu entry: its text and these items (id 0)
        bool isSubmenu = false;
        bool header = false; // a section header: its text, no id

        static MenuEntry item (int id, const juce::String& text, bool enabled = true, bool ticked = false)
        {
            return {id, text, enabled, ticked, false, {}, false};
        }
        static MenuEntry sep() { return {0, {}, true, false, true, {}, false}; }
        static MenuEntry sectionHeader (const juce::String& text)
        {
            MenuEntry e {0, text, true, false, false, {}, false};
            e.header = true;
            return e;
        }
        static MenuEntry sub (const juce::String& text, std::vector<MenuEntry> items)
        {
            MenuEntry e {0, text, true, false, false, {}, false};
            e.submenu = std::move (items);
            e.isSubmenu = true;
            return e;
        }
        bool operator== (const MenuEntry&) const = default;
    };

    using MenuEntries = std::vector<MenuEntry>;

    juce::PopupMenu toPopupMenu (const MenuEntries& entries);
    // The entries of a shown menu, read back with PopupMenu::MenuItemIterator (top level only).
    MenuEntries readPopupMenu (const juce::PopupMenu& menu);

    // The entry with this id, null when the menu has none (submenus are searched too).
    const MenuEntry* findEntry (const MenuEntries& entries, int id);

    using MenuCallback = std::function<void (int result)>;
    // Shows a built menu: the roll's presenter hook when one is set (tests), else
    // PopupMenu::showMenuAsync at the mouse position with the roll as target.
    using MenuPresenter = std::function<void (const juce::PopupMenu&, const juce::PopupMenu::Options&, MenuCallback)>;
    // Shows the menu through the presenter when one is set, else asynchronously with the options.
    void present (const MenuPresenter& presenter, const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                  MenuCallback callback);
} // namespace quillotone::menus
