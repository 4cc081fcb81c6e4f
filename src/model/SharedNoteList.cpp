/*
 * Keeps notes in reference-counted runs of up to kRun pointers, so copying a list or editing one
 * note leaves the rest shared. The vectors runs and ends and the total count form one index:
 * ends[r] is the running total of notes through run r, and positions are found by binary search in
 * it, so a change to runs must bring the other two along. The live list adds a parallel owned
 * entry per run; an edit first copies the run, then the note, and share() drops that ownership
 * before the list is handed out.
 */
#include "model/SharedNoteList.h"

#include <algorithm>
#include <functional>

namespace
{
    template <typename T> std::size_t vectorBytes (const std::vector<T>& v) noexcept
    {
        return v.capacity() * sizeof (T);
    }

    // Counts the array of LFO records plus the four point lists that each record holds on the
    // heap.
    template <typename Lfo> std::size_t lfoBytes (const std::vector<Lfo>& lfos) noexcept
    {
        std::size_t bytes = vectorBytes (lfos);
        for (const auto& l : lfos)
            bytes += vectorBytes (l.shapePoints) + vectorBytes (l.depthPoints) + vectorBytes (l.speedPoints) +
                     vectorBytes (l.generatedPoints);
        return bytes;
    }
} // namespace

// Leaves out sizeof (NoteData) itself, which countBytes adds where it counts the note.
std::size_t noteHeapBytes (const NoteData& n) noexcept
{
    const auto& c = n.chop;
    return vectorBytes (n.pitchPoints) + vectorBytes (n.pressurePoints) + vectorBytes (n.slidePoints) +
           vectorBytes (n.panPoints) + vectorBytes (n.exprGradientStops) + vectorBytes (n.colourStops) +
           lfoBytes (n.pitchLfos) + lfoBytes (n.exprLfos) + vectorBytes (c.speedPoints) +
           vectorBytes (c.velocityPoints) + vectorBytes (c.gapPoints) + vectorBytes (c.cutPositions) +
           vectorBytes (c.sliceRanges);
}

// ---- SharedNoteList ----

void SharedNoteList::const_iterator::seek (std::size_t i) noexcept
{
    // With ends {64, 128, 130}, i = 64 finds 128 as the first end above it, so run = 1 and offset
    // = 64 - 64 = 0. An index at or past the last end gives run = ends.size() with offset 0, the
    // same state operator++ reaches when it steps off the last note.
    index = i;
    const auto& ends = list->ends;
    const auto at = std::upper_bound (ends.begin(), ends.end(), i);
    run = (std::size_t)(at - ends.begin());
    offset = run == 0 ? i : i - ends[run - 1];
    if (run >= ends.size())
        offset = 0;
}

// Count grows first because the new entry in ends is the total including this run.
void SharedNoteList::appendRun (std::shared_ptr<Run> run)
{
    count += run->notes.size();
    runs.push_back (std::move (run));
    ends.push_back (count);
}

// Rebuilds ends and count from the runs after notes or whole runs were removed.
void SharedNoteList::recount() noexcept
{
    ends.resize (runs.size());
    count = 0;
    for (std::size_t r = 0; r < runs.size(); ++r)
        ends[r] = count += runs[r]->notes.size();
}

namespace
{
    // Cuts n notes into runs of kRun and hands each finished run to add; for n = 130 the runs hold
    // 64, 64 and 2 notes. Each id is read from the pointer just stored, so make must not return
    // null. With n = 0 nothing is added.
    template <typename MakePtr>
    void buildRuns (std::size_t n, MakePtr&& make, const std::function<void (std::shared_ptr<SharedNoteList::Run>)>& add)
    {
        for (std::size_t first = 0; first < n; first += SharedNoteList::kRun)
        {
            auto run = std::make_shared<SharedNoteList::Run>();
            const std::size_t last = std::min (n, first + SharedNoteList::kRun);
            run->notes.reserve (last - first);
            run->ids.reserve (last - first);
            for (std::size_t i = first; i < last; ++i)
            {
                run->notes.push_back (make (i));
                run->ids.push_back (run->notes.back()->id);
            }
            add (std::move (run));
        }
    }
} // namespace

SharedNoteList::SharedNoteList (const std::vector<NotePtr>& shared)
{
    buildRuns (shared.size(), [&] (std::size_t i) { return shared[i]; },
               [this] (std::shared_ptr<Run> r) { appendRun (std::move (r)); });
}

