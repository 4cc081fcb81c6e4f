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
        const float x = v.beatToX (n.startBeat), w = (float) n.lengthBeats * ppb;
        if (x + w < left || x > right || x + w < (float) clip.getX() || x > (float) clip.getRight())
            return false;
        if (n.pitchPoints.empty() && n.pitchLfos.empty())
        {
            const float y = v.pitchToY (n.exactPitch());
            if (y + 8.0f * rowH < (float) clip.getY() || y - 8.0f * rowH > (float) clip.getBottom())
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
    return patchNoteZonesAfterTimeScroll (zones, zones, f, fromScrollX);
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
    std::vector<std::uint32_t> kept;
    kept.reserve (listed.size());
    for (const auto i : listed)
    {
        seen[i] = 1;
        if (member (notes[i]))
            kept.push_back (i);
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
    std::vector<std::uint32_t> merged;
    merged.reserve (kept.size() + entering.size());
    std::merge (kept.begin(), kept.end(), entering.begin(), entering.end(), std::back_inserter (merged), order);
    writeZones (out, f, merged);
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
