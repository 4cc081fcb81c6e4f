#include "sketch/NotesTextCache.h"

#include "sketch/NoteText.h"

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
                xmltext::ElementWriter runWriter (entry.text, noteIndentation, "\r\n", 60);
                for (const auto& note : notes.runAt (r).notes)
                {
                    if (!oneLine)
                        entry.text += "\r\n";
                    writeNoteText (*note, runWriter);
                }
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
