// The notes layer painted whole in columns on the roll's paint pool: each column on a thread into
// an image of its own, copied into the layer, the columns' zones merged. It must give what one
// thread painting the layer whole gives, pixel for pixel and zone for zone. Run under
// ThreadSanitizer by `make test-tsan`.

#include "pianoroll/BusySketch.h"
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/LayerPaintRun.h"
#include "pianoroll/paint/NoteBounds.h"
#include "pianoroll/paint/PaintPool.h"
#include "pianoroll/paint/FramePixels.h"
#include "pianoroll/paint/SoftwareCanvas.h"
#include "pianoroll/paint/TiledLayerPaint.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "ui/SharedGlyphRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <atomic>

using namespace quillotone;

namespace
{
// Four threads in all whatever the machine, so the columns really run side by side.
constexpr int poolThreads = 4;

struct Layer
{
    std::unique_ptr<QuillotoneAudioProcessor> processor;
    rollrig::RollRig rig;
    NotesCache& cache;
    float scale;

    Layer (bool withSolo, float pixelScale)
        : processor (withSolo ? std::make_unique<QuillotoneAudioProcessor>() : nullptr),
          rig (1000, 600, processor.get()),
          cache (rig->getNotesCache()),
          scale (pixelScale)
    {
        rig.sequence.setNotesRenumbered (busysketch::busySketch (220, withSolo));
        rig.tick();
        if (processor != nullptr)
            processor->setSoloCount (1, false);
        auto& sel = rig->getState().selection;
        for (size_t i : { 1u, 2u, 10u, 23u, 40u })
            sel.noteIds.insert (rig->getLocalNotes()[i].id);
        sel.primaryNoteId = rig->getLocalNotes()[1].id; // bent: its end handle shows and is hit
        rig.tick();
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, (int) (1000 * scale), (int) (600 * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        rig->paintEntireComponent (g, true);
        return image;
    }

    struct Frame
    {
        juce::Image image;
        std::vector<HitZone> zones;
    };

    // The layer painted again whole with this many threads.
    Frame paintWhole (int threads)
    {
        cache.paintThreads = threads;
        cache.valid = false;
        const int builds = cache.builds;
        Frame out { paint(), {} };
        EXPECT_EQ (cache.builds, builds + 1);
        out.zones = rig->getHitZones().all();
        return out;
    }
};

// Pixels whose channels differ by more than `levels`, and the largest difference seen.
std::pair<int, int> differences (const juce::Image& a, const juce::Image& b, int levels)
{
    int count = 0, largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
            largest = std::max (largest, d);
            if (d > levels)
                ++count;
        }
    return { count, largest };
}

void expectSameFrame (Layer& l, const Layer::Frame& tiled, const Layer::Frame& whole, const std::string& name)
{
    // The columns draw the same operations at the same device positions as the whole paint: the
    // pictures are the same to the last bit.
    const auto [count, largest] = differences (tiled.image, whole.image, 0);
    if (count != 0)
    {
        l.rig.savePng (tiled.image, (name + "-tiled.png").c_str());
        l.rig.savePng (whole.image, (name + "-whole.png").c_str());
    }
    EXPECT_EQ (count, 0) << "largest difference " << largest;
    for (int y = 0, shown = 0; y < whole.image.getHeight() && shown < 6 && count != 0; ++y)
        for (int x = 0; x < whole.image.getWidth() && shown < 6; ++x)
            if (tiled.image.getPixelAt (x, y) != whole.image.getPixelAt (x, y))
            {
                ++shown;
                ADD_FAILURE() << x << "," << y << " " << tiled.image.getPixelAt (x, y).toDisplayString (true) << " vs "
                              << whole.image.getPixelAt (x, y).toDisplayString (true);
            }
    ASSERT_EQ (tiled.zones.size(), whole.zones.size());
    for (size_t i = 0; i < tiled.zones.size(); ++i)
    {
        const auto& a = tiled.zones[i];
        const auto& b = whole.zones[i];
        EXPECT_TRUE (a.region == b.region && a.id == b.id && a.index == b.index && a.sub == b.sub && a.rect == b.rect)
            << "zone " << i << ": " << (int) a.region << " id " << a.id << " vs " << (int) b.region << " id " << b.id;
    }
}

std::string caseName (bool solo, float scale)
{
    return std::string (solo ? "soloed" : "plain") + (scale != 1.0f ? "-2x" : "-1x");
}
} // namespace

// With a selection, end handles, stacked notes, a join pair, chopped notes and soloed notes fading
// the rest, at one and two device pixels a roll pixel: the layer the pool's columns paint is the
// one a single thread paints, and so are its zones, in the order a press reads them.
TEST (NotesTiles, TheTiledRepaintIsTheOneThreadWholeRepaint)
{
    for (const bool solo : { false, true })
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto name = caseName (solo, scale);
            SCOPED_TRACE (name);
            Layer l (solo, scale);
            const auto whole = l.paintWhole (1);
            EXPECT_EQ (l.cache.pool, nullptr) << "one thread needs no pool";
            const auto glyphsBefore = SharedGlyphRenderer::glyphsDrawn();
            const auto tiled = l.paintWhole (poolThreads);
            ASSERT_NE (l.cache.pool, nullptr);
            // The columns' note labels took turns in the framework's glyph cache.
            EXPECT_GT (SharedGlyphRenderer::glyphsDrawn(), glyphsBefore);
            EXPECT_EQ (l.cache.pool->threadCount(), poolThreads);
            EXPECT_GT (l.cache.wholePaintMs, 0.0);
            if (!solo && scale == 1.0f)
                l.rig.savePng (tiled.image, (name + "-tiled.png").c_str());
            expectSameFrame (l, tiled, whole, name);

            // A press reads the merged zones: the note on top at each note's middle is the one
            // the whole paint put there.
            const auto& z = l.rig->getHitZones();
            EXPECT_GT (z.count (HitRegion::noteEndHandle), 0);
            const auto& v = l.rig.view();
            const auto area = v.getNoteArea();
            int pressed = 0;
            for (const auto& n : l.rig->getLocalNotes())
            {
                const juce::Point<float> middle (v.beatToX (n.startBeat + n.lengthBeats * 0.5),
                                                 v.pitchToY (n.exactPitch()) + v.getRowHeight() * 0.5f);
                if (!juce::Rectangle<float> (area[0], area[1], area[2], area[3]).contains (middle))
                    continue;
                const HitZone* wholeHit = nullptr;
                for (auto it = whole.zones.rbegin(); it != whole.zones.rend() && wholeHit == nullptr; ++it)
                    if (it->region == HitRegion::noteBody && it->rect.contains (middle))
                        wholeHit = &*it;
                const auto* hit = z.topmostAt (middle, HitRegion::noteBody);
                ASSERT_NE (hit, nullptr);
                ASSERT_NE (wholeHit, nullptr);
                EXPECT_EQ (hit->id, wholeHit->id);
                ++pressed;
            }
            EXPECT_GT (pressed, 30);
        }
}

