#include "pianoroll/paint/LoopMarker.h"
#include "pianoroll/paint/LinkGhosts.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/paint/DrawOrder.h"
#include "pianoroll/paint/FramePixels.h"
#include "pianoroll/paint/NoteBounds.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/LayerBlend.h"
#include "pianoroll/paint/LayerPaintRun.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "pianoroll/paint/NotesDamage.h"
#include "pianoroll/paint/NoteZonePatch.h"
#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/PaintPool.h"
#include "pianoroll/paint/RollPasses.h"
#include "pianoroll/paint/ShiftableImage.h"
#include "pianoroll/paint/SoftwareCanvas.h"
#include "pianoroll/paint/TiledLayerPaint.h"
#include "pianoroll/paint/TimelinePaint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>

namespace quillotone
{

std::uint64_t notesLayerHash (const RollFrame& f) noexcept
{
    Fnv1a h;
    h.add (notesSceneHash (f));
    h.add (f.model.seenSequenceVersion);
    h.add ((std::uint64_t) f.model.copies);
    h.add ((std::uint64_t) f.model.localNotes.size());
    for (int id : f.state.selection.noteIds)
        h.add (id);
    h.add (notesOwnStateHash (f));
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

// The time scroll rounded to whole device pixels.
float snappedScrollX (const RollView& v, float scale) noexcept
{
    const double ppb = (double) v.getPixelsPerBeat() * (double) scale;
    if (!(ppb > 0.0) || !std::isfinite (ppb) || !std::isfinite (v.scrollX))
        return v.scrollX;
    return (float) (std::round ((double) v.scrollX * ppb) / ppb);
}

// The layer is painted with the time scroll rounded to whole device pixels, so a scroll in time
// moves its content by whole pixels: the moved image stays exact wherever it still shows and only
// what moves in (and the notes cut at the old edges) must be painted again. Notes and their hit
// zones sit at most half a pixel from their exact place. The view is the roll's own, put back when
// the layer's upkeep is done, before anything else paints.
class SnappedTimeScroll
{
public:
    SnappedTimeScroll (const RollView& v, float scale) : view (const_cast<RollView&> (v)), exact (v.scrollX)
    {
        view.scrollX = snappedScrollX (v, scale);
    }
    ~SnappedTimeScroll() { view.scrollX = exact; }
    SnappedTimeScroll (const SnappedTimeScroll&) = delete;
    SnappedTimeScroll& operator= (const SnappedTimeScroll&) = delete;

private:
    RollView& view;
    float exact;
};

// The view's time scroll set to where a repaint under way began, for as long as it paints (a scroll
// along time leaves that repaint painting the view it began with).
class TimeScrollAt
{
public:
    TimeScrollAt (const RollView& v, float scrollX) : view (const_cast<RollView&> (v)), was (v.scrollX) { view.scrollX = scrollX; }
    ~TimeScrollAt() { view.scrollX = was; }
    TimeScrollAt (const TimeScrollAt&) = delete;
    TimeScrollAt& operator= (const TimeScrollAt&) = delete;

private:
    RollView& view;
    float was;
};

float layerScaleOf (const RollFrame& f) noexcept { return std::clamp (f.physicalScale, 1.0f, 4.0f); }

NotesCache::Placement placementOf (const RollView& v) noexcept
{
    return { v.scrollX, v.scrollY, v.getPixelsPerBeat(), v.getRowHeight() };
}

// The zones are exact for the layer as it now stands.
void zonesRecorded (NotesCache& c)
{
    c.zonesAt = c.placement;
    c.zonesKey = c.key;
    c.zonesExact = true;
}

// What this frame asks of the layer's image.
struct LayerFrame
{
    float scale = 1.0f;
    int iw = 1, ih = 1;
    std::uint64_t key = 0, frameKey = 0;
    NotesCache::Placement placement;

    bool movableFrom (const NotesCache& c) const noexcept
    {
        return placement.pixelsPerBeat > 0.0f && placement.rowHeight > 0.0f && c.placement.pixelsPerBeat > 0.0f
               && c.placement.rowHeight > 0.0f;
    }
};

LayerFrame layerFrameOf (const RollFrame& f)
{
    LayerFrame lf;
    lf.scale = layerScaleOf (f);
    lf.iw = std::max (1, (int) std::ceil (f.view.width * lf.scale));
    lf.ih = std::max (1, (int) std::ceil (f.view.height * lf.scale));
    lf.key = notesLayerHash (f);
    lf.frameKey = notesFrameHash (f, lf.scale);
    lf.placement = placementOf (f.view);
    return lf;
}

// The image serves this frame as it is: no repaint and no move.
bool layerKept (const NotesCache& c, const LayerFrame& lf)
{
    return c.valid && c.key == lf.key && c.frameKey == lf.frameKey && c.image.isValid() && c.image.getWidth() == lf.iw
           && c.image.getHeight() == lf.ih && lf.movableFrom (c) && c.placement == lf.placement;
}

// An edit of a few notes repaints only where they were and are, into the image as it stands (not
// into a preview that a whole repaint is still replacing).
bool repairedInPlace (NotesCache& c, const RollFrame& f, const LayerFrame& lf)
{
    const bool inPlace = c.valid && c.refill == nullptr && c.columnRefill == nullptr && c.stripRefill == nullptr && c.image.isValid() && c.image.getWidth() == lf.iw && c.image.getHeight() == lf.ih
                         && c.frameKey == lf.frameKey && lf.movableFrom (c) && c.placement == lf.placement && c.scale == lf.scale;
    if (!inPlace || !repaintChangedNotes (c, f))
        return false;
    c.key = lf.key;
    zonesRecorded (c);
    return true;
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

// The roll's paint pool, made on first use; null when the layer paints on one thread.
PaintPool* poolOf (NotesCache& c)
{
    const int threads = c.paintThreads > 0 ? std::min (c.paintThreads, PaintPool::maxThreads) : PaintPool::defaultThreads();
    if (threads <= 1)
        return nullptr;
    if (c.pool == nullptr || c.pool->threadCount() != threads)
        c.pool = std::make_shared<PaintPool> (threads);
    return c.pool.get();
}

// Two pieces a thread: a thread that started late or was held up leaves part of its share to the
// others, while each more piece paints again the notes that cross into it (about a quarter of a
// note's cost each time). A repaint behind the preview stops at its frame's deadline inside a
// piece, so these serve it too.
int columnsFor (const PaintPool& pool) { return pool.threadCount() * 2; }

// The zones at the layer's placement once the image is exact again after a move: patched from the
// last exact ones when the move since was along time alone over the same content, else recorded
// over every note.
// The same worked out into `out` without touching the cache (so it can run beside the pool's
// threads, which read only the notes and the view): true when patched rather than recorded whole.
bool settledZones (const NotesCache& c, const RollFrame& f, std::vector<HitZone>& out)
{
    const auto& at = c.zonesAt;
    const bool alongTime = c.zonesExact && c.zonesKey == c.key && at.scrollY == c.placement.scrollY
                           && at.pixelsPerBeat == c.placement.pixelsPerBeat && at.rowHeight == c.placement.rowHeight;
    if (alongTime && patchNoteZonesAfterTimeScroll (c.zones, out, f, at.scrollX))
        return true;
    HitZones exact;
    recordNoteZones (f, exact);
    out = exact.all();
    return false;
}

void takeSettledZones (NotesCache& c, std::vector<HitZone>&& settled, bool patched)
{
    c.spareZones = std::move (settled);
    std::swap (c.zones, c.spareZones);
    c.zonePatches += patched ? 1 : 0;
    zonesRecorded (c);
}

void settleZones (NotesCache& c, const RollFrame& f)
{
    std::vector<HitZone> settled = std::move (c.spareZones);
    const bool patched = settledZones (c, f, settled);
    takeSettledZones (c, std::move (settled), patched);
}

// The notes whose time span meets the note area and whose row shows in it: what a whole repaint
// of this view paints, about.
int notesInView (const RollFrame& f)
{
    const auto& v = f.view;
    const auto area = noteAreaRect (v);
    std::vector<std::uint32_t> near;
    notesNear (f, (float) area.getX(), (float) area.getRight(), near);
    const float rowH = v.getRowHeight();
    int count = 0;
    for (auto i : near)
    {
        const float y = v.pitchToY (f.model.localNotes[i].exactPitch());
        count += y + 2.0f * rowH >= (float) area.getY() && y - rowH <= (float) area.getBottom() ? 1 : 0;
    }
    return count;
}

// A whole repaint of this view on the pool, estimated from the last one by the notes in view:
// what decides whether a zoom step is painted exactly in its own frame.
double wholePaintEstimateMs (const NotesCache& cache, const RollFrame& f)
{
    if (cache.wholePaintMs <= 0.0)
        return 0.0;
    return cache.wholePaintMs * (double) std::max (1, notesInView (f)) / (double) std::max (1, cache.wholePaintNotes);
}

// The same run the repaint after a zoom splits over frames, here to its end at once: the two give
// the same pixels (soloed notes included, whose faded rest gathers in an image of its own). With a
// pool, in columns on its threads.
// Returns each note's paint box as the paint measured it (by index in the local notes; empty: not
// measured), or null when they were measured elsewhere.
const std::vector<juce::Rectangle<int>>* paintLayerWhole (NotesCache& cache, const RollFrame& f, float scale)
{
    const std::vector<juce::Rectangle<int>>* boxes = nullptr;
    if (auto* pool = poolOf (cache))
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        TiledLayerPaint columns;
        columns.begin (f, cache.image.getBounds(), scale, columnsFor (*pool));
        columns.paintSome (*pool, cache.image, f, std::numeric_limits<double>::infinity());
        cache.zones = columns.zones (f);
        cache.wholePlan = columns.pieces();
        cache.wholePaintMs = juce::Time::getMillisecondCounterHiRes() - start;
        cache.wholePaintNotes = notesInView (f);
    }
    else
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        LayerPaintRun run;
        // Each box measured once, for body and markers, and kept for the damage marks.
        cache.noteBoxes.assign (f.model.localNotes.size(), {});
        RollFrame runFrame = f;
        runFrame.noteBoxes = &cache.noteBoxes;
        boxes = &cache.noteBoxes;
        run.paintSome (cache.image, scale, runFrame, std::numeric_limits<double>::infinity());
        cache.zones = run.zones().all();
        cache.wholePaintMs = juce::Time::getMillisecondCounterHiRes() - start;
        cache.wholePaintNotes = notesInView (f);
    }
    cache.pendingTiles.clear();
    cache.tileZones.clear();
    cache.refill.reset();
    cache.columnRefill.reset();
    cache.stripRefill.reset();
    zonesRecorded (cache);
    return boxes;
}

const std::vector<juce::Rectangle<int>>* paintWholeLayer (NotesCache& cache, const RollFrame& f, float scale)
{
    const auto* boxes = paintLayerWhole (cache, f, scale);
    ++cache.builds;
    return boxes;
}

// Tiles over the note area, the ones the moved image does not cover first (they show nothing until
// painted). A tile paints every note whose box it meets, and a note costs nearly as much under a
// small clip as under a large one, so tiles are kept to about eight note starts each: small enough
// that one tile stays a fraction of a frame, large enough that the overlap does not multiply the
// work many times over. With `stale`, the covered part is exact but for those rectangles: only the
// tiles meeting them are painted there.
void planTiles (NotesCache& cache, const RollFrame& f, juce::Rectangle<float> covered,
                const std::vector<juce::Rectangle<int>>* stale = nullptr)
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
    const double perTile = 8.0;
    const int side = std::clamp ((int) std::sqrt ((double) area.getWidth() * area.getHeight() * perTile / std::max (1, inView)), 24, 320);

