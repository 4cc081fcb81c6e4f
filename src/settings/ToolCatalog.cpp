/*
 * Keeps the keyboard shortcuts of the tools and the modifier keys of two mouse gestures, answers
 * whether a key press or a set of held modifiers matches one, and turns user changes into JSON
 * values and back. The constructor builds the standard bindings and copies the tools; the load
 * methods overlay saved changes, and the make methods write out only what differs from the
 * standard. A key is held as a character code, with 0 for none, and a press is lower-cased before
 * it is compared. Changes to an id without an entry do nothing.
 */
#include "settings/ToolCatalog.h"

namespace
{
    // Only the ASCII letters change case: keys are matched as typed characters, and a locale-aware
    // mapping would make a binding depend on the machine it was made on.
    int lowerAscii (int c) noexcept
    {
        // 'V' is 86 and becomes 118, 'v'; digits, signs and accented letters come back unchanged.
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    }
    int upperAscii (int c) noexcept
    {
        return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
    }

    juce::String charText (int c)
    {
        // 0 stands for an empty slot and has to give no text, not a string made from a null
        // character.
        return c == 0 ? juce::String() : juce::String::charToString ((juce::juce_wchar)c);
    }

    const ToolEntry& emptyTool()
    {
        // Static, so that getTool can return a reference that outlives the call.
        static const ToolEntry entry;
        return entry;
    }

    const ModifierBinding& emptyBinding()
    {
        static const ModifierBinding binding;
        return binding;
    }

    int firstCharLower (const juce::var& v)
    {
        // Missing or empty text gives 0, which clears the slot it is assigned to. Of a longer text
        // only the first character counts: "Space" gives 's'.
        const auto text = v.isVoid() ? juce::String() : v.toString();
        return text.isEmpty() ? 0 : lowerAscii ((int)text[0]);
    }
} // namespace

juce::String toolBindingId (int toolId)
{
    // The position in this list is the tool id, and the text is the name its shortcut is saved
    // under. Reordering or renaming would make saved shortcuts land on other tools or be ignored,
    // so a new name belongs at the end. Id 20 has a name here but no entry in buildDefaultTools,
    // so loading and saving pass it by.
    static const char* const names[] = {"toolPencil",
                                        "toolPoint",
                                        "toolPerform",
                                        "toolSelect",
                                        "toolCut",
                                        "toolBrush",
                                        "toolStamp",
                                        "quickJoin",
                                        "quickLFO",
                                        "quickRamp",
                                        "strum",
                                        "chop",
                                        "unison",
                                        "tune",
                                        "zoomToFit",
                                        "cycleFollow",
                                        "toggleOscilloscope",
                                        "toggleReveal",
                                        "toggleScanAB",
                                        "toggleHelp",
                                        "openLFODialog",
                                        "holdErase",
                                        "equation",
                                        "repeatTimingAdjust"};

    if (toolId >= 0 && toolId < (int)std::size (names))
        return names[toolId];
    return "unknown";
}

juce::String modifierBindingId (int bindingId)
{
    if (bindingId == 0)
        return "highlightSelect";
    if (bindingId == 1)
        return "addPitchPoints";
    return "unknown";
}

juce::String modifierCodeToText (int code)
{
    // These are the texts loadModifiers reads. A code not listed gives "ctrl", the same fallback
    // the reader uses for unknown text.
    switch (code)
    {
        case ToolCatalog::modAlt:
            return "alt";
        case ToolCatalog::modShift:
            return "shift";
        case ToolCatalog::modRawCtrl:
            return "rawctrl";
        default:
            return "ctrl";
    }
}

juce::String getBindingModifierLabel (const ModifierBinding& binding)
{
    switch (binding.modifier)
    {
        case ToolCatalog::modCtrl:
        // Both Ctrl codes share one label, as they share one flag in isModifierHeld.
        case ToolCatalog::modRawCtrl:
            return "Ctrl";
        case ToolCatalog::modAlt:
            return "Alt";
        case ToolCatalog::modShift:
            return "Shift";
        default:
            return "?";
    }
}

ToolCatalog& ToolCatalog::instance()
{
    static ToolCatalog catalog;
    return catalog;
}

ToolCatalog::ToolCatalog()
{
    buildDefaultTools();
    buildModifierBindings();
    // Taken before saved changes can be loaded, because isToolKeyDefault and makeShortcutsValue
    // compare against this copy. resetToDefaults leaves it as it is.
    defaultTools = tools;
}

