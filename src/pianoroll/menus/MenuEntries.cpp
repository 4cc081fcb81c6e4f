/*
 * Converts between the plain menu entries and juce::PopupMenu, finds entries by id and shows a
 * finished menu. Builders' entries go through toPopupMenu and then present, which hands the menu
 * to the presenter hook or to JUCE; readPopupMenu goes the other way. Submenus are handled by
 * recursion throughout.
 */
#include "pianoroll/menus/MenuEntries.h"

namespace quillotone::menus
{
    juce::PopupMenu toPopupMenu (const MenuEntries& entries)
    {
        juce::PopupMenu menu;
        for (const auto& e : entries)
        {
            // The kind flags are tested before the plain item, since separators, headers and
            // submenus carry id 0, which JUCE reserves for a dismissed menu.
            if (e.separator)
                menu.addSeparator();
            else if (e.header)
                menu.addSectionHeader (e.text);
            else if (e.isSubmenu)
                menu.addSubMenu (e.text, toPopupMenu (e.submenu), e.enabled);
            else
                menu.addItem (e.id, e.text, e.enabled, e.ticked);
        }
        return menu;
    }

    MenuEntries readPopupMenu (const juce::PopupMenu& menu)
    {
        MenuEntries out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                out.push_back (MenuEntry::sep());
            else if (item.isSectionHeader)
                out.push_back (MenuEntry::sectionHeader (item.text));
            else if (item.subMenu != nullptr)
                out.push_back (MenuEntry::sub (item.text, readPopupMenu (*item.subMenu)));
            else
                out.push_back (MenuEntry::item (item.itemID, item.text, item.isEnabled, item.isTicked));
        }
        return out;
    }

    const MenuEntry* findEntry (const MenuEntries& entries, int id)
    {
        for (const auto& e : entries)
        {
            // A submenu's own row is not compared, just its contents, depth first; the first match
            // in menu order wins.
            if (e.isSubmenu)
            {
                if (const auto* inner = findEntry (e.submenu, id))
                    return inner;
            }
            else if (!e.separator && e.id == id)
                return &e;
        }
        return nullptr;
    }
    void present (const MenuPresenter& presenter, const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                  MenuCallback callback)
    {
        // showMenuAsync is not a const method, so the const menu is copied before it is shown.
        if (presenter)
            presenter (menu, options, std::move (callback));
        else
            juce::PopupMenu (menu).showMenuAsync (options, std::move (callback));
    }
} // namespace quillotone::menus