    const int columns = std::max (1, (area.getWidth() + side - 1) / side), rows = std::max (1, (area.getHeight() + side - 1) / side);
    std::vector<std::uint8_t> wanted;
    if (stale != nullptr)
    {
        wanted.assign ((size_t) columns * (size_t) rows, 0);
        for (const auto& r : *stale)
        {
            const auto in = r.getIntersection (area);
            if (in.isEmpty())
                continue;
            const int c0 = (in.getX() - area.getX()) / side, c1 = (in.getRight() - 1 - area.getX()) / side;
            const int r0 = (in.getY() - area.getY()) / side, r1 = (in.getBottom() - 1 - area.getY()) / side;
            for (int ry = std::max (0, r0); ry <= std::min (rows - 1, r1); ++ry)
                for (int cx = std::max (0, c0); cx <= std::min (columns - 1, c1); ++cx)
                    wanted[(size_t) ry * (size_t) columns + (size_t) cx] = 1;
        }
    }

    std::vector<juce::Rectangle<int>> open, behind;
    for (int ry = 0; ry < rows; ++ry)
        for (int cx = 0; cx < columns; ++cx)
        {
            const int x = area.getX() + cx * side, y = area.getY() + ry * side;
            const auto t = juce::Rectangle<int>::leftTopRightBottom (x, y, std::min (x + side, area.getRight()),
                                                                      std::min (y + side, area.getBottom()));
            if (t.isEmpty())
                continue;
            if (!covered.contains (t.toFloat()))
                open.push_back (t);
            else if (stale == nullptr || wanted[(size_t) ry * (size_t) columns + (size_t) cx] != 0)
                behind.push_back (t);
        }
    // Painted from the back of the vector.
    cache.pendingTiles.assign (behind.rbegin(), behind.rend());
    cache.pendingTiles.insert (cache.pendingTiles.end(), open.rbegin(), open.rend());
    cache.tileZones.clear();
    // Every tile asks of every note near it whether its box meets the tile: each box is measured
    // by the first tile that needs it (an empty box is one not measured yet).
    cache.noteBoxes.assign (f.model.localNotes.size(), {});
}

