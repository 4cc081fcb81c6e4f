#include "pianoroll/paint/NotesDamage.h"

#include "pianoroll/core/RollSettings.h"
#include "pianoroll/paint/CurveHandles.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/NoteBounds.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/NoteZonePatch.h"
#include "pianoroll/paint/RollPasses.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace quillotone
{

std::uint64_t notesSceneHash (const RollFrame& f) noexcept
{
    Fnv1a h;
    h.add (f.soloCount > 0 ? 1 : 0);
    h.add (f.playing ? 1 : 0);
    h.add ((int) f.state.cleanUi);
    h.add ((int) f.state.pointsHidden);
    h.add (f.state.pitchPointSize);
    h.add (f.state.defaultLineWidthFraction); // the Note Thickness slider redraws the kept layer
    h.add (f.state.currentTool);
    h.add (f.view.edoDivisions);
    if (const auto& band = f.state.pitchColourBand; band.on) // pitch colours span the band
    {
        h.add (band.low);
        h.add (band.high);
    }
    h.add ((int) showPitchPointsSetting());
    if (f.notePass != nullptr)
    {
        h.add (f.notePass->overlays.revision);
        h.add (f.notePass->midiOutputMode);
    }
    if (f.noteStyle != nullptr)
    {
        h.add (f.noteStyle->noteShading);
        h.add (f.noteStyle->bentNoteShading);
        h.add (f.noteStyle->shadingDepth);
        h.add ((std::uint64_t) f.noteStyle->tint.getARGB());
        h.add ((std::uint64_t) f.noteStyle->highlight.getARGB());
        h.add ((std::uint64_t) f.noteStyle->base.getARGB());
        h.add (f.noteStyle->uiScale);
        h.add ((int) f.noteStyle->scanGhostDimming);
    }
    return h.hash;
}

std::uint64_t notesOwnStateHash (const RollFrame& f) noexcept
{
    const auto& s = f.state;
    Fnv1a h;
    h.add (s.selection.primaryNoteId);
    h.add (s.hoveredPointNote);
    h.add (s.hoveredPointIndex);
    h.add ((int) s.pointDragActive);
    h.add (s.draggedPointIndex);
    h.add (s.endHandleHoverNote);
    h.add (s.endHandlePressedNote);
    h.add (s.selectedLfoNote);
    h.add (s.lfoDragNote);
    if (f.selectedPoints != nullptr)
        for (const auto& [id, index] : *f.selectedPoints)
        {
            h.add (id);
            h.add (index);
        }
    return h.hash;
}

namespace
{
enum : std::uint32_t
{
    selectedFlag = 1u << 0,
    primaryFlag = 1u << 1,
    endHoverFlag = 1u << 2,
    endPressedFlag = 1u << 3,
    lfoSelectedFlag = 1u << 4,
    lfoDraggedFlag = 1u << 5,
    joinableFlag = 1u << 6,
    partnerFlag = 1u << 7,
    pointDraggedFlag = 1u << 8, // (also: the note has a selected point, in the mark's points key)
    hoveredFlag = 1u << 9,
    handlesShownFlag = 1u << 10, // selected while some note is current: its end arrowhead shows
    // The hovered and the dragged point's index (plus one, up to 1022) in the high bits.
    hoveredIndexShift = 12,
    draggedIndexShift = 22,
    indexMask = 0x3FFu,
};

std::uint32_t packedIndex (int index) noexcept { return (std::uint32_t) std::clamp (index + 1, 0, 1022) & indexMask; }

// A sorted set walked alongside ascending ids.
struct SortedIds
{
    std::set<int>::const_iterator it, end;
    explicit SortedIds (const std::set<int>& s) : it (s.begin()), end (s.end()) {}
    bool has (int id) noexcept
    {
        while (it != end && *it < id)
            ++it;
        return it != end && *it == id;
    }
};

// The flags of note `id` from the roll's state.
std::uint32_t flagsOf (int id, bool selected, bool joinable, bool partner, const RollState& s) noexcept
{
    std::uint32_t fl = 0;
    if (selected || id == s.selection.primaryNoteId)
        fl |= selectedFlag | (s.selection.primaryNoteId >= 0 ? handlesShownFlag : 0u);
    if (id == s.selection.primaryNoteId)
    {
        fl |= primaryFlag;
        if (s.pointDragActive)
            fl |= pointDraggedFlag | (packedIndex (s.draggedPointIndex) << draggedIndexShift);
    }
    if (id == s.endHandleHoverNote)
        fl |= endHoverFlag;
    if (id == s.endHandlePressedNote)
        fl |= endPressedFlag;
    if (id == s.selectedLfoNote)
        fl |= lfoSelectedFlag;
    if (id == s.lfoDragNote)
        fl |= lfoDraggedFlag;
    if (id == s.hoveredPointNote)
        fl |= hoveredFlag | (packedIndex (s.hoveredPointIndex) << hoveredIndexShift);
    if (joinable)
        fl |= joinableFlag;
    if (partner)
        fl |= partnerFlag;
    return fl;
}

using PointSet = std::set<std::pair<int, int>>;

// The key of note `id`'s selected points (0: none).
std::uint64_t pointsKeyOf (int id, const PointSet& points) noexcept
{
    auto it = points.lower_bound ({ id, std::numeric_limits<int>::min() });
    if (it == points.end() || it->first != id)
        return 0;
    Fnv1a h;
    for (; it != points.end() && it->first == id; ++it)
        h.add (it->second);
    return h.hash | 1u;
}

const PointSet& pointsOf (const RollFrame& f)
{
    static const PointSet none;
    return f.selectedPoints != nullptr ? *f.selectedPoints : none;
}

NotesDamage::StateSeen stateSeenOf (const RollFrame& f)
{
    const auto& s = f.state;
    NotesDamage::StateSeen seen;
    seen.selected = s.selection.noteIds;
    if (f.notePass != nullptr)
    {
        seen.joinable = f.notePass->joinable.joinableNoteIds;
        seen.partners = f.notePass->joinable.joinPartnerNoteIds;
    }
    seen.points = pointsOf (f);
    seen.primary = s.selection.primaryNoteId;
    seen.hoveredNote = s.hoveredPointNote;
    seen.hoveredIndex = s.hoveredPointIndex;
    seen.draggedIndex = s.draggedPointIndex;
    seen.endHover = s.endHandleHoverNote;
    seen.endPressed = s.endHandlePressedNote;
    seen.lfoSelected = s.selectedLfoNote;
    seen.lfoDragged = s.lfoDragNote;
    seen.pointDrag = s.pointDragActive;
    return seen;
}

// Ids in one of two sorted sets and not the other, added to `out`.
template <typename Set, typename IdOf>
void addDifference (const Set& a, const Set& b, IdOf idOf, std::vector<int>& out)
{
    auto i = a.begin(), j = b.begin();
    while (i != a.end() || j != b.end())
    {
        if (j == b.end() || (i != a.end() && *i < *j))
            out.push_back (idOf (*i++));
        else if (i == a.end() || *j < *i)
            out.push_back (idOf (*j++));
        else
            ++i, ++j;
    }
}

// The notes whose flags or point keys may differ between the state seen and the frame's, when
// the notes themselves are unchanged (so are their join marks, which depend on the notes alone).
std::vector<int> notesWhoseStateMoved (const NotesDamage::StateSeen& was, const NotesDamage::StateSeen& now)
{
    std::vector<int> ids;
    const auto self = [] (int id) { return id; };
    addDifference (was.selected, now.selected, self, ids);
    addDifference (was.joinable, now.joinable, self, ids);
    addDifference (was.partners, now.partners, self, ids);
    addDifference (was.points, now.points, [] (const std::pair<int, int>& p) { return p.first; }, ids);
    const auto pair = [&] (int a, int b, bool changed) {
        if (changed)
            ids.insert (ids.end(), { a, b });
    };
    pair (was.primary, now.primary, was.primary != now.primary || was.pointDrag != now.pointDrag || was.draggedIndex != now.draggedIndex);
    pair (was.hoveredNote, now.hoveredNote, was.hoveredNote != now.hoveredNote || was.hoveredIndex != now.hoveredIndex);
    pair (was.endHover, now.endHover, was.endHover != now.endHover);
    pair (was.endPressed, now.endPressed, was.endPressed != now.endPressed);
    pair (was.lfoSelected, now.lfoSelected, was.lfoSelected != now.lfoSelected);
    pair (was.lfoDragged, now.lfoDragged, was.lfoDragged != now.lfoDragged);
    // Every selected note shows its end arrowhead only while some note is current.
    if ((was.primary >= 0) != (now.primary >= 0))
    {
        ids.insert (ids.end(), was.selected.begin(), was.selected.end());
        ids.insert (ids.end(), now.selected.begin(), now.selected.end());
    }
    std::sort (ids.begin(), ids.end());
    ids.erase (std::unique (ids.begin(), ids.end()), ids.end());
    ids.erase (std::remove (ids.begin(), ids.end(), -1), ids.end());
    return ids;
}

// The notes by ascending id, each with the state its paint reads besides its data.
struct OwnState
{
    const NoteData* note;
    std::uint32_t flags;
    std::uint64_t points; // the note's selected pitch points (0: none)
};

std::vector<OwnState> notesWithState (const RollFrame& f)
{
    std::vector<OwnState> out;
    out.reserve (f.model.localNotes.size());
    for (const auto& n : f.model.localNotes)
        out.push_back ({ &n, 0u, 0u });
    std::sort (out.begin(), out.end(), [] (const OwnState& a, const OwnState& b) { return a.note->id < b.note->id; });

    const auto& s = f.state;
    static const std::set<int> none;
    const auto* join = f.notePass != nullptr ? &f.notePass->joinable : nullptr;
    SortedIds selected (s.selection.noteIds), joinable (join != nullptr ? join->joinableNoteIds : none),
        partner (join != nullptr ? join->joinPartnerNoteIds : none);
    const auto& points = pointsOf (f);
    auto point = points.begin();
    for (auto& o : out)
    {
        const int id = o.note->id;
        while (point != points.end() && point->first < id)
            ++point;
        if (point != points.end() && point->first == id)
        {
            Fnv1a h;
            for (; point != points.end() && point->first == id; ++point)
                h.add (point->second);
            o.points = h.hash | 1u;
        }
        o.flags = flagsOf (id, selected.has (id), joinable.has (id), partner.has (id), s);
    }
    return out;
}

// Where a note paints: its own box; a selected, hovered or handled note, or one with selected
// points, also draws curve handles (which may reach past the note's ends) and the end arrowhead.
juce::Rectangle<int> damageBox (const RollView& v, const NoteData& n, std::uint32_t flags, std::uint64_t points,
                                const juce::Rectangle<int>* measured = nullptr)
{
    auto box = measured != nullptr ? *measured : notePaintBounds (v, n);
    if (points == 0 && (flags & (selectedFlag | hoveredFlag | endHoverFlag | endPressedFlag | lfoSelectedFlag | lfoDraggedFlag)) == 0)
        return box;
    EndHandle handle;
    if (endHandleFor (v, n, true, handle))
        box = box.getUnion (handle.hitArea.expanded (4.0f).getSmallestIntegerContainer());
    // The handles' ends, placed as the painter places them.
    const float x = v.beatToX (n.startBeat), w = v.getPixelsPerBeat() * (float) n.lengthBeats, rowH = v.getRowHeight();
    const double exact = n.exactPitch();
    const float centreY = v.pitchToY (exact) + rowH / 2.0f;
    juce::Rectangle<float> reach;
    for (const auto& p : n.pitchPoints)
    {
        const juce::Point<float> at (x + w * (float) p.time, centreY + v.pitchSpanToPixels (exact, p.value));
        for (const auto& [hx, hy] : { std::pair (p.handleInX, p.handleInY), std::pair (p.handleOutX, p.handleOutY) })
        {
            const juce::Point<float> end (at.x + w * (float) hx, at.y - rowH * (float) hy);
            if (std::isfinite (end.x) && std::isfinite (end.y))
                reach = reach.isEmpty() ? juce::Rectangle<float> (at, end) : reach.getUnion (juce::Rectangle<float> (at, end));
        }
    }
    if (!reach.isEmpty())
        box = box.getUnion (reach.getIntersection ({ -1.0e6f, -1.0e6f, 2.0e6f, 2.0e6f }).getSmallestIntegerContainer());
    return box.expanded (24);
}

juce::Rectangle<int> layerArea (const RollFrame& f) { return notesClipRect (f); }

// The rectangles a repair paints: the region's boxes, those that meet or touch merged into one
// rectangle around them. Each is painted in its own run of the drawing order, and a note that
// meets several is drawn in each, so a few boxes that overlap (a note's old and new place, the
// old and new selection side by side) are one run, not the many pieces their union cuts into.
std::vector<juce::Rectangle<int>> paintedPieces (const juce::RectangleList<int>& region)
{
    std::vector<juce::Rectangle<int>> out;
    for (const auto& r : region)
        if (!r.isEmpty())
            out.push_back (r);
    for (bool merged = true; merged;)
    {
        merged = false;
        for (size_t i = 0; i < out.size() && !merged; ++i)
            for (size_t j = i + 1; j < out.size(); ++j)
                if (out[i].expanded (1).intersects (out[j]))
                {
                    out[i] = out[i].getUnion (out[j]);
                    out.erase (out.begin() + (std::ptrdiff_t) j);
                    merged = true;
                    break;
                }
    }
    return out;
}

bool placedAt (const NotesDamage& d, const RollView& v) noexcept
{
    return d.scrollX == v.scrollX && d.scrollY == v.scrollY && d.pixelsPerBeat == v.getPixelsPerBeat() && d.rowHeight == v.getRowHeight();
}

void notePlacement (NotesDamage& d, const RollView& v) noexcept
{
    d.scrollX = v.scrollX;
    d.scrollY = v.scrollY;
    d.pixelsPerBeat = v.getPixelsPerBeat();
    d.rowHeight = v.getRowHeight();
}
} // namespace

juce::Rectangle<int> selectedNotePaintBox (const RollView& v, const NoteData& n)
{
    return damageBox (v, n, selectedFlag | handlesShownFlag, 1);
}

void markPaintedNotes (NotesCache& c, const RollFrame& f, const std::vector<juce::Rectangle<int>>* boxes, bool joinsCurrent)
{
    auto& d = c.damage;
    if (f.notePass != nullptr && !joinsCurrent)
        updateJoinableNotePairs (f.notePass->joinable, f.model.localNotes);
    const auto now = notesWithState (f);
    const auto& notes = f.model.localNotes;
    if (boxes != nullptr && boxes->size() != notes.size())
        boxes = nullptr;
    const auto boxOf = [&] (const OwnState& o) {
        const juce::Rectangle<int>* measured = nullptr;
        if (boxes != nullptr)
        {
            const auto& b = (*boxes)[(size_t) (o.note - notes.data())];
            measured = b.isEmpty() ? nullptr : &b;
        }
        return damageBox (f.view, *o.note, o.flags, o.points, measured);
    };
    // The same notes as the marks hold (by id): each mark is brought up to date where it lies,
    // its note copied over the old one's storage.
    bool sameIds = d.marks.size() == now.size();
    if (sameIds)
    {
        auto m = d.marks.begin();
        for (const auto& o : now)
            if ((m++)->first != o.note->id)
            {
                sameIds = false;
                break;
            }
    }
    if (sameIds)
    {
        auto m = d.marks.begin();
        for (const auto& o : now)
        {
            auto& mark = (m++)->second;
            mark.flags = o.flags;
            mark.points = o.points;
            mark.box = boxOf (o);
            mark.note = *o.note;
        }
    }
    else
    {
        d.marks.clear();
        auto hint = d.marks.end();
        for (const auto& o : now)
            hint = std::next (d.marks.emplace_hint (hint, o.note->id, NotesDamage::Mark { o.flags, o.points, boxOf (o), *o.note }));
    }
    d.toCompose.clear();
    d.sceneKey = notesSceneHash (f);
    d.notesVersion = f.model.seenSequenceVersion;
    d.notesCopies = f.model.copies;
    d.seen = stateSeenOf (f);
    d.frameKey = c.frameKey;
    d.scale = c.scale;
    notePlacement (d, f.view);
    d.valid = true;
}

bool repaintChangedNotes (NotesCache& c, const RollFrame& f)
{
    auto& d = c.damage;
    const auto& v = f.view;
    if (!d.valid || !c.pendingTiles.empty() || d.frameKey != c.frameKey || d.scale != c.scale || !c.image.isValid())
        return false;
    // One channel's shared bend ties every note's marks to the others.
    if (f.notePass != nullptr && f.notePass->midiOutputMode == 1)
        return false;
    if (notesSceneHash (f) != d.sceneKey)
        return false;
    // The image is exact at the current view (no tiles pending): the old boxes move with it.
    if (!placedAt (d, v))
    {
        for (auto& [id, m] : d.marks)
            m.box = damageBox (v, m.note, m.flags, m.points);
        notePlacement (d, v);
    }
    // Old and new marks compared: what was added, removed or changed. The marks are brought up to
    // date on the way; a refusal below leaves them for the whole paint to record.
    const bool sameNotes = d.notesVersion == f.model.seenSequenceVersion && d.notesCopies == f.model.copies;
    const auto area = layerArea (f);
    juce::RectangleList<int> region;
    int changed = 0;
    bool wholeNeeded = false;
    std::vector<int> restated; // notes whose state changed over the same notes
    const auto touch = [&] (juce::Rectangle<int> box) { region.addWithoutMerging (box.getIntersection (area)); };
    const auto noteChanged = [&] {
        if (++changed > d.maxChangedNotes)
            wholeNeeded = true;
    };
    if (sameNotes)
    {
        // The same notes (and so the same join marks): only the notes the state names, as it was
        // and as it is, can look different.
        auto seenNow = stateSeenOf (f);
        const auto& points = pointsOf (f);
        for (const int id : notesWhoseStateMoved (d.seen, seenNow))
        {
            const auto it = d.marks.find (id);
            if (it == d.marks.end())
                continue;
            auto& m = it->second;
            const auto flags = flagsOf (id, seenNow.selected.count (id) > 0, seenNow.joinable.count (id) > 0,
                                        seenNow.partners.count (id) > 0, f.state);
            const auto key = pointsKeyOf (id, points);
            if (m.flags == flags && m.points == key)
                continue;
            noteChanged();
            if (wholeNeeded)
                break;
            touch (m.box);
            restated.push_back (id);
            m.flags = flags;
            m.points = key;
            m.box = damageBox (v, m.note, flags, key);
            touch (m.box);
        }
        d.seen = std::move (seenNow);
    }
    else
    {
        ++d.wholeComparisons;
        if (f.notePass != nullptr)
            updateJoinableNotePairs (f.notePass->joinable, f.model.localNotes);
        const auto now = notesWithState (f);
        // Old and new marks walked together by id.
        auto it = d.marks.begin();
        size_t k = 0;
        while (!wholeNeeded && (it != d.marks.end() || k < now.size()))
        {
            const bool oldOnly = k >= now.size() || (it != d.marks.end() && it->first < now[k].note->id);
            if (oldOnly)
            {
                noteChanged();
                touch (it->second.box);
                it = d.marks.erase (it);
                continue;
            }
            const auto& n = *now[k].note;
            const auto flags = now[k].flags;
            const auto points = now[k].points;
            ++k;
            if (it == d.marks.end() || n.id < it->first)
            {
                noteChanged();
                const auto box = damageBox (v, n, flags, points);
                touch (box);
                d.marks.emplace_hint (it, n.id, NotesDamage::Mark { flags, points, box, n });
                continue;
            }
            auto& m = it->second;
            if (m.flags != flags || m.points != points || !(m.note == n))
            {
                noteChanged();
                touch (m.box);
                m.flags = flags;
                m.points = points;
                m.note = n;
                m.box = damageBox (v, n, flags, points);
                touch (m.box);
            }
            ++it;
        }
        d.seen = stateSeenOf (f);
    }
    if (wholeNeeded)
    {
        d.valid = false; // the marks are half updated: the whole paint records them again
        return false;
    }
    d.notesVersion = f.model.seenSequenceVersion;
    d.notesCopies = f.model.copies;
    const auto pieces = paintedPieces (region);
    std::int64_t painted = 0;
    for (const auto& r : pieces)
        painted += (std::int64_t) r.getWidth() * r.getHeight();
    if ((double) painted > d.maxAreaShare * (double) area.getWidth() * (double) area.getHeight())
        return false; // the marks are current; the whole paint records them again anyway

    // Each rectangle cleared and painted again with every note that meets it, in drawing order.
    RollFrame clipFrame = f;
    clipFrame.repaintOfLayer = true; // the join marks are current already
    d.lastRegion.clear();
    for (const auto& r : pieces)
    {
        if (r.isEmpty())
            continue;
        c.image.clear ((r.toFloat() * c.scale).getSmallestIntegerContainer().getIntersection (c.image.getBounds()));
        HitZones unused;
        {
            juce::Graphics ig (c.image);
            ig.addTransform (juce::AffineTransform::scale (c.scale));
            ig.reduceClipRegion (r);
            paintNotesDirect (ig, clipFrame, unused);
        }
        d.toCompose.push_back (r);
        d.lastRegion.push_back (r);
    }
    // Over the same notes the zones of the notes whose state changed move within the list (the
    // image and its zones are exact at this view); indices into the notes move with an insertion
    // or removal, so then the zones are recorded afresh.
    const bool zonesHere = c.zonesExact && c.zonesKey == c.key && c.zonesAt == c.placement;
    if (sameNotes && zonesHere && patchNoteZonesOfNotes (c.zones, f, restated))
        ++c.zonePatches;
    else
    {
        HitZones zones;
        recordNoteZones (f, zones);
        c.zones = zones.all();
    }
    ++d.repaints;
    return true;
}

} // namespace quillotone
