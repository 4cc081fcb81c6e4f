#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Reading the root "Notes" section of a sketch document straight from its text, without the
// framework's element tree for every note. Only the plain form the writer produces is taken
// (ASCII, double-quoted values, no entities, comments or text between elements); anything else makes
// the reader decline, and the caller parses the whole document with the framework's parser as
// before. What it accepts, it reads exactly as the tree reader reads the parsed tree: the same note
// reader runs over both kinds of element.
namespace quillotone::xmltext
{
    struct TextArena;

    // One element of the text reader, with the parts of juce::XmlElement's interface the note reader
    // uses. Valid while the reader's arena is.
    class TextElement
    {
    public:
        // Ignoring case, like the framework's.
        bool hasTagName (const char* tag) const noexcept;
        bool hasAttribute (const char* name) const noexcept;
        juce::String getStringAttribute (const char* name) const;
        // The value's text, or null when the element has no such attribute.
        const std::string_view* findAttribute (const char* name) const noexcept;

        class ChildIterator
        {
        public:
            const TextElement* operator*() const noexcept;
            ChildIterator& operator++() noexcept;
            bool operator!= (const ChildIterator& other) const noexcept { return index != other.index; }

            const TextArena* arena = nullptr;
            int index = -1;
        };
        struct Children
        {
            ChildIterator first;
            ChildIterator begin() const noexcept { return first; }
            ChildIterator end() const noexcept { return {first.arena, -1}; }
        };
        Children getChildIterator() const noexcept { return {{arena, firstChild}}; }

        std::string_view tag;
        int attributesBegin = 0, attributesEnd = 0;
        // One bit per first character of the attribute names (its low six bits): most names the
        // reader asks for are absent, and this answers for nearly all of them without a search.
        std::uint64_t nameStarts = 0;
        int firstChild = -1, nextSibling = -1;
        const TextArena* arena = nullptr;
    };

    struct TextArena
    {
        std::vector<TextElement> elements;
        std::vector<std::pair<std::string_view, std::string_view>> attributes;
    };

    struct RootNotesSection
    {
        std::size_t begin = 0, end = 0; // the section's bytes in the text, "<Notes" to its closing ">"
        std::vector<NoteData> notes;
    };

    // The first child named "Notes" of the document's root, read; none when the document has no
    // such child or is not in the plain form (the caller then parses it the usual way). The text
    // ends at length or at its first zero byte, whichever comes first.
    std::optional<RootNotesSection> readRootNotesSection (const char* text, std::size_t length);
} // namespace quillotone::xmltext

// The value readers of XmlValues.h for the text reader's elements: the same parsing, defaults and
// ranges.
namespace quillotone::xml
{
    // A value's text read as the framework reads it (juce::String::getDoubleValue), bit for bit.
    double frameworkDouble (std::string_view text);
    int readInt (const xmltext::TextElement& e, const char* key, int defaultValue);
    int readIntClamped (const xmltext::TextElement& e, const char* key, int defaultValue, int lo, int hi);
    std::uint32_t readColour (const xmltext::TextElement& e, const char* key, std::uint32_t defaultValue);
    double readDouble (const xmltext::TextElement& e, const char* key, double defaultValue);
    double readDoubleClamped (const xmltext::TextElement& e, const char* key, double defaultValue, double lo,
                              double hi);
    float readFloat (const xmltext::TextElement& e, const char* key, float defaultValue);
    float readFloatClamped (const xmltext::TextElement& e, const char* key, float defaultValue, float lo, float hi);
    bool readFlag (const xmltext::TextElement& e, const char* key, bool defaultValue);
} // namespace quillotone::xml