// After the layer moved along time by whole pixels: what the moved image cannot hold exactly inside
// `covered` (component pixels). Tiles still waiting from before, moved along, and the notes that
// cross its left or right edge (cut or left out there when the old image was painted).
std::vector<juce::Rectangle<int>> staleAfterTimeShift (const RollFrame& f, const std::vector<juce::Rectangle<int>>& waiting,
                                                       float dx, juce::Rectangle<int> covered)
{
    std::vector<juce::Rectangle<int>> stale;
    stale.reserve (waiting.size() + 64);
    for (const auto& t : waiting)
        stale.push_back (t.toFloat().translated (dx, 0.0f).getSmallestIntegerContainer());
    const auto& v = f.view;
    const float ppb = v.getPixelsPerBeat();
    const float left = (float) covered.getX(), right = (float) covered.getRight();
    // A box reaches well within this beside its body (markers, handles, shadow, labels).
    constexpr float reach = 160.0f;
    // Only the notes near the two edges, from the time index: a scroll frame must not visit every note.
    std::vector<std::uint32_t> near, nearRight;
    notesNear (f, left - reach, left + reach, near);
    notesNear (f, right - reach, right + reach, nearRight);
    near.insert (near.end(), nearRight.begin(), nearRight.end());
    std::sort (near.begin(), near.end());
    near.erase (std::unique (near.begin(), near.end()), near.end());
    // A note's paint depends on where the note area ends in these ways only; elsewhere the moved
    // image holds what a whole paint at this view draws. A note outside the area is left out (its
    // reach into the area comes in with it); the renderer pins a shape's edges beyond the clip to
    // the clip's last pixel; a curve whose note reaches well past an edge is sampled only where it
    // shows; and the label of a note that starts before the left edge is drawn just inside it.
    constexpr float edgePx = 4.0f, sampledBeside = 30.0f, labelEms = 12.0f, labelFontPx = 13.0f;
    const float shift = std::abs (dx);
    for (const auto index : near)
    {
        const auto& n = f.model.localNotes[index];
        const float x = v.beatToX (n.startBeat), w = std::max (0.0f, (float) n.lengthBeats * ppb);
        const bool nearLeft = x - reach < left && x + w + reach > left, nearRight = x - reach < right && x + w + reach > right;
        if (!nearLeft && !nearRight)
            continue;
        const bool handled = f.state.selection.isSelected (n.id) || n.id == f.state.selection.primaryNoteId
                             || hasSelectedPoint (f.selectedPoints, n.id);
        if (!handled)
        {
            // A plain note's box spans its body and 16 px either side: one that cannot reach an
            // edge (a pixel to spare for rounding) needs no box measured.
            const float boxLeft = x - 17.0f, boxRight = x + w + 17.0f;
            const auto reaches = [&] (int edge) { return boxLeft < (float) edge && boxRight > (float) edge; };
            if (!reaches (covered.getX()) && !reaches (covered.getRight()))
                continue;
        }
        const auto box = handled ? selectedNotePaintBox (v, n) : notePaintBounds (v, n);
        const bool crossesLeft = box.getX() < covered.getX() && box.getRight() > covered.getX();
        const bool crossesRight = box.getX() < covered.getRight() && box.getRight() > covered.getRight();
        if (!crossesLeft && !crossesRight)
            continue;
        const auto cut = box.getIntersection (covered);
        const bool bodyOutside = x + w < left || x > right;
        const bool bodyCrossesLeft = x < left && x + w > left;
        const bool curved = !n.pitchPoints.empty() || !n.pitchLfos.empty();
        if (bodyOutside || (curved && (x < left - sampledBeside || x + w > right + sampledBeside)))
        {
            stale.push_back (cut);
            continue;
        }
        if (crossesLeft)
        {
            float band = edgePx;
            if (bodyCrossesLeft)
            {
                // The label runs from just inside the edge (of either view) to the note's first
                // point or its end, as far as its text reaches.
                const double t0 = n.pitchPoints.empty() ? 1.0 : n.pitchPoints.front().time;
                const float room = std::min (x + w * (float) t0 - 4.0f, x + w - 2.0f) - (left - shift + 2.0f);
                if (room > 0.0f)
                    band += shift + std::min (room, labelEms * labelFontPx * f.uiScale);
            }
            stale.push_back (cut.withRight (std::min (cut.getRight(), (int) std::ceil (left + band))));
        }
        if (crossesRight)
            stale.push_back (cut.withLeft (std::max (cut.getX(), (int) std::floor (right - edgePx))));
    }
    return stale;
}

// The x ranges (device pixels) a scroll along time left inexact: the note area outside `covered`
// and the stale rectangles within it, painted as strips on the pool. A strip spans every row, and
// what moved in is a strip too, so this paints no more rows than tiles would and each note about
// once per piece it meets.
// What is left of the pool's share of this frame at `now`: the frame's time already spent, and the
// whole composite still to come, are taken from it.
double poolAllowanceMs (const NotesCache& cache, const RollFrame& f, const GridCache* grid, bool wholeCompositeDue, double now)
{
    double allowance = cache.parallelFrameMs;
    if (f.paintStartMs > 0.0)
    {
        allowance -= now - f.paintStartMs;
        if (grid != nullptr && wholeCompositeDue)
            allowance -= cache.composeCostMs;
    }
    return allowance;
}

// This frame's share of a repaint under way ends here (see NotesCache::refillFramesMost; it ends
// by its `framesMost`-th frame): where the frame's own time runs out (`allowanceMs` from `start`),
// or later when that would leave too much for the frames still to come. The last frame, and a
// later one that can finish the repaint within a little more than its share, go on to the end.
// `done` is the part of it painted so far, when known (below 0: not known).
double refillDeadline (const NotesCache& c, double start, double allowanceMs, double done, int framesMost)
{
    const auto& p = c.pace;
    const int framesLeft = framesMost - p.frames;
    if (framesLeft <= 1)
        return std::numeric_limits<double>::infinity();
    // What is left at the pace so far once a fair part is painted; before that by the estimate,
    // or at the pace so far once the estimate ran out.
    constexpr double knownFrom = 0.25;
    const double left = done >= knownFrom && done < 1.0 && p.spentMs > 0.0
                            ? p.spentMs * (1.0 - done) / done
                            : std::max (p.estimateMs - p.spentMs, p.frames > 0 ? p.spentMs / p.frames : 0.0);
    const double share = std::max (allowanceMs, left / framesLeft);
    // Only once a frame has measured it: an estimate alone can be well short (strips reach over
    // the notes cut at their edges), and this frame would then run long.
    if (p.frames > 0 && left > 0.0 && left <= share + c.refillFinishExtraMs)
        return std::numeric_limits<double>::infinity();
    return start + std::max (0.0, share);
}

void beginPace (NotesCache& c, double estimateMs, int framesMost)
{
    c.pace = { 0, 0.0, std::max (0.0, estimateMs), std::max (1, framesMost) };
}

// The frames a repaint of this view behind the preview may take (see NotesCache::refillNotesAFrame):
// counted by the notes in view, so the same on every machine.
int refillFramesFor (const NotesCache& c, int notes)
{
    const int byNotes = c.refillNotesAFrame > 0 ? (notes + c.refillNotesAFrame - 1) / c.refillNotesAFrame : c.refillFramesMost;
    return std::clamp (byNotes, std::min (2, c.refillFramesMost), c.refillFramesMost);
}

void notePace (NotesCache& c, double spentMs)
{
    ++c.pace.frames;
    c.pace.spentMs += spentMs;
}

void planStrips (NotesCache& cache, const RollFrame& f, const PaintPool& pool, float scale, juce::Rectangle<float> covered,
                 const std::vector<juce::Rectangle<int>>& stale)
{
    const auto area = noteAreaRect (f.view);
    std::vector<juce::Range<int>> xs;
    const auto toPx = [scale] (float a, float b) {
        return juce::Range<int> ((int) std::floor (a * scale), (int) std::ceil (b * scale));
    };
    if (covered.isEmpty())
        xs.push_back (toPx ((float) area.getX(), (float) area.getRight()));
    else
    {
        // What moved in is clear in the image; a pixel only partly covered counts as moved in.
        if (covered.getX() > (float) area.getX())
            xs.push_back (toPx ((float) area.getX(), covered.getX() + 1.0f / scale));
        if (covered.getRight() < (float) area.getRight())
            xs.push_back (toPx (covered.getRight() - 1.0f / scale, (float) area.getRight()));
    }
    // What stays stale inside the kept part is repainted as its own rectangles.
    std::vector<juce::Rectangle<int>> boxes;
    for (const auto& r : stale)
        if (!r.isEmpty())
            boxes.push_back ((r.toFloat() * scale).getSmallestIntegerContainer());
    cache.pendingTiles.clear();
    cache.tileZones.clear();
    if (xs.empty() && boxes.empty())
        return;
    cache.stripRefill = std::make_shared<TiledLayerPaint>();
    // The strips cost about their share of the note area's width of a whole repaint.
    int stripPx = 0;
    for (const auto& r : xs)
        stripPx += r.getLength();
    const double areaPx = std::max (1.0, (double) area.getWidth() * scale);
    beginPace (cache, cache.wholePaintMs * std::min (1.0, stripPx / areaPx), cache.refillFramesMost);
    // Two pieces a thread: a frame's share ends inside a piece, so more would only repeat the
    // gathering and the notes that cross between pieces.
    cache.stripRefill->beginStrips (f, cache.image.getBounds(), scale, xs, pool.threadCount() * 2, boxes);
    cache.stripPlan = cache.stripRefill->unpainted();
    ++cache.stripRefills;
}

