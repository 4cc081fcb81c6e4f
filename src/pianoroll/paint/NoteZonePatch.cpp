#include "pianoroll/paint/NoteZonePatch.h"

#include "pianoroll/paint/DrawOrder.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/NotesDamage.h"
#include "pianoroll/paint/RollFrame.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quillotone
{
namespace
{
// The list as a whole record leaves it: three zones a note (body, left edge, right edge), then
// end handles only. The notes' indexes in list order, or false.
bool listedNotes (const std::vector<HitZone>& zones, std::size_t noteCount, std::vector<std::uint32_t>& out)
{
    out.clear();
    std::size_t i = 0;
    for (; i + 2 < zones.size() && zones[i].region == HitRegion::noteBody; i += 3)
    {
        const int index = zones[i].index;
        if (index < 0 || (std::size_t) index >= noteCount || zones[i + 1].region != HitRegion::noteLeftEdge
            || zones[i + 2].region != HitRegion::noteRightEdge || zones[i + 1].index != index || zones[i + 2].index != index)
            return false;
        out.push_back ((std::uint32_t) index);
    }
    for (; i < zones.size(); ++i)
        if (zones[i].region != HitRegion::noteEndHandle)
            return false;
    return true;
}

// Where a whole record places a note: its draw group (unselected, selected, then soloed ones of
// each while notes are soloed), then the painter's order, then its place in the list.
struct ZoneOrder
{
    const RollFrame& f;
    int group (const NoteData& n) const { return (f.soloCount > 0 && n.solo ? 2 : 0) + (f.state.selection.isSelected (n.id) ? 1 : 0); }
    bool operator() (std::uint32_t a, std::uint32_t b) const
    {
        const auto& notes = f.model.localNotes;
        const auto& x = notes[a];
        const auto& y = notes[b];
        if (const int order = compareZoneOrder ({ group (x), x.startBeat, x.noteNumber, x.lengthBeats },
                                                { group (y), y.startBeat, y.noteNumber, y.lengthBeats }))
            return order < 0;
        return a < b;
    }
};

// Whether a whole record lists the note at this view (the gathering's own test).
struct ZoneMembership
{
    const RollView& v;
    float left, right, ppb, rowH;
    juce::Rectangle<int> clip;

    explicit ZoneMembership (const RollFrame& f)
        : v (f.view), ppb (f.view.getPixelsPerBeat()), rowH (f.view.getRowHeight()), clip (notesClipRect (f).expanded (24))
    {
        const auto area = v.getNoteArea();
        left = area[0];
        right = area[0] + area[2];
    }
    bool operator() (const NoteData& n) const
    {
        const float x = v.beatToX (n.startBeat);
        return (*this) (n, x, [&] { return v.pitchToY (n.exactPitch()); });
    }
    // With the note's x at this view, and its y (the view's pitchToY) when asked.
    template <typename RowY>
    bool operator() (const NoteData& n, float x, RowY&& y) const
    {
        const float w = (float) n.lengthBeats * ppb;
        if (x + w < left || x > right || x + w < (float) clip.getX() || x > (float) clip.getRight())
            return false;
        if (n.pitchPoints.empty() && n.pitchLfos.empty())
        {
            const float top = y();
            if (top + 8.0f * rowH < (float) clip.getY() || top - 8.0f * rowH > (float) clip.getBottom())
                return false;
        }
        return true;
    }
};

// The zones of these notes, in this order, and the end handles, as a whole record writes them.
void writeZones (std::vector<HitZone>& zones, const RollFrame& f, const std::vector<std::uint32_t>& order)
{
    VisibleNotes visible;
    visible.unselected.reserve (order.size());
    for (const auto i : order)
        visible.unselected.push_back (&f.model.localNotes[i]);
    HitZones out;
    addNoteBodyZones (f, visible, out);
    addEndHandleZones (f, out);
    zones = out.all();
}
} // namespace

void selectedNoteIndexes (const RollFrame& f, std::vector<std::uint32_t>& out)
{
    out.clear();
    const auto& selection = f.state.selection;
    const auto& index = f.model.timeIndex();
    if (selection.primaryNoteId >= 0)
        index.appendIndexesOf (selection.primaryNoteId, out);
    for (const int id : selection.noteIds)
        index.appendIndexesOf (id, out);
    std::sort (out.begin(), out.end());
    out.erase (std::unique (out.begin(), out.end()), out.end());
}

bool patchNoteZonesAfterTimeScroll (std::vector<HitZone>& zones, const RollFrame& f, float fromScrollX)
{
    std::vector<HitZone> patched;
    if (!patchNoteZonesAfterTimeScroll (zones, patched, f, fromScrollX))
        return false;
    zones.swap (patched);
    return true;
}

bool patchNoteZonesAfterTimeScroll (const std::vector<HitZone>& zones, std::vector<HitZone>& out, const RollFrame& f, float fromScrollX)
{
    const auto& notes = f.model.localNotes;
    const auto& v = f.view;
    const float ppb = v.getPixelsPerBeat();
    std::vector<std::uint32_t> listed;
    if (!(ppb > 0.0f) || !listedNotes (zones, notes.size(), listed))
        return false;
    const ZoneMembership member (f);
    std::vector<std::uint8_t> seen (notes.size(), 0);
    // A listed note keeps its row along a scroll in time: its y is read from its body zone (a move
    // along time carries zones by x alone, so y stays exact) and its zones are written from it as a
    // whole record writes them.
    struct Kept
    {
        std::uint32_t index;
        int id;
        float x, w;
        std::size_t at; // its body zone in `zones`
    };
    std::vector<Kept> kept;
    kept.reserve (listed.size());
    for (std::size_t k = 0; k < listed.size(); ++k)
    {
        const auto i = listed[k];
        seen[i] = 1;
        const auto& n = notes[i];
        const float x = v.beatToX (n.startBeat);
        const auto& body = zones[k * 3].rect;
        // What the zones are written from is read here, so the note is visited once.
        if (member (n, x, [&] { return body.getY(); }))
            kept.push_back ({ i, n.id, x, std::max (1.0f, (float) n.lengthBeats * ppb), k * 3 });
    }
    // A note listed now and not before meets what came into the note area: the strip between an
    // old edge and the new one, a few pixels to spare either side.
    const float shift = (fromScrollX - v.scrollX) * ppb;
    const float left = member.left, right = member.right;
    std::vector<std::uint32_t> entering, near;
    const auto collect = [&] (float from, float to) {
        notesNear (f, from, to, near);
        for (const auto i : near)
            if (seen[i] == 0 && member (notes[i]))
            {
                seen[i] = 1;
                entering.push_back (i);
            }
    };
    constexpr float spare = 8.0f;
    if (shift > 0.0f)
        collect (left - spare, std::min (right, left + shift) + spare);
    else if (shift < 0.0f)
        collect (std::max (left, right + shift) - spare, right + spare);
    const ZoneOrder order { f };
    std::sort (entering.begin(), entering.end(), order);
    HitZones fresh;
    {
        VisibleNotes visible;
        for (const auto i : entering)
            visible.unselected.push_back (&notes[i]);
        addNoteBodyZones (f, visible, fresh);
    }
    HitZones handles;
    addEndHandleZones (f, handles);

    out.clear();
    out.reserve ((kept.size() + entering.size()) * 3 + handles.all().size());
    const float rowH = v.getRowHeight();
    const auto keep = [&] (const Kept& k) {
        const float w = k.w;
        const juce::Rectangle<float> body (k.x, zones[k.at].rect.getY(), w, rowH);
        const int index = (int) k.index, id = k.id;
        out.push_back ({ body, HitRegion::noteBody, index, id });
        out.push_back ({ body.withWidth (std::min (6.0f, w * 0.25f)), HitRegion::noteLeftEdge, index, id });
        out.push_back ({ body.withLeft (k.x + w - std::min (6.0f, w * 0.25f)), HitRegion::noteRightEdge, index, id });
    };
    // In the whole record's order: the two lists merged as std::merge merges them.
    std::size_t a = 0, b = 0;
    const auto& entered = fresh.all();
    while (a < kept.size() || b < entering.size())
    {
        if (b < entering.size() && (a == kept.size() || order (entering[b], kept[a].index)))
        {
            out.insert (out.end(), entered.begin() + (std::ptrdiff_t) (b * 3), entered.begin() + (std::ptrdiff_t) (b * 3 + 3));
            ++b;
        }
        else
            keep (kept[a++]);
    }
    out.insert (out.end(), handles.all().begin(), handles.all().end());
    return true;
}

bool patchNoteZonesOfNotes (std::vector<HitZone>& zones, const RollFrame& f, const std::vector<int>& noteIds)
{
    const auto& notes = f.model.localNotes;
    std::vector<std::uint32_t> listed;
    if (!listedNotes (zones, notes.size(), listed))
        return false;
    // The named notes leave the list and come back where the order now puts them; the others keep
    // their order, which nothing but a named note's state could change.
    const auto& index = f.model.timeIndex();
    std::vector<std::uint32_t> named;
    for (const int id : noteIds)
        index.appendIndexesOf (id, named);
    std::sort (named.begin(), named.end());
    named.erase (std::unique (named.begin(), named.end()), named.end());
    const auto isNamed = [&] (std::uint32_t i) { return std::binary_search (named.begin(), named.end(), i); };
    const bool wereListed = std::any_of (listed.begin(), listed.end(), isNamed);
    listed.erase (std::remove_if (listed.begin(), listed.end(), isNamed), listed.end());
    if (wereListed || !named.empty())
    {
        const ZoneMembership member (f);
        std::vector<std::uint32_t> back;
        for (const auto i : named)
            if (member (notes[i]))
                back.push_back (i);
        const ZoneOrder order { f };
        std::sort (back.begin(), back.end(), order);
        std::vector<std::uint32_t> merged;
        merged.reserve (listed.size() + back.size());
        std::merge (listed.begin(), listed.end(), back.begin(), back.end(), std::back_inserter (merged), order);
        listed.swap (merged);
    }
    writeZones (zones, f, listed);
    return true;
}

} // namespace quillotone
