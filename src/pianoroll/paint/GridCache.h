#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/NotesDamage.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

namespace quillotone
{

struct RollFrame;
class LayerPaintRun;
class PaintPool;
class TiledLayerPaint;

// The grid pass's image cache: one opaque image of the roll at the physical pixel scale, keyed
// by a hash of everything the grid body reads. It is rebuilt only once a key has held for two
// frames, so a view that keeps scrolling draws directly and builds nothing. Owned by the roll;
// message thread only.
struct GridCache
{
    juce::Image image;
    std::uint64_t key = 0;
    std::uint64_t lastSeenKey = 0;
    float scale = 0.0f;
    bool valid = false;
    int builds = 0;       // cache renders (for tests)
    int cachedDraws = 0;  // frames drawn from the image
    int directPaints = 0; // grid bodies painted straight onto the frame
    int imagePaints = 0;  // grid bodies painted into the image
};

// The notes layer's cache. Notes are far costlier to paint than the grid (ten thousand curved
// notes take over a second), so the layer is kept as an image and a moved view never repaints it
// whole in one frame. An edit (a new content key) paints the layer into the image at once. A
// scroll or zoom keeps the content: the old image is moved and scaled into place as a preview.
// After a scroll along time by whole pixels most of it stays exact, and what moved in is repainted
// tile by tile. After a zoom (or any other move) the whole layer is painted again into the spare
// image in its drawing order, a few milliseconds of notes a frame, each note once, while the
// preview shows; the finished image is then swapped in. Hit zones follow the same way: moved with
// the preview, then replaced by exact ones. Owned by the roll; message thread only.
struct NotesCache
{
    // Where the image's content sits: the view's scroll and scale when it was painted.
    struct Placement
    {
        float scrollX = 0.0f, scrollY = 0.0f, pixelsPerBeat = 0.0f, rowHeight = 0.0f;
        bool operator== (const Placement&) const = default;
    };

    juce::Image image, spare;
    std::uint64_t key = 0;      // content: notes, selection, style
    std::uint64_t frameKey = 0; // what a move cannot follow: size, bars, folded rows, scale
    Placement placement;
    float scale = 0.0f;
    bool valid = false;
    std::vector<HitZone> zones;
    // Where and for what content `zones` were last recorded exactly (a move carries them along
    // approximately until then): a scroll along time from there, or a change of a few notes' state,
    // patches them instead of recording every note again.
    Placement zonesAt;
    std::uint64_t zonesKey = 0;
    bool zonesExact = false;
    int zonePatches = 0; // zone lists patched rather than recorded whole (for tests)
    // The list `zones` held before the last patch: the next patch writes into it, so a scroll's
    // frames reuse two lists instead of making a new one of every note's zones each frame.
    std::vector<HitZone> spareZones;

    // The exact repaint after a move: tiles (component pixels) still to paint, the zones the
    // painted ones recorded, and how many milliseconds of tiles one frame may spend.
    std::vector<juce::Rectangle<int>> pendingTiles;
    std::vector<HitZone> tileZones;
    std::vector<std::uint32_t> tileZoneSeen; // per note index: the regions recorded so far
    std::unordered_set<std::uint64_t> tileZoneSeenOther;
    std::vector<juce::Rectangle<int>> noteBoxes; // every note's paint box in the view the tiles repaint
    double frameBudgetMs = 2.0; // the passes after the notes still follow in the frame
    double frameAimMs = 6.0; // tiles stop early once the frame has run this long (one always goes)
    double tileCostMs = 0.0; // running estimate of one tile's paint
    double tileMsTotal = 0.0; // all tiles' paint time (for the benchmark)
    double composeCostMs = 0.0; // running estimate of making the whole composite