// One frame's share of the strips after a scroll, on the pool, into the layer's image; their
// rectangles go to the composite, and once all are in the zones are recorded as a whole paint
// records them.
void stripRefillStep (NotesCache& cache, const RollFrame& f, float scale, const GridCache* grid, bool wholeCompositeDue)
{
    auto* pool = poolOf (cache);
    auto& run = *cache.stripRefill;
    if (pool == nullptr)
    {
        // The pool went: what is left is painted by tiles.
        std::vector<juce::Rectangle<int>> left;
        for (const auto& px : run.unpainted())
            left.push_back ((px.toFloat() / scale).getSmallestIntegerContainer());
        cache.stripRefill.reset();
        planTiles (cache, f, noteAreaRect (f.view).toFloat(), &left);
        return;
    }
    // The pool's share of a frame, as a repaint behind a zoom's preview has it: the pieces stop at
    // its end between drawing steps, so the frame keeps its time however many threads there are.
    const double start = juce::Time::getMillisecondCounterHiRes();
    const double allowance = poolAllowanceMs (cache, f, grid, wholeCompositeDue, start);
    RollFrame runFrame = f;
    runFrame.repaintOfLayer = true; // the notes are those the whole paint brought up to date
    // The zones the finished strips leave are worked out while the pool's threads paint them (both
    // only read the notes and the view), kept only if the strips do finish in this frame.
    std::vector<HitZone> settled = std::move (cache.spareZones);
    bool patched = false;
    run.paintSome (*pool, cache.image, runFrame, refillDeadline (cache, start, allowance, run.progress(), cache.pace.framesMost),
                   [&] { patched = settledZones (cache, f, settled); });
    notePace (cache, juce::Time::getMillisecondCounterHiRes() - start);
    for (const auto& px : run.paintedLastCall())
        cache.tilesThisFrame.push_back ((px.toFloat() / scale).getSmallestIntegerContainer());
    if (run.finished())
    {
        cache.stripRefill.reset();
        takeSettledZones (cache, std::move (settled), patched);
    }
    else
        cache.spareZones = std::move (settled); // kept for the frame that finishes them
}

void paintTiles (NotesCache& cache, const RollFrame& f, float scale)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    const size_t noteCount = f.model.localNotes.size();
    // The tiles' share of this frame: their budget, less what the frame has run past its aim so far.
    double allowance = cache.frameBudgetMs;
    if (f.paintStartMs > 0.0)
        allowance = std::min (allowance, cache.frameAimMs - (start - f.paintStartMs));
    // Tiles repaint notes that the whole paint already brought up to date.
    RollFrame tileFrame = f;
    tileFrame.repaintOfLayer = true;
    if (cache.noteBoxes.size() == noteCount)
        tileFrame.noteBoxes = &cache.noteBoxes;
    int painted = 0;
    do
    {
        // A tile that would run past the allowance waits for the next frame (one always goes).
        const double elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        if (painted > 0 && elapsed + cache.tileCostMs > allowance)
            break;
        const double tileStart = juce::Time::getMillisecondCounterHiRes();
        const auto tile = cache.pendingTiles.back();
        cache.pendingTiles.pop_back();
        cache.image.clear ((tile.toFloat() * scale).getSmallestIntegerContainer());
        cache.tilesThisFrame.push_back (tile);
        HitZones recorded;
        {
            juce::Graphics ig (cache.image);
            ig.addTransform (juce::AffineTransform::scale (scale));
            ig.reduceClipRegion (tile);
            paintNotesDirect (ig, tileFrame, recorded);
        }
        ++cache.tilesPainted;
        ++painted;
        const double cost = juce::Time::getMillisecondCounterHiRes() - tileStart;
        cache.tileMsTotal += cost;
        cache.tileCostMs = cache.tileCostMs <= 0.0 ? cost : cache.tileCostMs * 0.7 + cost * 0.3;
    } while (!cache.pendingTiles.empty());

    // The zones as a whole paint records them, once the image is exact again (the tiles painted
    // only part of it).
    if (cache.pendingTiles.empty())
        settleZones (cache, f);
}

// Copies the pixels of `area` moved by (dx, dy) whole pixels; what moves in from outside is clear.
// Plain row copies: a blended image draw of the whole layer would cost several milliseconds.
void shiftPixels (const juce::Image& from, juce::Image& to, juce::Rectangle<int> area, int dx, int dy)
{
    const int x0 = std::max (area.getX(), area.getX() + dx), x1 = std::min (area.getRight(), area.getRight() + dx);
    const int y0 = std::max (area.getY(), area.getY() + dy), y1 = std::min (area.getBottom(), area.getBottom() + dy);
    if (x1 <= x0 || y1 <= y0)
    {
        to.clear (to.getBounds());
        return;
    }
    // Only what the copy does not cover is cleared: clearing the whole image first would pass over
    // every pixel twice.
    juce::Image::BitmapData dst (to, juce::Image::BitmapData::writeOnly);
    const auto clearSpan = [&dst] (int y, int a, int b) {
        if (b > a)
            std::memset (dst.getPixelPointer (a, y), 0, (size_t) (b - a) * (size_t) dst.pixelStride);
    };
    for (int y = 0; y < dst.height; ++y)
        if (y < y0 || y >= y1)
            clearSpan (y, 0, dst.width);
    const juce::Image::BitmapData src (from, juce::Image::BitmapData::readOnly);
    for (int y = y0; y < y1; ++y)
    {
        clearSpan (y, 0, x0);
        std::memcpy (dst.getPixelPointer (x0, y), src.getPixelPointer (x0 - dx, y - dy), (size_t) (x1 - x0) * (size_t) src.pixelStride);
        clearSpan (y, x1, dst.width);
    }
}

// What a scroll along time by `dx` (component pixels, whole device pixels) leaves inexact of an
// image that was exact before it: the moved-in part and the notes cut at the old edges, planned as
// strips on the pool or as tiles. `waiting`: what was still to paint before the move, moved along.
void planAfterTimeShift (NotesCache& cache, const RollFrame& f, float scale, float dx, const std::vector<juce::Rectangle<int>>& waiting)
{
    const auto area = noteAreaRect (f.view).toFloat();
    const auto covered = area.translated (dx, 0.0f).getIntersection (area);
    const auto stale = staleAfterTimeShift (f, waiting, dx, covered.getSmallestIntegerContainer());
    auto* pool = cache.refillAfterMoves ? poolOf (cache) : nullptr;
    if (pool != nullptr)
        planStrips (cache, f, *pool, scale, covered, stale);
    else
        planTiles (cache, f, covered, &stale);
}

