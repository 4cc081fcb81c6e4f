#pragma once

#include "model/NoteData.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_set>
#include <vector>

// Notes shared between the edited list, the undo and redo steps, the stored states and the published
// snapshots. A note behind a NotePtr never changes; an edit replaces the pointer with a changed copy
// of that one note.
using NotePtr = std::shared_ptr<const NoteData>;

// An immutable list of shared notes that reads like a const std::vector<NoteData>. The pointers sit in
// shared runs of at most kRun notes, so copying a list copies one pointer per run, and a list that
// differs from another in one note differs in one run.
class SharedNoteList
{
public:
    static constexpr std::size_t kRun = 64;

    // Immutable once shared. ids mirror the notes' ids for finding a note without visiting it.
    struct Run
    {
        std::vector<NotePtr> notes;
        std::vector<int> ids;
    };
    using RunPtr = std::shared_ptr<const Run>;

    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = NoteData;
        using difference_type = std::ptrdiff_t;
        using pointer = const NoteData*;
        using reference = const NoteData&;

        const_iterator() noexcept = default;
        const_iterator (const SharedNoteList* l, std::size_t i) noexcept : list (l) { seek (i); }

        reference operator*() const noexcept { return *shared(); }
        pointer operator->() const noexcept { return shared().get(); }
        reference operator[] (difference_type n) const noexcept { return *(*this + n); }
        const_iterator& operator++() noexcept
        {
            ++index;
            if (++offset >= runSize())
            {
                ++run;
                offset = 0;
            }
            return *this;
        }
        const_iterator operator++ (int) noexcept { auto t = *this; ++*this; return t; }
        const_iterator& operator--() noexcept { seek (index - 1); return *this; }
        const_iterator operator-- (int) noexcept { auto t = *this; seek (index - 1); return t; }
        const_iterator& operator+= (difference_type n) noexcept { seek ((std::size_t)((difference_type)index + n)); return *this; }
        const_iterator& operator-= (difference_type n) noexcept { return *this += -n; }
        friend const_iterator operator+ (const_iterator i, difference_type n) noexcept { return i += n; }
        friend const_iterator operator+ (difference_type n, const_iterator i) noexcept { return i += n; }
        friend const_iterator operator- (const_iterator i, difference_type n) noexcept { return i -= n; }
        friend difference_type operator- (const_iterator a, const_iterator b) noexcept
        {
            return (difference_type)a.index - (difference_type)b.index;
        }
        friend bool operator== (const_iterator a, const_iterator b) noexcept { return a.index == b.index; }
        friend auto operator<=> (const_iterator a, const_iterator b) noexcept { return a.index <=> b.index; }

        // The shared pointer behind the note, and the note's place in the list.
        const NotePtr& shared() const noexcept { return list->runs[run]->notes[offset]; }
        std::size_t position() const noexcept { return index; }

    private:
        std::size_t runSize() const noexcept { return run < list->runs.size() ? list->runs[run]->notes.size() : 1; }
        void seek (std::size_t i) noexcept;

        const SharedNoteList* list = nullptr;
        std::size_t index = 0, run = 0, offset = 0;
    };

    using iterator = const_iterator;
    using value_type = NoteData;
    using size_type = std::size_t;
    using const_reference = const NoteData&;
    using reference = const NoteData&;

    SharedNoteList() = default;
    // Shares the given notes; none may be null.
    explicit SharedNoteList (const std::vector<NotePtr>& shared);
    // Every value becomes a new shared note.
    explicit SharedNoteList (const std::vector<NoteData>& values);
    // Shares the notes of a value list in place (each pointer keeps the whole list alive): no copy.
    explicit SharedNoteList (const std::shared_ptr<const std::vector<NoteData>>& values);

    std::size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    const NoteData& operator[] (std::size_t i) const noexcept { return *pointerAt (i); }
    const NoteData& front() const noexcept { return *runs.front()->notes.front(); }
    const NoteData& back() const noexcept { return *runs.back()->notes.back(); }
    const_iterator begin() const noexcept { return const_iterator (this, 0); }
    const_iterator end() const noexcept { return const_iterator (this, count); }

    const NotePtr& pointerAt (std::size_t i) const noexcept;
    // The runs, for readers that skip what two lists share.
    std::size_t runCount() const noexcept { return runs.size(); }
    const Run& runAt (std::size_t r) const noexcept { return *runs[r]; }
    const void* runIdentity (std::size_t r) const noexcept { return runs[r].get(); }
    std::size_t runEnd (std::size_t r) const noexcept { return ends[r]; } // one past its last note

    // A value copy for callers that keep or change the notes.
    std::vector<NoteData> values() const;
    operator std::vector<NoteData>() const { return values(); }

    // Equal notes in the same order (shared notes compare without looking inside).
    friend bool operator== (const SharedNoteList& a, const SharedNoteList& b) noexcept;
    friend bool operator== (const SharedNoteList& a, const std::vector<NoteData>& b) noexcept;

    // Heap bytes this list holds that are not yet in `counted` (runs and notes, by address), which it
    // adds them to: pass one set across lists to measure what they hold together.
    std::size_t countBytes (std::unordered_set<const void*>& counted) const;