    // The whole repaint after a zoom: a paint of the layer into `spare`, going on frame by frame.
    // Finished, it waits for the next frame to be swapped in (that frame composes the whole area).
    std::shared_ptr<LayerPaintRun> refill;
    bool refillAfterMoves = true; // off: every move is repainted by tiles
    double refillBudgetMs = 3.5;  // what one frame may spend on it, within `frameAimMs` (0: one step)
    int refills = 0;              // whole repaints begun after moves
    int refillsDone = 0;          // ... and swapped in
    int refillFrames = 0;         // frames that painted part of one
    // The view the repaint under way paints, which a scroll along time leaves as it is: the preview
    // moves with the view while the repaint goes on where it began, then is moved by whole pixels
    // into place and what that leaves inexact is painted as after any scroll along time.
    Placement refillAt;
    int refillsCarried = 0;       // scrolls along time that kept a repaint under way (for tests)
    double refillMsTotal = 0.0;   // their paint time (for the benchmark)

    // Whole repaints run as columns on the roll's paint pool (the message thread takes part). After
    // a zoom the whole layer is painted again in the move's own frame when the last whole repaint
    // took no longer than `parallelFrameMs`; else in columns behind the preview, that long a frame.
    int paintThreads = 0;          // threads in all (0: the machine's cores less one, capped; 1: no pool)
    std::shared_ptr<PaintPool> pool; // made on first use with more than one thread
    std::shared_ptr<TiledLayerPaint> columnRefill; // the repaint after a move, in columns
    // After a scroll along time with the pool: what moved in (and the notes cut at the old edges),
    // painted in strips of columns on the pool straight into the moved image.
    std::shared_ptr<TiledLayerPaint> stripRefill;
    int stripRefills = 0; // strip repaints begun (for tests)
    std::vector<juce::Rectangle<int>> stripPlan; // the pieces the last one planned, device pixels (for tests)
    std::vector<juce::Rectangle<int>> wholePlan; // the pieces of the last whole repaint on the pool, in the order taken (for tests)
    // From the frame's start to where the pool's pieces stop (after a zoom or a scroll): what
    // follows the notes in a frame takes a few milliseconds more of its 16.
    double parallelFrameMs = 12.0;
    double wholePaintMs = 0.0;     // the last whole repaint's wall time, on the pool when there is one (0: none yet)
    int wholePaintNotes = 0;       // ... and the notes in its view, to scale it to another view

    // A repaint behind the preview, or the strips after a scroll, is done by its
    // `refillFramesMost`-th frame however slow the machine: a frame with little or no time left
    // (a slow machine's other passes can take all of it) still gives it an even share of what is
    // left of it over the frames still to come, and the last of them paints the rest whatever it
    // costs. A frame that could finish it with at most `refillFinishExtraMs` more than its own
    // share finishes it (each frame behind the preview costs a few milliseconds besides). On one
    // thread the repaint costs several times as much, so it is spread over more frames.
    int refillFramesMost = 4;
    // ... and by fewer frames when fewer notes are in view: one frame a `refillNotesAFrame` of
    // them, but at least two (the first shows the preview). A view of a few thousand notes, the
    // roll's usual view of even a long take, is exact by its second frame whatever the machine.
    int refillNotesAFrame = 2500;
    int refillFramesMostOneThread = 16;
    double refillFinishExtraMs = 8.0;
    struct RefillPace
    {
        int frames = 0;          // frames that painted part of the one under way
        double spentMs = 0.0;    // ... their wall time on it
        double estimateMs = 0.0; // what it costs in all, from the last whole repaint (0: unknown)
        int framesMost = 4;      // the frame by which it is done
    };
    RefillPace pace;
    int wholeAfterMoves = 0;       // moves the layer was painted whole for in their own frame