// A finished repaint behind the preview into place, with the zones it recorded. When the view
// kept its place it is swapped in; after a scroll along time meanwhile it is moved by whole pixels
// to where the view is now, over the preview, and what that leaves inexact is painted next.
void landRefill (NotesCache& cache, const RollFrame& f, float scale, std::vector<HitZone> zones)
{
    cache.compositeValid = false;
    ++cache.refillsDone;
    if (cache.refillAt == cache.placement)
    {
        std::swap (cache.image, cache.spare);
        cache.zones = std::move (zones);
        zonesRecorded (cache);
        return;
    }
    const int dxPx = juce::roundToInt ((cache.refillAt.scrollX - cache.placement.scrollX) * cache.placement.pixelsPerBeat * scale);
    const float dx = (float) dxPx / scale;
    const auto areaPx = (noteAreaRect (f.view).toFloat() * scale).getSmallestIntegerContainer().getIntersection (cache.image.getBounds());
    shiftPixels (cache.spare, cache.image, areaPx, dxPx, 0);
    // The zones are those of the repaint's view, carried along as a move carries them: the
    // patch after the strips works them out at the view from there.
    const auto t = juce::AffineTransform::translation (dx, 0.0f);
    for (auto& z : zones)
        z.rect = z.rect.transformedBy (t);
    cache.zones = std::move (zones);
    cache.zonesAt = cache.refillAt;
    cache.zonesKey = cache.key;
    cache.zonesExact = true;
    planAfterTimeShift (cache, f, scale, dx, {});
    if (cache.isExact()) // nothing moved in and nothing cut: the zones are patched at once
        settleZones (cache, f);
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

// The old image moved and scaled to the new view, as the preview the tiles then replace. A zoom
// or a move across rows whose whole repaint on the pool fits a frame paints the layer whole
// instead, with no preview: true then. `keptRefill`: a scroll along time moved the preview of a
// repaint under way, which goes on where it began.
bool moveImage (NotesCache& cache, const RollFrame& f, float scale, const NotesCache::Placement& to, bool& keptRefill)
{
    const auto& v = f.view;
    auto t = moveBetween (cache.placement, to, v);
    const bool zoomed = t.mat00 != 1.0f || t.mat11 != 1.0f;
    if (!zoomed) // a pure scroll moves by whole pixels, so the copy stays sharp
        t = juce::AffineTransform::translation (std::round (t.mat02 * scale) / scale, std::round (t.mat12 * scale) / scale);
    // Along time only, the layer's snapped scroll makes the move whole device pixels (t above): an
    // exact image stays exact where it still shows.
    const bool alongTime = !zoomed && cache.placement.scrollY == to.scrollY && t.mat12 == 0.0f;
    const bool refilling = cache.refill != nullptr || cache.columnRefill != nullptr;
    const bool inTime = alongTime && !refilling;
    keptRefill = false;
    if (alongTime && refilling)
    {
        // A preview that a whole repaint is replacing is exact nowhere, but the repaint is exact
        // wherever it has painted: it goes on at the view it began with, never begun again however
        // long the scroll lasts, while the preview moves with the view (a steady scroll would
        // otherwise throw a frame's repaint away every frame and never end one).
        const auto areaPx = (noteAreaRect (v).toFloat() * scale).getSmallestIntegerContainer();
        shiftable::shiftColumns (cache.image, areaPx, juce::roundToInt (t.mat02 * scale), false);
        for (auto& z : cache.zones)
            z.rect = z.rect.transformedBy (t);
        cache.placement = to;
        ++cache.moves;
        ++cache.refillsCarried;
        keptRefill = true;
        return false;
    }

    // A repaint that ends within the frame's share, or a little past it as a repaint behind the
    // preview may end, is done in this frame: a preview would cost its own few milliseconds in
    // each frame it shows.
    const double estimateMs = !inTime && cache.refillAfterMoves ? wholePaintEstimateMs (cache, f) : 0.0;
    const double elapsedMs = f.paintStartMs > 0.0 ? juce::Time::getMillisecondCounterHiRes() - f.paintStartMs : 0.0;
    if (!inTime && cache.refillAfterMoves && cache.wholePaintMs > 0.0 && poolOf (cache) != nullptr
        && estimateMs <= cache.parallelFrameMs - elapsedMs + cache.refillFinishExtraMs)
    {
        cache.placement = to;
        ++cache.moves;
        ++cache.wholeAfterMoves;
        paintLayerWhole (cache, f, scale);
        return true;
    }

    const auto areaPx = (noteAreaRect (v).toFloat() * scale).getSmallestIntegerContainer().getIntersection (cache.image.getBounds());
    const int dxPx = juce::roundToInt (t.mat02 * scale), dyPx = juce::roundToInt (t.mat12 * scale);
    if (!zoomed && dyPx == 0)
    {
        // Along time the layer's rows move where they start instead of being copied.
        shiftable::shiftColumns (cache.image, areaPx, dxPx, true);
    }
    else
    {
        if (!cache.spare.isValid() || cache.spare.getBounds() != cache.image.getBounds())
            cache.spare = juce::Image (juce::Image::ARGB, cache.image.getWidth(), cache.image.getHeight(), false);
        if (!zoomed)
            shiftPixels (cache.image, cache.spare, areaPx, dxPx, dyPx);
        else
            scalePixels (cache.image, cache.spare, areaPx, juce::AffineTransform::scale (1.0f / scale).followedBy (t).scaled (scale));
        std::swap (cache.image, cache.spare);
    }

    // Zones move along until the tiles record exact ones.
    for (auto& z : cache.zones)
        z.rect = z.rect.transformedBy (t);
    const auto oldArea = noteAreaRect (v).toFloat().transformedBy (t);
    const auto covered = oldArea.getIntersection (noteAreaRect (v).toFloat());
    auto waiting = cache.pendingTiles;
    if (cache.stripRefill != nullptr)
        for (const auto& px : cache.stripRefill->unpainted())
            waiting.push_back ((px.toFloat() / scale).getSmallestIntegerContainer());
    cache.placement = to;
    ++cache.moves;
    cache.refill.reset();
    cache.columnRefill.reset();
    cache.stripRefill.reset();
    if (inTime)
    {
        const auto coveredArea = covered.getSmallestIntegerContainer();
        const auto stale = staleAfterTimeShift (f, waiting, t.mat02, coveredArea);
        auto* pool = cache.refillAfterMoves ? poolOf (cache) : nullptr;
        if (pool != nullptr)
            planStrips (cache, f, *pool, scale, covered, stale);
        else
            planTiles (cache, f, covered, &stale);
    }
    else if (cache.refillAfterMoves)
    {
        // Tiles would paint every note once per tile it meets: the whole layer is painted again
        // into the spare image instead, each note once, over as many frames as it takes.
        cache.pendingTiles.clear();
        cache.tileZones.clear();
        cache.refillAt = to;
        beginPace (cache, estimateMs, refillFramesFor (cache, notesInView (f)));
        if (auto* pool = poolOf (cache))
        {
            cache.columnRefill = std::make_shared<TiledLayerPaint>();
            cache.columnRefill->begin (f, cache.image.getBounds(), scale, columnsFor (*pool));
        }
        else
        {
            cache.refill = std::make_shared<LayerPaintRun>();
            cache.noteBoxes.assign (f.model.localNotes.size(), {}); // each measured once, for body and markers
        }
        ++cache.refills;
    }
    else
        planTiles (cache, f, covered);
    return false;
}

// One frame's share of the columns repainting the layer after a move, into the spare image while
// the preview shows; swapped in with its zones in the frame that finishes it.
void columnRefillStep (NotesCache& cache, const RollFrame& f, const GridCache* grid, bool wholeCompositeDue)
{
    auto* pool = poolOf (cache);
    auto& run = *cache.columnRefill;
    const double start = juce::Time::getMillisecondCounterHiRes();
    const double allowance = poolAllowanceMs (cache, f, grid, wholeCompositeDue, start);
    if (pool == nullptr)
    {
        cache.columnRefill.reset(); // the pool went: the layer is painted again as one run
        cache.refill = std::make_shared<LayerPaintRun>();
        return;
    }
    if (!cache.spare.isValid() || cache.spare.getBounds() != cache.image.getBounds())
        cache.spare = juce::Image (juce::Image::ARGB, cache.image.getWidth(), cache.image.getHeight(), false);
    std::vector<HitZone> zones;
    {
        const TimeScrollAt began (f.view, cache.refillAt.scrollX);
        RollFrame runFrame = f;
        runFrame.repaintOfLayer = true; // the notes are those the whole paint brought up to date
        run.paintSome (*pool, cache.spare, runFrame, refillDeadline (cache, start, allowance, run.progress(), cache.pace.framesMost));
        if (run.finished())
        {
            zones = run.zones (f);
            cache.wholePaintNotes = notesInView (f);
        }
    }
    const double took = juce::Time::getMillisecondCounterHiRes() - start;
    notePace (cache, took);
    ++cache.refillFrames;
    cache.refillMsTotal += took;
    if (run.finished())
    {
        // What this view's whole repaint costs now, for the next move's choice and pace.
        cache.wholePaintMs = cache.pace.spentMs;
        cache.columnRefill.reset();
        landRefill (cache, f, cache.scale, std::move (zones));
    }
}

// One frame's share of the whole repaint after a move, into the spare image while the preview
// shows. Once the repaint is done, the next frame swaps it in with its zones: that frame composes
// the whole note area, so it paints nothing besides.
void refillStep (NotesCache& cache, const RollFrame& f, float scale, const GridCache* grid, bool wholeCompositeDue)
{
    auto& run = *cache.refill;
    if (run.finished())
    {
        const auto& recorded = run.zones().all();
        std::vector<HitZone> zones (recorded.begin(), recorded.end());
        cache.refill.reset();
        landRefill (cache, f, scale, std::move (zones));
        return;
    }
    const double start = juce::Time::getMillisecondCounterHiRes();
    double allowance = cache.refillBudgetMs;
    if (allowance > 0.0 && f.paintStartMs > 0.0)
    {
        allowance = std::min (allowance, cache.frameAimMs - (start - f.paintStartMs));
        // A frame that also composes the whole note area (the grid image was just built) leaves
        // room for it.
        if (grid != nullptr && wholeCompositeDue)
            allowance -= cache.composeCostMs;
    }
    // No budget: one step a frame, however many frames that takes. Else a frame with no time left
    // still takes its share, or the repaint would never end on a machine whose frames run long.
    const double deadline
        = cache.refillBudgetMs > 0.0 ? refillDeadline (cache, start, allowance, -1.0, cache.refillFramesMostOneThread) : start;
    if (!cache.spare.isValid() || cache.spare.getBounds() != cache.image.getBounds())
        cache.spare = juce::Image (juce::Image::ARGB, cache.image.getWidth(), cache.image.getHeight(), false);
    {
        const TimeScrollAt began (f.view, cache.refillAt.scrollX);
        // The notes are those the whole paint brought up to date.
        RollFrame runFrame = f;
        runFrame.repaintOfLayer = true;
        if (cache.noteBoxes.size() == f.model.localNotes.size())
            runFrame.noteBoxes = &cache.noteBoxes;
        run.paintSome (cache.spare, scale, runFrame, deadline);
    }
    const double took = juce::Time::getMillisecondCounterHiRes() - start;
    notePace (cache, took);
    ++cache.refillFrames;
    cache.refillMsTotal += took;
}
} // namespace

