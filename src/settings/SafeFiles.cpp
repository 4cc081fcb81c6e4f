#include "settings/SafeFiles.h"

#include <filesystem>

#include <functional>
#include <thread>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace safefiles
{
    namespace
    {
        std::function<bool (WriteStage)>& faultHook()
        {
            static std::function<bool (WriteStage)> hook;
            return hook;
        }

        bool faultAt (WriteStage stage)
        {
            auto& hook = faultHook();
            return hook != nullptr && hook (stage);
        }

        // The target's name, ".tmp-" and 32 hex digits; hidden (a leading dot) for the program's own
        // preference and sketch files, plain for copies made on behalf of a caller.
        juce::File makeSiblingTemp (const juce::File& target, bool hidden)
        {
            const auto name = juce::String (hidden ? "." : "") + target.getFileName() + ".tmp-" + juce::Uuid().toString();
            return target.getSiblingFile (name);
        }

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
        bool writeAndSync (const juce::File& file, const juce::MemoryBlock& bytes)
        {
            if (faultAt (WriteStage::createTemp))
                return false;
            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;

            auto* data = static_cast<const char*> (bytes.getData());
            size_t remaining = bytes.getSize();
            bool ok = true;
            if (faultAt (WriteStage::writeBytes))
            {
                // A write cut short: half the bytes land, then the device gives up.
                remaining /= 2;
                ok = false;
            }
            while (remaining > 0)
            {
                const auto written = ::write (fd, data, remaining);
                if (written < 0)
                {
                    if (errno == EINTR)
                        continue;
                    ok = false;
                    break;
                }
                data += written;
                remaining -= (size_t)written;
            }

            if (ok && faultAt (WriteStage::syncTemp))
                ok = false;
            if (ok && ::fsync (fd) != 0)
                ok = false;
            if (::close (fd) != 0)
                ok = false;
            return ok;
        }

        bool renameOver (const juce::File& from, const juce::File& to)
        {
            if (faultAt (WriteStage::rename))
                return false;
            if (::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) != 0)
                return false;

            // Make the rename itself durable, so a power cut cannot bring back the old file.
            const int dir = ::open (to.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
            if (dir >= 0)
            {
                ::fsync (dir);
                ::close (dir);
            }
            return true;
        }
#else
        bool writeAndSync (const juce::File& file, const juce::MemoryBlock& bytes)
        {
            if (faultAt (WriteStage::createTemp) || faultAt (WriteStage::writeBytes) || faultAt (WriteStage::syncTemp))
                return false;
            juce::FileOutputStream out (file);
            if (!out.openedOk())
                return false;
            if (!out.write (bytes.getData(), bytes.getSize()))
                return false;
            out.flush();
            return out.getStatus().wasOk();
        }

        bool renameOver (const juce::File& from, const juce::File& to)
        {
            if (faultAt (WriteStage::rename))
                return false;
            return from.moveFileTo (to);
        }
#endif
    } // namespace

    namespace
    {
        bool writeBytesAtomically (const juce::File& target, const juce::MemoryBlock& bytes, int attempts, int pauseMs,
                                   bool hiddenTemp = true)
        {
            if (target == juce::File() || target.isDirectory())
                return false;

            const auto folder = target.getParentDirectory();
            if (!folder.isDirectory() && !folder.createDirectory().wasOk())
                return false;

            const auto temp = makeSiblingTemp (target, hiddenTemp);
            temp.deleteFile();
            if (!writeAndSync (temp, bytes))
            {
                temp.deleteFile();
                return false;
            }

            bool moved = false;
            for (int attempt = 0; attempt < juce::jmax (1, attempts) && !moved; ++attempt)
            {
                if (attempt > 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
                moved = renameOver (temp, target);
            }

            if (!moved)
                temp.deleteFile();
            return moved;
        }
    } // namespace

    bool writeTextAtomically (const juce::File& target, const juce::String& text, int attempts, int pauseMs)
    {
        const auto utf8 = text.toUTF8();
        const juce::MemoryBlock bytes (utf8.getAddress(), utf8.sizeInBytes() - 1);
        return writeBytesAtomically (target, bytes, attempts, pauseMs);
    }

    bool writeDataAtomically (const juce::File& target, const juce::MemoryBlock& bytes, int attempts, int pauseMs)
    {
        return !bytes.isEmpty() && writeBytesAtomically (target, bytes, attempts, pauseMs);
    }

    bool replaceFileAtomically (const juce::File& source, const juce::File& target)
    {
        if (!source.existsAsFile() || source == target)
            return false;
        juce::MemoryBlock bytes;
        if (!source.loadFileAsData (bytes))
            return false;
        // Copying an empty file is still a copy: the refusal of empty blocks guards producers only.
        return writeBytesAtomically (target, bytes, 1, 0, false);
    }

    void setWriteFaultHook (std::function<bool (WriteStage)> hook)
    {
        faultHook() = std::move (hook);
    }

    bool readTextFile (const juce::File& file, juce::int64 maxBytes, juce::String& text)
    {
        text.clear();
        if (!file.existsAsFile() || file.getSize() > maxBytes)
            return false;

        juce::FileInputStream in (file);
        if (!in.openedOk())
            return false;

        // Read at most one byte beyond the limit, in case the file grew since its size was taken.
        juce::MemoryBlock block;
        in.readIntoMemoryBlock (block, (ssize_t)maxBytes + 1);
        if ((juce::int64)block.getSize() > maxBytes)
            return false;

        text = juce::String::createStringFromData (block.getData(), (int)block.getSize());
        return true;
    }

    std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, int maxDepth)
    {
        auto p = text.getCharPointer();
        while (!p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
            ++p;
        if (p[0] == '<' && p[1] == '?')
        {
            const auto end = (p + 2).indexOf (juce::CharPointer_ASCII ("?>"));
            if (end < 0)
                return nullptr;
            p += 2 + end + 2;
        }

        // Depth of opening tags less closing and empty ones, outside quoted attribute values,
        // comments and CDATA; an inner "<?" anywhere refuses the text. Inside an opening tag only
        // what the framework's parser itself reads is let through (a name, then name = "value"
        // pairs): on a malformed attribute the framework goes on reading the rest of the tag as
        // content, where a processing instruction followed by text sends it round one loop forever.
        const auto isNameChar = [] (juce::juce_wchar c)
        { return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.'; };
        enum class Tag
        {
            none,
            name,
            closing,
            beforeAttribute,
            attributeName,
            afterAttributeName,
            beforeValue,
            value
        };
        // A reference is "&name;" or a character "&#digits;" / "&#xhex;" of a code point. The
        // framework's parser looks for the ";" of an "&" to the end of the text each time it finds
        // none, so a run of bare ampersands takes it quadratic time; a number beyond Unicode
        // becomes bytes that are no UTF-8.
        const auto isReference = [&isNameChar] (juce::String::CharPointerType at)
        {
            ++at;
            if (*at == '#')
            {
                ++at;
                const bool hex = *at == 'x' || *at == 'X';
                if (hex)
                    ++at;
                long long value = 0;
                int digits = 0;
                for (; *at != ';'; ++at)
                {
                    const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (*at)
                                          : (*at >= '0' && *at <= '9' ? (int)(*at - '0') : -1);
                    if (digit < 0 || ++digits > 8)
                        return false;
                    value = value * (hex ? 16 : 10) + digit;
                }
                return digits > 0 && value > 0 && value <= 0x10ffff;
            }
            int length = 0;
            for (; *at != ';'; ++at)
                if (!isNameChar (*at) || ++length > 32)
                    return false;
            return length > 0;
        };
        int depth = 0;
        Tag tag = Tag::none;
        juce::juce_wchar quote = 0;
        for (; !p.isEmpty(); ++p)
        {
            const auto c = *p;
            const bool space = juce::CharacterFunctions::isWhitespace (c);
            switch (tag)
            {
                case Tag::none:
                    break;
                case Tag::closing:
                    if (c == '>')
                    {
                        tag = Tag::none;
                        --depth;
                    }
                    continue;
                case Tag::value:
                    if (c == quote)
                        tag = Tag::beforeAttribute;
                    else if (c == '&' && !isReference (p))
                        return nullptr;
                    continue;
                case Tag::name:
                case Tag::beforeAttribute:
                    if (c == '>')
                        tag = Tag::none;
                    else if (c == '/')
                    {
                        if (p[1] != '>')
                            return nullptr;
                        ++p;
                        --depth;
                        tag = Tag::none;
                    }
                    else if (space)
                        tag = Tag::beforeAttribute;
                    else if (isNameChar (c))
                        tag = tag == Tag::name ? Tag::name : Tag::attributeName;
                    else
                        return nullptr;
                    continue;
                case Tag::attributeName:
                    if (c == '=')
                        tag = Tag::beforeValue;
                    else if (space)
                        tag = Tag::afterAttributeName;
                    else if (!isNameChar (c))
                        return nullptr;
                    continue;
                case Tag::afterAttributeName:
                    if (c == '=')
                        tag = Tag::beforeValue;
                    else if (!space)
                        return nullptr;
                    continue;
                case Tag::beforeValue:
                    if (c == '"' || c == '\'')
                    {
                        quote = c;
                        tag = Tag::value;
                    }
                    else if (!space)
                        return nullptr;
                    continue;
            }
            if (c == '&' && !isReference (p))
                return nullptr;
            if (c != '<')
                continue;
            const auto next = p[1];
            if (next == '?')
                return nullptr;
            if (next == '!')
            {
                // Only a comment or CDATA, which refuses DOCTYPE and ENTITY declarations too:
                // after any other "<!" the framework reads on as text, and would parse as
                // elements what is skipped here.
                const bool comment = p[2] == '-' && p[3] == '-';
                if (!comment && juce::CharacterFunctions::compareUpTo (p + 2, juce::CharPointer_ASCII ("[CDATA["), 7) != 0)
                    return nullptr;
                const auto end = comment ? (p + 4).indexOf (juce::CharPointer_ASCII ("-->"))
                                         : (p + 9).indexOf (juce::CharPointer_ASCII ("]]>"));
                if (end < 0)
                    return nullptr;
                p += (comment ? 4 + end + 3 : 9 + end + 3) - 1;
                continue;
            }
            if (next == '/')
            {
                tag = Tag::closing;
                ++p;
                continue;
            }
            if (!isNameChar (next))
                return nullptr;
            tag = Tag::name;
            if (++depth > maxDepth)
                return nullptr;
        }
        if (tag != Tag::none)
            return nullptr;
        return juce::parseXML (text);
    }

    juce::var parseJson (const juce::String& text, int maxDepth)
    {
        int depth = 0;
        juce::juce_wchar quote = 0; // the quote character of the string being skipped, 0 outside strings
        bool escaped = false;
        bool inNumber = false, inIntegerPart = false, inExponent = false;
        int integerDigits = 0, exponentDigits = 0;

        for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (quote != 0)
            {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == quote)
                    quote = 0;
                continue;
            }

            if (c >= '0' && c <= '9')
            {
                if (!inNumber)
                {
                    inNumber = inIntegerPart = true;
                    inExponent = false;
                    integerDigits = exponentDigits = 0;
                }
                // The parser accumulates the integer part in 64 bits and the exponent in 32 bits,
                // neither with an overflow check: 18 and 6 digits always fit.
                if (inIntegerPart && ++integerDigits > 18)
                    return {};
                if (inExponent && ++exponentDigits > 6)
                    return {};
                continue;
            }

            if (inNumber && (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            {
                inIntegerPart = false;
                if (c == 'e' || c == 'E')
                    inExponent = true;
                continue;
            }
            inNumber = false;

            // A minus sign before a value: the framework's parser skips blanks after it and takes
            // the next character as a digit whatever it is, which a long number then overflows.
            if (c == '-')
            {
                auto next = (p + 1).findEndOfWhitespace();
                if (!(*next >= '0' && *next <= '9'))
                    return {};
                continue;
            }

            if (c == '"' || c == '\'')
                quote = c; // the framework's parser accepts single-quoted strings too
            else if (c == '[' || c == '{')
            {
                if (++depth > maxDepth)
                    return {};
            }
            else if (c == ']' || c == '}')
                --depth;
        }

        juce::var result;
        if (juce::JSON::parse (text, result).failed())
            return {};
        return result;
    }

    double leadingNumber (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

        juce::String number;
        if (*p == '-' || *p == '+')
            number << *p++;

        int mantissaDigits = 0;
        for (; isDigit (*p); ++p, ++mantissaDigits)
            number << *p;
        if (*p == '.')
        {
            number << *p++;
            for (; isDigit (*p); ++p, ++mantissaDigits)
                number << *p;
        }
        if (mantissaDigits == 0)
            return 0.0;

        if (*p == 'e' || *p == 'E')
        {
            auto q = p + 1;
            const bool negative = *q == '-';
            if (*q == '-' || *q == '+')
                ++q;
            juce::String digits;
            for (; isDigit (*q); ++q)
                digits << *q;
            digits = digits.trimCharactersAtStart ("0");
            if (digits.length() > 6)
                digits = "999999"; // far beyond any double either way, without overflowing the reader
            if (digits.isNotEmpty())
                number << 'e' << (negative ? "-" : "") << digits;
        }
        return number.getDoubleValue();
    }

    double decimalOf (const juce::String& text)
    {
        // The framework's words for NaN and infinity hold no digits, so no exponent to overflow.
        auto p = text.getCharPointer().findEndOfWhitespace();
        if (*p == '-' || *p == '+')
            ++p;
        const auto c = juce::CharacterFunctions::toLowerCase (*p);
        return c == 'i' || c == 'n' ? text.getDoubleValue() : leadingNumber (text);
    }

    double doubleAttribute (const juce::XmlElement& e, juce::StringRef name, double absent)
    {
        return e.hasAttribute (name) ? decimalOf (e.getStringAttribute (name)) : absent;
    }

    bool textToBool (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        if (*p == '-')
            ++p;
        for (; *p >= '0' && *p <= '9'; ++p)
            if (*p != '0')
                return true;
        const auto trimmed = text.trim();
        return trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes");
    }

    bool isDirectChildOf (const juce::File& file, const juce::File& folder)
    {
        return file != juce::File() && folder != juce::File() && file.getParentDirectory() == folder &&
               file.getFileName() != ".." && file.getFileName() != ".";
    }
    bool isRegularFile (const juce::File& file)
    {
        std::error_code error;
        return std::filesystem::is_regular_file (std::filesystem::path (file.getFullPathName().toStdString()), error);
    }

    juce::String storedFileName (const juce::String& path)
    {
        const int slash = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
        return path.substring (slash + 1);
    }

    juce::String storedFileStem (const juce::String& path)
    {
        const auto name = storedFileName (path);
        const int dot = name.lastIndexOfChar ('.');
        return dot > 0 ? name.substring (0, dot) : name;
    }
} // namespace safefiles
