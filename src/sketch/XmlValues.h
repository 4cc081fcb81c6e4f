#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

// Value forms shared by the sketch family of documents, and the readers' guards. Files come from
// anywhere, so every reader goes through these: integers saturate instead of overflowing, numbers
// that are not finite fall back to the default, and ranges are applied at the one place a value
// enters the model.
namespace quillotone::xml
{
    // Largest beat position a document may place anything at. Far beyond any real sketch, and small
    // enough that beats converted to samples never overflow.
    constexpr double kMaxBeat = 1.0e6;
    // Largest id (lane, state) a document may carry: the model counts ids upwards from the highest one
    // it holds, and this leaves that count far from overflowing.
    constexpr int kMaxStoredId = 1 << 24;

    // The decimal integer at the start of the text, as the C library's atoi reads it (leading blanks
    // and a sign accepted, reading stops at the first non-digit, no digits gives 0), saturated to the
    // 32-bit range instead of overflowing.
    int parseInt (const juce::String& text) noexcept;

    int readInt (const juce::XmlElement& e, const juce::Identifier& key, int defaultValue);
    int readIntClamped (const juce::XmlElement& e, const juce::Identifier& key, int defaultValue, int lo, int hi);
    // A colour word written as the signed decimal of its bits. An unsigned decimal is accepted too.
    std::uint32_t readColour (const juce::XmlElement& e, const juce::Identifier& key, std::uint32_t defaultValue);
    // The framework's text-to-double conversion; NaN and infinities give the default.
    double readDouble (const juce::XmlElement& e, const juce::Identifier& key, double defaultValue);
    double readDoubleClamped (const juce::XmlElement& e, const juce::Identifier& key, double defaultValue, double lo,
                              double hi);
    // Read as a double and narrowed; a value that does not fit a float gives the default.
    float readFloat (const juce::XmlElement& e, const juce::Identifier& key, float defaultValue);
    float readFloatClamped (const juce::XmlElement& e, const juce::Identifier& key, float defaultValue, float lo,
                            float hi);
    bool readFlag (const juce::XmlElement& e, const juce::Identifier& key, bool defaultValue);

    // Writers: colours as the signed decimal of their bits, floats widened to double first, flags as 1 or 0.
    void writeColour (juce::XmlElement& e, const juce::Identifier& key, std::uint32_t colour);
    void writeFloat (juce::XmlElement& e, const juce::Identifier& key, float value);
    void writeFlag (juce::XmlElement& e, const juce::Identifier& key, bool value);

    // A finite value clamped to lo..hi; anything else gives the fallback.
    double finiteOr (double value, double fallback) noexcept;
    double clampFinite (double value, double lo, double hi, double fallback) noexcept;

    // Colour-stop text: "position:colour" pairs joined with ",", the position with exactly four
    // decimals and the colour as lower-case hex without leading zeros ("0.5000:ff22c55e").
    juce::String colourStopText (const std::vector<std::pair<float, std::uint32_t>>& stops);
    // Items count only with a ":" after at least one character; positions are clamped to 0..1 (a
    // position that is no finite number reads 0). Fewer than three stops give an empty list.
    std::vector<std::pair<float, std::uint32_t>> parseColourStopText (const juce::String& text);

    // The first child with this tag, or null.
    const juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, const juce::Identifier& tag);
} // namespace quillotone::xml