namespace
{
// Whether the layer draws anything: an equation preview is drawn in it over an empty roll too.
bool layerHasContent (const RollFrame& f)
{
    if (!f.model.localNotes.empty())
        return true;
    return f.notePass != nullptr && f.notePass->overlays.equationPreviewOn && !f.notePass->overlays.equationPreviewNotes.empty();
}
} // namespace

juce::Rectangle<int> notesClipRect (const RollFrame& f)
{
    const auto a = f.view.getNoteArea();
    const int top = (int) std::min (a[1], (float) f.view.height);
    const int bottom = (int) std::ceil (std::min (a[1] + a[3], (float) f.view.height));
    return { (int) a[0], top, (int) a[2], std::max (0, bottom - top) };
}

void countRollFrame (NotesCache& c, const RollView& v)
{
    ++c.framesShown;
    static const bool logged = std::getenv ("QUILLOTONE_ROLL_FRAME_LOG") != nullptr;
    if (!logged)
        return;
    char line[192];
    const int n = std::snprintf (line, sizeof line, "roll frame %d zoomX %.6f zoomY %.6f scrollX %.6f scrollY %.6f exact %d\n", c.framesShown,
                                 (double) v.zoomX, (double) v.zoomY, (double) v.scrollX, (double) v.scrollY, c.isExact() ? 1 : 0);
    if (n > 0)
        std::fwrite (line, 1, (size_t) std::min (n, (int) sizeof line - 1), stderr);
}

namespace
{
// Whether the notes pass can show this frame's note area from the composite: the layer is drawn
// as its image and nothing but the passes the composite replays paints between grid and notes.
bool noteAreaComposable (const RollFrame& f, const NotesCache& c)
{
    if (!c.composeWithGrid || f.useSoftwareRenderer || !layerHasContent (f) || (f.state.revealMode && f.playing)
        || notesClipRect (f).isEmpty())
        return false;
    // Nothing else may paint between the grid and the notes there. Of the passes in between only
    // the apron and the reference image reach into the note area; a layer added under the notes
    // (linked ghosts, a scan under the notes) must be listed here too.
    return !(scrollApronShows (f) || (f.referenceImage != nullptr && f.referenceImage->isShown()) || linkghosts::mayDrawGhosts (f));
}
} // namespace

namespace
{
std::uint64_t underNotesHash (const RollFrame& f) noexcept;
}

juce::Image* claimNoteAreaForFreshGrid (const RollFrame& f, juce::Rectangle<int>& areaPx, std::uint64_t gridKey,
                                        std::vector<juce::Rectangle<int>>& toPaint)
{
    toPaint.clear();
    auto* c = f.notesCache;
    if (c == nullptr)
        return nullptr;
    c->composingGrid = nullptr;
    c->gridInComposite = false;
    if (!noteAreaComposable (f, *c))
    {
        c->freshKept = false;
        return nullptr;
    }
    const float scale = layerScaleOf (f);
    const int iw = std::max (1, (int) std::ceil (f.view.width * scale)), ih = std::max (1, (int) std::ceil (f.view.height * scale));
    if (!c->composite.isValid() || c->composite.getWidth() != iw || c->composite.getHeight() != ih)
    {
        c->composite = juce::Image (juce::Image::ARGB, iw, ih, false);
        c->freshKept = false;
    }
    if (!c->composite.isValid())
        return nullptr;
    c->compositeValid = false; // the grid painted into it now is kept by no image
    c->gridInComposite = true;
    areaPx = (notesClipRect (f).toFloat() * scale).getSmallestIntegerContainer().getIntersection (c->composite.getBounds());

    Fnv1a key { gridKey };
    key.add (scale);
    key.add (underNotesHash (f));
    key.add ((std::uint64_t) (std::uint32_t) areaPx.getX() << 32 | (std::uint32_t) areaPx.getWidth());
    key.add ((std::uint64_t) (std::uint32_t) areaPx.getY() << 32 | (std::uint32_t) areaPx.getHeight());
    // The pixels move only when every one of them lands where this view's paint puts it: a move of
    // whole device pixels (the grid and the marks under the notes are painted at the exact scroll),
    // over the same grid and marks, and no scrub line (it stays where the pointer is).
    const double moved = ((double) c->freshScrollX - (double) f.view.scrollX) * (double) f.view.getPixelsPerBeat() * (double) scale;
    const int dx = (int) std::lround (moved);
    const bool scrubbing = f.timeline != nullptr && f.timeline->in.scrubActive;
    const bool shiftable = c->freshKept && c->freshKey == key.hash && !scrubbing && std::abs (moved - dx) < 1.0e-3
                           && std::abs (dx) < areaPx.getWidth();
    c->freshKey = key.hash;
    c->freshScrollX = f.view.scrollX;
    c->freshKept = true;
    if (!shiftable)
        toPaint.push_back (areaPx);
    else if (dx != 0)
    {
        shiftable::shiftColumns (c->composite, areaPx, dx, false);
        // What moved in, the key column's shadow, which lies over the area's left edge wherever the
        // view is (moved right, the old one went along), and a band at each edge, where a line or
        // mark whose place is just outside is left out by a whole paint but would stay partly in
        // by the move: apart, so that nothing is painted over twice.
        const int shadow = (int) std::ceil (7.0f * scale) + 1, edge = (int) std::ceil (4.0f * scale);
        juce::RectangleList<int> parts (dx > 0 ? areaPx.withWidth (std::min (dx + shadow, areaPx.getWidth()))
                                               : areaPx.withLeft (std::max (areaPx.getX(), areaPx.getRight() + dx - edge)));
        parts.add (areaPx.withWidth (std::min (shadow, areaPx.getWidth())));
        parts.add (areaPx.withLeft (std::max (areaPx.getX(), areaPx.getRight() - edge)));
        for (const auto& r : parts)
            toPaint.push_back (r);
        ++c->freshShifts;
    }
    c->freshPainted = toPaint;
    return &c->composite;
}

