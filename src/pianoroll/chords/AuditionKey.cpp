#include "pianoroll/chords/AuditionKey.h"

namespace quillotone
{
    juce::KeyPress defaultStampAuditionKey() { return juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0); }

    juce::KeyPress stampAuditionKeyFrom (const juce::String& stored)
    {
        if (stored.trim().isEmpty())
            return defaultStampAuditionKey();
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
        if (code == juce::KeyPress::spaceKey)
            return text + "Space";
        for (int f = 0; f < 12; ++f)
            if (code == juce::KeyPress::F1Key + f)
                return text + "F" + juce::String (f + 1);
        if (code < 33 || code > 126)
            return text + juce::KeyPress (code).getTextDescription();
        return text + juce::String::charToString ((juce::juce_wchar) code).toUpperCase();
    }
} // namespace quillotone
