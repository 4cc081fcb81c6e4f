#include "sketch/NotesTextCache.h"

#include "sketch/NoteText.h"

#include <cstring>

namespace quillotone
{
    std::unique_ptr<juce::XmlElement> DeferredNotes::placeholder (SharedNoteList notes)
    {
        auto e = std::make_unique<juce::XmlElement> ("Notes");
        lists.emplace (e.get(), std::move (notes));
        return e;
    }

    const SharedNoteList* DeferredNotes::find (const juce::XmlElement& element) const
    {
        const auto it = lists.find (&element);
        return it != lists.end() ? &it->second : nullptr;
    }

    std::size_t NotesTextCache::heldBytes()
    {
        const std::lock_guard<std::mutex> l (lock);
        std::size_t bytes = 0;
        for (const auto& [key, entry] : entries)
            bytes += entry.text.size();
        return bytes;
    }

    void NotesTextCache::clear()
    {
        const std::lock_guard<std::mutex> l (lock);
        entries.clear();
        held.clear();
        heldNext.clear();
    }

    NotesTextCache::Pass::Pass (NotesTextCache& c) : cache (c), guard (c.lock)
    {
        ++cache.pass;
        cache.heldNext.clear();
    }

    NotesTextCache::Pass::Pass (NotesTextCache& c, NotesTextCache& indentedSource) : Pass (c)
    {
        // Always this cache's lock first, then the source's: a pass on the source alone never
        // takes this one, so the two cannot wait on each other.
        if (&indentedSource != &c)
        {
            source = &indentedSource;
            sourceGuard = std::unique_lock<std::mutex> (indentedSource.lock);
        }
    }

    namespace
    {
        // The indented text of notes without its layout: a line break and the indentation after it
        // go, except that an attribute moved to a line of its own keeps the one space before its name.
        // Attribute values hold no raw line breaks (they are written as character references) and the
        // notes hold no text nodes, so every CR LF in the text is layout.
        void appendWithoutLayout (std::string& out, const std::string& indented)
        {
            const char* p = indented.data();
            const char* const end = p + indented.size();
            while (p < end)
            {
                const auto* lineBreak = static_cast<const char*> (std::memchr (p, '\r', (std::size_t)(end - p)));
                if (lineBreak == nullptr)
                {
                    out.append (p, end);
                    return;
                }
                out.append (p, lineBreak);
                p = lineBreak + 1;
                if (p < end && *p == '\n')
                    ++p;
                while (p < end && *p == ' ')
                    ++p;
                if (p < end && *p != '<')
                    out += ' ';
            }
        }
    } // namespace

    bool NotesTextCache::Pass::deriveOneLine (const void* run, std::string& text)
    {
        if (source == nullptr)
            return false;
        // The source's entries are exactly the runs its last pass wrote, and it holds those runs,
        // so an entry under this address is this run and not a later one at a reused address.
        const auto it = source->entries.lower_bound ({run, 0});
        if (it == source->entries.end() || it->first.first != run || it->second.text.empty())
            return false;
        text.reserve (it->second.text.size());
        appendWithoutLayout (text, it->second.text);
        return true;
    }

    NotesTextCache::Pass::~Pass()
    {
        for (auto it = cache.entries.begin(); it != cache.entries.end();)
        {
            if (it->second.lastPass != cache.pass)
                it = cache.entries.erase (it);
            else
                ++it;
        }
        // The lists of this pass now keep the runs of the remaining text alive.
        cache.held.swap (cache.heldNext);
        cache.heldNext.clear();
    }

    void NotesTextCache::Pass::writeSection (const SharedNoteList& notes, xmltext::ElementWriter& writer)
    {
        auto& out = writer.buffer();
        const int indentation = writer.beginRawElement();
        const bool oneLine = indentation < 0;
        if (!oneLine)
            out.append ((std::size_t)indentation, ' ');
        if (notes.empty())
        {
            out += "<Notes/>";
            return;
        }

        cache.heldNext.push_back (notes);
        out += "<Notes>";
        const int noteIndentation = oneLine ? -1 : indentation + 2;
        for (std::size_t r = 0; r < notes.runCount(); ++r)
        {
            auto& entry = cache.entries[{notes.runIdentity (r), noteIndentation}];
            if (entry.lastPass == 0 || entry.text.empty())
            {
                if (oneLine && deriveOneLine (notes.runIdentity (r), entry.text))
                {
                    ++derived;
                    entry.lastPass = cache.pass;
                    out += entry.text;
                    continue;
                }
                // Sized like the last run encoded, so the text is not grown by doubling.
                entry.text.reserve (cache.runBytesHint);
                xmltext::ElementWriter runWriter (entry.text, noteIndentation, "\r\n", 60);
                for (const auto& note : notes.runAt (r).notes)
                {
                    if (!oneLine)
                        entry.text += "\r\n";
                    writeNoteText (*note, runWriter);
                }
                cache.runBytesHint = entry.text.size() + entry.text.size() / 4;
                ++encoded;
            }
            else
                ++reused;
            entry.lastPass = cache.pass;
            out += entry.text;
        }
        if (!oneLine)
        {
            out += "\r\n";
            out.append ((std::size_t)indentation, ' ');
        }
        out += "</Notes>";
    }
} // namespace quillotone