void ToolCatalog::buildDefaultTools()
{
    // The arguments are id, key, second key, whether presses with Ctrl down are ignored, name and
    // category. Letters stand in lower case because matchesKey compares them with a lower-cased
    // character. No character occurs twice; a repeated one would let a single press match two
    // tools.
    addTool (0, 'v', 'm', false, "Pencil", "Tools");
    addTool (1, 'p', 0, true, "Point", "Tools");
    addTool (2, 0, 0, true, "Perform", "Tools");
    addTool (3, 'e', 'h', false, "Select", "Tools");
    addTool (4, 'c', 0, true, "Cut", "Tools");
    addTool (5, 'b', 0, false, "Brush", "Tools");
    addTool (6, 's', 0, true, "Stamp", "Tools");
    addTool (7, 'j', 0, true, "Join", "Editing");
    addTool (8, 'l', 0, true, "LFO", "Editing");
    addTool (9, 'r', 0, true, "Quick Ramp", "Editing");
    addTool (10, 'g', 0, true, "Strum", "Editing");
    addTool (11, 'k', 0, true, "Chop", "Editing");
    addTool (12, 'u', 0, true, "Unison", "Editing");
    addTool (13, 't', 0, true, "Tune", "Editing");
    addTool (22, 'y', 0, true, "Equation", "Editing");
    addTool (14, 'z', 0, true, "Zoom to Fit", "View");
    addTool (15, 'f', 0, false, "Cycle Follow", "View");
    addTool (16, 'o', 0, true, "Visualizer", "View");
    addTool (17, 'w', 0, true, "Reveal Mode", "View");
    addTool (18, '`', 0, true, "Scan Layer A/B", "View");
    addTool (19, '/', '?', false, "Help", "View");
    addTool (21, 'x', 0, true, "Hold to Erase", "Editing");
    addTool (23, 0, 0, true, "Repeat Timing Adjust", "Editing");
}

void ToolCatalog::addTool (int id, int key, int altKey, bool ignoredWithCtrl, const juce::String& name,
                           const juce::String& category)
{
    // Replaces an entry already held under this id, and keeps the entry's own id equal to its key
    // in the table.
    tools[id] = ToolEntry{id, key, altKey, ignoredWithCtrl, name, category};
}

void ToolCatalog::buildModifierBindings()
{
    // The modifier appears twice, once as the current one and once as the default that
    // isModifierDefault compares with.
    modifierBindings[0] = ModifierBinding{0, modCtrl, modCtrl, "Highlight Select", "Click+drag to box-select notes"};
    modifierBindings[1] = ModifierBinding{1, modAlt, modAlt, "Add Pitch Points", "Click on note to place pitch point"};
}

const ToolEntry& ToolCatalog::getTool (int id) const
{
    const auto it = tools.find (id);
    // A reference into the table is good only until resetToDefaults clears it.
    return it != tools.end() ? it->second : emptyTool();
}

juce::String ToolCatalog::getToolKeyLabel (int id) const
{
    return charText (upperAscii (getTool (id).key));
}

juce::String ToolCatalog::getToolKeysLabel (int id) const
{
    const auto& tool = getTool (id);
    auto label = charText (upperAscii (tool.key));
    // Pencil gives "V/M"; Brush, without a second key, gives just "B".
    if (tool.altKey != 0)
        label << "/" << charText (upperAscii (tool.altKey));
    return label;
}

juce::String ToolCatalog::getToolName (int id) const
{
    return getTool (id).name;
}

bool ToolCatalog::isToolKeyDefault (int id) const
{
    const auto it = tools.find (id);
    const auto def = defaultTools.find (id);
    // An id missing from either table counts as unchanged.
    if (it == tools.end() || def == defaultTools.end())
        return true;
    return it->second.key == def->second.key && it->second.altKey == def->second.altKey;
}

const ModifierBinding& ToolCatalog::getBinding (int id) const
{
    const auto it = modifierBindings.find (id);
    return it != modifierBindings.end() ? it->second : emptyBinding();
}

bool ToolCatalog::isModifierHeld (int id, int modifierFlags) const
{
    const auto it = modifierBindings.find (id);
    if (it == modifierBindings.end())
        return false;

    // Only one bit is tested, so a binding also counts as held while further modifiers are down.
    switch (it->second.modifier)
    {
        case modCtrl:
        case modRawCtrl:
            return (modifierFlags & ctrlFlag) != 0;
        case modAlt:
            return (modifierFlags & altFlag) != 0;
        case modShift:
            return (modifierFlags & shiftFlag) != 0;
        default:
            return false;
    }
}

bool ToolCatalog::isModifierDefault (int id) const
{
    const auto it = modifierBindings.find (id);
    return it == modifierBindings.end() || it->second.modifier == it->second.defaultModifier;
}

