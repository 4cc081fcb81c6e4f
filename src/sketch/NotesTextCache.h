#pragma once

#include "model/SharedNoteList.h"
#include "sketch/XmlText.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The encoded text of note runs, kept from one save to the next. Notes are shared in immutable runs
// of up to 64 (SharedNoteList), so a list saved again shares most runs with the list saved before:
// their text is copied instead of encoded again, and only runs an edit replaced are encoded. A list
// the cache has seen is held until the next pass, so the runs it names cannot be freed and their
// addresses reused while the cache still keys text by them.
//
// Any thread; one pass at a time (a pass holds the cache's lock).
namespace quillotone
{
    // Notes sections left out of a document tree: an empty "Notes" element stands in the tree for
    // each, and the list it stands for is kept (shared, not copied) until the tree is written as
    // text. Lets a tree be taken quickly on one thread and its notes encoded on another.
    class DeferredNotes
    {
    public:
        std::unique_ptr<juce::XmlElement> placeholder (SharedNoteList notes);
        // The list a placeholder stands for, or null for any other element.
        const SharedNoteList* find (const juce::XmlElement& element) const;
        std::size_t size() const noexcept { return lists.size(); }

    private:
        std::map<const juce::XmlElement*, SharedNoteList> lists;
    };

    class NotesTextCache
    {
    public:
        class Pass;

        NotesTextCache() = default;
        NotesTextCache (const NotesTextCache&) = delete;
        NotesTextCache& operator= (const NotesTextCache&) = delete;

        // Bytes of text held, for the benchmarks.
        std::size_t heldBytes();
        void clear();

    private:
        struct Entry
        {
            std::string text;
            std::uint64_t lastPass = 0;
        };
        using Key = std::pair<const void*, int>; // run, indentation of its notes (-1 one line)

        std::mutex lock;
        std::map<Key, Entry> entries;
        std::vector<SharedNoteList> held, heldNext;
        std::uint64_t pass = 0;
        std::size_t runBytesHint = 0;
    };

    // One document's worth of writing: sections written during the pass reuse the text of runs the
    // previous pass wrote; at its end, text of runs it did not write is dropped.
    class NotesTextCache::Pass
    {
    public:
        explicit Pass (NotesTextCache& cache);
        // One-line sections may take a run's text from the indented text another cache holds for it
        // (the notes clip's, written just before the document), with the line breaks and
        // indentation taken out, instead of encoding the notes again.
        Pass (NotesTextCache& cache, NotesTextCache& indentedSource);
        ~Pass();
        Pass (const Pass&) = delete;
        Pass& operator= (const Pass&) = delete;

        // Writes the "Notes" section of the list as a child of the writer's open element (or at the
        // top), in the writer's form: the same text as writeNotesSectionText.
        void writeSection (const SharedNoteList& notes, xmltext::ElementWriter& writer);

        // Runs encoded afresh, runs copied and runs taken from the indented source during this pass.
        int encodedRuns() const noexcept { return encoded; }
        int reusedRuns() const noexcept { return reused; }
        int derivedRuns() const noexcept { return derived; }

    private:
        bool deriveOneLine (const void* run, std::string& text);

        NotesTextCache& cache;
        std::unique_lock<std::mutex> guard;
        NotesTextCache* source = nullptr;
        std::unique_lock<std::mutex> sourceGuard;
        int encoded = 0, reused = 0, derived = 0;
    };
} // namespace quillotone