SharedNoteList::SharedNoteList (const std::vector<NoteData>& values)
{
    buildRuns (values.size(), [&] (std::size_t i) { return NotePtr (std::make_shared<NoteData> (values[i])); },
               [this] (std::shared_ptr<Run> r) { appendRun (std::move (r)); });
}

SharedNoteList::SharedNoteList (const std::shared_ptr<const std::vector<NoteData>>& values)
{
    if (!values)
        return;
    // The aliasing constructor of shared_ptr points at one element but shares ownership of the
    // whole vector, so a single surviving note keeps all the values alive.
    buildRuns (values->size(), [&] (std::size_t i) { return NotePtr (values, &(*values)[i]); },
               [this] (std::shared_ptr<Run> r) { appendRun (std::move (r)); });
}

const NotePtr& SharedNoteList::pointerAt (std::size_t i) const noexcept
{
    // The index must be below count: at or above it the search yields r = runs.size(), and runs[r]
    // would read past the end.
    const auto at = std::upper_bound (ends.begin(), ends.end(), i);
    const std::size_t r = (std::size_t)(at - ends.begin());
    return runs[r]->notes[r == 0 ? i : i - ends[r - 1]];
}

std::vector<NoteData> SharedNoteList::values() const
{
    std::vector<NoteData> out;
    out.reserve (count);
    for (const auto& run : runs)
        for (const auto& p : run->notes)
            out.push_back (*p);
    return out;
}

bool operator== (const SharedNoteList& a, const SharedNoteList& b) noexcept
{
    if (a.count != b.count)
        return false;
    auto i = a.begin();
    // The equal counts checked above let j's end stop both iterators. Run boundaries may differ
    // between the lists, as each iterator tracks its own run.
    for (auto j = b.begin(); j != b.end(); ++i, ++j)
        if (i.shared() != j.shared() && !(*i == *j))
            return false;
    return true;
}

bool operator== (const SharedNoteList& a, const std::vector<NoteData>& b) noexcept
{
    if (a.count != b.size())
        return false;
    std::size_t k = 0;
    for (const auto& n : a)
        if (!(n == b[k++]))
            return false;
    return true;
}

std::size_t SharedNoteList::countBytes (std::unordered_set<const void*>& counted) const
{
    std::size_t bytes = runs.capacity() * sizeof (RunPtr) + ends.capacity() * sizeof (std::size_t);
    for (const auto& run : runs)
    {
        // A run already in the set was counted together with its notes, so the whole run is
        // skipped. A new run may still hold notes counted through another run, which the insert
        // per note below catches.
        if (!counted.insert (run.get()).second)
            continue;
        bytes += sizeof (Run) + 16 + run->notes.capacity() * sizeof (NotePtr) + run->ids.capacity() * sizeof (int);
        for (const auto& p : run->notes)
            if (counted.insert (p.get()).second)
                bytes += sizeof (NoteData) + 16 /* control block */ + noteHeapBytes (*p);
    }
    return bytes;
}

// ---- StateNotes ----

StateNotes::StateNotes (const std::shared_ptr<const std::vector<NoteData>>& values)
{
    if (!values)
        return;
    list = std::make_shared<const SharedNoteList> (values);
    origin = values;
}

// ---- LiveNoteList ----

void LiveNoteList::locate (std::size_t i, std::size_t& r, std::size_t& offset) const noexcept
{
    // Same search as in pointerAt, but the run and the offset are returned apart, since the
    // callers also need them to index owned.
    const auto at = std::upper_bound (list.ends.begin(), list.ends.end(), i);
    r = (std::size_t)(at - list.ends.begin());
    offset = r == 0 ? i : i - list.ends[r - 1];
}

std::ptrdiff_t LiveNoteList::indexOf (int id) const noexcept
{
    std::size_t first = 0;
    for (std::size_t r = 0; r < list.runs.size(); ++r)
    {
        const auto& run = *list.runs[r];
        // A run of this list's own may hold notes whose id an edit changed; shared runs never change.
        if (owned[r].run)
        {
            for (std::size_t k = 0; k < run.notes.size(); ++k)
                if (run.notes[k]->id == id)
                    return (std::ptrdiff_t)(first + k);
        }
        else
        {
            for (std::size_t k = 0; k < run.ids.size(); ++k)
                if (run.ids[k] == id)
                    return (std::ptrdiff_t)(first + k);
        }
        // first is the list position where the next run starts, so first + k is the position in
        // the whole list. When several notes carry the id, the first one is returned.
        first += run.notes.size();
    }
    return -1;
}