bool ToolCatalog::modifierConflicts (int id) const
{
    const auto it = modifierBindings.find (id);
    if (it == modifierBindings.end())
        return false;

    // Without the id test a binding would conflict with itself. The standard Ctrl and Alt do not
    // clash; setting Add Pitch Points to modCtrl makes the answer true for both ids.
    for (const auto& [otherId, other] : modifierBindings)
        if (otherId != id && other.modifier == it->second.modifier)
            return true;
    return false;
}

bool ToolCatalog::hasBinding (int id) const
{
    const auto it = tools.find (id);
    // Only the main key counts: a tool left with just its second key gives false here, although
    // matchesKey still accepts it.
    return it != tools.end() && it->second.key != 0;
}

bool ToolCatalog::hasToolAltKey (int id) const
{
    const auto it = tools.find (id);
    return it != tools.end() && it->second.altKey != 0;
}

juce::String ToolCatalog::getToolAltKeyText (int id) const
{
    if (!hasToolAltKey (id))
        return {};
    // The lookup cannot fail, as hasToolAltKey has just found the id.
    return charText (upperAscii (tools.at (id).altKey));
}

juce::String ToolCatalog::getConflictingActionLabel (int id) const
{
    const auto it = modifierBindings.find (id);
    if (it == modifierBindings.end())
        return {};
    // The same search as in modifierConflicts, but it gives the name of the first other binding
    // found.
    for (const auto& [otherId, other] : modifierBindings)
        if (otherId != id && other.modifier == it->second.modifier)
            return other.name;
    return {};
}

bool ToolCatalog::hasModifierConflicts() const
{
    for (const auto& [id, binding] : modifierBindings)
        if (modifierConflicts (id))
            return true;
    return false;
}

bool ToolCatalog::matchesKey (int id, KeyInput keyPress) const
{
    if (!enabled)
        return false;
    const auto it = tools.find (id);
    if (it == tools.end())
        return false;

    const auto& tool = it->second;
    // With Ctrl down a tool marked this way does not match. By default Pencil, Select, Brush,
    // Cycle Follow and Help are unmarked and are compared as usual.
    if (tool.ignoredWithCtrl && keyPress.ctrlDown)
        return false;

    const int c = lowerAscii ((int)keyPress.textCharacter);
    // Both branches guard against 0: a press without a text character gives c = 0 and would
    // otherwise match an empty slot. A tool whose main key was cleared still answers to its second
    // key.
    if (tool.key != 0)
        return c == tool.key || (tool.altKey != 0 && c == tool.altKey);
    return tool.altKey != 0 && c == tool.altKey;
}

KeyConflict ToolCatalog::checkKeyAssignable (int id, juce::juce_wchar character) const
{
    KeyConflict result;
    const int c = lowerAscii ((int)character);
    // No character, tab, line feed and space are turned down: the result goes back without valid
    // being set here.
    if (c == 0 || c == 9 || c == 10 || c == 32)
        return result;

    // A key in use is still valid; taken only tells the caller whose it is, and assignKeySlot
    // would take it over. Asking for 'M' for tool 3 finds Pencil's second key and reports id 0.
    result.valid = true;
    for (const auto& [otherId, tool] : tools)
    {
        // A key already in one of the tool's own two slots is not reported as taken.
        if (otherId == id)
            continue;
        if (tool.key == c || tool.altKey == c)
        {
            result.taken = true;
            result.otherToolId = otherId;
            result.otherToolName = tool.name;
            break;
        }
    }
    return result;
}

void ToolCatalog::assignKeySlot (int id, juce::juce_wchar character, bool alternate)
{
    const int c = lowerAscii ((int)character);
    const auto it = tools.find (id);
    // Checked before the loop, so that an unknown id takes no key away from the other tools.
    if (it == tools.end())
        return;

    // The character is first removed from both slots of the other tools, so no two tools share it
    // afterwards. Giving 'v' to Brush leaves Pencil with only 'm'.
    for (auto& [otherId, tool] : tools)
    {
        if (otherId == id)
            continue;
        if (tool.key == c)
            tool.key = 0;
        if (tool.altKey == c)
            tool.altKey = 0;
    }

    (alternate ? it->second.altKey : it->second.key) = c;
}

void ToolCatalog::assignToolKey (int id, juce::juce_wchar character)
{
    assignKeySlot (id, character, false);
}

void ToolCatalog::assignToolAltKey (int id, juce::juce_wchar character)
{
    assignKeySlot (id, character, true);
}