    // The note area as a still frame shows it, one opaque image: the grid image, what the passes
    // after it paint over the rows (the timeline's marks, the key column's shadow) and the layer. A frame whose grid and layer are both kept copies it once
    // instead of copying the grid and then blending the layer over it (each a pass over the whole
    // area); the tiles of a sharpening layer are composed into it where they land. The grid pass
    // claims the note area for it each frame it can (`composingGrid`); the notes pass consumes it.
    juce::Image composite;
    bool composeWithGrid = true; // off: the grid and the layer are drawn one over the other
    bool compositeValid = false;
    int compositeGridBuild = -1; // the grid image's build the composite was made from
    std::uint64_t compositeUnderKey = 0; // what the passes between grid and notes drew into it
    const GridCache* composingGrid = nullptr;
    // A frame whose grid is painted afresh (the view moves) paints the note area's grid into the
    // composite instead of onto the frame: the layer is then laid over it by our own blend and the
    // whole copied opaquely, where blending the layer onto the frame would cost several times more.
    // Such a composite holds a grid no image keeps, so it is never kept for a later frame.
    bool gridInComposite = false;
    int freshComposites = 0; // frames composed over a grid painted afresh (for tests)
    // Such a composite, the layer left out, holds the note area's grid and what lies under the
    // notes at the view it was painted for. The next such frame, moved along time by whole device
    // pixels and otherwise the same, moves those pixels and paints only what moved in and the key
    // column's shadow (fixed to the view); `freshPainted` is what a frame painted (device pixels).
    bool freshKept = false;
    std::uint64_t freshKey = 0; // the grid's inputs but its time scroll, the scale, the area and what lies under the notes
    float freshScrollX = 0.0f;
    std::vector<juce::Rectangle<int>> freshPainted;
    int freshShifts = 0; // frames that moved the composite's grid instead of painting it (for tests)
    std::vector<juce::Rectangle<int>> tilesThisFrame; // component pixels, for the composite
    int compositions = 0; // whole composites made (for tests)
    int compositeDraws = 0; // frames that showed the note area from the composite

    int builds = 0;       // whole-layer paints (content changes)
    int moves = 0;        // previews made by moving the image for a new view
    int tilesPainted = 0; // tiles repainted after moves
    int cachedDraws = 0;  // frames drawn from an exact image

    NotesDamage damage; // what the image shows of each note, for repainting only what an edit changed
    int framesShown = 0; // roll frames painted with this layer (the frame log's count)

    bool isExact() const noexcept
    {
        return valid && pendingTiles.empty() && refill == nullptr && columnRefill == nullptr && stripRefill == nullptr;
    }
};

// FNV-1a over 64-bit words: each value xored in, then multiplied by the prime.
struct Fnv1a
{
    std::uint64_t hash = 14695981039346656037ull;
    void add (std::uint64_t v) noexcept
    {
        hash ^= v;
        hash *= 1099511628211ull;
    }
    // Floats enter by their double bit pattern.
    void add (double d) noexcept
    {
        std::uint64_t bits = 0;
        std::memcpy (&bits, &d, sizeof bits);
        add (bits);
    }
    void add (float f) noexcept { add ((double) f); }
    void add (int i) noexcept { add ((std::uint64_t) (std::uint32_t) i); }
};

std::uint64_t gridViewHash (const RollFrame&) noexcept;
// Called by the grid pass when it draws from its image: true when the notes pass will show the
// note area from the composite this frame, so the grid need not be copied there. Only a frame
// whose layer stays as it is (no edit, no move) and under whose notes nothing else paints.
bool claimNoteAreaForComposite (const RollFrame&, const GridCache&);
// Called by the grid pass when it paints the grid afresh: the composite to paint the note area's
// grid into (its device pixels in `areaPx`, the image cleared of nothing), or null when the notes
// pass cannot show this frame's note area from it.
// `gridKey`: the grid's inputs but its time scroll. What the grid pass must paint of the note area
// goes to `toPaint` (device pixels; the rest was moved into place).
juce::Image* claimNoteAreaForFreshGrid (const RollFrame&, juce::Rectangle<int>& areaPx, std::uint64_t gridKey,
                                        std::vector<juce::Rectangle<int>>& toPaint);
// The rectangle the notes paint in and the composite covers (component pixels).
juce::Rectangle<int> notesClipRect (const RollFrame&);
// What the notes layer's pixels depend on besides the view (notes, selection, style).
std::uint64_t notesLayerHash (const RollFrame&) noexcept;

struct RollView;
// Counts a painted roll frame. With QUILLOTONE_ROLL_FRAME_LOG set in the environment, each one is
// also written to standard error as one line ("roll frame N zoomX .. zoomY .. scrollX .. scrollY ..
// exact 0|1"), so a program watching this one can tell its frames apart without a clock.
void countRollFrame (NotesCache&, const RollView&);

} // namespace quillotone
