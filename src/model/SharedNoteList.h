#pragma once

#include "model/NoteData.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

// Notes shared between the edited list, the undo and redo steps, the stored states and the published
// snapshots. A note behind a NotePtr never changes; an edit replaces the pointer with a changed copy
// of that one note, so copying a list copies pointers and every unchanged note stays shared.
using NotePtr = std::shared_ptr<const NoteData>;

// An immutable list of shared notes that reads like a const std::vector<NoteData>.
class SharedNoteList
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = NoteData;
        using difference_type = std::ptrdiff_t;
        using pointer = const NoteData*;
        using reference = const NoteData&;

        const_iterator() noexcept = default;
        explicit const_iterator (const NotePtr* p) noexcept : at (p) {}

        reference operator*() const noexcept { return **at; }
        pointer operator->() const noexcept { return at->get(); }
        reference operator[] (difference_type n) const noexcept { return *at[n]; }
        const_iterator& operator++() noexcept { ++at; return *this; }
        const_iterator operator++ (int) noexcept { auto t = *this; ++at; return t; }
        const_iterator& operator--() noexcept { --at; return *this; }
        const_iterator operator-- (int) noexcept { auto t = *this; --at; return t; }
        const_iterator& operator+= (difference_type n) noexcept { at += n; return *this; }
        const_iterator& operator-= (difference_type n) noexcept { at -= n; return *this; }
        friend const_iterator operator+ (const_iterator i, difference_type n) noexcept { return i += n; }
        friend const_iterator operator+ (difference_type n, const_iterator i) noexcept { return i += n; }
        friend const_iterator operator- (const_iterator i, difference_type n) noexcept { return i -= n; }
        friend difference_type operator- (const_iterator a, const_iterator b) noexcept { return a.at - b.at; }
        friend bool operator== (const_iterator a, const_iterator b) noexcept { return a.at == b.at; }
        friend auto operator<=> (const_iterator a, const_iterator b) noexcept { return a.at <=> b.at; }

        // The shared pointer behind the note.
        const NotePtr& shared() const noexcept { return *at; }

    private:
        const NotePtr* at = nullptr;
    };

    using iterator = const_iterator;
    using value_type = NoteData;
    using size_type = std::size_t;
    using const_reference = const NoteData&;
    using reference = const NoteData&;

    SharedNoteList() = default;
    // Shares the given notes; none may be null.
    explicit SharedNoteList (std::vector<NotePtr> shared) noexcept : items (std::move (shared)) {}
    // Every value becomes a new shared note.
    explicit SharedNoteList (const std::vector<NoteData>& values);
    // Shares the notes of a value list in place (each pointer keeps the whole list alive): no copy.
    explicit SharedNoteList (const std::shared_ptr<const std::vector<NoteData>>& values);

    std::size_t size() const noexcept { return items.size(); }
    bool empty() const noexcept { return items.empty(); }
    const NoteData& operator[] (std::size_t i) const noexcept { return *items[i]; }
    const NoteData& front() const noexcept { return *items.front(); }
    const NoteData& back() const noexcept { return *items.back(); }
    const_iterator begin() const noexcept { return const_iterator (items.data()); }
    const_iterator end() const noexcept { return const_iterator (items.data() + items.size()); }

    const NotePtr& pointerAt (std::size_t i) const noexcept { return items[i]; }
    const std::vector<NotePtr>& pointers() const noexcept { return items; }

    // A value copy for callers that keep or change the notes.
    std::vector<NoteData> values() const;
    operator std::vector<NoteData>() const { return values(); }

    // Equal notes in the same order (shared notes compare without looking inside).
    friend bool operator== (const SharedNoteList& a, const SharedNoteList& b) noexcept;
    friend bool operator== (const SharedNoteList& a, const std::vector<NoteData>& b) noexcept;

    // Heap bytes of the notes this list holds that are not in `alreadyCounted`, which it adds them to
    // (pass the same set across lists to measure what they hold together); the pointer array is counted.
    template <typename Set> std::size_t countBytes (Set& alreadyCounted) const;

protected:
    std::vector<NotePtr> items;
};

// Heap bytes of one note and its lists (capacities, not sizes).
std::size_t noteHeapBytes (const NoteData& note) noexcept;

template <typename Set> std::size_t SharedNoteList::countBytes (Set& alreadyCounted) const
{
    std::size_t bytes = items.capacity() * sizeof (NotePtr);
    for (const auto& p : items)
        if (alreadyCounted.insert (p.get()).second)
            bytes += sizeof (NoteData) + 16 /* control block */ + noteHeapBytes (*p);
    return bytes;
}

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
// caller a note of its own: a note still shared with a snapshot, step or state is copied first. Copies
// of the list are taken with share(), after which every note counts as shared again.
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

    // A list sharing every note; the next edit of any note copies that note.
    SharedNoteList share();
    // The note at i, owned by this list alone from now until the next share().
    NoteData& edit (std::size_t i);

    void push_back (NoteData note);  // the note becomes this list's own
    void push_back (NotePtr shared); // stays shared
    void erase (std::size_t i);
    template <typename Pred> std::size_t erase_if (Pred&& pred); // pred (const NoteData&)
    void clear() noexcept;
    void assign (SharedNoteList shared);              // every note stays shared
    void assign (const std::vector<NoteData>& values); // new notes of this list's own
    void reserve (std::size_t n);

private:
    struct Items : SharedNoteList
    {
        std::vector<NotePtr>& raw() noexcept { return items; }
    };
    Items list;
    std::vector<bool> owned; // parallel to the list: the note is not shared with anything
};

template <typename Pred> std::size_t LiveNoteList::erase_if (Pred&& pred)
{
    auto& raw = list.raw();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < raw.size(); ++i)
    {
        if (pred (static_cast<const NoteData&> (*raw[i])))
            continue;
        if (kept != i)
        {
            raw[kept] = std::move (raw[i]);
            owned[kept] = owned[i];
        }
        ++kept;
    }
    const std::size_t removed = raw.size() - kept;
    raw.resize (kept);
    owned.resize (kept);
    return removed;
}
