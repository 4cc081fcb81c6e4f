#include "sketch/XmlText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quillotone::xmltext
{
    namespace
    {
        // The framework's cut of a number's text: trailing zeros of the fraction (one is kept after
        // the point), and a zero or positive exponent's "+" and leading zeros (an exponent of 0 goes
        // whole). Ported step by step so that every text comes out the same.
        void appendReduced (std::string& out, const char* start, const char* end)
        {
            const char* trimStart = end;
            const char* trimEnd = trimStart;
            const char* exponentTrimStart = end;
            const char* exponentTrimEnd = exponentTrimStart;
            char currentChar = '\0';

            for (const char* c = end - 1; c > start; --c)
            {
                currentChar = *c;
                if (currentChar == '0' && c + 1 == trimStart)
                {
                    --trimStart;
                }
                else if (currentChar == '.')
                {
                    if (trimStart == c + 1 && trimStart != end && *trimStart == '0')
                        ++trimStart;
                    break;
                }
                else if (currentChar == 'e' || currentChar == 'E')
                {
                    const char* next = c + 1;
                    if (next != end)
                    {
                        if (*next == '-')
                            ++next;
                        exponentTrimStart = next;
                        if (next != end && *next == '+')
                            ++next;
                        exponentTrimEnd = next;
                    }
                    while (next != end && *next++ == '0')
                        exponentTrimEnd = next;
                    if (exponentTrimEnd == end)
                        exponentTrimStart = c;
                    trimStart = c;
                    trimEnd = trimStart;
                }
            }

            if ((trimStart != trimEnd && currentChar == '.') || exponentTrimStart != exponentTrimEnd)
            {
                if (trimStart == trimEnd)
                {
                    out.append (start, exponentTrimStart);
                    out.append (exponentTrimEnd, end);
                }
                else if (exponentTrimStart == exponentTrimEnd)
                {
                    out.append (start, trimStart);
                    out.append (trimEnd, end);
                }
                else if (trimEnd == exponentTrimStart)
                {
                    out.append (start, trimStart);
                    out.append (exponentTrimEnd, end);
                }
                else
                {
                    out.append (start, trimStart);
                    out.append (trimEnd, exponentTrimStart);
                    out.append (exponentTrimEnd, end);
                }
                return;
            }
            out.append (start, end);
        }

        int decimalsFor (double absValue) noexcept
        {
            if (absValue < 1.0)
            {
                if (absValue >= 1.0e-3)
                {
                    if (absValue >= 1.0e-1)
                        return 16;
                    if (absValue >= 1.0e-2)
                        return 17;
                    return 18;
                }
                if (absValue >= 1.0e-4)
                    return 19;
                return 20;
            }
            if (absValue < 1.0e3)
            {
                if (absValue < 1.0e1)
                    return 15;
                if (absValue < 1.0e2)
                    return 14;
                return 13;
            }
            if (absValue < 1.0e4)
                return 12;
            if (absValue < 1.0e5)
                return 11;
            return 10;
        }

        // A value m / 2^k (m odd) has exactly k decimals, the last one a 5. When k is within the
        // decimals written, the rounded fixed text is that exact expansion followed by zeros, which
        // the cut removes: so it can be written from integers, without a general conversion.
        // Grid positions and the halves and quarters of curves are all of this kind.
        bool appendShortBinaryFraction (std::string& out, double value, int decimals)
        {
            int exponent = 0;
            const double mantissa = std::frexp (std::abs (value), &exponent); // 0.5 <= mantissa < 1
            auto bits = (std::uint64_t)std::ldexp (mantissa, 53);
            if (bits == 0)
                return false;
            const int trailing = __builtin_ctzll (bits);
            bits >>= trailing;
            const int k = 53 - exponent - trailing; // fractional binary digits
            if (k <= 0 || k > decimals || k > 20)
                return false;
            const std::uint64_t whole = bits >> k;
            const std::uint64_t numerator = bits & ((std::uint64_t (1) << k) - 1);
            unsigned __int128 fraction = numerator;
            for (int i = 0; i < k; ++i)
                fraction *= 5;
            char digits[24];
            for (int i = k - 1; i >= 0; --i)
            {
                digits[i] = (char)('0' + (int)(fraction % 10));
                fraction /= 10;
            }
            if (value < 0)
                out += '-';
            char wholeText[24];
            const auto r = std::to_chars (wholeText, wholeText + sizeof (wholeText), whole);
            out.append (wholeText, r.ptr);
            out += '.';
            out.append (digits, (std::size_t)k);
            return true;
        }

        // The framework's stream output writes a negative NaN as "-nan" and the standard conversion
        // does too; both write infinities as "inf".
        constexpr std::size_t kNumberChars = 64;

        bool isLegal (juce::juce_wchar c) noexcept
        {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                return true;
            static constexpr const char* signs = " .,;:-()_+=?!$#@[]/|*%~{}'\\";
            return c < 128 && c != 0 && std::strchr (signs, (int)c) != nullptr;
        }
    } // namespace

    void appendDouble (std::string& out, double value)
    {
        char buffer[kNumberChars];
        const double absValue = std::abs (value);

        if (absValue >= 1.0e6 || absValue <= 1.0e-5)
        {
            const auto r = std::to_chars (buffer, buffer + kNumberChars, value, std::chars_format::scientific, 15);
            appendReduced (out, buffer, r.ptr);
            return;
        }

        // In range for an int here (NaN falls through: every comparison with it fails).
        if (!std::isnan (value))
        {
            const int whole = (int)value;
            if ((double)whole == value)
            {
                appendInt (out, whole);
                out += ".0";
                return;
            }
        }
        else
        {
            // The framework casts NaN to int too; whatever that gives, it never equals NaN, so the
            // fixed form follows with the decimals of the last band.
        }

        const int decimals = decimalsFor (absValue);
        if (appendShortBinaryFraction (out, value, decimals))
            return;
        const auto r = std::to_chars (buffer, buffer + kNumberChars, value, std::chars_format::fixed, decimals);
        appendReduced (out, buffer, r.ptr);
    }

    void appendInt (std::string& out, int value)
    {
        char buffer[16];
        const auto r = std::to_chars (buffer, buffer + sizeof (buffer), value);
        out.append (buffer, r.ptr);
    }

    void appendFixed (std::string& out, double value, int decimals)
    {
        if (decimals <= 0)
        {
            // The framework's stream default (six significant digits): rare, so through its own code.
            out += juce::String (value).toStdString();
            return;
        }
        char buffer[400];
        const auto r = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
        if (r.ec != std::errc())
        {
            out += juce::String (value, decimals).toStdString();
            return;
        }
        out.append (buffer, r.ptr);
    }

    void appendEscaped (std::string& out, const juce::String& text, bool changeNewLines)
    {
        auto t = text.getCharPointer();
        for (;;)
        {
            const auto c = t.getAndAdvance();
            if (c == 0)
                break;
            if (isLegal (c))
            {
                out += (char)c;
                continue;
            }
            switch (c)
            {
                case '&': out += "&amp;"; break;
                case '"': out += "&quot;"; break;
                case '>': out += "&gt;"; break;
                case '<': out += "&lt;"; break;
                case '\n':
                case '\r':
                    if (!changeNewLines)
                    {
                        out += (char)c;
                        break;
                    }
                    [[fallthrough]];
                default:
                    out += "&#";
                    appendInt (out, (int)c);
                    out += ';';
                    break;
            }
        }
    }

    //==============================================================================================
    ElementWriter::ElementWriter (std::string& o, int indentation, const char* nl, int wrap)
        : out (o), topIndentation (indentation), newLine (nl != nullptr ? nl : ""), wrapLength (wrap)
    {
        frames.reserve (16);
    }

    void ElementWriter::spaces (int count)
    {
        if (count > 0)
            out.append ((std::size_t)count, ' ');
    }

    void ElementWriter::beginChild (bool isText)
    {
        if (frames.empty())
            return;
        auto& parent = frames.back();
        if (!parent.hasChildren)
        {
            out += '>';
            parent.hasChildren = true;
        }
        if (!isText && parent.indentation >= 0 && !parent.lastWasText)
            out += newLine;
    }

    int ElementWriter::beginRawElement()
    {
        int indentation = topIndentation;
        if (!frames.empty())
        {
            const auto& parent = frames.back();
            indentation = parent.lastWasText ? 0 : parent.indentation + (parent.indentation >= 0 ? 2 : 0);
        }
        beginChild (false);
        if (!frames.empty())
            frames.back().lastWasText = false;
        return indentation;
    }

    void ElementWriter::open (const char* tag)
    {
        const int indentation = beginRawElement();
        spaces (indentation);
        const auto length = std::strlen (tag);
        out += '<';
        out.append (tag, length);

        Frame f;
        f.tag = tag;
        f.tagLength = length;
        f.indentation = indentation;
        f.attributeIndent = indentation + (int)length + 1;
        frames.push_back (f);
    }

    void ElementWriter::open (const juce::String& tag)
    {
        open (tag.toRawUTF8());
    }

    void ElementWriter::beginAttribute()
    {
        auto& f = frames.back();
        if (f.lineLength > wrapLength && f.indentation >= 0)
        {
            out += newLine;
            spaces (f.attributeIndent);
            f.lineLength = 0;
        }
    }

    void ElementWriter::endAttribute (std::size_t start)
    {
        frames.back().lineLength += (int)(out.size() - start);
    }

    void ElementWriter::attribute (const char* name, int value)
    {
        beginAttribute();
        const auto start = out.size();
        out += ' ';
        out += name;
        out += "=\"";
        appendInt (out, value);
        out += '"';
        endAttribute (start);
    }

    void ElementWriter::attribute (const char* name, double value)
    {
        beginAttribute();
        const auto start = out.size();
        out += ' ';
        out += name;
        out += "=\"";
        appendDouble (out, std::isnan (value) ? 0.0 : value);
        out += '"';
        endAttribute (start);
    }

    void ElementWriter::attributeFloat (const char* name, float value)
    {
        beginAttribute();
        const auto start = out.size();
        out += ' ';
        out += name;
        out += "=\"";
        appendDouble (out, (double)value);
        out += '"';
        endAttribute (start);
    }

    void ElementWriter::attributeRaw (const char* name, const char* text, std::size_t length)
    {
        beginAttribute();
        const auto start = out.size();
        out += ' ';
        out += name;
        out += "=\"";
        out.append (text, length);
        out += '"';
        endAttribute (start);
    }

    void ElementWriter::attribute (const juce::String& name, const juce::String& value)
    {
        beginAttribute();
        const auto start = out.size();
        out += ' ';
        out += name.toRawUTF8();
        out += "=\"";
        appendEscaped (out, value, true);
        out += '"';
        endAttribute (start);
    }

    void ElementWriter::text (const juce::String& t)
    {
        beginChild (true);
        appendEscaped (out, t, false);
        if (!frames.empty())
            frames.back().lastWasText = true;
    }

    void ElementWriter::close()
    {
        auto& f = frames.back();
        if (f.hasChildren)
        {
            if (f.indentation >= 0 && !f.lastWasText)
            {
                out += newLine;
                spaces (f.indentation);
            }
            out += "</";
            out.append (f.tag, f.tagLength);
            out += '>';
        }
        else
            out += "/>";
        frames.pop_back();
    }

    //==============================================================================================
    void writeTree (const juce::XmlElement& element, ElementWriter& writer, const Substitute& substitute)
    {
        if (element.isTextElement())
        {
            writer.text (element.getText());
            return;
        }
        if (substitute && substitute (element, writer))
            return;

        writer.open (element.getTagName());
        for (int i = 0, n = element.getNumAttributes(); i < n; ++i)
            writer.attribute (element.getAttributeName (i), element.getAttributeValue (i));
        for (const auto* child : element.getChildIterator())
            writeTree (*child, writer, substitute);
        writer.close();
    }

    void writeDocument (const juce::XmlElement& root, std::string& out, bool singleLine, const Substitute& substitute)
    {
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        out += singleLine ? " " : "\r\n\r\n";
        ElementWriter writer (out, singleLine ? -1 : 0, singleLine ? "" : "\r\n", 60);
        writeTree (root, writer, substitute);
        if (!singleLine)
            out += "\r\n";
    }
} // namespace quillotone::xmltext
