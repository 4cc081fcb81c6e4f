#include "voice/VoiceEngine.h"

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
            v.exchange ((T)e.getDoubleAttribute (key));
        else
            v.exchange ((T)e.getIntAttribute (key));
    }
} // namespace

VoiceEngine::VoiceEngine()
{
    resetResponseCurve();
    const float openness[] = {0.14f, 0.06f, 0.59f, 0.84f, 0.64f}, frontness[] = {0.17f, 0.93f, 0.76f, 0.35f, 0.14f};
    for (size_t i = 0; i < 5; ++i)
    {
        vowelOpenness[i].store (openness[i]);
        vowelFrontness[i].store (frontness[i]);
    }
}

void VoiceEngine::resetSettingsToDefaults() noexcept
{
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

void VoiceEngine::resetResponseCurve() noexcept
{
    static constexpr CurvePoint defaults[] = {{0.0f, 0.0f}, {0.25f, 0.25f}, {0.5f, 0.5f}, {0.75f, 0.75f}, {1.0f, 1.0f}};
    setResponseCurve (defaults, 5);
}

void VoiceEngine::setResponseCurve (const CurvePoint* points, int numPoints) noexcept
{
    const int inactive = 1 - activeResponseCurve.load (std::memory_order_relaxed);
    auto& table = responseCurve[(size_t)inactive];
    for (int i = 0; i < responseCurveSize; ++i)
    {
        const float x = (float)i / (float)(responseCurveSize - 1);
        float y = x;
        if (numPoints == 1)
            y = points[0].y;
        else if (numPoints > 1)
        {
            if (x <= points[0].x)
                y = points[0].y;
            else if (x >= points[numPoints - 1].x)
                y = points[numPoints - 1].y;
            else
                for (int p = 1; p < numPoints; ++p)
                    if (x <= points[p].x)
                    {
                        const float span = points[p].x - points[p - 1].x;
                        const float t = span > 0.0f ? (x - points[p - 1].x) / span : 1.0f;
                        y = points[p - 1].y + t * (points[p].y - points[p - 1].y);
                        break;
                    }
        }
        table[(size_t)i] = std::clamp (y, 0.0f, 1.0f);
    }
    activeResponseCurve.store (inactive, std::memory_order_release);
}

float VoiceEngine::applyResponseCurve (float x) const noexcept
{
    const auto& table = getResponseCurve();
    const float pos = std::clamp (x, 0.0f, 1.0f) * (float)(responseCurveSize - 1);
    const int i = std::min ((int)pos, responseCurveSize - 2);
    const float t = pos - (float)i;
    return table[(size_t)i] + t * (table[(size_t)i + 1] - table[(size_t)i]);
}