void ToolCatalog::setToolKey (int id, juce::juce_wchar character)
{
    // Writes the slot directly: unlike assignKeySlot it leaves the other tools alone and keeps the
    // character's case, so a letter has to arrive in lower case for matchesKey to find it.
    if (auto it = tools.find (id); it != tools.end())
        it->second.key = (int)character;
}

void ToolCatalog::clearToolKey (int id)
{
    if (auto it = tools.find (id); it != tools.end())
        it->second.key = 0;
}

void ToolCatalog::clearToolAltKey (int id)
{
    if (auto it = tools.find (id); it != tools.end())
        it->second.altKey = 0;
}

void ToolCatalog::setModifier (int id, int code)
{
    // Expects one of the four mod codes; any other never counts as held and is labelled "?".
    if (auto it = modifierBindings.find (id); it != modifierBindings.end())
        it->second.modifier = code;
}

void ToolCatalog::resetToDefaults()
{
    // Cleared so that only the standard entries remain. The modifier bindings need no clearing, as
    // ids 0 and 1 are simply overwritten, and enabled keeps its value.
    tools.clear();
    buildDefaultTools();
    buildModifierBindings();
}

void ToolCatalog::loadShortcuts (const juce::var& value)
{
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return;

    // Goes through the tools, not the saved members, so unknown names are ignored and a tool that
    // is not mentioned keeps its present keys. As makeShortcutsValue leaves out unchanged tools,
    // the table has to stand at its defaults beforehand for the saved state to come back exactly.
    for (auto& [id, tool] : tools)
    {
        const juce::Identifier name (toolBindingId (id));
        if (!object->hasProperty (name))
            continue;

        // This copy holds a reference to the nested object, which keeps entry valid below.
        const auto member = object->getProperty (name);
        auto* entry = member.getDynamicObject();
        if (entry == nullptr)
            continue;

        // The two members differ when absent: a missing "key" clears the main key, while a missing
        // "alt" leaves the second key as it was. An empty "alt" clears it.
        tool.key = firstCharLower (entry->getProperty ("key"));
        if (entry->hasProperty ("alt"))
            tool.altKey = firstCharLower (entry->getProperty ("alt"));
    }
}

void ToolCatalog::loadModifiers (const juce::var& value)
{
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return;

    for (auto& [id, binding] : modifierBindings)
    {
        const juce::Identifier name (modifierBindingId (id));
        if (!object->hasProperty (name))
            continue;

        const auto member = object->getProperty (name);
        const auto text = member.isVoid() ? juce::String() : member.toString();
        // Text that is not recognised sets Ctrl, not the binding's own default: "xyz" would turn
        // Add Pitch Points from Alt to Ctrl. A member that is absent changes nothing.
        if (text == "alt")
            binding.modifier = modAlt;
        else if (text == "shift")
            binding.modifier = modShift;
        else if (text == "rawctrl")
            binding.modifier = modRawCtrl;
        else
            binding.modifier = modCtrl;
    }
}

juce::var ToolCatalog::makeShortcutsValue() const
{
    juce::DynamicObject::Ptr result = new juce::DynamicObject();
    for (const auto& [id, tool] : tools)
    {
        const auto def = defaultTools.find (id);
        if (def == defaultTools.end())
            continue;
        // A tool left out here takes whatever buildDefaultTools gives it when the value is loaded
        // again.
        if (tool.key == def->second.key && tool.altKey == def->second.altKey)
            continue;

        // Both slots are written even if only one changed, with "" for an empty one, so that
        // loadShortcuts can tell a cleared second key from an absent member. Moving Brush to 'q'
        // gives "toolBrush" the members "key": "q" and "alt": "".
        juce::DynamicObject::Ptr entry = new juce::DynamicObject();
        entry->setProperty ("key", charText (tool.key));
        entry->setProperty ("alt", charText (tool.altKey));
        result->setProperty (juce::Identifier (toolBindingId (id)), juce::var (entry.get()));
    }

    // With nothing changed the value is void, not an empty object; loadShortcuts returns at once
    // when given one.
    if (result->getProperties().isEmpty())
        return {};
    // The var takes its own reference, so the object lives on when result goes out of scope.
    return juce::var (result.get());
}

juce::var ToolCatalog::makeModifiersValue() const
{
    juce::DynamicObject::Ptr result = new juce::DynamicObject();
    // Setting Highlight Select to Shift gives one member, "highlightSelect": "shift"; a binding at
    // its default is left out.
    for (const auto& [id, binding] : modifierBindings)
        if (binding.modifier != binding.defaultModifier)
            result->setProperty (juce::Identifier (modifierBindingId (id)), modifierCodeToText (binding.modifier));

    if (result->getProperties().isEmpty())
        return {};
    return juce::var (result.get());
}
