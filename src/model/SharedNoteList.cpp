#include "model/SharedNoteList.h"

namespace
{
    template <typename T> std::size_t vectorBytes (const std::vector<T>& v) noexcept
    {
        return v.capacity() * sizeof (T);
    }

    template <typename Lfo> std::size_t lfoBytes (const std::vector<Lfo>& lfos) noexcept
    {
        std::size_t bytes = vectorBytes (lfos);
        for (const auto& l : lfos)
            bytes += vectorBytes (l.shapePoints) + vectorBytes (l.depthPoints) + vectorBytes (l.speedPoints) +
                     vectorBytes (l.generatedPoints);
        return bytes;
    }
} // namespace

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

SharedNoteList::SharedNoteList (const std::vector<NoteData>& values)
{
    items.reserve (values.size());
    for (const auto& n : values)
        items.push_back (std::make_shared<const NoteData> (n));
}

SharedNoteList::SharedNoteList (const std::shared_ptr<const std::vector<NoteData>>& values)
{
    if (!values)
        return;
    items.reserve (values->size());
    for (const auto& n : *values)
        items.emplace_back (values, &n);
}

std::vector<NoteData> SharedNoteList::values() const
{
    std::vector<NoteData> out;
    out.reserve (items.size());
    for (const auto& p : items)
        out.push_back (*p);
    return out;
}

bool operator== (const SharedNoteList& a, const SharedNoteList& b) noexcept
{
    if (a.items.size() != b.items.size())
        return false;
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (a.items[i] != b.items[i] && !(*a.items[i] == *b.items[i]))
            return false;
    return true;
}

bool operator== (const SharedNoteList& a, const std::vector<NoteData>& b) noexcept
{
    if (a.items.size() != b.size())
        return false;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (!(*a.items[i] == b[i]))
            return false;
    return true;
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

SharedNoteList LiveNoteList::share()
{
    owned.assign (owned.size(), false);
    return list;
}

NoteData& LiveNoteList::edit (std::size_t i)
{
    auto& raw = list.raw();
    if (!owned[i])
    {
        raw[i] = std::make_shared<NoteData> (*raw[i]);
        owned[i] = true;
    }
    // Made by make_shared<NoteData> above (or in push_back) and reachable from nowhere else.
    return const_cast<NoteData&> (*raw[i]);
}

void LiveNoteList::push_back (NoteData note)
{
    list.raw().push_back (std::make_shared<NoteData> (std::move (note)));
    owned.push_back (true);
}

void LiveNoteList::push_back (NotePtr shared)
{
    list.raw().push_back (std::move (shared));
    owned.push_back (false);
}

void LiveNoteList::erase (std::size_t i)
{
    list.raw().erase (list.raw().begin() + static_cast<std::ptrdiff_t> (i));
    owned.erase (owned.begin() + static_cast<std::ptrdiff_t> (i));
}

void LiveNoteList::clear() noexcept
{
    list.raw().clear();
    owned.clear();
}

void LiveNoteList::assign (SharedNoteList shared)
{
    static_cast<SharedNoteList&> (list) = std::move (shared);
    owned.assign (list.size(), false);
}

void LiveNoteList::assign (const std::vector<NoteData>& values)
{
    auto& raw = list.raw();
    raw.clear();
    raw.reserve (values.size());
    for (const auto& n : values)
        raw.push_back (std::make_shared<NoteData> (n));
    owned.assign (raw.size(), true);
}

void LiveNoteList::reserve (std::size_t n)
{
    list.raw().reserve (n);
    owned.reserve (n);
}
