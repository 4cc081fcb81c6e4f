/*
 * Reads the notes of a document straight from its text, without building an element tree, and
 * turns attribute values into numbers, colours and flags. readRootNotesSection moves a Scanner to
 * the root's first notes element, parses one child at a time into a reused TextArena and hands the
 * first element there to noteFromText. The Scanner takes only a narrow form of XML; anything else
 * clears its ok flag and ends the whole reading with nullopt. Elements link to one another by
 * index in the arena, and names and values are views into the caller's text, so both must outlive
 * any element in use.
 */
#include "sketch/XmlTextReader.h"
#include "settings/SafeFiles.h"

#include "sketch/NoteXml.h"
#include "sketch/XmlValues.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace quillotone::xmltext
{
    namespace
    {
        // Blank, tab, line feed, vertical tab, form feed and carriage return, tested by value so
        // that the locale has no say.
        bool isSpace (char c) noexcept
        {
            return c == ' ' || (c >= 9 && c <= 13);
        }

        // The framework's name characters, for ASCII.
        bool isNameChar (char c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                   c == ':' || c == '.';
        }

        char lowerAscii (char c) noexcept
        {
            return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
        }

        // Names here are ASCII (the reader declines anything else), where ignoring case is this.
        bool equalsIgnoringCase (std::string_view a, const char* b) noexcept
        {
            // b ends at a zero byte, a by its length. "Note" against "Notes" fails inside the loop
            // at index 4, "Notes2" against "Notes" at the length test after it.
            std::size_t i = 0;
            for (; b[i] != 0; ++i)
                if (i >= a.size() || lowerAscii (a[i]) != lowerAscii (b[i]))
                    return false;
            return i == a.size();
        }

        // A cursor over the text that declines (ok = false) at the first thing outside the plain form.
        struct Scanner
        {
            // Not owned: the names and values handed out are views into this text, not copies.
            const char* text;
            std::size_t length;
            std::size_t at = 0;
            // Nothing sets this back to true, so one test after several steps catches a failure in
            // any of them.
            bool ok = true;

            bool more() const noexcept { return at < length; }
            // Past the end this gives a zero byte, so callers can look ahead without a bounds
            // check. The text is cut at its first zero byte beforehand, so a zero here can only
            // mean the end.
            char peek (std::size_t ahead = 0) const noexcept { return at + ahead < length ? text[at + ahead] : '\0'; }
            void skipSpace() noexcept
            {
                while (more() && isSpace (text[at]))
                    ++at;
            }
            // Returns false so that a bool step can refuse with a plain "return fail()".
            bool fail() noexcept
            {
                ok = false;
                return false;
            }

            // Takes the longest run of name characters. An empty run clears ok, so callers test ok
            // before they use the view, and an accepted name has at least one character.
            std::string_view name()
            {
                const auto start = at;
                while (more() && isNameChar (text[at]))
                    ++at;
                if (at == start)
                    fail();
                return {text + start, at - start};
            }

            // Attributes up to ">" or "/>"; returns whether the element has content. Values must be
            // double-quoted, ASCII and free of entities; a name may appear once.
            bool attributes (std::vector<std::pair<std::string_view, std::string_view>>* into, std::size_t firstOfElement)
            {
                // A false result means either an empty element or a refusal, so the caller has to
                // look at ok as well.
                for (;;)
                {
                    // Noted before the blanks are skipped, because an attribute needs a blank in
                    // front of it and the tag's end does not: a="1"b="2" is declined at b.
                    const bool spaced = more() && isSpace (text[at]);
                    skipSpace();
                    if (!more())
                        return fail();
                    if (text[at] == '>')
                    {
                        ++at;
                        return true;
                    }
                    if (text[at] == '/')
                    {
                        if (peek (1) != '>')
                            return fail();
                        at += 2;
                        return false;
                    }
                    if (!spaced)
                        return fail();
                    const auto key = name();
                    // The equals sign and the quote must follow the name directly; a blank on
                    // either side of the sign is declined.
                    if (!ok || peek() != '=' || peek (1) != '"')
                        return fail();
                    at += 2;
                    const auto start = at;
                    while (more() && text[at] != '"')
                    {
                        // Unsigned, since bytes from 0x80 up would be negative where char is
                        // signed. The value is handed out as raw text, so an entity let through
                        // here would reach the value readers undecoded.
                        const auto c = (unsigned char)text[at];
                        if (c >= 0x80 || c < 0x20 || c == '&' || c == '<')
                            return fail();
                        ++at;
                    }
                    if (!more())
                        return fail();
                    const std::string_view value (text + start, at - start);
                    ++at;
                    if (into != nullptr)
                    {
                        // The list is shared by all elements of the arena, so the search starts at
                        // this element's first entry; otherwise a name used by the parent would
                        // count as a repeat in its child. Without a list, repeats are not looked
                        // for.
                        for (std::size_t i = firstOfElement; i < into->size(); ++i)
                            if ((*into)[i].first == key)
                                return fail();
                        into->emplace_back (key, value);
                    }
                }
            }

            // Between elements only blanks may stand; then "<" and the next tag.
            bool toNextTag()
            {
                // Leaves the cursor on "<", so that callers can tell an end tag from a child with
                // peek (1).
                skipSpace();
                if (!more() || text[at] != '<')
                    return fail();
                const char next = peek (1);
                if (next == '!' || next == '?')
                    return fail();
                return true;
            }

            // The name must match exactly, case included, with ">" right behind it. skipElement is
            // looser and allows blanks there.
            bool closingTag (std::string_view tag)
            {
                // at "</"
                at += 2;
                const auto n = name();
                if (!ok || n != tag || peek() != '>')
                    return fail();
                ++at;
                return true;
            }

            // An element and everything in it, into the arena; returns its index.
            int element (TextArena& arena, int depth)
            {
                // Each level is a recursive call, so this bounds the stack. A note starts at depth
                // 0; an element at depth 65 is declined.
                if (depth > 64)
                    return fail(), -1;
                ++at; // "<"
                const auto tag = name();
                if (!ok)
                    return -1;
                // The place is taken before any child is read, so a note read into an empty arena
                // gets index 0. An index is kept instead of a reference because reading children
                // grows the vector and may move its elements.
                const int index = (int)arena.elements.size();
                arena.elements.emplace_back();
                // The element's own attributes are all read before its first child, so they lie
                // side by side and a begin and an end index describe them.
                const auto firstAttribute = arena.attributes.size();
                const bool hasContent = attributes (&arena.attributes, firstAttribute);
                if (!ok)
                    return -1;
                {
                    auto& e = arena.elements[(std::size_t)index];
                    e.tag = tag;
                    e.attributesBegin = (int)firstAttribute;
                    e.attributesEnd = (int)arena.attributes.size();
                    // The element reaches its attributes through this address, so the arena must
                    // stay where it is while its elements are in use.
                    e.arena = &arena;
                    // Sets one bit for each attribute, chosen by the low six bits of the name's
                    // first character, so that findAttribute can rule out a missing name without a
                    // search. For 'p', 112 & 63 is 48, the same bit as for '0', so a set bit only
                    // says that the name may be there.
                    for (auto a = firstAttribute; a < arena.attributes.size(); ++a)
                        e.nameStarts |= std::uint64_t (1) << ((unsigned char)arena.attributes[a].first[0] & 63);
                }
                if (!hasContent)
                    return index;
                int last = -1;
                for (;;)
                {
                    if (!toNextTag())
                        return -1;
                    if (peek (1) == '/')
                    {
                        closingTag (tag);
                        return ok ? index : -1;
                    }
                    const int child = element (arena, depth + 1);
                    if (!ok)
                        return -1;
                    // The first child hangs on the parent and each later one on the sibling before
                    // it, which keeps document order: with children A, B and C, firstChild is A, A
                    // leads to B and B to C.
                    if (last < 0)
                        arena.elements[(std::size_t)index].firstChild = child;
                    else
                        arena.elements[(std::size_t)last].nextSibling = child;
                    last = child;
                }
            }

            // Steps over an element of the root that is not the notes: tags balanced, quoted values
            // passed over whole, anything but plain elements and text declined.
            void skipElement()
            {
                // The number of elements open; the cursor must start on the element's "<". For an
                // a that holds an empty b and a c with text, it is 1 after a, still 1 after b, 2
                // after c, then 1 and 0 at the two end tags, where the skipping stops.
                int depth = 0;
                for (;;)
                {
                    // Text is passed over unread, so entities and non-ASCII characters, which the
                    // notes may not contain, are no obstacle in other sections.
                    while (more() && text[at] != '<')
                        ++at;
                    if (!more())
                    {
                        fail();
                        return;
                    }
                    const char next = peek (1);
                    if (next == '!' || next == '?')
                    {
                        fail();
                        return;
                    }
                    if (next == '/')
                    {
                        at += 2;
                        name();
                        skipSpace();
                        if (!ok || peek() != '>')
                        {
                            fail();
                            return;
                        }
                        ++at;
                        if (--depth == 0)
                            return;
                        continue;
                    }
                    ++at;
                    name();
                    if (!ok || !skipTagRest())
                    {
                        fail();
                        return;
                    }
                    // An empty element opens nothing and leaves the depth alone. At depth 0 it is
                    // itself the whole element to skip.
                    if (!lastTagWasEmpty)
                        ++depth;
                    else if (depth == 0)
                        return;
                }
            }

            // Holds for the tag that skipTagRest last finished; after a false result it still has
            // the answer for an earlier one.
            bool lastTagWasEmpty = false;

            // After a tag's name: attributes with either quote, to ">" or "/>".
            bool skipTagRest()
            {
                // False means that the text ended or that a "<" stood outside quotes. ok is not
                // cleared here, so the caller has to act on the result.
                for (;;)
                {
                    if (!more())
                        return false;
                    const char c = text[at];
                    // A quoted value is jumped as a whole, or a ">" inside it would be taken for
                    // the end of the tag.
                    if (c == '"' || c == '\'')
                    {
                        ++at;
                        while (more() && text[at] != c)
                            ++at;
                        if (!more())
                            return false;
                        ++at;
                        continue;
                    }
                    if (c == '>')
                    {
                        lastTagWasEmpty = false;
                        ++at;
                        return true;
                    }
                    if (c == '/' && peek (1) == '>')
                    {
                        lastTagWasEmpty = true;
                        at += 2;
                        return true;
                    }
                    if (c == '<')
                        return false;
                    ++at;
                }
            }
        };
    } // namespace

    //==============================================================================================
    const std::string_view* TextElement::findAttribute (const char* name) const noexcept
    {
        // A clear bit proves the name absent. Case counts here, unlike in hasTagName.
        if ((nameStarts & (std::uint64_t (1) << ((unsigned char)name[0] & 63))) == 0)
            return nullptr;
        for (int i = attributesBegin; i < attributesEnd; ++i)
        {
            const auto& a = arena->attributes[(std::size_t)i];
            // The stored name has a length and no zero byte, so the loop stops at the latest at
            // the terminator of the name asked for. Both must have ended for a match, so neither
            // can be a mere prefix of the other.
            std::size_t k = 0;
            while (k < a.first.size() && a.first[k] == name[k])
                ++k;
            if (k == a.first.size() && name[k] == 0)
                return &a.second;
        }
        return nullptr;
    }

    bool TextElement::hasTagName (const char* t) const noexcept
    {
        return equalsIgnoringCase (tag, t);
    }

    bool TextElement::hasAttribute (const char* name) const noexcept
    {
        return findAttribute (name) != nullptr;
    }

    juce::String TextElement::getStringAttribute (const char* name) const
    {
        // A missing attribute and an empty one both give an empty string; hasAttribute tells them
        // apart.
        if (const auto* v = findAttribute (name))
            return juce::String (v->data(), v->size());
        return {};
    }

    const TextElement* TextElement::ChildIterator::operator*() const noexcept
    {
        return &arena->elements[(std::size_t)index];
    }

    TextElement::ChildIterator& TextElement::ChildIterator::operator++() noexcept
    {
        // The next sibling is looked up in the arena, so the arena must not be cleared during a
        // loop over children.
        index = arena->elements[(std::size_t)index].nextSibling;
        return *this;
    }

    //==============================================================================================
    std::optional<RootNotesSection> readRootNotesSection (const char* text, std::size_t length)
    {
        // The framework's string stops at a zero byte.
        Scanner s{text, strnlen (text, length)};

        // The declaration, then the root's start tag.
        s.skipSpace();
        if (s.peek() == '<' && s.peek (1) == '?')
        {
            // The search starts behind "<?", so that its question mark cannot also serve as the
            // one that ends the declaration.
            const std::string_view all (text, s.length);
            const auto end = all.find ("?>", s.at + 2);
            if (end == std::string_view::npos)
                return std::nullopt;
            s.at = end + 2;
        }
        s.skipSpace();
        if (s.peek() != '<' || s.peek (1) == '!' || s.peek (1) == '?' || s.peek (1) == '/')
            return std::nullopt;
        ++s.at;
        s.name();
        // An empty root has no children and therefore no notes.
        if (!s.ok || !s.skipTagRest() || s.lastTagWasEmpty)
            return std::nullopt;

        // The root's children, until its first "Notes".
        for (;;)
        {
            while (s.more() && s.text[s.at] != '<')
                ++s.at;
            // An end tag here is the root's own, since skipElement consumes those of the children:
            // the root has no notes element.
            if (!s.more() || s.peek (1) == '!' || s.peek (1) == '?' || s.peek (1) == '/')
                return std::nullopt;
            const auto start = s.at;
            ++s.at;
            const auto tag = s.name();
            if (!s.ok)
                return std::nullopt;
            if (!equalsIgnoringCase (tag, "Notes"))
            {
                // skipElement counts from the element's own start tag, so the cursor goes back to
                // its "<".
                s.at = start;
                s.skipElement();
                if (!s.ok)
                    return std::nullopt;
                continue;
            }
            // A tag that differs only in case is declined, not skipped, so that a later "Notes" is
            // not taken in place of the first match.
            if (tag != "Notes")
                return std::nullopt;

            RootNotesSection section;
            // begin and end span the whole element with its tags, end being one past its last
            // byte. With a root tag of three characters followed directly by an empty notes
            // element of eight, begin is 3 and end is 11.
            section.begin = start;
            const bool hasContent = s.attributes (nullptr, 0);
            if (!s.ok)
                return std::nullopt;
            if (hasContent)
            {
                TextArena arena;
                for (;;)
                {
                    if (!s.toNextTag())
                        return std::nullopt;
                    if (s.peek (1) == '/')
                    {
                        if (!s.closingTag ("Notes"))
                            return std::nullopt;
                        break;
                    }
                    // Clearing makes indices start at 0 again, which the test for note != 0 relies
                    // on, and keeps the vectors' memory for the next note. Pointers to the
                    // previous note's elements and attributes end here.
                    arena.elements.clear();
                    arena.attributes.clear();
                    const int note = s.element (arena, 0);
                    if (!s.ok || note != 0)
                        return std::nullopt;
                    section.notes.push_back (noteFromText (arena.elements.front()));
                }
            }
            // Reading stops here; the text behind the section is not examined.
            section.end = s.at;
            return section;
        }
    }
} // namespace quillotone::xmltext

