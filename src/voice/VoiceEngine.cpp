/*
 * Resets the engine's settings and carries them to and from a preset's XML. Reset, writer and
 * reader all walk the same settings list through forEachSetting, so an entry added there reaches
 * all three. Entries with a null key, such as rangeLowNote, are reset but neither saved nor
 * loaded.
 */
#include "voice/VoiceEngine.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace
{
    template <typename T> void writeAttribute (juce::XmlElement& e, const char* key, const std::atomic<T>& v)
    {
        if constexpr (std::is_floating_point_v<T>)
        {
            // The shortest text that reads back as the same float: 0.45f is saved as "0.45".
            char text[32];
            // to_chars adds no terminating zero, so the length must go along with the pointer.
            const auto end = std::to_chars (text, text + sizeof (text), v.load());
            e.setAttribute (key, juce::String (text, (size_t)(end.ptr - text)));
        }
        else
            e.setAttribute (key, (int)v.load());
    }

    template <typename T> void readAttribute (const juce::XmlElement& e, const char* key, std::atomic<T>& v)
    {
        if (!e.hasAttribute (key))
            return;
        if constexpr (std::is_floating_point_v<T>)
            v.exchange ((T)safefiles::doubleAttribute (e, key));
        else
            v.exchange ((T)e.getIntAttribute (key));
    }
} // namespace

VoiceEngine::VoiceEngine()
{
    // The route store starts empty; the route fields take their defaults here.
    resetSettingsToDefaults();
    // Slots run OO, EE, EH, AH, OH: index 1 is EE, openness 0.06 and frontness 0.93. These points
    // are outside the settings list, so a later reset leaves them alone.
    const float openness[] = {0.14f, 0.06f, 0.59f, 0.84f, 0.64f}, frontness[] = {0.17f, 0.93f, 0.76f, 0.35f, 0.14f};
    for (size_t i = 0; i < 5; ++i)
    {
        vowelOpenness[i].store (openness[i]);
        vowelFrontness[i].store (frontness[i]);
    }
}

void VoiceEngine::resetSettingsToDefaults() noexcept
{
    // Route members are references into routeStore, so this overwrites the sketch's route values
    // too.
    forEachSetting ([] (const char*, auto& member, auto def) { member.exchange (def); });
}

void VoiceEngine::writeEngineSettings (juce::XmlElement& engine)
{
    forEachSetting (
        [&] (const char* key, auto& member, auto)
        {
            if (key != nullptr)
                writeAttribute (engine, key, member);
        });
}

void VoiceEngine::readEngineSettings (const juce::XmlElement& engine)
{
    forEachSetting (
        [&] (const char* key, auto& member, auto)
        {
            if (key != nullptr)
                readAttribute (engine, key, member);
        });
}

