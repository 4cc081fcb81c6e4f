#include "pianoroll/core/RollSettings.h"
#include "pianoroll/paint/DrawOrder.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/RollPasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace quillotone
{

std::uint64_t notesLayerHash (const RollFrame& f) noexcept
{
    Fnv1a h;
    h.add (f.model.seenSequenceVersion);
    h.add ((std::uint64_t) f.model.copies);
    h.add ((std::uint64_t) f.model.localNotes.size());
    h.add (f.state.selection.primaryNoteId);
    for (int id : f.state.selection.noteIds)
        h.add (id);
    h.add (f.soloCount > 0 ? 1 : 0);
    h.add (f.playing ? 1 : 0);
    h.add ((int) f.state.cleanUi);
    h.add ((int) f.state.pointsHidden);
    h.add (f.state.hoveredPointNote);
    h.add (f.state.hoveredPointIndex);
    h.add ((int) f.state.pointDragActive);
    h.add (f.state.draggedPointIndex);
    h.add (f.state.pitchPointSize);
    h.add (f.state.endHandleHoverNote);
    h.add (f.state.endHandlePressedNote);
    h.add (f.state.selectedLfoNote);
    h.add (f.state.lfoDragNote);
    h.add (f.state.currentTool);
    h.add (f.view.edoDivisions);
    if (f.selectedPoints != nullptr)
        for (const auto& [id, index] : *f.selectedPoints)
        {
            h.add (id);
            h.add (index);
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

namespace
{
// What a moved image cannot follow: the note area's frame, the row mapping and the pixel scale.
std::uint64_t notesFrameHash (const RollFrame& f, float scale) noexcept
{
    const auto& v = f.view;
    Fnv1a h;
    h.add (v.width);
    h.add (v.height);
    h.add (v.keyColumnWidth);
    h.add (v.noteAreaTop);
    h.add (v.bottomBarHeight);
    h.add (v.expressionPanelReveal);
    h.add (v.expressionPanelHeight);
    h.add ((int) v.foldedRowsActive);
    for (int r : v.foldedRows)
        h.add (r);
    h.add (scale);
    return h.hash;
}

NotesCache::Placement placementOf (const RollView& v) noexcept
{
    return { v.scrollX, v.scrollY, v.getPixelsPerBeat(), v.getRowHeight() };
}

// Component coordinates of the old placement to those of the new one: beats and rows stay put.
juce::AffineTransform moveBetween (const NotesCache::Placement& from, const NotesCache::Placement& to, const RollView& v)
{
    const float left = (float) v.keyColumnWidth, top = (float) v.noteAreaTop;
    const float sx = to.pixelsPerBeat / from.pixelsPerBeat, sy = to.rowHeight / from.rowHeight;
    const float dx = (from.scrollX - to.scrollX) * to.pixelsPerBeat, dy = (from.scrollY - to.scrollY) * to.rowHeight;
    return juce::AffineTransform::translation (-left, -top).scaled (sx, sy).translated (left + dx, top + dy);
}

juce::Rectangle<int> noteAreaRect (const RollView& v)
{
    const auto a = v.getNoteArea();
    const int top = (int) std::min (a[1], (float) v.height);
    return { (int) a[0], top, (int) std::ceil (a[2]), std::max (0, v.height - top) };
}

void paintWholeLayer (NotesCache& cache, const RollFrame& f, float scale)
{
    cache.image.clear (cache.image.getBounds());
    HitZones built;
    {
        juce::Graphics ig (cache.image);
        ig.addTransform (juce::AffineTransform::scale (scale));
        paintNotesDirect (ig, f, built);
    }
    cache.zones = built.all();
    cache.pendingTiles.clear();
    cache.tileZones.clear();
    ++cache.builds;
}

// Tiles over the note area, sized so that each holds a few dozen notes, the ones the moved image
// does not cover first (they show nothing until painted).
void planTiles (NotesCache& cache, const RollFrame& f, juce::Rectangle<float> covered)
{
    const auto& v = f.view;
    const auto area = noteAreaRect (v);
    const float ppb = v.getPixelsPerBeat(), rowH = v.getRowHeight();
    int inView = 0;
    for (const auto& n : f.model.localNotes)
    {
        const float x = v.beatToX (n.startBeat), w = (float) n.lengthBeats * ppb, y = v.pitchToY (n.exactPitch());
        if (x + w >= (float) area.getX() && x <= (float) area.getRight() && y + rowH >= (float) area.getY() && y <= (float) area.getBottom())
            ++inView;
    }
    const double perTile = 24.0;
    const int side = std::clamp ((int) std::sqrt ((double) area.getWidth() * area.getHeight() * perTile / std::max (1, inView)), 48, 320);

    std::vector<juce::Rectangle<int>> open, behind;
    for (int y = area.getY(); y < area.getBottom(); y += side)
        for (int x = area.getX(); x < area.getRight(); x += side)
        {
            const auto t = juce::Rectangle<int>::leftTopRightBottom (x, y, std::min (x + side, area.getRight()),
                                                                      std::min (y + side, area.getBottom()));
            (covered.contains (t.toFloat()) ? behind : open).push_back (t);
        }
    // Painted from the back of the vector.
    cache.pendingTiles.assign (behind.rbegin(), behind.rend());
    cache.pendingTiles.insert (cache.pendingTiles.end(), open.rbegin(), open.rend());
    cache.tileZones.clear();
    cache.tileZoneSeen.assign (f.model.localNotes.size(), 0u);
    cache.tileZoneSeenOther.clear();
}

// The zones the tiles recorded, once each, in the order one whole paint records them: bodies and
// edges by drawing order (unselected, selected, soloed), then the end handles in model order.
std::vector<HitZone> mergeTileZones (const std::vector<HitZone>& recorded, const RollFrame& f)
{
    const auto& notes = f.model.localNotes;
    std::vector<const NoteData*> unselected, selected, soloed;
    for (const auto& n : notes)
        (f.state.selection.isSelected (n.id) ? selected : unselected).push_back (&n);
    sortForNotePainter (unselected);
    sortForNotePainter (selected);
    if (f.soloCount > 0)
    {
        moveSoloedNotesLast (unselected, soloed);
        moveSoloedNotesLast (selected, soloed);
    }
    std::vector<int> rank (notes.size(), 0);
    int next = 0;
    for (const auto* list : { &unselected, &selected, &soloed })
        for (const auto* n : *list)
            rank[(size_t) (n - notes.data())] = next++;

    // The tiles recorded each zone once already.
    std::vector<HitZone> out (recorded);
    const auto keyOf = [&] (const HitZone& z) {
        const bool handle = z.region == HitRegion::noteEndHandle;
        const bool known = z.index >= 0 && z.index < (int) rank.size();
        const std::int64_t order = handle ? z.index : (known ? rank[(size_t) z.index] : z.index);
        return std::make_tuple (handle ? 1 : 0, order, (int) z.region);
    };
    std::stable_sort (out.begin(), out.end(), [&] (const HitZone& a, const HitZone& b) { return keyOf (a) < keyOf (b); });
    return out;
}

void paintTiles (NotesCache& cache, const RollFrame& f, float scale)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    const size_t noteCount = f.model.localNotes.size();
    if (cache.tileZoneSeen.size() != noteCount)
        cache.tileZoneSeen.assign (noteCount, 0u);
    int painted = 0;
    do
    {
        // A tile that would run past the frame's budget waits for the next frame (one always goes).
        const double elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        if (painted > 0 && elapsed + cache.tileCostMs > cache.frameBudgetMs)
            break;
        const double tileStart = juce::Time::getMillisecondCounterHiRes();
        const auto tile = cache.pendingTiles.back();
        cache.pendingTiles.pop_back();
        cache.image.clear ((tile.toFloat() * scale).getSmallestIntegerContainer());
        HitZones recorded;
        {
            juce::Graphics ig (cache.image);
            ig.addTransform (juce::AffineTransform::scale (scale));
            ig.reduceClipRegion (tile);
            paintNotesDirect (ig, f, recorded);
        }
        // A note painted by several tiles records its zones once, as the first tile saw them.
        for (const auto& z : recorded.all())
        {
            const auto key = ((std::uint64_t) (std::uint32_t) z.index << 8) | (std::uint64_t) z.region;
            const bool indexed = z.index >= 0 && (size_t) z.index < noteCount && (int) z.region < 32;
            bool fresh = false;
            if (indexed)
            {
                auto& bits = cache.tileZoneSeen[(size_t) z.index];
                fresh = (bits & (1u << (int) z.region)) == 0;
                bits |= 1u << (int) z.region;
            }
            else
                fresh = cache.tileZoneSeenOther.insert (key).second;
            if (fresh)
                cache.tileZones.push_back (z);
        }
        ++cache.tilesPainted;
        ++painted;
        const double cost = juce::Time::getMillisecondCounterHiRes() - tileStart;
        cache.tileCostMs = cache.tileCostMs <= 0.0 ? cost : cache.tileCostMs * 0.7 + cost * 0.3;
    } while (!cache.pendingTiles.empty());

    if (cache.pendingTiles.empty())
    {
        cache.zones = mergeTileZones (cache.tileZones, f);
        cache.tileZones.clear();
    }
}

// Copies the pixels of `area` moved by (dx, dy) whole pixels; what moves in from outside is clear.
// Plain row copies: a blended image draw of the whole layer would cost several milliseconds.
void shiftPixels (const juce::Image& from, juce::Image& to, juce::Rectangle<int> area, int dx, int dy)
{
    to.clear (to.getBounds());
    const juce::Image::BitmapData src (from, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (to, juce::Image::BitmapData::writeOnly);
    const int x0 = std::max (area.getX(), area.getX() + dx), x1 = std::min (area.getRight(), area.getRight() + dx);
    if (x1 <= x0)
        return;
    for (int y = std::max (area.getY(), area.getY() + dy); y < std::min (area.getBottom(), area.getBottom() + dy); ++y)
        std::memcpy (dst.getPixelPointer (x0, y), src.getPixelPointer (x0 - dx, y - dy), (size_t) (x1 - x0) * (size_t) src.pixelStride);
}

// The pixels of `area` through an axis-aligned scale and move, nearest pixel: a preview for the
// few frames until the tiles repaint it, at a fraction of a filtered image draw's cost.
void scalePixels (const juce::Image& from, juce::Image& to, juce::Rectangle<int> area, const juce::AffineTransform& t)
{
    to.clear (to.getBounds());
    const juce::Image::BitmapData src (from, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (to, juce::Image::BitmapData::writeOnly);
    std::vector<int> columns ((size_t) area.getWidth());
    for (int x = area.getX(); x < area.getRight(); ++x)
        columns[(size_t) (x - area.getX())] = (int) std::floor (((float) x + 0.5f - t.mat02) / t.mat00);
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const int sy = (int) std::floor (((float) y + 0.5f - t.mat12) / t.mat11);
        if (sy < area.getY() || sy >= area.getBottom())
            continue;
        auto* out = reinterpret_cast<juce::uint32*> (dst.getLinePointer (y)) + area.getX();
        const auto* in = reinterpret_cast<const juce::uint32*> (src.getLinePointer (sy));
        for (int i = 0; i < area.getWidth(); ++i)
        {
            const int sx = columns[(size_t) i];
            if (sx >= area.getX() && sx < area.getRight())
                out[i] = in[sx];
        }
    }
}

// The old image moved and scaled to the new view, as the preview the tiles then replace.
void moveImage (NotesCache& cache, const RollFrame& f, float scale, const NotesCache::Placement& to)
{
    const auto& v = f.view;
    auto t = moveBetween (cache.placement, to, v);
    const bool zoomed = t.mat00 != 1.0f || t.mat11 != 1.0f;
    if (!zoomed) // a pure scroll moves by whole pixels, so the copy stays sharp
        t = juce::AffineTransform::translation (std::round (t.mat02 * scale) / scale, std::round (t.mat12 * scale) / scale);

    if (!cache.spare.isValid() || cache.spare.getBounds() != cache.image.getBounds())
        cache.spare = juce::Image (juce::Image::ARGB, cache.image.getWidth(), cache.image.getHeight(), false);
    const auto areaPx = (noteAreaRect (v).toFloat() * scale).getSmallestIntegerContainer().getIntersection (cache.image.getBounds());
    if (!zoomed)
        shiftPixels (cache.image, cache.spare, areaPx, juce::roundToInt (t.mat02 * scale), juce::roundToInt (t.mat12 * scale));
    else
        scalePixels (cache.image, cache.spare, areaPx, juce::AffineTransform::scale (1.0f / scale).followedBy (t).scaled (scale));
    std::swap (cache.image, cache.spare);

    // Zones move along until the tiles record exact ones.
    for (auto& z : cache.zones)
        z.rect = z.rect.transformedBy (t);
    const auto oldArea = noteAreaRect (v).toFloat().transformedBy (t);
    cache.placement = to;
    ++cache.moves;
    planTiles (cache, f, oldArea.getIntersection (noteAreaRect (v).toFloat()));
}
} // namespace

void drawNotesLayer (juce::Graphics& g, const RollFrame& f, HitZones& zones)
{
    const auto area = f.view.getNoteArea();
    if (area[2] <= 0.0f || area[3] <= 0.0f || f.model.localNotes.empty())
        return;
    auto* cache = f.notesCache;
    if (cache == nullptr || f.useSoftwareRenderer || (f.state.revealMode && f.playing))
    {
        // In reveal mode while playing the clip moves every frame.
        paintNotesDirect (g, f, zones);
        return;
    }

    const float scale = std::clamp (f.physicalScale, 1.0f, 4.0f);
    const int iw = std::max (1, (int) std::ceil (f.view.width * scale));
    const int ih = std::max (1, (int) std::ceil (f.view.height * scale));
    const auto key = notesLayerHash (f);
    const auto frameKey = notesFrameHash (f, scale);
    const auto placement = placementOf (f.view);
    const bool sizeMatches = cache->image.isValid() && cache->image.getWidth() == iw && cache->image.getHeight() == ih;
    bool moved = false;
    const bool movable = placement.pixelsPerBeat > 0.0f && placement.rowHeight > 0.0f && cache->placement.pixelsPerBeat > 0.0f
                         && cache->placement.rowHeight > 0.0f;

    if (!cache->valid || cache->key != key || cache->frameKey != frameKey || !sizeMatches || !movable)
    {
        if (!sizeMatches)
            cache->image = juce::Image (juce::Image::ARGB, iw, ih, false);
        cache->key = key;
        cache->frameKey = frameKey;
        cache->scale = scale;
        cache->placement = placement;
        cache->valid = true;
        paintWholeLayer (*cache, f, scale);
    }
    else if (!(cache->placement == placement))
    {
        moveImage (*cache, f, scale, placement);
        moved = true;
    }
    else if (cache->pendingTiles.empty())
        ++cache->cachedDraws;

    // The frame that moves the view shows the moved preview alone; the exact tiles follow once
    // the view holds still, so a scroll or zoom costs no tile painting while it goes on.
    if (moved && f.wantsAnotherFrame != nullptr)
        *f.wantsAnotherFrame = true;
    else if (!cache->pendingTiles.empty())
    {
        paintTiles (*cache, f, scale);
        if (!cache->pendingTiles.empty() && f.wantsAnotherFrame != nullptr)
            *f.wantsAnotherFrame = true;
    }

    for (const auto& z : cache->zones)
        zones.add (z);
    const auto clip = noteAreaRect (f.view);
    g.drawImage (cache->image, clip.getX(), clip.getY(), clip.getWidth(), clip.getHeight(), (int) (clip.getX() * scale),
                 (int) (clip.getY() * scale), (int) (clip.getWidth() * scale), (int) (clip.getHeight() * scale));
}

} // namespace quillotone