bool claimNoteAreaForComposite (const RollFrame& f, const GridCache& grid)
{
    auto* c = f.notesCache;
    if (c == nullptr)
        return false;
    c->composingGrid = nullptr;
    c->gridInComposite = false;
    if (!noteAreaComposable (f, *c))
        return false;
    const SnappedTimeScroll snapped (f.view, layerScaleOf (f));
    const auto lf = layerFrameOf (f);
    if (!layerKept (*c, lf) && !(c->key != lf.key && repairedInPlace (*c, f, lf) && layerKept (*c, lf)))
        return false;
    if (!grid.valid || !grid.image.isValid() || grid.scale != lf.scale || grid.image.getWidth() != lf.iw
        || grid.image.getHeight() != lf.ih)
        return false;
    c->composingGrid = &grid;
    return true;
}

namespace
{
// What the passes between the grid and the notes paint inside the note area read: the timeline's
// marks that reach down over the rows (the play marker's line and shadow, the time range, the
// selected trigger cue, the scrub line). A change makes the composite again.
std::uint64_t underNotesHash (const RollFrame& f) noexcept
{
    Fnv1a h;
    h.add (f.state.playMarkerBeat);
    h.add ((int) f.state.playMarkerDragged);
    const auto& range = f.state.rulerRange;
    h.add ((int) range.active);
    h.add (range.start);
    h.add (range.end);
    // The loop's shading and flags.
    const auto& s = f.state;
    h.add (s.loopStart);
    h.add (s.loopEnd);
    h.add ((int) s.loopEndSet | (int) s.unbounded << 1 | (int) s.loopStartFlagLit << 2 | (int) s.loopEndFlagLit << 3
           | (int) s.loopGhostFlagLit << 4);
    h.add (getSketchLengthBeatsFrom (f.view, s, f.model.notesEnd, f.model.localNotes.empty(), false));
    h.add (s.explicitSketchLength);
    h.add (f.uiScale);
    if (f.timeline != nullptr)
    {
        const auto& in = f.timeline->in;
        h.add ((std::uint64_t) in.playheadColour.getARGB());
        h.add (in.playheadWidth);
        h.add (in.playbackMode);
        h.add ((int) in.hasProcessor);
        h.add ((int) in.scrubActive);
        if (in.scrubActive) // the line shows only while scrubbing; its place follows the view otherwise
            h.add (in.scrubX);
        h.add ((int) in.triggerDialogOpen);
        h.add (in.dialogSelected);
        for (const auto* list : { &in.cues, &in.dialogCues })
        {
            h.add ((std::uint64_t) list->size());
            for (const auto& cue : *list)
            {
                h.add (cue.beat);
                h.add (cue.endBeat);
                h.add (cue.loopBack);
                h.add ((int) cue.enabled);
                h.add (cue.colorIndex);
            }
        }
    }
    return h.hash;
}

// The composite must be made again over the whole note area: its grid or what lies under the
// notes changed.
bool needsWholeComposite (const NotesCache& c, const RollFrame& f, const GridCache& grid)
{
    return !c.compositeValid || c.compositeGridBuild != grid.builds || c.compositeUnderKey != underNotesHash (f);
}

// Grid, what the passes after it paint over the rows, and the layer, composed into `rectPx` of the
// composite (device pixels) as the passes put them on the frame. The passes run clipped to the
// rectangle, so only their part inside the note area lands. Without a grid image the composite
// holds this frame's grid there already.
void composeArea (NotesCache& c, const RollFrame& f, const juce::Image* grid, juce::Rectangle<int> rectPx, bool withLayer = true)
{
    if (rectPx.isEmpty())
        return;
    {
        juce::Graphics cg (c.composite);
        cg.reduceClipRegion (rectPx);
        if (grid != nullptr)
            cg.drawImageAt (*grid, 0, 0);
        cg.addTransform (juce::AffineTransform::scale (c.scale));
        static HitZones unused; // recorded by the frame's own passes already
        unused.clear();
        drawTimelineBar (cg, f, unused);
        drawLoopMarker (cg, f, unused);
        drawKeyShadow (cg, f, unused);
    }
    if (withLayer)
        blendLayerOver (c.composite, c.image, rectPx);
}

void compose (NotesCache& c, const RollFrame& f, const GridCache& grid)
{
    const auto bounds = c.image.getBounds();
    const auto coverPx = (notesClipRect (f).toFloat() * c.scale).getSmallestIntegerContainer().getIntersection (bounds);
    if (!c.composite.isValid() || c.composite.getBounds() != bounds)
    {
        c.composite = juce::Image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), false);
        c.compositeValid = false;
    }
    if (needsWholeComposite (c, f, grid))
    {
        const double started = juce::Time::getMillisecondCounterHiRes();
        composeArea (c, f, &grid.image, coverPx);
        const double cost = juce::Time::getMillisecondCounterHiRes() - started;
        c.composeCostMs = c.composeCostMs <= 0.0 ? cost : c.composeCostMs * 0.7 + cost * 0.3;
        c.compositeValid = c.composite.isValid();
        c.compositeGridBuild = grid.builds;
        c.compositeUnderKey = underNotesHash (f);
        ++c.compositions;
        return;
    }
    for (const auto& tile : c.tilesThisFrame)
        composeArea (c, f, &grid.image, (tile.toFloat() * c.scale).getSmallestIntegerContainer().getIntersection (coverPx));
}

// A frame that must also make the whole composite (the grid image was just built) leaves its
// tiles to the next frame when both would run it past its aim.
bool tilesWait (const NotesCache& c, const RollFrame& f, const GridCache* grid)
{
    // No budget means one tile every frame, whatever it costs.
    if (grid == nullptr || f.paintStartMs <= 0.0 || c.frameBudgetMs <= 0.0 || !needsWholeComposite (c, f, *grid))
        return false;
    const double elapsed = juce::Time::getMillisecondCounterHiRes() - f.paintStartMs;
    return elapsed + c.composeCostMs + c.tileCostMs > c.frameAimMs;
}

// Draws `image` (device pixels, the whole roll) into the note area of the frame. The composite is
// opaque wherever it shows: its rows are copied when the frame's pixels can be reached.
void showInNoteArea (juce::Graphics& g, const RollFrame& f, const juce::Image& image, float scale, bool opaque = false)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (notesClipRect (f));
    g.setOpacity (1.0f);
    const auto placement = juce::AffineTransform::scale (1.0f / scale);
    // An RGB image is opaque by its format; an ARGB one only when the caller says so.
    if (image.getFormat() == juce::Image::RGB && softwarecanvas::copyOpaqueImage (g, image, placement))
        return;
    if (opaque && softwarecanvas::copyColoursOpaque (g, image, placement))
        return;
    if (opaque && image.getFormat() == juce::Image::ARGB)
    {
        // As an opaque image: a pixel whose alpha fell short still replaces what is under it.
        g.fillAll (juce::Colours::black);
    }
    g.drawImageTransformed (image, placement);
}
} // namespace

