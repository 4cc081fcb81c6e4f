#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

// XML text written straight into a byte buffer, byte for byte as the framework's XmlElement writer
// lays it out (numbers, escaping, indentation, line wrapping), without building an element tree.
// Large sections (the notes) are written with it; the rest of a document may stay a tree and go
// through writeTree, which can hand chosen elements to a writer of their own.
namespace quillotone::xmltext
{
    // The framework's text of a double as XmlElement::setAttribute writes it: up to 15-20 decimals by
    // magnitude with trailing zeros cut, scientific form below 1e-5 and from 1e6 on, "n.0" for whole
    // numbers. Exact: formatted by the standard library's correctly rounded conversion.
    void appendDouble (std::string& out, double value);
    // The same text written at p (room for kMaxDoubleChars); returns its end.
    inline constexpr int kMaxDoubleChars = 32;
    char* writeDouble (char* p, double value) noexcept;
    void appendInt (std::string& out, int value);
    // Fixed decimals, as juce::String (value, decimals) writes them.
    void appendFixed (std::string& out, double value, int decimals);
    // The framework's escaping: letters, digits and a few signs as they are, & " < > as entities,
    // everything else (any non-ASCII character too) as a numeric reference; line ends kept in text
    // but not in attribute values.
    void appendEscaped (std::string& out, const juce::String& text, bool changeNewLines);

    // Where and how the text goes: single line (indentation -1) or indented by two per level with
    // attributes wrapped once a line's attributes pass wrapLength characters.
    class ElementWriter
    {
    public:
        // indentation: the first element's indentation, -1 for one line. newLine is not used on one
        // line.
        explicit ElementWriter (std::string& out, int indentation = -1, const char* newLine = "\r\n",
                                int wrapLength = 60);

        // Starts an element inside the open one (or at the top). The tag must stay valid until close.
        void open (const char* tag);
        void open (const juce::String& tag);
        // Attributes of the element just opened, before its first child.
        void attribute (const char* name, int value);
        // NaN is written as 0 (the framework's text is undefined for it).
        void attribute (const char* name, double value);
        // A float widened to double, written as it is (NaN included).
        void attributeFloat (const char* name, float value);
        // Text that needs no escaping (digits, letters, signs).
        void attributeRaw (const char* name, const char* text, std::size_t length);
        void attribute (const juce::String& name, const juce::String& value);
        // A text node inside the open element.
        void text (const juce::String& text);
        // Closes the innermost open element: "/>" without children, else "</tag>".
        void close();
        // For a child element whose text the caller appends itself: does what open does before the
        // child's indentation and returns that indentation (-1 on one line).
        int beginRawElement();

        std::string& buffer() noexcept { return out; }
        int depth() const noexcept { return (int)frames.size(); }

    private:
        struct Frame
        {
            // The tag outlives its element's writing: a literal, or the name of the element written.
            const char* tag = nullptr;
            std::size_t tagLength = 0;
            int indentation = -1;
            int attributeIndent = 0;
            int lineLength = 0;
            bool hasChildren = false;
            bool lastWasText = false;
        };

        void beginAttribute();
        template <typename WriteValue> void numericAttribute (const char* name, WriteValue&& writeValue);
        void endAttribute (std::size_t start);
        void beginChild (bool isText);
        void spaces (int count);

        std::string& out;
        const int topIndentation;
        const std::string newLine;
        const int wrapLength;
        std::vector<Frame> frames;
    };

    // Writes an element and everything inside it. An element for which substitute returns true was
    // written by it (through the same writer) instead.
    using Substitute = std::function<bool (const juce::XmlElement&, ElementWriter&)>;
    void writeTree (const juce::XmlElement& element, ElementWriter& writer, const Substitute& substitute = {});

    // What XmlElement::writeTo writes for the element with the default header: one line with a space
    // after the header (singleLine), or the indented form with CR LF and a blank line after it.
    void writeDocument (const juce::XmlElement& root, std::string& out, bool singleLine,
                        const Substitute& substitute = {});
} // namespace quillotone::xmltext