// The first paint of the layer in a process may be the tiled one: whatever its columns make or
// load on first use (glyphs of the note labels among them, with cents and their sign) is made
// safely side by side, and the picture is the one a single thread paints afterwards.
TEST (NotesTiles, TheFirstPaintOfTheProcessMayBeTiled)
{
    Layer l (false, 1.0f);
    auto notes = busysketch::busySketch (220, false);
    for (size_t i = 0; i < notes.size(); i += 3)
    {
        notes[i].lengthBeats = std::max (notes[i].lengthBeats, 1.5);
        notes[i].microPitch = 0.03 * (double) (i % 31) - 0.4;
    }
    l.rig.sequence.setNotesRenumbered (notes);
    l.rig.tick();
    const auto tiled = l.paintWhole (poolThreads);
    ASSERT_NE (l.cache.pool, nullptr);
    l.rig.savePng (tiled.image, "first-tiled.png");
    expectSameFrame (l, tiled, l.paintWhole (1), "first");
}

// A sketch crowded at one end of the view (four notes in five within its first beats): the pieces of
// a whole repaint on the pool cover the note area once, each holds about as many notes as another
// (pieces of equal width would leave nearly all of them to one or two threads), the most crowded
// are taken first, and the picture and zones are still the one-thread paint's.
TEST (NotesTiles, ThePiecesOfAWholeRepaintHoldAboutAsManyNotesEach)
{
    Layer l (false, 1.0f);
    auto notes = busysketch::busySketch (400, false);
    for (size_t i = 0; i < notes.size(); ++i)
        if (i % 5 != 0)
            notes[i].startBeat = 0.5 + notes[i].startBeat * 0.08;
    l.rig.sequence.setNotesRenumbered (notes);
    l.rig.tick();
    const auto tiled = l.paintWhole (poolThreads);
    const auto pieces = l.cache.wholePlan;
    ASSERT_GE ((int) pieces.size(), poolThreads);

    const auto& v = l.rig.view();
    const auto a = v.getNoteArea();
    const int top = (int) std::min (a[1], (float) v.height), bottom = (int) std::ceil (std::min (a[1] + a[3], (float) v.height));
    const juce::Rectangle<int> areaPx ((int) a[0], top, (int) a[2], bottom - top); // the layer's clip, at one device pixel a pixel
    std::vector<int> cover ((size_t) l.cache.image.getWidth() * (size_t) l.cache.image.getHeight(), 0);
    for (const auto& p : pieces)
        for (int y = p.getY(); y < p.getBottom(); ++y)
            for (int x = p.getX(); x < p.getRight(); ++x)
                ++cover[(size_t) y * (size_t) l.cache.image.getWidth() + (size_t) x];
    int once = 0, other = 0;
    for (int y = 0; y < l.cache.image.getHeight(); ++y)
        for (int x = 0; x < l.cache.image.getWidth(); ++x)
        {
            const int c = cover[(size_t) y * (size_t) l.cache.image.getWidth() + (size_t) x];
            (areaPx.contains (x, y) ? (c == 1 ? once : other) : (c == 0 ? once : other))++;
        }
    EXPECT_EQ (other, 0) << "pixels covered by no piece or by two, or outside the note area";

    // Each piece paints every note whose box meets it.
    std::vector<int> held;
    for (const auto& p : pieces)
    {
        int n = 0;
        for (const auto& note : l.rig->getLocalNotes())
            n += notePaintBounds (v, note).intersects (p) ? 1 : 0;
        held.push_back (n);
    }
    std::string counts;
    for (const int n : held)
        counts += " " + std::to_string (n);
    const auto [least, most] = std::minmax_element (held.begin(), held.end());
    EXPECT_GT (*least, 0) << counts;
    EXPECT_LE (2 * *most, 5 * *least) << counts; // the crowded pieces are narrow, so more notes cross into them
    for (size_t i = 1; i < held.size(); ++i)
        EXPECT_LE (held[i], held[i - 1] + 2) << "piece " << i << " of" << counts;
    l.rig.savePng (tiled.image, "crowded-tiled.png");
    expectSameFrame (l, tiled, l.paintWhole (1), "crowded");
}

