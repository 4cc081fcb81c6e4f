/*
 * Turns attribute text into model values and writes some of them back. The number and colour
 * readers use the default when the attribute is missing and otherwise parse its text: integers and
 * colours through one saturating digit reader, doubles through a finite check. Float readers build
 * on the double reader, and the clamped variants wrap the plain ones, so limits are applied last.
 * Colour-stop lists have a text form of their own, with a writer and a parser. No state is kept
 * between calls.
 */
#include "sketch/XmlValues.h"

#include "settings/SafeFiles.h"

#include <cmath>
#include <limits>

namespace quillotone::xml
{
    namespace
    {
        // Leading blanks, sign and digits, accumulated in 64 bits and saturated at 2^40.
        std::int64_t parseLeadingInteger (const juce::String& text) noexcept
        {
            auto p = text.getCharPointer();
            while (juce::CharacterFunctions::isWhitespace (*p))
                ++p;

            bool negative = false;
            if (*p == '-' || *p == '+')
            {
                negative = *p == '-';
                ++p;
            }

            constexpr std::int64_t cap = std::int64_t (1) << 40;
            std::int64_t value = 0;
            while (*p >= '0' && *p <= '9')
            {
                // Testing before the multiplication lets the value pass the cap by one digit at
                // most, to about 1.1e13, well inside 64 bits. Later digits are skipped without
                // being added, and the result is still far outside the 32-bit ranges the callers
                // limit it to.
                if (value < cap)
                    value = value * 10 + (*p - '0');
                ++p;
            }
            return negative ? -value : value;
        }
    } // namespace

    int parseInt (const juce::String& text) noexcept
    {
        const auto v = parseLeadingInteger (text);
        // The limit is applied in 64 bits, before the cast, so "3000000000" becomes 2147483647 and
        // does not wrap to a negative number.
        return (int)juce::jlimit<std::int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v);
    }

    int readInt (const juce::XmlElement& e, const juce::Identifier& key, int defaultValue)
    {
        if (!e.hasAttribute (key))
            return defaultValue;
        // Text that is present but holds no number gives 0; the default covers only a missing
        // attribute.
        return parseInt (e.getStringAttribute (key));
    }

    int readIntClamped (const juce::XmlElement& e, const juce::Identifier& key, int defaultValue, int lo, int hi)
    {
        // The default passes through the limit too, so one outside lo..hi is not returned as
        // given.
        return juce::jlimit (lo, hi, readInt (e, key, defaultValue));
    }

    std::uint32_t readColour (const juce::XmlElement& e, const juce::Identifier& key, std::uint32_t defaultValue)
    {
        if (!e.hasAttribute (key))
            return defaultValue;
        const auto v = parseLeadingInteger (e.getStringAttribute (key));
        // Signed words are the written form; unsigned ones (up to 2^32 - 1) are taken as bits too.
        if (v < std::numeric_limits<int>::min())
            return (std::uint32_t)std::numeric_limits<int>::min();
        if (v > (std::int64_t)std::numeric_limits<std::uint32_t>::max())
            return std::numeric_limits<std::uint32_t>::max();
        // The cast keeps the low 32 bits, so "-1" and "4294967295" both give 0xffffffff.
        return (std::uint32_t)v;
    }

    double readDouble (const juce::XmlElement& e, const juce::Identifier& key, double defaultValue)
    {
        if (!e.hasAttribute (key))
            return defaultValue;
        return finiteOr (safefiles::decimalOf (e.getStringAttribute (key)), defaultValue);
    }

    double readDoubleClamped (const juce::XmlElement& e, const juce::Identifier& key, double defaultValue, double lo,
                              double hi)
    {
        return juce::jlimit (lo, hi, readDouble (e, key, defaultValue));
    }

    float readFloat (const juce::XmlElement& e, const juce::Identifier& key, float defaultValue)
    {
        const auto d = readDouble (e, key, (double)defaultValue);
        const auto f = (float)d;
        // A finite double can still be too large for a float, as 1e39 is, so finiteness is tested
        // again after narrowing.
        return std::isfinite (f) ? f : defaultValue;
    }

    float readFloatClamped (const juce::XmlElement& e, const juce::Identifier& key, float defaultValue, float lo,
                            float hi)
    {
        return juce::jlimit (lo, hi, readFloat (e, key, defaultValue));
    }

    bool readFlag (const juce::XmlElement& e, const juce::Identifier& key, bool defaultValue)
    {
        // The framework looks at the first non-blank character: 1, t or y in either case means
        // true. Other text that is present reads as false, not as the default.
        return e.getBoolAttribute (key, defaultValue);
    }

    void writeColour (juce::XmlElement& e, const juce::Identifier& key, std::uint32_t colour)
    {
        e.setAttribute (key, (int)colour);
    }

    void writeFloat (juce::XmlElement& e, const juce::Identifier& key, float value)
    {
        e.setAttribute (key, (double)value);
    }

    void writeFlag (juce::XmlElement& e, const juce::Identifier& key, bool value)
    {
        e.setAttribute (key, value ? 1 : 0);
    }

    double finiteOr (double value, double fallback) noexcept
    {
        return std::isfinite (value) ? value : fallback;
    }

    double clampFinite (double value, double lo, double hi, double fallback) noexcept
    {
        // Finiteness is tested first, so an infinity gives the fallback and not lo or hi, and NaN,
        // which would slip through a clamp's comparisons, never reaches it.
        return std::isfinite (value) ? juce::jlimit (lo, hi, value) : fallback;
    }

    juce::String colourStopText (const std::vector<std::pair<float, std::uint32_t>>& stops)
    {
        juce::StringArray items;
        for (const auto& [position, colour] : stops)
            items.add (juce::String ((double)position, 4) + ":" + juce::String::toHexString (colour));
        return items.joinIntoString (",");
    }

    std::vector<std::pair<float, std::uint32_t>> parseColourStopText (const juce::String& text)
    {
        std::vector<std::pair<float, std::uint32_t>> stops;
        for (const auto& item : juce::StringArray::fromTokens (text, ",", {}))
        {
            const int colon = item.indexOfChar (':');
            if (colon < 1)
                continue;
            const auto position = (float)clampFinite (safefiles::decimalOf (item.substring (0, colon)), 0.0, 1.0, 0.0);
            const auto colour = (std::uint32_t)item.substring (colon + 1).getHexValue32();
            // Stops keep the order of the text: they are not sorted, and duplicates stay.
            stops.emplace_back (position, colour);
        }
        if (stops.size() < 3)
            stops.clear();
        return stops;
    }

    const juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, const juce::Identifier& tag)
    {
        return parent.getChildByName (tag);
    }
} // namespace quillotone::xml