protected:
    friend class const_iterator;
    friend class LiveNoteList;
    void appendRun (std::shared_ptr<Run> run);
    void recount() noexcept;

    std::vector<RunPtr> runs;
    std::vector<std::size_t> ends; // one past the last note of each run
    std::size_t count = 0;
};

// Heap bytes of one note and its lists (capacities, not sizes).
std::size_t noteHeapBytes (const NoteData& note) noexcept;

// A stored or playing state's notes: null, or a shared list. Made from a value list it shares that
// list's notes in place and compares equal to the pointer it was made from.
class StateNotes
{
public:
    StateNotes() noexcept = default;
    StateNotes (std::nullptr_t) noexcept {}
    StateNotes (std::shared_ptr<const SharedNoteList> list) noexcept : list (std::move (list)) {}
    StateNotes (const std::shared_ptr<const std::vector<NoteData>>& values);
    StateNotes (const std::shared_ptr<std::vector<NoteData>>& values)
        : StateNotes (std::shared_ptr<const std::vector<NoteData>> (values)) {}

    const SharedNoteList* get() const noexcept { return list.get(); }
    const SharedNoteList& operator*() const noexcept { return *list; }
    const SharedNoteList* operator->() const noexcept { return list.get(); }
    explicit operator bool() const noexcept { return list != nullptr; }
    void reset() noexcept { list.reset(); origin.reset(); }
    const std::shared_ptr<const SharedNoteList>& shared() const noexcept { return list; }

    friend bool operator== (const StateNotes& a, std::nullptr_t) noexcept { return a.list == nullptr; }
    friend bool operator== (const StateNotes& a, const StateNotes& b) noexcept { return a.list == b.list; }
    friend bool operator== (const StateNotes& a, const std::shared_ptr<const std::vector<NoteData>>& b) noexcept
    {
        return b ? a.origin.get() == b.get() : a.list == nullptr;
    }

private:
    std::shared_ptr<const SharedNoteList> list;
    std::shared_ptr<const void> origin; // the value list this was made from, for identity only
};

// The edited notes of a sequence. Reads like a const list; changes go through edit(), which gives the
// caller a note of its own: a note (or run) still shared with a snapshot, step or state is copied
// first. Copies of the list are taken with share(), after which everything counts as shared again.
class LiveNoteList
{
public:
    std::size_t size() const noexcept { return list.size(); }
    bool empty() const noexcept { return list.empty(); }
    const NoteData& operator[] (std::size_t i) const noexcept { return list[i]; }
    const NoteData& back() const noexcept { return list.back(); }
    SharedNoteList::const_iterator begin() const noexcept { return list.begin(); }
    SharedNoteList::const_iterator end() const noexcept { return list.end(); }
    const SharedNoteList& view() const noexcept { return list; }
    operator std::vector<NoteData>() const { return list.values(); }

    // The place of the note with the id, -1 when none has it.
    std::ptrdiff_t indexOf (int id) const noexcept;

    // A list sharing every note; the next edit of any note copies that note (and its run's pointers).
    SharedNoteList share();
    // The note at i, owned by this list alone from now until the next share().
    NoteData& edit (std::size_t i);

    void push_back (NoteData note);  // the note becomes this list's own
    void push_back (NotePtr shared); // stays shared
    void erase (std::size_t i);
    template <typename Pred> std::size_t erase_if (Pred&& pred); // pred (const NoteData&)
    void clear() noexcept;
    void assign (SharedNoteList shared);               // every note stays shared
    void assign (const std::vector<NoteData>& values); // new notes of this list's own

private:
    struct Owned
    {
        bool run = false;        // the run's pointer list is this list's alone
        std::vector<bool> notes; // per note of an owned run: the note is this list's alone
    };

    SharedNoteList::Run& ownRun (std::size_t r);
    void locate (std::size_t i, std::size_t& r, std::size_t& offset) const noexcept;

    SharedNoteList list;
    std::vector<Owned> owned; // parallel to the runs
};

template <typename Pred> std::size_t LiveNoteList::erase_if (Pred&& pred)
{
    std::size_t removed = 0;
    for (std::size_t r = 0; r < list.runs.size(); ++r)
    {
        const auto& run = *list.runs[r];
        bool any = false;
        for (const auto& p : run.notes)
            if (pred (static_cast<const NoteData&> (*p)))
            {
                any = true;
                break;
            }
        if (!any)
            continue;
        auto& mine = ownRun (r);
        auto& flags = owned[r].notes;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < mine.notes.size(); ++i)
        {
            if (pred (static_cast<const NoteData&> (*mine.notes[i])))
                continue;
            mine.notes[kept] = std::move (mine.notes[i]);
            mine.ids[kept] = mine.ids[i];
            flags[kept] = flags[i];
            ++kept;
        }
        removed += mine.notes.size() - kept;
        mine.notes.resize (kept);
        mine.ids.resize (kept);
        flags.resize (kept);
    }
    if (removed > 0)
    {
        // Empty runs go; the rest keep their sharing.
        std::size_t w = 0;
        for (std::size_t r = 0; r < list.runs.size(); ++r)
        {
            if (list.runs[r]->notes.empty())
                continue;
            if (w != r)
            {
                list.runs[w] = std::move (list.runs[r]);
                owned[w] = std::move (owned[r]);
            }
            ++w;
        }
        list.runs.resize (w);
        owned.resize (w);
        list.recount();
    }
    return removed;
}