SharedNoteList::Run& LiveNoteList::ownRun (std::size_t r)
{
    auto& o = owned[r];
    if (!o.run)
    {
        // Copies the pointers and ids, not the notes: the other holders keep the old run, and this
        // list's slot now points to the copy.
        list.runs[r] = std::make_shared<SharedNoteList::Run> (*list.runs[r]);
        o.run = true;
        // The flags start as false because the notes behind the copied pointers are still shared;
        // edit() sets one when it copies that note.
        o.notes.assign (list.runs[r]->notes.size(), false);
    }
    // Made by make_shared<Run> (here or when appended) and reachable from nowhere else.
    return const_cast<SharedNoteList::Run&> (*list.runs[r]);
}

SharedNoteList LiveNoteList::share()
{
    for (std::size_t r = 0; r < owned.size(); ++r)
    {
        if (!owned[r].run)
            continue;
        // The run becomes immutable: its ids must match its notes from now on.
        auto& run = const_cast<SharedNoteList::Run&> (*list.runs[r]);
        // edit() returns a reference through which the caller may change the id without touching
        // ids, so the mirror is brought up to date here, before indexOf goes back to trusting it.
        for (std::size_t k = 0; k < run.notes.size(); ++k)
            run.ids[k] = run.notes[k]->id;
        // With the flag cleared, the next change to this run goes through the copy in ownRun, and
        // the returned list keeps its contents.
        owned[r].run = false;
        owned[r].notes.clear();
    }
    return list;
}

NoteData& LiveNoteList::edit (std::size_t i)
{
    std::size_t r, k;
    locate (i, r, k);
    // The run is owned before the note flag is read, because owned[r].notes is empty for a shared
    // run and gets its size in ownRun.
    auto& run = ownRun (r);
    if (!owned[r].notes[k])
    {
        run.notes[k] = std::make_shared<NoteData> (*run.notes[k]);
        owned[r].notes[k] = true;
    }
    return const_cast<NoteData&> (*run.notes[k]);
}

void LiveNoteList::push_back (NoteData note)
{
    push_back (NotePtr (std::make_shared<NoteData> (std::move (note))));
    // The note was made here and has no other holder, so it is marked as owned and a later edit()
    // needs no copy.
    owned.back().notes.back() = true;
}

void LiveNoteList::push_back (NotePtr shared)
{
    // Only the last run is looked at: gaps that erase leaves in earlier runs are not filled, as
    // that would change the order.
    if (list.runs.empty() || list.runs.back()->notes.size() >= SharedNoteList::kRun)
    {
        list.runs.push_back (std::make_shared<SharedNoteList::Run>());
        // The new run starts out empty, so its end equals the current count; the increments at the
        // bottom then raise both by one.
        list.ends.push_back (list.count);
        owned.push_back ({true, {}});
    }
    auto& run = ownRun (list.runs.size() - 1);
    // The id is read before the pointer is moved away on the next line.
    run.ids.push_back (shared->id);
    run.notes.push_back (std::move (shared));
    owned.back().notes.push_back (false);
    ++list.count;
    ++list.ends.back();
}

void LiveNoteList::erase (std::size_t i)
{
    std::size_t r, k;
    locate (i, r, k);
    auto& run = ownRun (r);
    run.notes.erase (run.notes.begin() + (std::ptrdiff_t)k);
    run.ids.erase (run.ids.begin() + (std::ptrdiff_t)k);
    owned[r].notes.erase (owned[r].notes.begin() + (std::ptrdiff_t)k);
    // An empty run is dropped together with its owned entry, which keeps the two vectors parallel
    // and lets back() rely on the last run holding a note.
    if (run.notes.empty())
    {
        list.runs.erase (list.runs.begin() + (std::ptrdiff_t)r);
        owned.erase (owned.begin() + (std::ptrdiff_t)r);
    }
    list.recount();
}

void LiveNoteList::clear() noexcept
{
    list = SharedNoteList();
    owned.clear();
}

void LiveNoteList::assign (SharedNoteList shared)
{
    list = std::move (shared);
    owned.assign (list.runs.size(), Owned{});
}

void LiveNoteList::assign (const std::vector<NoteData>& values)
{
    list = SharedNoteList (values);
    owned.assign (list.runs.size(), Owned{});
    // The notes are new, but their runs are marked shared so that ids stay as read; the first edit
    // of a run copies its pointers once.
}
