/*
 * Reads, shows, matches and chooses the key that auditions the Stamp tool's chord. The setting
 * makes a round trip: chooseAuditionKey writes the text that stampAuditionKeyFrom reads back, and
 * both treat an empty string as Shift+Space, so they have to change together. isStampAuditionKey
 * then tests presses against the key that was read. Nothing here keeps state; results depend on
 * the arguments alone, apart from the platform's name for Alt.
 */
#include "pianoroll/chords/AuditionKey.h"

#include "settings/ToolCatalog.h"

namespace quillotone
{
    juce::KeyPress defaultStampAuditionKey() { return juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0); }

    juce::KeyPress stampAuditionKeyFrom (const juce::String& stored)
    {
        if (stored.trim().isEmpty())
            return defaultStampAuditionKey();
        // Text that does not parse gives a key with no code, which isValid reports, so a damaged
        // setting falls back to the default.
        const auto key = juce::KeyPress::createFromDescription (stored);
        return key.isValid() ? key : defaultStampAuditionKey();
    }

    juce::String keyPressToText (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();
        juce::String text;
        if (mods.isAltDown())
            text << (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::MacOSX ? "Opt+" : "Alt+");
        if (mods.isShiftDown())
            text << "Shift+";
        const int code = key.getKeyCode();
        // Space has code 32, just below the printable range tested further down, so it has to be
        // caught first to get this short name.
        if (code == juce::KeyPress::spaceKey)
            return text + "Space";
        for (int f = 0; f < 12; ++f)
            if (code == juce::KeyPress::F1Key + f)
                return text + "F" + juce::String (f + 1);
        // The KeyPress is rebuilt from the code alone, because the description of the full key
        // would repeat the modifiers already written to text.
        if (code < 33 || code > 126)
            return text + juce::KeyPress (code).getTextDescription();
        return text + juce::String::charToString ((juce::juce_wchar) code).toUpperCase();
    }

    bool isStampAuditionKey (const juce::KeyPress& pressed, const juce::KeyPress& auditionKey) noexcept
    {
        constexpr int keyboard = juce::ModifierKeys::allKeyboardModifiers;
        if ((pressed.getModifiers().getRawFlags() & keyboard) != (auditionKey.getModifiers().getRawFlags() & keyboard))
            return false;
        const int a = pressed.getKeyCode(), b = auditionKey.getKeyCode();
        if (a == b)
            return true;
        // A letter can arrive in either case, so codes 65 and 97 (A and a) match. Codes from 256
        // up must be equal, as case folding means nothing for them.
        return a < 256 && b < 256
               && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) a) == juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) b);
    }

    namespace
    {
        // Why the roll keeps a key for itself, or nothing when the key may audition.
        juce::String refusalOf (const juce::KeyPress& k)
        {
            const int code = k.getKeyCode();
            const auto mods = k.getModifiers();
            if (code == juce::KeyPress::returnKey || code == juce::KeyPress::backspaceKey || code == juce::KeyPress::tabKey
                || code == juce::KeyPress::deleteKey)
                return "That key edits the roll everywhere.";
            if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey
                || code == juce::KeyPress::downKey)
                return "The arrows move notes (and a chord build's note).";
            // Shift+Space and Alt+Space get past this. Ctrl+Space does too, but the Ctrl rule
            // below refuses it.
            if (code == juce::KeyPress::spaceKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
                return "Space on its own is play / stop.";
            if (mods.isCtrlDown())
                return juce::String ("Ctrl") + " shortcuts (undo, copy...) stay as they are.";
            return {};
        }
    } // namespace

    AuditionKeyChoice chooseAuditionKey (const juce::KeyPress& k, const juce::KeyPress& current, const juce::StringArray& shadowed)
    {
        AuditionKeyChoice c;
        // Escape has to leave before refusalOf, which has no rule for it and would let it be
        // stored as the key. The untouched result already means kept.
        if (k.getKeyCode() == juce::KeyPress::escapeKey)
            return c;
        if (const auto reason = refusalOf (k); reason.isNotEmpty())
        {
            c.outcome = AuditionKeyChoice::Outcome::refused;
            c.title = "Pick another key";
            c.line = reason + " Esc keeps " + keyPressToText (current) + ".";
            return c;
        }
        c.outcome = AuditionKeyChoice::Outcome::stored;
        // The modifiers must be exactly Shift: Alt+Shift+Space is a different key and is stored by
        // its description.
        const bool isDefault = k.getKeyCode() == juce::KeyPress::spaceKey
                               && (k.getModifiers().getRawFlags() & juce::ModifierKeys::allKeyboardModifiers) == juce::ModifierKeys::shiftModifier;
        c.stored = isDefault ? juce::String() : k.getTextDescription();
        c.title = "Audition key: " + keyPressToText (k);
        c.line = shadowed.isEmpty() ? juce::String ("Hold it with the Stamp tool to hear the chord.")
                                    : "In Stamp it now auditions instead of " + shadowed.joinIntoString (", ")
                                          + " (the rest of the time it works as before).";
        return c;
    }

    juce::StringArray auditionKeyShadows (const ToolCatalog& catalog, const juce::KeyPress& k, bool keyboardMidiOn, int keyboardNote)
    {
        juce::StringArray names;
        const auto mods = k.getModifiers();
        // The typed character is preferred over the key code, since Shift can change what a key
        // types. Lower-casing follows, so a binding matches only if the catalogue holds it in
        // lower case or it has no case.
        const juce::juce_wchar typed = k.getTextCharacter() != 0 ? k.getTextCharacter() : (juce::juce_wchar) k.getKeyCode();
        const int c = (int) juce::CharacterFunctions::toLowerCase (typed);
        if (catalog.enabled)
            for (int slot = 0; slot < 24; ++slot)
            {
                if (!catalog.hasTool (slot))
                    continue;
                const auto& tool = catalog.getTool (slot);
                if (tool.ignoredWithCtrl && mods.isCtrlDown())
                    continue;
                // A binding of 0 means none. One test covers both bindings, so a tool is named
                // once even if both match.
                if ((tool.key != 0 && tool.key == c) || (tool.altKey != 0 && tool.altKey == c))
                    names.add (tool.name);
            }
        if (keyboardMidiOn && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && keyboardNote >= 0)
            names.add ("a Keyboard MIDI note");
        return names;
    }
} // namespace quillotone