void drawNotesLayer (juce::Graphics& g, const RollFrame& f, HitZones& zones)
{
    auto* cache = f.notesCache;
    // The grid left the note area to the composite: whatever happens below, it must be filled.
    const GridCache* grid = cache != nullptr ? std::exchange (cache->composingGrid, nullptr) : nullptr;
    // ... or the grid was painted into the composite there.
    const bool freshGrid = cache != nullptr && std::exchange (cache->gridInComposite, false);
    // Whether the composite still holds only the grid and what lies under the notes: each way out
    // below but the one that composes over the fresh grid leaves it holding something else.
    const bool freshKept = cache != nullptr && std::exchange (cache->freshKept, false);
    const auto showGrid = [&] {
        if (grid != nullptr)
            showInNoteArea (g, f, grid->image, grid->scale);
        else if (freshGrid)
            showInNoteArea (g, f, cache->composite, layerScaleOf (f), true);
    };
    const auto area = f.view.getNoteArea();
    if (area[2] <= 0.0f || area[3] <= 0.0f || !layerHasContent (f))
    {
        showGrid();
        return;
    }
    if (cache == nullptr || f.useSoftwareRenderer || (f.state.revealMode && f.playing))
    {
        showGrid();
        // In reveal mode while playing the clip moves every frame.
        paintNotesDirect (g, f, zones);
        return;
    }

    std::optional<SnappedTimeScroll> snapped (std::in_place, f.view, layerScaleOf (f));
    const auto lf = layerFrameOf (f);
    const float scale = lf.scale;
    const bool sizeMatches = cache->image.isValid() && cache->image.getWidth() == lf.iw && cache->image.getHeight() == lf.ih;
    bool moved = false, rebuilt = false, timeOnly = false, keptRefill = false;
    cache->tilesThisFrame.clear();

    if (!cache->valid || cache->key != lf.key || cache->frameKey != lf.frameKey || !sizeMatches || !lf.movableFrom (*cache))
    {
        if (!repairedInPlace (*cache, f, lf))
        {
            if (!sizeMatches)
                cache->image = juce::Image (juce::Image::ARGB, lf.iw, lf.ih, false);
            cache->key = lf.key;
            cache->frameKey = lf.frameKey;
            cache->scale = scale;
            cache->placement = lf.placement;
            cache->valid = true;
            const auto* boxes = paintWholeLayer (*cache, f, scale);
            // The whole paint brought the join marks up to date unless it was told they were.
            markPaintedNotes (*cache, f, boxes, !f.repaintOfLayer);
            rebuilt = true;
        }
    }
    else if (!(cache->placement == lf.placement))
    {
        timeOnly = cache->placement.scrollY == lf.placement.scrollY && cache->placement.pixelsPerBeat == lf.placement.pixelsPerBeat
                   && cache->placement.rowHeight == lf.placement.rowHeight;
        if (moveImage (*cache, f, scale, lf.placement, keptRefill))
        {
            markPaintedNotes (*cache, f);
            rebuilt = true;
        }
        else
            moved = true;
    }
    else if (cache->pendingTiles.empty())
        ++cache->cachedDraws;

    // The frame that moves the view along time paints what moved in (and then the notes cut at the
    // old edges) in its own share: a view that moves every frame, following the playhead or a drag,
    // must not show the incoming side empty until it stops. A zoom's repaint behind its preview
    // starts in the zoom's own frame, with what the frame has left.
    const bool movedInPaintsNow = moved && timeOnly
                                  && (cache->stripRefill != nullptr
                                      || (!cache->pendingTiles.empty() && cache->refill == nullptr && cache->columnRefill == nullptr));
    if (moved && !movedInPaintsNow && !keptRefill && cache->columnRefill == nullptr && f.wantsAnotherFrame != nullptr)
        *f.wantsAnotherFrame = true;
    else if (cache->stripRefill != nullptr)
    {
        stripRefillStep (*cache, f, scale, grid, grid != nullptr && needsWholeComposite (*cache, f, *grid));
        if (!cache->isExact() && f.wantsAnotherFrame != nullptr)
            *f.wantsAnotherFrame = true;
    }
    else if (cache->columnRefill != nullptr)
    {
        columnRefillStep (*cache, f, grid, grid != nullptr && needsWholeComposite (*cache, f, *grid));
        if (!cache->isExact() && f.wantsAnotherFrame != nullptr)
            *f.wantsAnotherFrame = true;
    }
    else if (cache->refill != nullptr)
    {
        refillStep (*cache, f, scale, grid, grid != nullptr && needsWholeComposite (*cache, f, *grid));
        if (cache->refill != nullptr && f.wantsAnotherFrame != nullptr)
            *f.wantsAnotherFrame = true;
    }
    else if (!cache->pendingTiles.empty() && tilesWait (*cache, f, grid))
    {
        if (f.wantsAnotherFrame != nullptr)
            *f.wantsAnotherFrame = true;
    }
    else if (!cache->pendingTiles.empty())
    {
        paintTiles (*cache, f, scale);
        if (!cache->pendingTiles.empty() && f.wantsAnotherFrame != nullptr)
            *f.wantsAnotherFrame = true;
    }

    // What an in-place repair painted, here or when the grid pass claimed the note area.
    cache->tilesThisFrame.insert (cache->tilesThisFrame.end(), cache->damage.toCompose.begin(), cache->damage.toCompose.end());
    cache->damage.toCompose.clear();

    snapped.reset(); // what follows draws at the exact view

    zones.add (cache->zones);

    if (freshGrid && cache->composite.getBounds() == cache->image.getBounds())
    {
        // The whole note area over this frame's grid, kept for no later frame.
        const auto areaPx = (notesClipRect (f).toFloat() * scale).getSmallestIntegerContainer().getIntersection (cache->image.getBounds());
        // What lies under the notes goes over the grid where the grid pass painted it; elsewhere the
        // composite moved it along with the grid.
        for (const auto& r : cache->freshPainted)
            composeArea (*cache, f, nullptr, r.getIntersection (areaPx), false);
        cache->freshKept = freshKept;
        cache->compositeValid = false;
        ++cache->freshComposites;
        ++cache->compositeDraws;
        // The layer goes over it on its way to the frame: one pass over the area instead of a blend
        // into the composite and then a copy of it.
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (notesClipRect (f));
            g.setOpacity (1.0f);
            // On the pool's threads when there is one: the frame's largest pass over its pixels.
            auto* pool = poolOf (*cache);
            if (pool != nullptr && framepixels::copyOpaqueWithLayer (g, cache->composite, cache->image, scale, *pool))
                return;
            if (softwarecanvas::copyOpaqueWithLayer (g, cache->composite, cache->image, juce::AffineTransform::scale (1.0f / scale)))
                return;
        }
        cache->freshKept = false;
        blendLayerOver (cache->composite, cache->image, areaPx);
        showInNoteArea (g, f, cache->composite, scale, true);
        return;
    }
    if (freshGrid)
        showGrid();
    if (grid != nullptr && !rebuilt && !moved)
    {
        compose (*cache, f, *grid);
        if (cache->compositeValid)
        {
            ++cache->compositeDraws;
            showInNoteArea (g, f, cache->composite, scale, true);
            return;
        }
    }
    if (rebuilt || moved || !cache->tilesThisFrame.empty())
        cache->compositeValid = false; // the layer changed under it
    if (grid != nullptr)
        showInNoteArea (g, f, grid->image, grid->scale);
    const auto clip = noteAreaRect (f.view);
    const juce::Rectangle<int> from ((int) (clip.getX() * scale), (int) (clip.getY() * scale), (int) (clip.getWidth() * scale),
                                     (int) (clip.getHeight() * scale));
    // Where the layer's pixels map onto the frame's whole device pixels (a whole scale), they are
    // blended straight onto them: the same blend as the framework's, without its pass over the
    // edge table of the whole note area.
    if ((clip.toFloat() * scale).toNearestInt() == from)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip);
        if (softwarecanvas::blitImage (g, cache->image.getClippedImage (from),
                                       juce::AffineTransform::scale (1.0f / scale).translated ((float) clip.getX(), (float) clip.getY())))
            return;
    }
    g.drawImage (cache->image, clip.getX(), clip.getY(), clip.getWidth(), clip.getHeight(), from.getX(), from.getY(), from.getWidth(),
                 from.getHeight());
}

} // namespace quillotone