//==================================================================================================
namespace quillotone::xml
{
    namespace
    {
        // parseLeadingInteger of XmlValues.cpp over a value's text.
        std::int64_t leadingInteger (std::string_view text) noexcept
        {
            // Stops at the first character that is not a digit: "12abc" gives 12, " -7.9" gives
            // -7, and a text without leading digits gives 0.
            std::size_t i = 0;
            while (i < text.size() && xmltext::isSpace (text[i]))
                ++i;
            bool negative = false;
            if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            {
                negative = text[i] == '-';
                ++i;
            }
            // Once value reaches the cap, 2 to the power of 40, further digits are passed over.
            // The largest result is below 1.1e13, so nothing overflows, yet it stays far outside
            // the 32-bit ranges, and the callers' limits still apply to it.
            constexpr std::int64_t cap = std::int64_t (1) << 40;
            std::int64_t value = 0;
            for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
                if (value < cap)
                    value = value * 10 + (text[i] - '0');
            return negative ? -value : value;
        }

        // The framework's reading keeps up to 18 digits (leading zeros of the whole part aside,
        // those after the point counted) and hands them to the correctly rounded strtod. A plain
        // decimal within that many digits is therefore read alike by the standard library's correctly
        // rounded from_chars, many times faster; anything else (exponents, signs other than a leading
        // minus, more digits, trailing text) goes the framework's way.
        bool readPlainDecimal (std::string_view text, double& value) noexcept
        {
            const char* p = text.data();
            const char* const end = p + text.size();
            const char* const first = p;
            if (p < end && *p == '-')
                ++p;
            // Zeros count only after the first other digit or after the point: "007.50" counts 3
            // digits, "0.05" counts 2 and "000" none.
            int counted = 0;
            bool leading = true, point = false, anyDigit = false;
            for (; p < end; ++p)
            {
                const char c = *p;
                if (c >= '0' && c <= '9')
                {
                    anyDigit = true;
                    if (leading && !point && c == '0')
                        continue;
                    leading = false;
                    ++counted;
                }
                else if (c == '.' && !point)
                    point = true;
                else
                    return false;
            }
            if (!anyDigit || counted > 18)
                return false;
            if (counted == 0)
            {
                // Only zeros before any point: the framework hands strtod a lone sign, which reads
                // as a positive zero.
                value = 0.0;
                return true;
            }
            // Starts at first, so the minus is included. Reaching end is required, so a partly
            // read text is not accepted.
            const auto r = std::from_chars (first, end, value);
            return r.ec == std::errc() && r.ptr == end;
        }

    } // namespace

