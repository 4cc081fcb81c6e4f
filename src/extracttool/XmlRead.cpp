/*
 * Turns attribute text and child elements of a parsed XML document into values that are defined
 * even for odd input. The number readers first ask whether the attribute exists: an absent one
 * gives the caller's default, a present one without digits reads as 0. Integers and colours share
 * one 64-bit digit reader and differ only in how they narrow its result. The child functions share
 * one tag comparison and look at direct children, not deeper ones.
 */
#include "extracttool/XmlRead.h"

#include <cmath>
#include <limits>

namespace quillotone::extracttool::xmlread
{
    // The first character that is not a digit ends the number, the terminating zero included:
    // "12abc" gives 12, while "+5" and "- 5" give 0.
    std::int64_t parseInteger64 (const juce::String& text) noexcept
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';
        if (negative)
            ++p;
        constexpr std::int64_t limit = std::int64_t{1} << 40; // far beyond 32 bits, far below overflow
        std::int64_t v = 0;
        for (;;)
        {
            const auto c = p.getAndAdvance();
            if (c < '0' || c > '9')
                break;
            // From the limit on, further digits are read but dropped, so twenty nines stop at
            // 9999999999999. The sign is kept and the value stays outside the int range, which is
            // all parseInteger needs to saturate.
            if (v < limit)
                v = v * 10 + (c - '0');
        }
        return negative ? -v : v;
    }

    int parseInteger (const juce::String& text) noexcept
    {
        const auto v = parseInteger64 (text);
        if (v > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
        if (v < std::numeric_limits<int>::min())
            return std::numeric_limits<int>::min();
        return (int)v;
    }

    namespace
    {
        // Null means absent, which an empty value is not. The pointer leads into the element, so
        // it holds only while that attribute stays unchanged.
        const juce::String* attribute (const juce::XmlElement& e, const char* key)
        {
            return e.hasAttribute (key) ? &e.getStringAttribute (key) : nullptr;
        }
    } // namespace

    int intAttribute (const juce::XmlElement& e, const char* key, int defaultValue)
    {
        const auto* value = attribute (e, key);
        return value == nullptr ? defaultValue : parseInteger (*value);
    }

    std::uint32_t colourAttribute (const juce::XmlElement& e, const char* key, std::uint32_t defaultValue)
    {
        const auto* value = attribute (e, key);
        // The step through unsigned 64 bits keeps the wrap defined: "-16777216" and "4278190080"
        // both give 0xFF000000.
        return value == nullptr ? defaultValue : (std::uint32_t) (std::uint64_t)parseInteger64 (*value);
    }

    double doubleAttribute (const juce::XmlElement& e, const char* key, double defaultValue)
    {
        const auto* value = attribute (e, key);
        return value == nullptr ? defaultValue : value->getDoubleValue();
    }

    float toFloat (double value) noexcept
    {
        // Compared as double, before narrowing: 1e39 becomes infinity. A NaN fails both tests and
        // stays NaN through the cast.
        constexpr double biggest = (double)std::numeric_limits<float>::max();
        if (value > biggest)
            return std::numeric_limits<float>::infinity();
        if (value < -biggest)
            return -std::numeric_limits<float>::infinity();
        return (float)value;
    }

    float floatAttribute (const juce::XmlElement& e, const char* key, float defaultValue)
    {
        const auto* value = attribute (e, key);
        return value == nullptr ? defaultValue : toFloat (value->getDoubleValue());
    }

    bool boolAttribute (const juce::XmlElement& e, const char* key, bool defaultValue)
    {
        return e.getBoolAttribute (key, defaultValue);
    }

    bool tagIs (const juce::XmlElement& e, const char* tag)
    {
        return e.getTagName().equalsIgnoreCase (tag);
    }

    const juce::XmlElement* firstChild (const juce::XmlElement& parent, const char* tag)
    {
        for (const auto* child : parent.getChildIterator())
            if (tagIs (*child, tag))
                return child;
        return nullptr;
    }

    const juce::XmlElement* lastChild (const juce::XmlElement& parent, const char* tag)
    {
        const juce::XmlElement* found = nullptr;
        for (const auto* child : parent.getChildIterator())
            if (tagIs (*child, tag))
                found = child;
        return found;
    }

    int countChildren (const juce::XmlElement* parent, const char* tag)
    {
        if (parent == nullptr)
            return 0;
        int n = 0;
        for (const auto* child : parent->getChildIterator())
            if (tagIs (*child, tag))
                ++n;
        return n;
    }
} // namespace quillotone::extracttool::xmlread
