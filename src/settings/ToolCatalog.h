#pragma once

#include <juce_core/juce_core.h>

#include <map>

// The editor's keyboard-driven tools with their (rebindable) keys, and the two mouse-modifier
// bindings. Kept free of GUI types so the settings library stays core code: callers hand in the
// typed character and the raw modifier flags of their key or mouse event.
struct ToolEntry
{
    int id = 0;
    int key = 0;    // lower-cased character code, 0 = none
    int altKey = 0; // lower-cased character code, 0 = none
    bool ignoredWithCtrl = false;
    juce::String name;
    juce::String category;
};

struct ModifierBinding
{
    int id = 0;
    int modifier = 0;
    int defaultModifier = 0;
    juce::String name;
    juce::String hint;
};

struct KeyConflict
{
    bool valid = false;
    bool taken = false;
    int otherToolId = 24;
    juce::String otherToolName;
};

// Persistent name of a tool id, as used in the "shortcuts" settings object.
juce::String toolBindingId (int toolId);

// Persistent name of a modifier binding id, as used in the "modifiers" settings object.
juce::String modifierBindingId (int bindingId);

// Persistent text of a modifier code ("ctrl", "alt", "shift", "rawctrl").
juce::String modifierCodeToText (int code);

// Label shown for the binding's modifier ("Ctrl", "Alt", "Shift", "?").
juce::String getBindingModifierLabel (const ModifierBinding& binding);

class ToolCatalog
{
public:
    // Modifier codes stored in ModifierBinding::modifier.
    enum ModifierCode
    {
        modCtrl = 0,
        modAlt = 1,
        modShift = 2,
        modRawCtrl = 3
    };

    // Modifier flag bits as carried by mouse and key events (the same values as juce::ModifierKeys).
    enum ModifierFlag
    {
        shiftFlag = 1,
        ctrlFlag = 2,
        altFlag = 4
    };

    // The typed character of a key press and whether Ctrl was held.
    struct KeyInput
    {
        juce::juce_wchar textCharacter = 0;
        bool ctrlDown = false;
    };

    // The process-wide catalog, created on first use.
    static ToolCatalog& instance();

    // A fresh catalog holding the built-in tables (the process-wide one is built the same way).
    ToolCatalog();

    void buildDefaultTools();
    void addTool (int id, int key, int altKey, bool ignoredWithCtrl, const juce::String& name,
                  const juce::String& category);
    void buildModifierBindings();

    const ToolEntry& getTool (int id) const;
    juce::String getToolKeyLabel (int id) const;
    juce::String getToolKeysLabel (int id) const;
    juce::String getToolName (int id) const;
    bool isToolKeyDefault (int id) const;

    const ModifierBinding& getBinding (int id) const;
    bool isModifierHeld (int id, int modifierFlags) const;
    bool isModifierDefault (int id) const;
    bool modifierConflicts (int id) const;
    bool hasModifierConflicts() const;

    // Key and binding queries by their roll names: a primary key, an alternate key and its text
    // (upper-cased, empty without one); the binding's modifier held in a set of flags, left at its
    // default, shared with another action; the label of the first other action (in id order)
    // on the same modifier, else empty.
    bool hasBinding (int id) const;
    bool hasToolAltKey (int id) const;
    juce::String getToolAltKeyText (int id) const;
    bool isBindingModifierHeld (int id, int modifierFlags) const { return isModifierHeld (id, modifierFlags); }
    bool isBindingDefault (int id) const { return isModifierDefault (id); }
    bool hasBindingConflict (int id) const { return modifierConflicts (id); }
    bool hasAnyBindingConflict() const { return hasModifierConflicts(); }
    juce::String getConflictingActionLabel (int id) const;

    // True when the catalogue is enabled, the tool exists and the typed character is its key or its
    // alternate key (a plain-only tool never matches while Ctrl is held; Shift is ignored).
    bool matchesKey (int id, KeyInput keyPress) const;
    bool hasTool (int id) const { return tools.count (id) != 0; }
    KeyConflict checkKeyAssignable (int id, juce::juce_wchar character) const;

    void assignToolKey (int id, juce::juce_wchar character);
    void assignToolAltKey (int id, juce::juce_wchar character);
    // Primary key := the character as given, left in every other tool's slots (loading and tests).
    void setToolKey (int id, juce::juce_wchar character);
    void clearToolKey (int id);
    void clearToolAltKey (int id);
    void setModifier (int id, int code);
    void resetToDefaults();

    void loadShortcuts (const juce::var& value);
    void loadModifiers (const juce::var& value);

    // The persistent forms: only the entries that differ from the built-in defaults. Each is a
    // void var when nothing differs.
    juce::var makeShortcutsValue() const;
    juce::var makeModifiersValue() const;

    // While false no binding matches (a text field or a capture owns the keys).
    bool enabled = true;

    std::map<int, ToolEntry> tools;
    std::map<int, ToolEntry> defaultTools;
    std::map<int, ModifierBinding> modifierBindings;

private:
    void assignKeySlot (int id, juce::juce_wchar character, bool alternate);
};
