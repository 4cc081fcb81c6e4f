/*
 * Formats numbers, escapes strings and writes XML elements straight into a std::string. writeTree
 * walks a juce::XmlElement tree and drives an ElementWriter, whose stack of open elements decides
 * indentation, line wrapping and the form of the closing tag. Calls must come in order: open,
 * attributes, then text or children, then close. writeDouble picks scientific, whole-number or
 * fixed form by the size of the value. The bytes are meant to match JUCE's own writer, so even a
 * small change to rounding or spacing matters.
 */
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
        char* writeReduced (char* dst, const char* start, const char* end)
        {
            // Appends a piece and moves dst on, so the pieces kept below end up side by side.
            const auto copy = [&dst] (const char* from, const char* to)
            {
                std::memcpy (dst, from, (std::size_t)(to - from));
                dst += to - from;
            };
            const char* trimStart = end;
            const char* trimEnd = trimStart;
            const char* exponentTrimStart = end;
            const char* exponentTrimEnd = exponentTrimStart;
            char currentChar = '\0';

            // Scans from the back, stopping short of the first character. trimStart..trimEnd
            // becomes the run of fraction zeros to drop, exponentTrimStart..exponentTrimEnd the
            // part of the exponent to drop, and an empty range drops nothing. For "1.500e+06" the
            // ranges are "00" and "+0", which leaves "1.5e6".
            for (const char* c = end - 1; c > start; --c)
            {
                currentChar = *c;
                if (currentChar == '0' && c + 1 == trimStart)
                {
                    --trimStart;
                }
                else if (currentChar == '.')
                {
                    // Every decimal was zero, so the first one is taken back out of the range:
                    // "2.000" becomes "2.0", not "2.".
                    if (trimStart == c + 1 && trimStart != end && *trimStart == '0')
                        ++trimStart;
                    break;
                }
                else if (currentChar == 'e' || currentChar == 'E')
                {
                    const char* next = c + 1;
                    if (next != end)
                    {
                        // A minus sign is kept but the zeros after it are not: "e-07" becomes
                        // "e-7".
                        if (*next == '-')
                            ++next;
                        exponentTrimStart = next;
                        if (next != end && *next == '+')
                            ++next;
                        exponentTrimEnd = next;
                    }
                    while (next != end && *next++ == '0')
                        exponentTrimEnd = next;
                    // The exponent held nothing but zeros, so the "e" goes as well.
                    if (exponentTrimEnd == end)
                        exponentTrimStart = c;
                    // Restarts the fraction range just before the "e", which discards zeros
                    // counted at the end of an exponent such as "e+10".
                    trimStart = c;
                    trimEnd = trimStart;
                }
            }

            // Without a point, trailing zeros belong to a whole number, so "100" is copied as it
            // is.
            if ((trimStart != trimEnd && currentChar == '.') || exponentTrimStart != exponentTrimEnd)
            {
                if (trimStart == trimEnd)
                {
                    copy (start, exponentTrimStart);
                    copy (exponentTrimEnd, end);
                }
                else if (exponentTrimStart == exponentTrimEnd)
                {
                    copy (start, trimStart);
                    copy (trimEnd, end);
                }
                else if (trimEnd == exponentTrimStart)
                {
                    copy (start, trimStart);
                    copy (exponentTrimEnd, end);
                }
                else
                {
                    copy (start, trimStart);
                    copy (trimEnd, exponentTrimStart);
                    copy (exponentTrimEnd, end);
                }
                return dst;
            }
            copy (start, end);
            return dst;
        }

        // Gives 16 significant digits between 1e-5 and 1e6, the range writeDouble needs it for:
        // 12.5 has two digits before the point and gets 14 decimals, 0.05 has one zero after the
        // point and gets 17. NaN fails each comparison and ends at 10.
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

        // Indexed by the number of decimals, 0 to 20. The last entry is below 2^47, so its product
        // with a 53-bit mantissa stays below 2^100 and fits 128 bits.
        constexpr std::uint64_t kPowersOfFive[] = {1ull,
                                                   5ull,
                                                   25ull,
                                                   125ull,
                                                   625ull,
                                                   3125ull,
                                                   15625ull,
                                                   78125ull,
                                                   390625ull,
                                                   1953125ull,
                                                   9765625ull,
                                                   48828125ull,
                                                   244140625ull,
                                                   1220703125ull,
                                                   6103515625ull,
                                                   30517578125ull,
                                                   152587890625ull,
                                                   762939453125ull,
                                                   3814697265625ull,
                                                   19073486328125ull,
                                                   95367431640625ull};

        constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                       "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                       "8081828384858687888990919293949596979899";

        // Writes the count lowest digits of value, leading zeros included, ending at end.
        void writeDigitsBackwards (char* end, std::uint64_t value, int count) noexcept
        {
            // Takes two digits at a time; the pair for n starts at 2n in the table. Value 45 with
            // count 3 writes "45" and then a single "0" before it, giving "045".
            while (count >= 2)
            {
                const auto pair = (std::size_t)(value % 100) * 2;
                value /= 100;
                end -= 2;
                end[0] = kDigitPairs[pair];
                end[1] = kDigitPairs[pair + 1];
                count -= 2;
            }
            if (count > 0)
                *--end = (char)('0' + (int)(value % 10));
        }

        // The fixed text with the given decimals, rounded to nearest with ties to even as the
        // standard conversion does, and cut as appendReduced cuts it ("1.50" -> "1.5", "2.00" ->
        // "2.0"). A double is m * 2^e exactly, so value * 10^decimals = m * 5^decimals * 2^(decimals + e):
        // one 64 x 64 bit product and a shift give the exact digits. Covers the fixed range of
        // appendDouble, where that product fits and the rounded digits stay below 10^17; returns the
        // end of the text, or null where it does not apply.
        char* writeFixedExact (char* p, double value, int decimals) noexcept
        {
            std::uint64_t bits = 0;
            std::memcpy (&bits, &value, sizeof bits);
            const int biased = (int)((bits >> 52) & 0x7FF);
            // An exponent field of 0 (zero and subnormals) has no implicit leading bit, and 0x7FF
            // marks infinities and NaN; the formula below holds for neither. The limit on decimals
            // also keeps the table index in range.
            if (biased == 0 || biased == 0x7FF || decimals < 0 || decimals > 20)
                return nullptr;
            // Adds the leading 1 bit that the 52 stored bits leave out.
            const std::uint64_t m = (bits & ((std::uint64_t (1) << 52) - 1)) | (std::uint64_t (1) << 52);
            // With e = biased - 1075, the product must be shifted right by this much. For 1.5 with
            // 15 decimals biased is 1023, the shift is 37 and the result is 1500000000000000.
            const int shift = -(decimals + biased - 1075);
            if (shift <= 0 || shift >= 100)
                return nullptr;
            const unsigned __int128 product = (unsigned __int128)m * kPowersOfFive[decimals];
            unsigned __int128 rounded = product >> shift;
            // What the shift cut off, to be compared with half a unit of the last digit.
            const unsigned __int128 rest = product - (rounded << shift);
            const unsigned __int128 half = (unsigned __int128)1 << (shift - 1);
            // Rounding comes before the split into integer part and decimals, so a carry out of
            // the decimals reaches the integer part by itself.
            if (rest > half || (rest == half && (rounded & 1) != 0))
                ++rounded;
            if (rounded >= (unsigned __int128)100000000000000000ull)
                return nullptr;
            auto digits = (std::uint64_t)rounded;

            // The integer part and the decimals, then trailing zeros cut, one kept after the point
            // (in steps of eight, four, two and one: short decimals such as 0.3 end in many zeros).
            static constexpr std::uint64_t powersOfTen[] = {1ull,
                                                            10ull,
                                                            100ull,
                                                            1000ull,
                                                            10000ull,
                                                            100000ull,
                                                            1000000ull,
                                                            10000000ull,
                                                            100000000ull,
                                                            1000000000ull,
                                                            10000000000ull,
                                                            100000000000ull,
                                                            1000000000000ull,
                                                            10000000000000ull,
                                                            100000000000000ull,
                                                            1000000000000000ull,
                                                            10000000000000000ull};
            // The table stops at 10^16. With 17 or more decimals the digits, being below 10^17,
            // hold no integer part and whole stays 0.
            std::uint64_t whole = 0;
            if (decimals < 17)
            {
                whole = digits / powersOfTen[decimals];
                digits -= whole * powersOfTen[decimals];
            }
            // Counts the decimals still to be written, leading zeros included. For 1.05 with 15
            // decimals, digits is now 50000000000000; the cuts leave digits 5 and kept 2, which is
            // written as "05".
            int kept = decimals;
            if (digits == 0)
                kept = 1;
            else
                for (const int step : {8, 4, 2, 1})
                    while (kept > step && digits % powersOfTen[step] == 0)
                    {
                        digits /= powersOfTen[step];
                        kept -= step;
                    }
            // The digits come from the magnitude alone, so the sign is read from its own bit.
            if ((bits >> 63) != 0)
                *p++ = '-';
            p = std::to_chars (p, p + 24, whole).ptr;
            *p++ = '.';
            writeDigitsBackwards (p + kept, digits, kept);
            return p + kept;
        }

        // The framework's stream output writes a negative NaN as "-nan" and the standard conversion
        // does too; both write infinities as "inf".
        constexpr std::size_t kNumberChars = 64;

        bool isLegal (juce::juce_wchar c) noexcept
        {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                return true;
            static constexpr const char* signs = " .,;:-()_+=?!$#@[]/|*%~{}'\\";
            // Zero is ruled out first, because strchr would match it with the list's terminator.
            // The ampersand, angle brackets and double quote are not in the list, so appendEscaped
            // replaces them.
            return c < 128 && c != 0 && std::strchr (signs, (int)c) != nullptr;
        }
    } // namespace

    // Returns the end of the text and adds no terminating zero. The callers here provide room for
    // at least kMaxDoubleChars.
    char* writeDouble (char* p, double value) noexcept
    {
        char buffer[kNumberChars];
        const double absValue = std::abs (value);

        if (value == 0.0)
        {
            // The scientific form of a zero, cut: "0.0", or "-0.0" for a negative zero.
            if (std::signbit (value))
                *p++ = '-';
            std::memcpy (p, "0.0", 3);
            return p + 3;
        }
        // The bounds themselves go scientific: 1000000 gives "1.0e6" and 0.00001 gives "1.0e-5",
        // while 999999 gives "999999.0". Infinities come this way too, and writeReduced finds
        // nothing to cut in them.
        if (absValue >= 1.0e6 || absValue <= 1.0e-5)
        {
            const auto r = std::to_chars (buffer, buffer + kNumberChars, value, std::chars_format::scientific, 15);
            return writeReduced (p, buffer, r.ptr);
        }

        // In range for an int here (NaN falls through: every comparison with it fails).
        if (!std::isnan (value))
        {
            const int whole = (int)value;
            // A whole number needs no rounding: 120 becomes "120.0", the same text the cut fixed
            // form would give.
            if ((double)whole == value)
            {
                p = std::to_chars (p, p + 16, whole).ptr;
                *p++ = '.';
                *p++ = '0';
                return p;
            }
        }
        else
        {
            // The framework casts NaN to int too; whatever that gives, it never equals NaN, so the
            // fixed form follows with the decimals of the last band.
        }

        const int decimals = decimalsFor (absValue);
        // NaN gets null here because of its exponent field, and goes on to the standard
        // conversion.
        if (auto* end = writeFixedExact (p, value, decimals))
            return end;
        const auto r = std::to_chars (buffer, buffer + kNumberChars, value, std::chars_format::fixed, decimals);
        return writeReduced (p, buffer, r.ptr);
    }

    void appendDouble (std::string& out, double value)
    {
        char buffer[kMaxDoubleChars];
        out.append (buffer, writeDouble (buffer, value));
    }

    void appendInt (std::string& out, int value)
    {
        // The longest 32-bit int, -2147483648, takes 11 characters, so the conversion cannot run
        // out of room.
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
        // Trailing zeros stay, unlike in writeDouble: 1.5 with 3 decimals gives "1.500". A huge
        // value with many decimals may not fit 400 characters; to_chars then reports an error and
        // juce::String does the formatting.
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
        // Goes by code point, not by byte. Anything that is neither legal nor a named case becomes
        // a decimal character reference, 233 for U+00E9 for instance, so the output is pure ASCII.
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
                    // Attribute values ask for changeNewLines, because an XML parser turns a raw
                    // line break inside an attribute into a space. Element text keeps its breaks.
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
        // A start tag stays unfinished until its first child arrives, so that close can still
        // choose the short form for an element without children. After this point the parent can
        // take no more attributes.
        if (!parent.hasChildren)
        {
            out += '>';
            parent.hasChildren = true;
        }
        // No line break is put next to text, where whitespace would become part of the content.
        if (!isText && parent.indentation >= 0 && !parent.lastWasText)
            out += newLine;
    }

    int ElementWriter::beginRawElement()
    {
        int indentation = topIndentation;
        if (!frames.empty())
        {
            // Children sit two columns deeper. A negative value is handed down unchanged and
            // switches layout off, and an element that follows text starts at 0, with no spaces in
            // front.
            const auto& parent = frames.back();
            indentation = parent.lastWasText ? 0 : parent.indentation + (parent.indentation >= 0 ? 2 : 0);
        }
        // beginChild still needs the old lastWasText, so the flag is cleared after the call.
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
        // One less than the column of the first attribute, because each attribute begins with its
        // own space. For "Note" at indentation 2 this is 7, and wrapped attributes line up at
        // column 8.
        f.attributeIndent = indentation + (int)length + 1;
        frames.push_back (f);
    }

    void ElementWriter::open (const juce::String& tag)
    {
        open (tag.toRawUTF8());
    }

    void ElementWriter::beginAttribute()
    {
        // The limit is tested before an attribute is written, so a line can overrun it by one
        // attribute: with a limit of 60, attributes of 25 characters break after the third. The
        // length of the tag is not added to lineLength.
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
        // start is an offset and not a pointer, since appending may move the buffer.
        frames.back().lineLength += (int)(out.size() - start);
    }

    // One attribute's text is put together on the stack and appended at once: most of a notes
    // section is short numeric attributes, and growing the buffer a piece at a time costs more than
    // formatting them.
    template <typename WriteValue>
    void ElementWriter::numericAttribute (const char* name, WriteValue&& writeValue)
    {
        // writeValue is handed a position with room for kMaxDoubleChars, writes there and returns
        // the end. Its text is not escaped, which numbers do not need.
        beginAttribute();
        const auto nameLength = std::strlen (name);
        // A name too long for the stack buffer takes this slower way to the same bytes.
        if (nameLength > 64)
        {
            char value[kMaxDoubleChars];
            const auto start = out.size();
            out += ' ';
            out.append (name, nameLength);
            out += "=\"";
            out.append (value, writeValue (value));
            out += '"';
            endAttribute (start);
            return;
        }
        // The 8 extra characters cover the space, the equals sign and the two quotes.
        char text[64 + kMaxDoubleChars + 8];
        char* p = text;
        *p++ = ' ';
        std::memcpy (p, name, nameLength);
        p += nameLength;
        *p++ = '=';
        *p++ = '"';
        p = writeValue (p);
        *p++ = '"';
        out.append (text, (std::size_t)(p - text));
        frames.back().lineLength += (int)(p - text);
    }

    void ElementWriter::attribute (const char* name, int value)
    {
        numericAttribute (name, [value] (char* p) { return std::to_chars (p, p + 16, value).ptr; });
    }

    void ElementWriter::attribute (const char* name, double value)
    {
        // NaN is stored as 0 here, whereas attributeFloat passes it on as it is.
        numericAttribute (name, [value] (char* p) { return writeDouble (p, std::isnan (value) ? 0.0 : value); });
    }

    void ElementWriter::attributeFloat (const char* name, float value)
    {
        // The float is widened first and written with a double's digits, so 0.1f comes out as
        // 0.1000000014901161.
        numericAttribute (name, [value] (char* p) { return writeDouble (p, (double)value); });
    }

    void ElementWriter::attributeRaw (const char* name, const char* text, std::size_t length)
    {
        // The text goes in unescaped, so the caller must already have replaced quotes, ampersands
        // and angle brackets.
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
        // The value is escaped but the name is not, so it has to be a valid XML name already.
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
        // Finishes the parent's start tag if needed. Setting lastWasText afterwards makes the next
        // element or closing tag add no whitespace.
        beginChild (true);
        appendEscaped (out, t, false);
        if (!frames.empty())
            frames.back().lastWasText = true;
    }

    void ElementWriter::close()
    {
        // Needs an open element, as back() on an empty stack is undefined. f refers into the
        // stack, so the pop comes last.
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
        // Text is handled before the substitute is asked, so a substitute gets elements with a tag
        // and no text nodes.
        if (element.isTextElement())
        {
            writer.text (element.getText());
            return;
        }
        // A substitute that returns true must have written the whole element, children and closing
        // tag included, because the walk skips it. One that returns false must have written
        // nothing, or the element would start twice. An empty substitute is allowed.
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
        // Appends without clearing, so whatever out already holds stays in front.
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        out += singleLine ? " " : "\r\n\r\n";
        // The root starts at -1 in the one-line form, which nested elements inherit as long as no
        // text precedes them; 60 is the attribute length after which the other form breaks a line.
        ElementWriter writer (out, singleLine ? -1 : 0, singleLine ? "" : "\r\n", 60);
        writeTree (root, writer, substitute);
        if (!singleLine)
            out += "\r\n";
    }
} // namespace quillotone::xmltext