// After a zoom or a move across rows, with the pool: a layer whose whole repaint fits a frame is
// painted whole in the move's own frame, exact at once with no preview; one that does not fit is
// painted in columns behind the preview, a frame's share at a time, then swapped in. Either way
// it settles on what one thread painting it whole gives.
TEST (NotesTiles, AMoveIsRepaintedWholeInItsFrameOrInColumnsBehindThePreview)
{
    struct Move
    {
        const char* name;
        std::function<void (RollView&)> apply;
    };
    const Move moves[] = {
        { "zoom in", [] (RollView& v) { v.zoomX *= 1.6f, v.zoomY *= 1.25f; } },
        { "rows scrolled", [] (RollView& v) { v.scrollY += 1.4f; } },
    };
    for (const auto& m : moves)
        for (const bool fits : { true, false })
        {
            const std::string name = std::string (m.name) + (fits ? ", fits a frame" : ", in columns");
            SCOPED_TRACE (name);
            Layer l (false, 1.0f);
            l.paintWhole (poolThreads);
            l.paint();
            // No frame long enough, or every frame long enough: the frames, not the machine's
            // speed, decide the path. With none, no frame let past it and no cost to spread, the
            // first frames paint a step a thread and the repaint's last frame the rest.
            l.cache.parallelFrameMs = fits ? 1.0e9 : 0.0;
            if (!fits)
            {
                l.cache.wholePaintMs = l.cache.refillFinishExtraMs = 0.0;
                l.cache.refillNotesAFrame = 1; // as over a view of many notes: the frames the cache allows
            }
            m.apply (l.rig.view());
            const int refillsBefore = l.cache.refills;
            const auto first = l.paint();
            const int refillFramesInTheMove = l.cache.refillFrames;
            EXPECT_EQ (l.cache.wholeAfterMoves, fits ? 1 : 0);
            EXPECT_EQ (l.cache.isExact(), fits);
            int frames = 1;
            juce::Image settled = first;
            while (!l.cache.isExact() && frames < 20000)
            {
                settled = l.paint();
                ++frames;
            }
            ASSERT_TRUE (l.cache.isExact());
            if (!fits)
            {
                // Pieces stopped at the move's own deadline go on in the frames after it and are
                // never begun again: one repaint, part of it painted in the move's frame. How many
                // frames after it take the rest follows the pace the machine showed so far.
                EXPECT_GE (refillFramesInTheMove, 1);
                EXPECT_GE (frames, 2);
                EXPECT_EQ (l.cache.refills, refillsBefore + 1);
                EXPECT_EQ (l.cache.refillsDone, 1);
            }
            const Layer::Frame shown { settled, l.rig->getHitZones().all() };
            expectSameFrame (l, shown, l.paintWhole (1), name);
        }
}

// A scroll along time with the pool: the moved image stays exact where it still shows, and only
// what moved in (with the notes cut at the old edges) is painted again, in strips of columns and
// bands on the pool, straight into the image. With every frame long enough the frame after the
// move is exact; with none, at least one piece a frame. Either way the layer is never painted
// whole, and what settles is the one-thread whole paint, pixel for pixel and zone for zone, at one
// and two device pixels a roll pixel and in both directions.
TEST (NotesTiles, AScrollAlongTimeRepaintsWhatMovedInAsStripsOnThePool)
{
    struct Scroll
    {
        const char* name;
        float beats;
    };
    const Scroll scrolls[] = { { "later", 1.3f }, { "earlier", -0.7f } };
    for (const auto& sc : scrolls)
        for (const float scale : { 1.0f, 2.0f })
            for (const bool fits : { true, false })
            {
                const std::string name = std::string (sc.name) + (scale != 1.0f ? "-2x" : "-1x") + (fits ? "-fits" : "-pieces");
                SCOPED_TRACE (name);
                Layer l (false, scale);
                l.rig.view().scrollX = 4.0f;
                l.paintWhole (poolThreads);
                l.paint();
                const int builds = l.cache.builds;
                l.cache.frameBudgetMs = l.cache.frameAimMs = l.cache.parallelFrameMs = fits ? 1.0e9 : 0.0;
                if (!fits)
                    l.cache.wholePaintMs = 0.0; // as above: nothing to spread, a step a thread first
                l.rig.view().scrollX += sc.beats;
                juce::Image settled = l.paint();
                ASSERT_FALSE (l.cache.stripPlan.empty());
                EXPECT_EQ (l.cache.isExact(), fits) << "what fits is painted in the move's own frame";
                // Only a part of the note area is painted again: what moved in, across every row,
                // and the notes cut at the old edges, each over its own rows.
                const int iw = l.cache.image.getWidth(), ih = l.cache.image.getHeight();
                std::vector<bool> repainted ((size_t) iw * (size_t) ih, false);
                std::vector<bool> column ((size_t) iw, false);
                for (const auto& px : l.cache.stripPlan)
                    for (int y = std::max (0, px.getY()); y < std::min (px.getBottom(), ih); ++y)
                        for (int x = std::max (0, px.getX()); x < std::min (px.getRight(), iw); ++x)
                            repainted[(size_t) y * (size_t) iw + (size_t) x] = column[(size_t) x] = true;
                const auto area = l.rig.view().getNoteArea();
                const auto fullColumns = [&] {
                    int n = 0;
                    for (int x = 0; x < iw; ++x)
                    {
                        bool all = true;
                        for (int y = (int) std::ceil (area[1] * scale); y < (int) ((area[1] + area[3]) * scale) && all; ++y)
                            all = repainted[(size_t) y * (size_t) iw + (size_t) x];
                        n += all ? 1 : 0;
                    }
                    return n;
                }();
                const auto painted = std::count (repainted.begin(), repainted.end(), true);
                EXPECT_GE ((float) fullColumns, std::abs (sc.beats) * l.rig.view().getPixelsPerBeat() * scale);
                EXPECT_LT ((float) std::count (column.begin(), column.end(), true), area[2] * scale * 0.6f);
                EXPECT_LT ((float) painted, area[2] * area[3] * scale * scale * 0.35f);
                int frames = 1;
                while (!l.cache.isExact() && frames < 400)
                {
                    settled = l.paint();
                    ++frames;
                }
                ASSERT_TRUE (l.cache.isExact());
                // The zones the strips' frame recorded, before the whole paint below records its own.
                const std::vector<HitZone> zones = l.rig->getHitZones().all();
                if (fits)
                    EXPECT_EQ (frames, 1);
                else
                    EXPECT_GT (frames, 1);
                EXPECT_EQ (l.cache.builds, builds);
                EXPECT_EQ (l.cache.tilesPainted, 0);
                EXPECT_EQ (l.cache.stripRefills, 1);
                if (fits && scale == 1.0f)
                    l.rig.savePng (settled, (name + ".png").c_str());
                // What the strips painted is the whole paint's to the last bit. What stayed was
                // painted at the old place: its antialiased edges may round a few levels otherwise,
                // where a missing or moved note differs by far more over its whole body. (At two
                // device pixels a roll pixel the kept image of a scroll to later times differs by
                // more, by tiles on one thread as by strips: only the strips are held to it there.)
                const auto whole = l.paintWhole (1);
                int inStrips = 0, kept = 0;
                for (int y = (int) (area[1] * scale); y < settled.getHeight(); ++y)
                    for (int x = 0; x < settled.getWidth(); ++x)
                    {
                        const auto p = settled.getPixelAt (x, y), q = whole.image.getPixelAt (x, y);
                        const int d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                                  std::abs (p.getBlue() - q.getBlue()) });
                        const bool again = repainted[(size_t) y * (size_t) iw + (size_t) x];
                        if (again ? d > 0 : d > 20)
                            ++(again ? inStrips : kept);
                    }
                EXPECT_EQ (inStrips, 0);
                if (scale == 1.0f)
                {
                    EXPECT_LE (kept, 24);
                }
                if ((scale == 1.0f && kept > 24) || inStrips > 0)
                {
                    l.rig.savePng (settled, (name + "-settled.png").c_str());
                    l.rig.savePng (whole.image, (name + "-whole.png").c_str());
                    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
                    for (int y = (int) (area[1] * scale); y < settled.getHeight(); ++y)
                        for (int x = 0; x < settled.getWidth(); ++x)
                            if (settled.getPixelAt (x, y) != whole.image.getPixelAt (x, y) && !repainted[(size_t) y * (size_t) iw + (size_t) x])
                                minX = std::min (minX, x), maxX = std::max (maxX, x), minY = std::min (minY, y), maxY = std::max (maxY, y);
                    ADD_FAILURE() << "kept differences within x " << minX << ".." << maxX << " y " << minY << ".." << maxY;
                }
                ASSERT_EQ (zones.size(), whole.zones.size());
                for (size_t i = 0; i < zones.size(); ++i)
                    EXPECT_TRUE (zones[i].id == whole.zones[i].id && zones[i].rect == whole.zones[i].rect && zones[i].region == whole.zones[i].region
                                 && zones[i].index == whole.zones[i].index && zones[i].sub == whole.zones[i].sub)
                        << "zone " << i;
            }
}