    double frameworkDouble (std::string_view text)
    {
        if (double value = 0.0; readPlainDecimal (text, value))
            return value;
        return safefiles::decimalOf (juce::String::fromUTF8 (text.data(), (int)text.size()));
    }

    int readInt (const xmltext::TextElement& e, const char* key, int defaultValue)
    {
        // Only a missing attribute gives the default. A value without digits reads as 0, and
        // "3000000000" becomes the largest int, 2147483647.
        const auto* v = e.findAttribute (key);
        if (v == nullptr)
            return defaultValue;
        return (int)juce::jlimit<std::int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                                leadingInteger (*v));
    }

    int readIntClamped (const xmltext::TextElement& e, const char* key, int defaultValue, int lo, int hi)
    {
        // The default is limited too, so the result lies within lo and hi even when the attribute
        // is missing. lo must not exceed hi.
        return juce::jlimit (lo, hi, readInt (e, key, defaultValue));
    }

    std::uint32_t readColour (const xmltext::TextElement& e, const char* key, std::uint32_t defaultValue)
    {
        const auto* text = e.findAttribute (key);
        if (text == nullptr)
            return defaultValue;
        // Signed and unsigned spellings of the same 32 bits read alike: "-16777216" and
        // "4278190080" both give 0xFF000000. Values outside both ranges are held at the nearer
        // limit before the cast, which would otherwise wrap them to unrelated bits.
        const auto v = leadingInteger (*text);
        if (v < std::numeric_limits<int>::min())
            return (std::uint32_t)std::numeric_limits<int>::min();
        if (v > (std::int64_t)std::numeric_limits<std::uint32_t>::max())
            return std::numeric_limits<std::uint32_t>::max();
        return (std::uint32_t)v;
    }

    double readDouble (const xmltext::TextElement& e, const char* key, double defaultValue)
    {
        const auto* v = e.findAttribute (key);
        if (v == nullptr)
            return defaultValue;
        return finiteOr (frameworkDouble (*v), defaultValue);
    }

    double readDoubleClamped (const xmltext::TextElement& e, const char* key, double defaultValue, double lo,
                              double hi)
    {
        return juce::jlimit (lo, hi, readDouble (e, key, defaultValue));
    }

    float readFloat (const xmltext::TextElement& e, const char* key, float defaultValue)
    {
        const auto d = readDouble (e, key, (double)defaultValue);
        const auto f = (float)d;
        // A finite double can still be too large for a float: 1e39 becomes infinite in the cast,
        // and the default is returned instead.
        return std::isfinite (f) ? f : defaultValue;
    }

    float readFloatClamped (const xmltext::TextElement& e, const char* key, float defaultValue, float lo, float hi)
    {
        return juce::jlimit (lo, hi, readFloat (e, key, defaultValue));
    }

    bool readFlag (const xmltext::TextElement& e, const char* key, bool defaultValue)
    {
        const auto* v = e.findAttribute (key);
        if (v == nullptr)
            return defaultValue;
        // The first character after any blanks decides: "1", "true" and "Yes" are true, "0" and
        // "on" are false. An empty value is false whatever the default, which serves only a
        // missing attribute.
        std::size_t i = 0;
        while (i < v->size() && xmltext::isSpace ((*v)[i]))
            ++i;
        const char c = i < v->size() ? (*v)[i] : '\0';
        return c == '1' || c == 't' || c == 'y' || c == 'T' || c == 'Y';
    }
} // namespace quillotone::xml
