/*
 * Checks that a block of bytes is a sketch container, extracts its XML text and summarises the
 * parsed document: identity, tempo, patterns, their states and which pattern is bound. The text
 * checks run before any parsing and work on raw bytes, because they exist to keep certain
 * documents away from the parser. A caller goes through checkSketchContainer, then the parse, then
 * probeParsedSketch; probeSketch does all three, while a caller that needs the tree itself can run
 * them separately and parse just once. Errors travel back as text in the report or the error
 * argument, with no exceptions thrown here.
 */
#include "extracttool/SketchProbe.h"

#include "extracttool/XmlRead.h"
#include "settings/SafeFiles.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace quillotone::extracttool
{
    using namespace xmlread;

    namespace
    {
        // Built from single bytes, so neither alignment nor the host's byte order matters: 10 01
        // 00 00 reads as 0x110, which is 272. Each byte is widened before the shift, since a top
        // byte of 0x80 or more would not fit a signed int.
        std::uint32_t readLE32 (const unsigned char* p) noexcept
        {
            return (std::uint32_t)p[0] | ((std::uint32_t)p[1] << 8) | ((std::uint32_t)p[2] << 16) |
                   ((std::uint32_t)p[3] << 24);
        }

        // Text that is not well-formed UTF-8 is never ours; its broken sequences become U+FFFD, so
        // the framework only ever sees valid text.
        juce::String decodeUtf8 (const char* text, std::size_t size)
        {
            // Valid text takes this short way and is converted without the repair pass below.
            if (juce::CharPointer_UTF8::isValidString (text, (int)size))
                return juce::String::fromUTF8 (text, (int)size);

            const auto* b = reinterpret_cast<const unsigned char*> (text);
            std::string clean;
            clean.reserve (size + 16);
            std::size_t i = 0, run = 0; // run: where the valid bytes not yet copied begin
            while (i < size)
            {
                const unsigned c = b[i];
                // The sequence length follows from the lead byte. Zero marks a byte that cannot
                // start a character: a continuation byte (0x80 to 0xBF), 0xC0 and 0xC1, which
                // could only begin overlong forms, and 0xF5 upwards, which lies beyond U+10FFFF.
                std::size_t length = c < 0x80                   ? 1
                                     : (c >= 0xC2 && c <= 0xDF) ? 2
                                     : (c >= 0xE0 && c <= 0xEF) ? 3
                                     : (c >= 0xF0 && c <= 0xF4) ? 4
                                                                : 0;
                // A sequence cut off by the end of the text fails here, before its missing bytes
                // would be read.
                bool ok = length != 0 && i + length <= size;
                for (std::size_t k = 1; ok && k < length; ++k)
                    ok = (b[i + k] & 0xC0) == 0x80;
                if (ok && length == 3)
                {
                    // ED A0 80 would be U+D800, half of a surrogate pair, and E0 80 80 an overlong
                    // zero; both have well-formed continuation bytes, so only the second byte
                    // gives them away.
                    const unsigned second = b[i + 1];
                    ok = !(c == 0xE0 && second < 0xA0) && !(c == 0xED && second >= 0xA0); // overlong, surrogate
                }
                if (ok && length == 4)
                {
                    const unsigned second = b[i + 1];
                    ok = !(c == 0xF0 && second < 0x90) && !(c == 0xF4 && second >= 0x90); // overlong, too big
                }
                if (ok)
                    i += length;
                else
                {
                    // Copies the valid stretch, puts one replacement character in place of the bad
                    // byte and moves on by that byte alone, so the next one is judged afresh. E2
                    // 82 28 becomes two replacement characters followed by "(".
                    clean.append (text + run, i - run);
                    clean += "\xEF\xBF\xBD";
                    run = ++i;
                }
            }
            clean.append (text + run, size - run);
            return juce::String::fromUTF8 (clean.data(), (int)clean.size());
        }

        // Starts by clearing the summary, so a pattern without a states block ends up with live
        // state 0 and an empty list.
        void readStates (const juce::XmlElement* states, PatternSummary& pattern)
        {
            pattern.liveState = 0;
            pattern.states.clear();
            if (states == nullptr)
                return;
            pattern.liveState = intAttribute (*states, "current", 0);
            for (const auto* e : states->getChildIterator())
            {
                if (!tagIs (*e, "State"))
                    continue;
                StateSummary s;
                s.id = intAttribute (*e, "id", 0);
                s.name = e->getStringAttribute ("name");
                s.noteCount = countChildren (firstChild (*e, "Notes"), "Note");
                // Ids below 1 are not listed: 0 is what a missing id reads as and also stands for
                // no live state.
                if (s.id > 0)
                    pattern.states.push_back (s);
            }
        }

        // The attribute must be present; then either reading is enough, the framework's boolean
        // one or an integer equal to 1.
        bool readsAsAdopted (const juce::XmlElement& pattern)
        {
            return pattern.hasAttribute ("adopt") &&
                   (pattern.getBoolAttribute ("adopt") || intAttribute (pattern, "adopt", 0) == 1);
        }

        // A "<!" followed by a DOCTYPE or ENTITY in any case, in one pass over the text. The
        // framework's ignore-case search folds every character of the whole text through the C
        // library, which costs more than the parse.
        // The text's UTF-8 bytes: markup is ASCII, and no byte of a longer character is.
        std::string_view bytesOf (const juce::String& text)
        {
            // A string holds no zero byte; the framework's own count steps through every character.
            const char* utf8 = text.toRawUTF8();
            // The view points into the string's own storage, so it must not outlive the string or
            // a change to it.
            return {utf8, std::strlen (utf8)};
        }

        // A plain text search that knows nothing of XML structure: a "<!DOCTYPE" inside a comment
        // or a quoted value counts too.
        bool hasDeclaration (const juce::String& text)
        {
            const auto is = [] (juce::String::CharPointerType p, const char* word)
            { return juce::CharacterFunctions::compareIgnoreCaseUpTo (p, juce::CharPointer_ASCII (word), (int)std::strlen (word)) == 0; };
            // Each "<!" found among the bytes; the word after it is compared by character.
            const auto bytes = bytesOf (text);
            for (auto at = bytes.find ("<!"); at != std::string_view::npos; at = bytes.find ("<!", at + 1))
            {
                // Stepping over "<!" lands on a character boundary because both are single bytes.
                // If the text ends there, p stands on the terminating zero and neither word
                // matches.
                const juce::String::CharPointerType p (bytes.data() + at + 2);
                if (is (p, "DOCTYPE") || is (p, "ENTITY"))
                    return true;
            }
            return false;
        }
    } // namespace

    // Lower case hex, 64 characters long. For a sketch the callers pass the whole file, header
    // included, so the result is not the hash of the XML text.
    juce::String sha256Hex (const void* data, std::size_t size)
    {
        return juce::SHA256 (data, size).toHexString().toLowerCase();
    }

    bool hasInnerProcessingInstruction (const juce::String& text)
    {
        // The framework's parser skips a processing instruction as white space and, meeting text
        // after it inside an element, steps back onto it again and never ends. Only the XML
        // declaration at the very start is allowed; a Quillotone file has no other.
        auto start = text.getCharPointer();
        while (start.isWhitespace())
            ++start;
        const auto bytes = bytesOf (text);
        // Turns the character pointer into a byte offset, so that the rest can be searched as
        // bytes.
        auto rest = bytes.substr ((std::size_t)(start.getAddress() - bytes.data()));
        if (rest.substr (0, 2) == "<?")
        {
            // The search begins after "<?", otherwise the question mark of "<?>" would serve as
            // both start and end.
            const auto end = rest.find ("?>", 2);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr (end + 2);
        }
        return rest.find ("<?") != std::string_view::npos;
    }

    // Expected layout: a four byte marker, a four byte little-endian length, then the text; bytes
    // after the stated length are ignored. xmlText may already be filled when a later check fails,
    // so use it only after a true result.
    bool checkSketchContainer (const void* data, std::size_t size, juce::String& xmlText, juce::String& error)
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        if (bytes == nullptr || size <= 8)
        {
            error = "not a Quillotone sketch (too small)";
            return false;
        }
        if (size > kMaxSketchBytes)
        {
            error = "sketch larger than 64 MiB";
            return false;
        }
        if (readLE32 (bytes) != 0x21324356u)
        {
            error = "not a Quillotone sketch (bad container)";
            return false;
        }
        const auto length = (std::size_t)readLE32 (bytes + 4);
        // Compared with size - 8 instead of adding 8 to a length from the file, which could wrap
        // where size_t has 32 bits. The size test above keeps the subtraction from going below
        // zero. A file of 100 bytes may state 1 to 92.
        if (length == 0 || length > size - 8)
        {
            error = "not a Quillotone sketch (bad length)";
            return false;
        }

        const auto* text = reinterpret_cast<const char*> (bytes + 8);
        // The text ends at the first zero byte, or at the stated length if there is none, so a
        // terminator counted in the length does not reach the string.
        const auto* zero = static_cast<const char*> (std::memchr (text, 0, length));
        const auto textLength = zero != nullptr ? (std::size_t) (zero - text) : length;
        xmlText = decodeUtf8 (text, textLength);

        // Decoding comes first because these three checks need valid text; all of them come before
        // the caller's parse.
        if (hasDeclaration (xmlText))
        {
            error = "declarations (DOCTYPE / ENTITY) are not allowed in a sketch file";
            return false;
        }
        if (xmlNestingDepth (xmlText) > kMaxNestingDepth)
        {
            error = "the sketch nests deeper than a Quillotone file can";
            return false;
        }
        if (hasInnerProcessingInstruction (xmlText))
        {
            error = "processing instructions are not allowed inside a sketch document";
            return false;
        }
        return true;
    }

    // Finds the deepest level of open elements without building a tree, in fixed memory however
    // deep the text goes. In "<a><b/><c></c></a>" a reaches 1, b changes nothing because it closes
    // itself, and c reaches 2, so the result is 2.
    int xmlNestingDepth (const juce::String& text) noexcept
    {
        enum class Mode
        {
            text,
            tag,
            comment,
            bracket
        };
        // Decides what the closing ">" does to the depth: opening adds a level unless the tag
        // closes itself, closing removes one, and declaration, for tags starting with "<!" or
        // "<?", leaves it alone.
        enum class TagKind
        {
            opening,
            closing,
            declaration
        };

        int depth = 0, deepest = 0;
        Mode mode = Mode::text;
        TagKind kind = TagKind::opening;
        juce::juce_wchar quote = 0;
        bool slash = false;
        juce::juce_wchar last = 0, beforeLast = 0;

        // Byte by byte: every character it looks for is ASCII, and the bytes of a longer
        // character neither match one nor end a comment's or section's "--" or "]]".
        const auto bytes = bytesOf (text);
        const auto* p = bytes.data();
        const auto* const end = p + bytes.size();
        while (p != end)
        {
            const juce::juce_wchar c = (unsigned char)*p++;
            switch (mode)
            {
                case Mode::comment:
                    if (c == '>' && last == '-' && beforeLast == '-')
                        mode = Mode::text;
                    break;
                case Mode::bracket:
                    if (c == '>' && last == ']' && beforeLast == ']')
                        mode = Mode::text;
                    break;
                case Mode::text:
                    if (c == '<')
                    {
                        // p already stands behind the "<", so ahead (0) is the character following
                        // it. Past the end it gives 0, which matches none of the markers.
                        const auto ahead = [&] (std::ptrdiff_t k) { return end - p > k ? (unsigned char)p[k] : 0; };
                        const auto a1 = ahead (0), a2 = ahead (1), a3 = ahead (2);
                        if (a1 == '!' && a2 == '-' && a3 == '-')
                            mode = Mode::comment;
                        else if (a1 == '!' && a2 == '[')
                            mode = Mode::bracket;
                        if (mode != Mode::text)
                        {
                            // The section is scanned from the character after "<" with a fresh
                            // memory, so "<!-->" already closes the comment.
                            last = beforeLast = 0;
                            // Skips the update at the bottom of the loop, which would put "<" into
                            // the memory just cleared.
                            continue;
                        }
                        mode = Mode::tag;
                        kind = (a1 == '!' || a1 == '?') ? TagKind::declaration
                               : a1 == '/'              ? TagKind::closing
                                                        : TagKind::opening;
                        quote = 0;
                        slash = false;
                    }
                    break;
                case Mode::tag:
                    // Inside quotes only the same quote character has a meaning, so the ">" and
                    // "/" in a value such as b="x/>y" neither end the tag nor mark it as closing
                    // itself.
                    if (quote != 0)
                    {
                        if (c == quote)
                            quote = 0;
                    }
                    else if (c == '"' || c == '\'')
                    {
                        quote = c;
                        slash = false;
                    }
                    else if (c == '/')
                        slash = true;
                    else if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
                    {
                    }
                    else if (c == '>')
                    {
                        // By now slash tells whether "/" was the last thing before ">" apart from
                        // white space, so "<a / >" also closes itself. A closing tag without an
                        // opening one leaves the depth at 0 and cannot hide levels opened later.
                        if (kind == TagKind::closing)
                            depth = depth > 0 ? depth - 1 : 0;
                        else if (kind == TagKind::opening && !slash)
                        {
                            ++depth;
                            if (depth > deepest)
                                deepest = depth;
                        }
                        mode = Mode::text;
                    }
                    else
                        slash = false;
                    break;
            }
            beforeLast = last;
            last = c;
        }
        return deepest;
    }

    // The hash is taken only once the container is accepted; a report refused before that carries
    // an error without a hash.
    ProbeReport probeSketch (const void* data, std::size_t size)
    {
        juce::String text, error;
        if (!checkSketchContainer (data, size, text, error))
        {
            ProbeReport report;
            report.error = error;
            return report;
        }
        const auto root = safefiles::parseXml (text);
        return probeParsedSketch (root.get(), sha256Hex (data, size));
    }

    ProbeReport probeParsedSketch (const juce::XmlElement* root, const juce::String& sha256)
    {
        ProbeReport report;
        report.sha256 = sha256;
        // A null root is how a failed parse arrives here. Either of the two root names is
        // accepted.
        if (root == nullptr || !(root->getTagName() == "Quillotone" || root->getTagName() == "Veltrane"))
        {
            report.error = "not a Quillotone sketch (root)";
            return report;
        }

        report.appVersion = root->getStringAttribute ("version");
        report.schema = root->getStringAttribute ("schema");
        // A missing or empty schema passes; only a different one is refused.
        if (report.schema.isNotEmpty() && report.schema != "quillotone-sketch/1")
        {
            report.error = "unknown sketch schema \"" + report.schema + "\"";
            return report;
        }

        report.sketchId = root->getStringAttribute ("sketchId");
        report.revisionId = root->getStringAttribute ("revisionId");
        report.parentRevisionId = root->getStringAttribute ("parentRevisionId");
        report.revisionKind = root->getStringAttribute ("revisionKind");
        report.createdAt = root->getStringAttribute ("createdAt");
        report.displayName = root->getStringAttribute ("displayName");
        report.dirty = root->getBoolAttribute ("dirty", false);

        // The first attribute present decides, even if its value is unusable: with bpm="0" and
        // tempo="140" the result is 0, not 140.
        for (const auto* key : {"bpm", "tempo", "tempoBpm", "currentBPM"})
        {
            if (!root->hasAttribute (key))
                continue;
            const auto bpm = doubleAttribute (*root, key, 0.0);
            report.bpm = (std::isfinite (bpm) && bpm >= 1.0 && bpm <= 999.0) ? bpm : 0.0;
            break;
        }

        // The root's own notes and states belong to every pattern marked as adopted, so they are
        // looked up once, before the loop.
        const auto rootNoteCount = countChildren (firstChild (*root, "Notes"), "Note");
        const auto* rootStates = firstChild (*root, "States");

        if (const auto* arrangement = firstChild (*root, "Arrangement"))
        {
            for (const auto* e : arrangement->getChildIterator())
            {
                if (!tagIs (*e, "Pattern"))
                    continue;
                PatternSummary pattern;
                pattern.id = intAttribute (*e, "id", -1);
                pattern.name = e->getStringAttribute ("name");
                pattern.adopted = readsAsAdopted (*e);
                if (pattern.adopted)
                {
                    pattern.noteCount = rootNoteCount;
                    readStates (rootStates, pattern);
                }
                else
                {
                    pattern.noteCount = countChildren (firstChild (*e, "Notes"), "Note");
                    readStates (firstChild (*e, "States"), pattern);
                }
                // A missing id reads as -1 and the pattern is left out, which keeps negative
                // values free to mean no pattern.
                if (pattern.id >= 0)
                    report.patterns.push_back (std::move (pattern));
            }
        }

        // Without a listed pattern the root's notes are offered as one adopted pattern with id 0.
        // From here on the list has at least one entry, which front() below relies on.
        if (report.patterns.empty())
        {
            PatternSummary sketch;
            sketch.id = 0;
            sketch.name = "Sketch";
            sketch.adopted = true;
            sketch.noteCount = rootNoteCount;
            readStates (rootStates, sketch);
            report.patterns.push_back (std::move (sketch));
        }
        report.patternCount = (int)report.patterns.size();

        report.boundPattern = root->hasAttribute ("boundPattern") ? intAttribute (*root, "boundPattern", -1) : -1;
        // Our writer stores 0 when the live notes are bound to no pattern it knows, and ids start at
        // 1: a binding that names no listed pattern is treated like a missing one, so that the
        // default extraction still finds the live notes.
        bool bindingKnown = false;
        for (const auto& pattern : report.patterns)
            bindingKnown = bindingKnown || pattern.id == report.boundPattern;
        if (!bindingKnown)
            report.boundPattern = -1;
        // The fallback takes the first adopted pattern, whose notes are the root's, and after that
        // simply the first in the list. With boundPattern="0", pattern 1 holding its own notes and
        // pattern 2 adopted, the binding becomes 2.
        if (report.boundPattern < 0)
        {
            for (const auto& pattern : report.patterns)
            {
                if (pattern.adopted)
                {
                    report.boundPattern = pattern.id;
                    break;
                }
            }
        }
        if (report.boundPattern < 0)
            report.boundPattern = report.patterns.front().id;

        // With duplicate ids the last one supplies the numbers, matching the pattern the
        // extraction picks for that id.
        for (const auto& pattern : report.patterns)
        {
            if (pattern.id == report.boundPattern)
            {
                report.noteCount = pattern.noteCount;
                report.liveState = pattern.liveState;
            }
        }
        // The root's own attribute overrides the "current" value taken from the bound pattern's
        // states.
        if (root->hasAttribute ("liveState"))
            report.liveState = intAttribute (*root, "liveState", 0);

        report.ok = true;
        return report;
    }
} // namespace quillotone::extracttool