// However little time the frames leave (a slow machine's other passes can take all of it), a
// repaint behind the preview keeps what each frame painted and is exact by the frame the cache
// names as its last, whether the cost of a whole repaint is known or not: in columns on the pool
// after a zoom or a move across rows (by the second frame with the few hundred notes in view here,
// by the last the cache allows when each frame is owed only a note or so), in strips after a
// scroll along time, and as one run on one thread. Pieces stopped at a frame's deadline go on in
// the next frame, never from their start.
TEST (NotesTiles, ARepaintBehindThePreviewEndsInBoundedFramesHoweverLittleTimeTheyLeave)
{
    const auto zoomIn = [] (RollView& v) { v.zoomX *= 1.6f, v.zoomY *= 1.25f; };
    struct Case
    {
        const char* name;
        int threads;
        std::function<void (RollView&)> move;
        bool costKnown;
        bool strips = false; // a scroll along time: what moved in is painted as strips
        int notesAFrame = 0; // the frames' due in notes in view (0: the cache's own)
    };
    const Case cases[] = {
        { "zoom, columns", poolThreads, zoomIn, true },
        { "zoom, columns, cost unknown", poolThreads, zoomIn, false },
        { "zoom, columns, a note a frame", poolThreads, zoomIn, true, false, 1 },
        { "rows scrolled, columns", poolThreads, [] (RollView& v) { v.scrollY += 1.4f; }, true },
        { "rows scrolled, columns, a note a frame", poolThreads, [] (RollView& v) { v.scrollY += 1.4f; }, false, false, 1 },
        { "time scrolled, strips", poolThreads, [] (RollView& v) { v.scrollX += 1.3f; }, true, true },
        { "time scrolled, strips, cost unknown", poolThreads, [] (RollView& v) { v.scrollX -= 2.1f; }, false, true },
        { "zoom, one thread", 1, zoomIn, true },
        { "zoom, one thread, cost unknown", 1, zoomIn, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Layer l (false, 1.0f);
        l.rig.view().scrollX = 4.0f;
        l.paintWhole (c.threads);
        l.paint();
        if (!c.costKnown)
            l.cache.wholePaintMs = 0.0;
        // Every frame is over its time before the notes paint, and none may run past it.
        l.cache.parallelFrameMs = 0.0;
        l.cache.frameAimMs = 0.0;
        l.cache.refillFinishExtraMs = 0.0;
        if (c.notesAFrame > 0)
            l.cache.refillNotesAFrame = c.notesAFrame;
        const int refills = l.cache.refills, stripRefills = l.cache.stripRefills, whole = l.cache.wholeAfterMoves;
        c.move (l.rig.view());
        juce::Image settled = l.paint();
        // The move began a repaint behind the preview (on a frame faster than the last whole
        // paint, its first share may already end it).
        EXPECT_EQ (l.cache.wholeAfterMoves, whole);
        EXPECT_EQ (c.strips ? l.cache.stripRefills - stripRefills : l.cache.refills - refills, 1);
        if (!c.strips && c.threads > 1)
        {
            EXPECT_EQ (l.cache.pace.framesMost, c.notesAFrame > 0 ? l.cache.refillFramesMost : 2)
                << "the frames owed by the notes in view";
        }
        int frames = 1, restarts = 0;
        const auto noteRestarts = [&] {
            if (l.cache.columnRefill != nullptr)
                restarts = std::max (restarts, l.cache.columnRefill->restarts());
            if (l.cache.stripRefill != nullptr)
                restarts = std::max (restarts, l.cache.stripRefill->restarts());
            if (l.cache.refill != nullptr)
                restarts = std::max (restarts, l.cache.refill->restarts());
        };
        noteRestarts();
        while (!l.cache.isExact() && frames < 2000)
        {
            settled = l.paint();
            noteRestarts();
            ++frames;
        }
        ASSERT_TRUE (l.cache.isExact()) << "still not exact after " << frames << " frames";
        // The frame of a scroll along time shows the moved image alone, and so does a move's on
        // one thread, whose finished repaint is swapped in by the frame after it.
        const int most = c.threads == 1 ? l.cache.refillFramesMostOneThread + 2
                         : c.strips           ? l.cache.refillFramesMost + 1
                         : c.notesAFrame > 0  ? l.cache.refillFramesMost
                                              : 2;
        EXPECT_LE (frames, most);
        if (!c.costKnown)
        {
            EXPECT_GT (frames, 1) << "with nothing to go by, the first frame paints a step a thread";
        }
        EXPECT_EQ (restarts, 0);
        if (&c == &cases[0])
            l.rig.savePng (settled, "bounded-zoom-settled.png");
        if (!c.strips) // what stayed after a scroll was painted at the old place (see above)
        {
            const Layer::Frame shown { settled, l.rig->getHitZones().all() };
            expectSameFrame (l, shown, l.paintWhole (1), c.name);
        }
    }
}

// A steady scroll along time that begins while the columns behind a zoom's preview are painting
// goes on with them on the pool: no piece begun again, the repaint done by the frame its pace names
// however long the scroll lasts, then moved into place with what moved in meanwhile painted as
// strips. Where the scroll stops the layer is the one-thread whole paint of that view, zone for
// zone, and pixel for pixel but for the antialiased edges of what was painted at another place.
TEST (NotesTiles, AScrollAlongTimeDuringTheColumnsGoesOnWithThem)
{
    Layer l (false, 1.0f);
    l.rig.view().scrollX = 4.0f;
    l.paintWhole (poolThreads);
    l.paint();
    const int builds = l.cache.builds, refills = l.cache.refills, done = l.cache.refillsDone, strips = l.cache.stripRefills;
    // No frame has time to spare and no cost is known: each paints a step a thread, and the last
    // frame the cache allows paints the rest.
    l.cache.parallelFrameMs = l.cache.frameAimMs = l.cache.refillFinishExtraMs = 0.0;
    l.cache.wholePaintMs = 0.0;
    l.cache.refillNotesAFrame = 1;
    l.rig.view().zoomX *= 1.3f;
    l.paint();
    ASSERT_NE (l.cache.columnRefill, nullptr);
    const auto* run = l.cache.columnRefill.get();
    int frames = 0, landedAt = -1;
    while (frames < 200 && (landedAt < 0 || frames < landedAt + 6))
    {
        auto& v = l.rig.view();
        v.scrollX += 4.0f / v.getPixelsPerBeat();
        l.paint();
        ++frames;
        ASSERT_EQ (l.cache.refills, refills + 1) << "begun again at frame " << frames;
        if (l.cache.columnRefill != nullptr)
        {
            ASSERT_EQ (l.cache.columnRefill.get(), run);
            EXPECT_EQ (l.cache.columnRefill->restarts(), 0);
        }
        else if (landedAt < 0)
            landedAt = frames;
    }
    ASSERT_GT (landedAt, 0) << "still painting after " << frames << " frames of the scroll";
    EXPECT_LE (landedAt, l.cache.refillFramesMost);
    EXPECT_EQ (l.cache.refillsDone, done + 1);
    EXPECT_GT (l.cache.stripRefills, strips) << "what moved in is painted as strips";
    juce::Image settled;
    for (int i = 0; i < 400 && !l.cache.isExact(); ++i)
        settled = l.paint();
    ASSERT_TRUE (l.cache.isExact());
    settled = l.paint();
    EXPECT_EQ (l.cache.builds, builds);
    const Layer::Frame shown { settled, l.rig->getHitZones().all() };
    const auto whole = l.paintWhole (1);
    const auto [count, largest] = differences (shown.image, whole.image, 20);
    if (count > 24)
    {
        l.rig.savePng (shown.image, "scroll-during-columns-settled.png");
        l.rig.savePng (whole.image, "scroll-during-columns-whole.png");
    }
    EXPECT_LE (count, 24) << "largest difference " << largest;
    ASSERT_EQ (shown.zones.size(), whole.zones.size());
    for (size_t i = 0; i < shown.zones.size(); ++i)
    {
        const auto& a = shown.zones[i];
        const auto& b = whole.zones[i];
        EXPECT_TRUE (a.region == b.region && a.id == b.id && a.index == b.index && a.sub == b.sub && a.rect == b.rect) << "zone " << i;
    }
}

// A view that moves along time every frame (following the playhead, a drag of the view) shows what
// moved in on the frame it moves, on the pool and on one thread alike: the incoming side is never
// left empty until the view holds still.
TEST (NotesTiles, AViewMovingEveryFrameShowsWhatMovedInOnTheFrameItMoves)
{
    for (const int threads : { poolThreads, 1 })
    {
        SCOPED_TRACE (threads == 1 ? "one thread" : "pool");
        Layer moving (false, 1.0f), reference (false, 1.0f);
        for (auto* l : { &moving, &reference })
            l->rig.view().scrollX = 4.0f;
        moving.paintWhole (threads);
        moving.paint();
        auto& c = moving.cache;
        c.frameBudgetMs = c.frameAimMs = c.parallelFrameMs = 1.0e9; // each frame may take what it needs
        const auto area = moving.rig.view().getNoteArea();
        for (int step = 0; step < 5; ++step)
        {
            SCOPED_TRACE (step);
            for (auto* l : { &moving, &reference })
                l->rig.view().scrollX += 0.6f;
            const auto shown = moving.paint();
            EXPECT_TRUE (c.isExact());
            const auto whole = reference.paintWhole (1);
            // The side the view moved in on, a little wider than the move.
            const int right = (int) (area[0] + area[2]);
            const int left = right - (int) std::ceil (0.6f * moving.rig.view().getPixelsPerBeat()) - 4;
            int differing = 0, notesThere = 0;
            for (int y = (int) area[1]; y < (int) (area[1] + area[3]); ++y)
                for (int x = left; x < right; ++x)
                    differing += rollrig::nearColour (shown.getPixelAt (x, y), whole.image.getPixelAt (x, y), 20) ? 0 : 1;
            const auto& v = moving.rig.view();
            for (const auto& n : moving.rig->getLocalNotes())
            {
                const float x = v.beatToX (n.startBeat), y = v.pitchToY (n.exactPitch());
                notesThere += x < (float) right && x + v.getPixelsPerBeat() * (float) n.lengthBeats > (float) left && y >= area[1]
                                      && y < area[1] + area[3]
                                  ? 1
                                  : 0;
            }
            EXPECT_GE (notesThere, 3) << "the sketch has notes where the view moves in";
            EXPECT_LE (differing, 24);
            if (differing > 24)
            {
                moving.rig.savePng (shown, "moving-shown.png");
                moving.rig.savePng (whole.image, "moving-whole.png");
            }
        }
    }
}

// Curves that reach far past both edges of the view are sampled only where they show, so the
// moved image does not hold what a whole paint at the new view draws of them anywhere along the
// note: each is painted again over its whole box, where a note that starts inside the view keeps
// its pixels. Long fast-bending notes across both edges (and short ones between them), scrolled by
// steps that are no whole number of the curves' samples: what the strips leave differs from a
// whole paint by no more than the antialiasing of edges painted at the old place.
TEST (NotesTiles, CurvesPastBothEdgesArePaintedAgainWholeAfterAScroll)
{
    NoteSequence::NoteList notes;
    for (int i = 0; i < 6; ++i)
    {
        NoteData n;
        n.noteNumber = 62 + 3 * i;
        n.startBeat = 0.25 * i;
        n.lengthBeats = 40.0;
        for (int p = 0; p <= 120; ++p)
        {
            PitchPoint pt;
            pt.time = p / 120.0;
            pt.value = (p % 2 == 0 ? 1.0 : -1.0) * (0.6 + 0.1 * i);
            n.pitchPoints.push_back (pt);
        }
        notes.push_back (n);
        NoteData inside;
        inside.noteNumber = 61 + 3 * i;
        inside.startBeat = 5.0 + i;
        inside.lengthBeats = 1.5;
        inside.pitchPoints = { { 0.0, 0.0 }, { 0.5, 0.8 }, { 1.0, 0.0 } };
        notes.push_back (inside);
    }
    const float steps[] = { 0.37f, -0.53f, 1.1f };
    Layer moving (false, 1.0f), reference (false, 1.0f);
    for (auto* l : { &moving, &reference })
    {
        l->rig.sequence.setNotesRenumbered (notes);
        l->rig->getState().selection.clear();
        l->rig.tick();
        l->rig.view().scrollX = 4.0f;
        l->rig.view().scrollY = reference.rig.view().clampVerticalScroll (
            (float) reference.rig.view().pitchToRowPosition (80.0));
    }
    moving.paintWhole (poolThreads);
    moving.paint();
    auto& c = moving.cache;
    c.frameBudgetMs = c.frameAimMs = c.parallelFrameMs = 1.0e9;
    const auto area = moving.rig.view().getNoteArea();
    for (const float step : steps)
    {
        SCOPED_TRACE (step);
        for (auto* l : { &moving, &reference })
            l->rig.view().scrollX += step;
        const int refills = c.stripRefills;
        int frames = 0;
        juce::Image shown;
        do
            shown = moving.paint();
        while (!c.isExact() && ++frames < 100);
        ASSERT_TRUE (c.isExact());
        EXPECT_EQ (c.stripRefills, refills + 1) << "the scroll was repainted by strips";
        const auto whole = reference.paintWhole (1);
        int differing = 0, bent = 0;
        for (int y = (int) area[1]; y < (int) (area[1] + area[3]); ++y)
            for (int x = (int) area[0]; x < (int) (area[0] + area[2]); ++x)
            {
                differing += rollrig::nearColour (shown.getPixelAt (x, y), whole.image.getPixelAt (x, y), 20) ? 0 : 1;
                bent += whole.image.getPixelAt (x, y).getGreen() > 150 ? 1 : 0;
            }
        EXPECT_GT (bent, 20000) << "the long curves fill the view";
        EXPECT_LE (differing, 24);
        if (differing > 24)
        {
            moving.rig.savePng (shown, "curves-shown.png");
            moving.rig.savePng (whole.image, "curves-whole.png");
        }
    }
}

// A scroll along time, or a change of a few notes' selection, brings the kept zones up to date by
// patching the last exact list, not by recording every note again: what comes in is merged in at
// its place, what left is dropped, each rectangle is worked out at the new view and the notes
// whose selection moved change group. After every step the zones a press reads are those a whole
// paint of the same view records, on the pool and on one thread, with and without soloed notes.
TEST (NotesTiles, TheZonesPatchedAfterAScrollOrASelectionAreThoseOfAWholePaint)
{
    struct Step
    {
        const char* name;
        std::function<void (Layer&)> apply;
    };
    const auto select = [] (Layer& l, size_t note, bool on) {
        auto& sel = l.rig->getState().selection;
        const int id = l.rig->getLocalNotes()[note].id;
        if (on)
            sel.noteIds.insert (id);
        else
            sel.noteIds.erase (id);
    };
    const Step steps[] = {
        { "later by a little", [] (Layer& l) { l.rig.view().scrollX += 0.6f; } },
        { "later by a lot", [] (Layer& l) { l.rig.view().scrollX += 2.3f; } },
        { "earlier", [] (Layer& l) { l.rig.view().scrollX -= 1.7f; } },
        { "a note selected", [&] (Layer& l) { select (l, 5, true); } },
        { "a note deselected", [&] (Layer& l) { select (l, 10, false); } },
        { "another current note", [] (Layer& l) { l.rig->getState().selection.primaryNoteId = l.rig->getLocalNotes()[2].id; } },
        { "earlier again", [] (Layer& l) { l.rig.view().scrollX -= 0.9f; } },
    };
    for (const bool solo : { false, true })
        for (const int threads : { poolThreads, 1 })
        {
            SCOPED_TRACE (std::string (solo ? "soloed, " : "plain, ") + (threads == 1 ? "one thread" : "pool"));
            Layer patched (solo, 1.0f), reference (solo, 1.0f);
            for (auto* l : { &patched, &reference })
                l->rig.view().scrollX = 4.0f;
            patched.paintWhole (threads);
            patched.paint();
            auto& c = patched.cache;
            c.frameBudgetMs = c.frameAimMs = c.parallelFrameMs = 1.0e9;
            for (const auto& step : steps)
            {
                SCOPED_TRACE (step.name);
                for (auto* l : { &patched, &reference })
                    step.apply (*l);
                const int patches = c.zonePatches, builds = c.builds;
                int frames = 0;
                do
                    patched.paint();
                while (!c.isExact() && ++frames < 100);
                ASSERT_TRUE (c.isExact());
                EXPECT_EQ (c.builds, builds) << "the layer was not painted whole";
                EXPECT_EQ (c.zonePatches, patches + 1) << "the zones were patched";
                const auto zones = patched.rig->getHitZones().all();
                const auto whole = reference.paintWhole (1);
                std::vector<HitZone> notesOf, wholeNotesOf;
                const auto isNoteZone = [] (const HitZone& z) {
                    return z.region == HitRegion::noteBody || z.region == HitRegion::noteLeftEdge || z.region == HitRegion::noteRightEdge
                           || z.region == HitRegion::noteEndHandle;
                };
                std::copy_if (zones.begin(), zones.end(), std::back_inserter (notesOf), isNoteZone);
                std::copy_if (whole.zones.begin(), whole.zones.end(), std::back_inserter (wholeNotesOf), isNoteZone);
                EXPECT_GT (wholeNotesOf.size(), 30u);
                ASSERT_EQ (notesOf.size(), wholeNotesOf.size());
                int wrong = 0;
                for (size_t i = 0; i < notesOf.size(); ++i)
                {
                    const auto& a = notesOf[i];
                    const auto& b = wholeNotesOf[i];
                    if (!(a.region == b.region && a.id == b.id && a.index == b.index && a.sub == b.sub && a.rect == b.rect) && ++wrong <= 3)
                        ADD_FAILURE() << "zone " << i << ": " << (int) a.region << " id " << a.id << " " << a.rect.toString() << " vs "
                                      << (int) b.region << " id " << b.id << " " << b.rect.toString();
                }
                EXPECT_EQ (wrong, 0);
            }
        }
}

// The pool's threads run the body beside the caller's, each at most once a batch and only the
// batch they woke for, and the batch returns only once every body begun has returned; a caller
// whose body waits for them sees every thread join. Between batches they sleep. A pool of one runs
// the body on the caller alone.
TEST (NotesTiles, ThePoolRunsEachThreadAtMostOncePerBatch)
{
    for (const int threads : { 1, 3, PaintPool::maxThreads + 4 })
    {
        PaintPool pool (threads);
        const int expected = std::clamp (threads, 1, PaintPool::maxThreads);
        EXPECT_EQ (pool.threadCount(), expected);
        int sawEvery = 0;
        for (int batch = 0; batch < 60; ++batch)
        {
            // Every other batch the caller waits until each thread has joined; else it returns
            // at once and a thread that wakes late may skip the batch.
            const bool waitForAll = batch % 2 == 0;
            std::vector<std::atomic<int>> ran ((size_t) expected);
            std::vector<int> onPool ((size_t) expected, 0);
            std::atomic<int> joined { 0 }, inside { 0 };
            pool.run ([&] (int worker) {
                ++inside;
                ++ran[(size_t) worker];
                onPool[(size_t) worker] = PaintPool::onPoolThread() ? 1 : 0;
                ++joined;
                if (worker == 0 && waitForAll)
                    while (joined.load() < expected)
                        std::this_thread::yield();
                --inside;
            });
            EXPECT_EQ (inside.load(), 0) << "a body still ran after its batch returned";
            EXPECT_EQ (ran[0].load(), 1);
            for (int w = 0; w < expected; ++w)
            {
                EXPECT_LE (ran[(size_t) w].load(), 1) << "worker " << w;
                if (ran[(size_t) w].load() == 1)
                {
                    EXPECT_EQ (onPool[(size_t) w], w == 0 ? 0 : 1) << "worker " << w;
                }
                const double start = pool.lastBatch().startMs[(size_t) w];
                EXPECT_EQ (ran[(size_t) w].load() == 1, w == 0 || start >= 0.0) << "worker " << w << " timed as skipped or not";
            }
            if (waitForAll)
                sawEvery += joined.load() == expected ? 1 : 0;
        }
        EXPECT_EQ (sawEvery, 30);
    }
}

// A batch handed to the pool's threads while the caller runs its own work beside them, the caller
// then taking what its body lets it: nothing, its share while no thread has joined, or all it
// finds. The work is done once whatever the caller takes (the batch waits for a thread when the
// caller left some), every body begun has returned when the batch does, and a caller whose
// threads joined while it worked beside them sees them joined and leaves the work to them.
TEST (NotesTiles, ABatchBesideTheCallerIsDoneOnceWhateverTheCallerTakes)
{
    enum class Takes { nothing, share, everything };
    struct Case
    {
        int threads;
        Takes caller;
        bool besideWaitsForAThread;
    };
    for (const auto c : { Case { 1, Takes::everything, false }, Case { 4, Takes::nothing, false }, Case { 4, Takes::share, false },
                          Case { 4, Takes::share, true }, Case { 4, Takes::everything, false } })
    {
        SCOPED_TRACE (testing::Message() << c.threads << " threads, caller " << (int) c.caller << ", beside waits " << c.besideWaitsForAThread);
        PaintPool pool (c.threads);
        for (int batch = 0; batch < 40; ++batch)
        {
            constexpr int items = 200;
            std::vector<std::atomic<int>> done ((size_t) items);
            std::atomic<int> next { 0 }, inside { 0 }, joined { 0 }, callerTook { 0 };
            int besideRan = 0;
            bool besideOnPool = true;
            const int share = pool.callerShare (items);
            pool.runBeside (
                [&] (int worker) {
                    ++inside;
                    if (worker != 0)
                        ++joined;
                    for (int took = 0;; ++took)
                    {
                        if (worker == 0
                            && (c.caller == Takes::nothing || (c.caller == Takes::share && (took >= share || pool.joinedSoFar() > 0))))
                            break;
                        const int k = next++;
                        if (k >= items)
                            break;
                        ++done[(size_t) k];
                        if (worker == 0)
                            ++callerTook;
                    }
                    --inside;
                },
                [&] {
                    ++besideRan;
                    besideOnPool = PaintPool::onPoolThread();
                    while (c.besideWaitsForAThread && joined.load() == 0)
                        std::this_thread::yield();
                },
                [&] { return next.load() >= items; });
            EXPECT_EQ (inside.load(), 0) << "a body still ran after its batch returned";
            EXPECT_EQ (besideRan, 1);
            EXPECT_FALSE (besideOnPool);
            for (int k = 0; k < items; ++k)
                ASSERT_EQ (done[(size_t) k].load(), 1) << "item " << k << ", batch " << batch;
            if (c.caller == Takes::share)
            {
                EXPECT_LE (callerTook.load(), share) << "batch " << batch;
            }
            if (c.caller == Takes::nothing || c.besideWaitsForAThread)
            {
                EXPECT_EQ (callerTook.load(), 0) << "batch " << batch;
            }
            if (c.threads == 1)
            {
                EXPECT_EQ (callerTook.load(), items);
            }
        }
    }
}

// The note area's last pass, the composite copied onto the frame with the layer blended over it,
// shared out in bands of rows among the pool's threads: the same pixels as the canvas's one-thread
// copy, under a clip of several rectangles, at a moved origin and at twice the pixels.
TEST (NotesTiles, TheFrameCopyOnThePoolIsTheOneThreadCopy)
{
    juce::Random random (11);
    const auto fill = [&random] (juce::Image& image, bool premultiplied) {
        juce::Image::BitmapData d (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
            {
                // Clear, opaque and partly covered pixels alike, as a layer of notes holds them.
                const int pick = random.nextInt (3);
                const auto a = (juce::uint8) (pick == 0 ? 0 : (pick == 1 ? 255 : random.nextInt (256)));
                const auto channel = [&] { return (juce::uint8) (premultiplied ? random.nextInt ((int) a + 1) : random.nextInt (256)); };
                reinterpret_cast<juce::PixelARGB*> (d.getPixelPointer (x, y))->setARGB (a, channel(), channel(), channel());
            }
    };
    PaintPool pool (poolThreads);
    for (const float scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const int w = (int) (130 * scale), h = (int) (90 * scale);
        juce::Image under (juce::Image::ARGB, w, h, false), layer (juce::Image::ARGB, w, h, false);
        fill (under, false);
        fill (layer, true);
        juce::Image onPool (juce::Image::ARGB, w + 40, h + 30, false);
        fill (onPool, false);
        auto oneThread = onPool.createCopy();
        const auto paint = [&] (juce::Image& frame, bool shared) {
            juce::Graphics g (frame);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setOrigin (7, 5);
            juce::RectangleList<int> clip (juce::Rectangle<int> (3, 2, 60, 50));
            clip.add (juce::Rectangle<int> (70, 10, 55, 75));
            g.reduceClipRegion (clip);
            g.setOpacity (1.0f);
            const auto placement = juce::AffineTransform::scale (1.0f / scale);
            return shared ? framepixels::copyOpaqueWithLayer (g, under, layer, scale, pool)
                          : softwarecanvas::copyOpaqueWithLayer (g, under, layer, placement);
        };
        ASSERT_TRUE (paint (onPool, true));
        ASSERT_TRUE (paint (oneThread, false));
        int differ = 0;
        for (int y = 0; y < onPool.getHeight(); ++y)
            for (int x = 0; x < onPool.getWidth(); ++x)
                differ += onPool.getPixelAt (x, y) != oneThread.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differ, 0);
    }
}
