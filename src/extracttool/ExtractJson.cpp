/*
 * Renders JSON objects as text and puts them on standard output. Callers fill a JsonObject through
 * chained calls, take its var and pass it to the line writer. The failure helper does this for a
 * failed run and hands the exit status back, so a caller can write and return in one statement.
 */
#include "extracttool/ExtractJson.h"

#include <cstdio>

namespace quillotone::extracttool
{
    juce::String jsonText (const juce::var& object)
    {
        const auto raw = juce::JSON::toString (object, false, 15);

        // Outside string literals the writer emits no backslash, and inside them every backslash
        // starts a two-character escape (a "\\" included), so walking the escapes pairwise finds
        // exactly the escapes the writer made.
        juce::String fixed;
        fixed.preallocateBytes (raw.getNumBytesAsUTF8() + 16);
        auto p = raw.getCharPointer();
        while (!p.isEmpty())
        {
            const auto c = p.getAndAdvance();
            // A backslash at the very end is copied as it is, so the step below never reads past
            // the text.
            if (c != '\\' || p.isEmpty())
            {
                fixed += juce::String::charToString (c);
                continue;
            }
            const auto escaped = p.getAndAdvance();
            // A string holding a backslash and then the letter a arrives as \\a: the two
            // backslashes are taken as one pair and the a is copied as plain text, not mistaken
            // for BEL.
            if (escaped == 'a')
                fixed += "\\u0007";
            else
                fixed += juce::String::charToString ('\\') + juce::String::charToString (escaped);
        }
        return fixed;
    }

    void writeJsonLine (const juce::var& object)
    {
        const auto text = jsonText (object);
        std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), stdout);
        std::fputc ('\n', stdout);
        std::fflush (stdout);
    }

    int failWithJson (int status, const juce::String& code, const juce::String& error)
    {
        JsonObject o;
        o.set ("ok", false).set ("code", code).set ("error", error);
        writeJsonLine (o.get());
        return status;
    }

    // value owns the object and object is a plain pointer into it, so value must stay declared
    // first in the class: members are initialised in declaration order.
    JsonObject::JsonObject() : value (new juce::DynamicObject()), object (value.getDynamicObject()) {}

    JsonObject& JsonObject::set (const char* key, const juce::var& v)
    {
        object->setProperty (juce::Identifier (key), v);
        return *this;
    }
} // namespace quillotone::extracttool
