/*
 * Handles typing for the shortcuts overlay and for the in-canvas name entry. Both handlers consume
 * each key they are given, known or not, so the caller must check first that the overlay or an
 * entry is open. The overlay's key goes to the innermost state, an armed capture, then edit mode,
 * then the search text, so Escape backs out one level per press. Results leave through the tool
 * catalog and the save hooks in RollKeys.
 */
#include "pianoroll/keys/TextKeys.h"

#include "settings/ToolCatalog.h"

namespace quillotone
{
namespace
{
    bool isCode (const juce::KeyPress& k, int code) { return k.getKeyCode() == code; }
    // The upper bound 0x7E leaves out the delete character 0x7F. Callers pass 0x21 to refuse the
    // space and 0x20 to accept it.
    bool printable (juce::juce_wchar c, juce::juce_wchar from) { return c >= from && c <= 0x7E; }

    void saveSettings (KeyTarget& t)
    {
        if (t.keys.saveSettings)
            t.keys.saveSettings();
    }
} // namespace

bool handleOverlayKey (KeyTarget& t, ToolCatalog& catalog, const juce::KeyPress& key)
{
    auto& o = t.keys.overlay;
    const auto c = key.getTextCharacter();
    const bool esc = isCode (key, juce::KeyPress::escapeKey);
    const bool erase = isCode (key, juce::KeyPress::backspaceKey) || isCode (key, juce::KeyPress::deleteKey);

    // A key that fits none of the branches, such as an arrow, leaves the capture armed for the
    // next press.
    if (o.captureArmed)
    {
        if (esc)
        {
            o.captureArmed = false;
            o.status = {};
        }
        else if (o.captureAlternate && erase)
        {
            // Backspace and Delete clear only an alternate key; while a main key is captured they
            // change nothing.
            catalog.clearToolAltKey (o.captureToolId);
            o.status = "Removed alt key";
            saveSettings (t);
            o.captureArmed = false;
        }
        else if (printable (c, 0x21))
        {
            // Asked before the assignment, while the catalog still knows which tool holds the key,
            // so the status can name it.
            const auto conflict = catalog.checkKeyAssignable (o.captureToolId, c);
            o.status = conflict.taken ? "Unbound \"" + conflict.otherToolName + "\" (was "
                                            + juce::String::charToString (juce::CharacterFunctions::toUpperCase (c)) + ")"
                                      : juce::String();
            if (o.captureAlternate)
                catalog.assignToolAltKey (o.captureToolId, c);
            else
                catalog.assignToolKey (o.captureToolId, c);
            saveSettings (t);
            o.captureArmed = false;
        }
        t.roll.repaint();
        return true;
    }
    if (o.editMode)
    {
        if (esc)
        {
            o.editMode = false;
            o.status = {};
            t.roll.repaint();
        }
        return true;
    }
    // The default Help keys close the overlay; a Help key rebound elsewhere is typed instead.
    if (c == '?' || c == '/' || esc)
    {
        o.open = false;
        o.search = {};
        // The search and the scroll are reset on closing, so the overlay next opens at the top
        // with no filter.
        o.scroll = 0.0f;
    }
    else if (isCode (key, juce::KeyPress::backspaceKey))
    {
        o.search = o.search.dropLastCharacters (1);
        o.scroll = 0.0f;
    }
    else if (printable (c, 0x20))
    {
        o.search += juce::String::charToString (c);
        // Back to the top, because the old scroll position belonged to the list for the previous
        // search text.
        o.scroll = 0.0f;
    }
    t.roll.repaint();
    return true;
}

bool handleNameEntryKey (KeyTarget& t, const juce::KeyPress& key)
{
    auto& entry = t.keys.nameEntry;
    const auto c = key.getTextCharacter();
    // The limit applies to the text as typed, before trimming, so leading spaces use up characters
    // too.
    const int limit = entry.kind == NameEntry::theme ? NameEntry::themeLimit : NameEntry::designLimit;
    if (isCode (key, juce::KeyPress::escapeKey))
    {
        // Resets kind and text together, which closes the entry without calling a save hook.
        entry = {};
    }
    else if (isCode (key, juce::KeyPress::backspaceKey))
    {
        entry.text = entry.text.dropLastCharacters (1);
    }
    else if (isCode (key, juce::KeyPress::returnKey))
    {
        // Trimmed first, so a name of spaces alone also gets the default.
        auto name = entry.text.trim();
        if (entry.kind == NameEntry::theme)
        {
            if (name.isEmpty())
                name = "My Theme";
            if (t.keys.saveTheme)
                t.keys.saveTheme (name);
        }
        else if (entry.kind == NameEntry::design)
        {
            // With two designs saved the default is "Design 3". The count function is called
            // without a check, so whoever replaces its default must not leave it empty.
            if (name.isEmpty())
                name = "Design " + juce::String (t.keys.savedDesignCount() + 1);
            if (t.keys.saveDesign)
                t.keys.saveDesign (name);
        }
        else if (entry.kind == NameEntry::gradient)
        {
            if (name.isEmpty())
                name = "Gradient " + juce::String (t.keys.savedGradientCount() + 1);
            if (t.keys.saveGradient)
                t.keys.saveGradient (name);
        }
        // The entry closes after Return even if no save hook is set.
        entry = {};
    }
    else if (printable (c, 0x20) && entry.text.length() < limit)
    {
        entry.text += juce::String::charToString (c);
    }
    t.roll.repaint();
    return true;
}

} // namespace quillotone
