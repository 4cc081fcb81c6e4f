#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Attribute and child readers for documents from outside. They follow the framework's readings
// (leading decimal digits for integers, case-insensitive child tags) without its debug assertions,
// and integers saturate instead of overflowing.
namespace quillotone::extracttool::xmlread
{
    // Leading blanks, an optional "-", then decimal digits; no digits read as 0.
    std::int64_t parseInteger64 (const juce::String& text) noexcept;
    int parseInteger (const juce::String& text) noexcept; // saturated to the 32-bit range

    int intAttribute (const juce::XmlElement& e, const char* key, int defaultValue);
    // A colour word: signed or unsigned decimal, taken modulo 2^32.
    std::uint32_t colourAttribute (const juce::XmlElement& e, const char* key, std::uint32_t defaultValue);
    double doubleAttribute (const juce::XmlElement& e, const char* key, double defaultValue);
    // Narrowed to float; magnitudes beyond the float range become infinities (never undefined).
    float floatAttribute (const juce::XmlElement& e, const char* key, float defaultValue);
    bool boolAttribute (const juce::XmlElement& e, const char* key, bool defaultValue);

    float toFloat (double value) noexcept;

    // First or last child whose tag matches ignoring letter case, or null.
    const juce::XmlElement* firstChild (const juce::XmlElement& parent, const char* tag);
    const juce::XmlElement* lastChild (const juce::XmlElement& parent, const char* tag);
    int countChildren (const juce::XmlElement* parent, const char* tag);
    bool tagIs (const juce::XmlElement& e, const char* tag);
} // namespace quillotone::extracttool::xmlread
