#include "pianoroll/paint/TiledLayerPaint.h"

#include "pianoroll/paint/DrawOrder.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/JoinMarks.h"
#include "pianoroll/paint/LayerPaintRun.h"
#include "pianoroll/paint/NoteBounds.h"
#include "pianoroll/paint/NotesDamage.h"
#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/PaintPool.h"
#include "pianoroll/paint/RollFrame.h"
#include "ui/SharedGlyphRenderer.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>

namespace quillotone
{
namespace
{
// The pixels of one column of a layer-sized image. The image reports the layer's whole size, so a
// paint into it runs with the very transform, clip and rounding a paint into the layer runs with
// (a context moved by an offset rounds gradients otherwise); but only the column's pixels exist,
// and every context on it is clipped to them.
class ColumnPixelData : public juce::ImagePixelData
{
public:
    ColumnPixelData (juce::Image::PixelFormat format, int w, int h, juce::Range<int> xs, juce::Range<int> ys, bool clear)
        : ImagePixelData (format, w, h),
          columns (xs),
          rows (ys.isEmpty() ? juce::Range<int> (0, h) : ys),
          pixelStride (format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1)),
          lineStride ((pixelStride * std::max (1, xs.getLength()) + 3) & ~3)
    {
        pixels.allocate ((size_t) lineStride * (size_t) std::max (1, h), clear);
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        // Columns paint side by side, so their text takes turns in the framework's glyph cache.
        auto context = std::make_unique<SharedGlyphRenderer> (juce::Image (*this));
        // Rows are rendered one by one from the whole shape, so a band of rows paints as those rows
        // of the whole layer do; only along x does a clip pin what lies beyond it.
        context->clipToRectangle ({ columns.getStart(), rows.getStart(), columns.getLength(), rows.getLength() });
        return context;
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // Addressed as the whole layer is: x counts from the layer's left edge. Only the column's
        // pixels may be touched, which the clip of every context on it sees to.
        const auto offset = (std::ptrdiff_t) (x - columns.getStart()) * pixelStride + (std::ptrdiff_t) y * lineStride;
        bitmap.data = reinterpret_cast<juce::uint8*> (reinterpret_cast<std::uintptr_t> (pixels.get()) + (std::uintptr_t) offset);
        bitmap.size = (size_t) std::max<std::ptrdiff_t> (0, (std::ptrdiff_t) height * lineStride - offset);
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto* copy = new ColumnPixelData (pixelFormat, width, height, columns, rows, false);
        std::memcpy (copy->pixels.get(), pixels.get(), (size_t) lineStride * (size_t) height);
        return *copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override;

private:
    juce::Range<int> columns, rows;
    int pixelStride, lineStride;
    juce::HeapBlock<juce::uint8> pixels;
};

class ColumnImageType : public juce::ImageType
{
public:
    ColumnImageType (juce::Range<int> xs, juce::Range<int> ys) : columns (xs), rows (ys) {}
    juce::ImagePixelData::Ptr create (juce::Image::PixelFormat format, int w, int h, bool clear) const override
    {
        return *new ColumnPixelData (format, w, h, columns, rows, clear);
    }
    int getTypeID() const override { return 0x51c0; }

private:
    juce::Range<int> columns, rows;
};

std::unique_ptr<juce::ImageType> ColumnPixelData::createType() const { return std::make_unique<ColumnImageType> (columns, rows); }
} // namespace

struct TiledLayerPaint::Progress
{
    LayerPaintRun run;
    juce::Image part;
    ChopSliceCache chops;
};

void TiledLayerPaint::begin (const RollFrame& f, juce::Rectangle<int> imageBounds, float layerScale, int pieces)
{
    const int restarts = restarted;
    *this = TiledLayerPaint();
    restarted = restarts;
    scale = layerScale;
    started = true;
    notesAt = f.model.localNotes.data();
    noteCount = f.model.localNotes.size();
    wanted = std::max (1, pieces);
    area = (notesClipRect (f).toFloat() * layerScale).getSmallestIntegerContainer().getIntersection (imageBounds);
    planned = area.isEmpty();
}

namespace
{
// Cuts [0, mass.size()) into `parts` runs of about equal mass, each at least `least` long where
// there is room: the cut positions, `parts` + 1 of them from 0 to the end.
std::vector<int> equalMassCuts (const std::vector<double>& mass, int parts, int least)
{
    const int n = (int) mass.size();
    parts = std::clamp (parts, 1, std::max (1, n / std::max (1, least)));
    double total = 0.0;
    for (const double m : mass)
        total += m;
    std::vector<int> cuts { 0 };
    double run = 0.0;
    int i = 0;
    for (int k = 1; k < parts; ++k)
    {
        const double goal = total * k / parts;
        while (i < n && run + mass[(size_t) i] <= goal)
            run += mass[(size_t) i++];
        // Room for this piece and for each one still to come.
        const int at = std::clamp (i, cuts.back() + least, n - (parts - k) * least);
        while (i < at)
            run += mass[(size_t) i++];
        while (i > at)
            run -= mass[(size_t) --i];
        cuts.push_back (at);
    }
    cuts.push_back (n);
    return cuts;
}
} // namespace

void TiledLayerPaint::plan (PaintPool& pool, const RollFrame& f)
{
    planned = true;
    if (area.isEmpty())
        return;
    const auto& v = f.view;
    const auto& notes = f.model.localNotes;
    // A piece gathers the notes whose body lies within 24 pixels of it; their boxes reach further.
    std::vector<std::uint32_t> near;
    notesNear (f, (float) area.getX() / scale - 24.0f, (float) area.getRight() / scale + 24.0f, near);
    boxes.assign (notes.size(), {});
    {
        std::atomic<std::size_t> next { 0 };
        constexpr std::size_t chunk = 256;
        pool.run ([&] (int) {
            for (std::size_t k = next.fetch_add (chunk); k < near.size(); k = next.fetch_add (chunk))
                for (std::size_t i = k; i < std::min (near.size(), k + chunk); ++i)
                    boxes[near[i]] = notePaintBounds (v, notes[near[i]]);
        });
    }

    // Each note counts once, spread evenly over its box within the area (device pixels), along x
    // and along y; the boxes' mean size shapes the pieces.
    std::vector<double> alongX ((size_t) area.getWidth() + 1, 0.0), alongY ((size_t) area.getHeight() + 1, 0.0);
    std::vector<juce::Rectangle<int>> inArea;
    inArea.reserve (near.size());
    double widthSum = 0.0, heightSum = 0.0;
    for (const auto i : near)
    {
        const auto b = (boxes[i].toFloat() * scale).getSmallestIntegerContainer().getIntersection (area);
        if (b.isEmpty())
            continue;
        inArea.push_back (b);
        widthSum += b.getWidth();
        heightSum += b.getHeight();
        const double perX = 1.0 / b.getWidth(), perY = 1.0 / b.getHeight();
        alongX[(size_t) (b.getX() - area.getX())] += perX;
        alongX[(size_t) (b.getRight() - area.getX())] -= perX;
        alongY[(size_t) (b.getY() - area.getY())] += perY;
        alongY[(size_t) (b.getBottom() - area.getY())] -= perY;
    }
    for (auto* density : { &alongX, &alongY })
    {
        double level = 0.0;
        for (auto& d : *density)
            d = level += d;
        density->pop_back();
    }
    // A note whose box meets a piece is painted in it: with boxes of mean size w × h, pieces of
    // cw × ch meet about (1 + w / cw) (1 + h / ch) of them per note, least when cw : ch = w : h.
    int across = wanted, bands = 1;
    if (!inArea.empty())
    {
        const double w = widthSum / (double) inArea.size(), h = heightSum / (double) inArea.size();
        const double ratio = ((double) area.getWidth() / w) / ((double) area.getHeight() / h);
        across = std::clamp ((int) std::lround (std::sqrt ((double) wanted * ratio)), 1, wanted);
        bands = std::max (1, (int) std::lround ((double) wanted / across));
    }
    const auto xCuts = equalMassCuts (alongX, across, minColumnPixels);
    const auto yCuts = equalMassCuts (alongY, bands, minBandPixels);
    struct Cost
    {
        juce::Rectangle<int> px;
        int notes = 0;
    };
    std::vector<Cost> pieces;
    for (size_t i = 0; i + 1 < xCuts.size(); ++i)
        for (size_t b = 0; b + 1 < yCuts.size(); ++b)
            pieces.push_back ({ juce::Rectangle<int>::leftTopRightBottom (area.getX() + xCuts[i], area.getY() + yCuts[b],
                                                                           area.getX() + xCuts[i + 1], area.getY() + yCuts[b + 1]) });
    // Each note is painted in every piece its box meets.
    const int bandCount = (int) yCuts.size() - 1;
    for (const auto& b : inArea)
    {
        const auto first = [&] (const std::vector<int>& cuts, int at) {
            return (int) (std::upper_bound (cuts.begin(), cuts.end(), at) - cuts.begin()) - 1;
        };
        const int x0 = first (xCuts, b.getX() - area.getX()), x1 = first (xCuts, b.getRight() - 1 - area.getX());
        const int y0 = first (yCuts, b.getY() - area.getY()), y1 = first (yCuts, b.getBottom() - 1 - area.getY());
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                ++pieces[(size_t) (x * bandCount + y)].notes;
    }
    std::stable_sort (pieces.begin(), pieces.end(), [] (const Cost& a, const Cost& b) { return a.notes > b.notes; });
    for (const auto& p : pieces)
        if (!p.px.isEmpty())
        {
            Column c;
            c.px = p.px;
            columns.push_back (std::move (c));
        }
}

void TiledLayerPaint::addPieces (juce::Range<int> xs, int across, juce::Range<int> ys, int bands)
{
    const auto cut = [] (juce::Range<int> r, int parts, int i) {
        return r.getStart() + (int) ((long long) r.getLength() * i / parts);
    };
    for (int i = 0; i < across; ++i)
        for (int b = 0; b < bands; ++b)
        {
            Column c;
            c.px = juce::Rectangle<int>::leftTopRightBottom (cut (xs, across, i), cut (ys, bands, b), cut (xs, across, i + 1),
                                                             cut (ys, bands, b + 1));
            if (!c.px.isEmpty())
                columns.push_back (std::move (c));
        }
}

void TiledLayerPaint::beginStrips (const RollFrame& f, juce::Rectangle<int> imageBounds, float layerScale,
                                   const std::vector<juce::Range<int>>& xs, int pieces,
                                   const std::vector<juce::Rectangle<int>>& boxes)
{
    begin (f, imageBounds, layerScale, 1);
    columns.clear();
    planned = true; // the strips are cut here, by the ranges they cover
    strips = true;
    cleared = true; // the image keeps what it shows outside the strips
    if (area.isEmpty())
        return;
    // Disjoint ranges in order, within the note area.
    std::vector<juce::Range<int>> merged;
    auto sorted = xs;
    std::sort (sorted.begin(), sorted.end(), [] (auto a, auto b) { return a.getStart() < b.getStart(); });
    for (auto r : sorted)
    {
        r = r.getIntersectionWith (area.getHorizontalRange());
        if (r.isEmpty())
            continue;
        if (!merged.empty() && r.getStart() <= merged.back().getEnd())
            merged.back() = merged.back().getUnionWith (r);
        else
            merged.push_back (r);
    }
    int across = 0;
    std::vector<int> cuts;
    for (const auto& r : merged)
    {
        cuts.push_back (std::clamp (r.getLength() / minColumnPixels, 1, std::max (1, pieces)));
        across += cuts.back();
    }
    const int bands = std::clamp ((pieces + std::max (1, across) - 1) / std::max (1, across), 1,
                                  std::max (1, area.getHeight() / minStripBandPixels));
    for (size_t i = 0; i < merged.size(); ++i)
        addPieces (merged[i], cuts[i], area.getVerticalRange(), bands);
    juce::RectangleList<int> rest;
    for (const auto& b : boxes)
        rest.add (b.getIntersection (area));
    for (const auto& r : merged)
        rest.subtract (juce::Rectangle<int> (r.getStart(), area.getY(), r.getLength(), area.getHeight()));
    rest.consolidate();
    for (const auto& r : rest)
        addPieces (r.getHorizontalRange(), 1, r.getVerticalRange(), 1);
}

std::vector<juce::Rectangle<int>> TiledLayerPaint::unpainted() const
{
    std::vector<juce::Rectangle<int>> out;
    for (const auto& c : columns)
        if (!c.done)
            out.push_back (c.px);
    return out;
}

std::vector<juce::Rectangle<int>> TiledLayerPaint::pieces() const
{
    std::vector<juce::Rectangle<int>> out;
    for (const auto& c : columns)
        out.push_back (c.px);
    return out;
}

double TiledLayerPaint::progress() const noexcept
{
    if (columns.empty())
        return started && planned ? 1.0 : 0.0;
    double done = 0.0;
    for (const auto& c : columns)
        done += c.done ? 1.0 : (c.progress != nullptr ? 0.5 : 0.0);
    return done / (double) columns.size();
}

void TiledLayerPaint::prepareShared (const RollFrame& f)
{
    // Built on first use and kept: built here, every column only reads them.
    f.model.timeIndex();
    // The renderer makes its glyph cache on first use without a lock: made here, before any column.
    static const bool glyphCacheMade = [] {
        juce::Image tiny (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (tiny);
        g.setFont (sairaBoldFont (8.0f));
        g.drawSingleLineText ("0", 0, 7);
        return true;
    }();
    juce::ignoreUnused (glyphCacheMade);
    if (f.notePass != nullptr)
    {
        if (!f.repaintOfLayer)
            updateJoinableNotePairs (f.notePass->joinable, f.model.localNotes);
        f.notePass->duplicates.find (f.model.localNotes, f.model.seenSequenceVersion, f.state.selection.noteIds,
                                     f.state.selection.primaryNoteId);
        lfoDrawnBefore = f.notePass->selectedLfoDrawnWhilePlaying;
    }
}

bool TiledLayerPaint::paintSome (PaintPool& pool, juce::Image& image, const RollFrame& f, double deadlineMs,
                                 const std::function<void()>& beside)
{
    if (!started || notesAt != (const void*) f.model.localNotes.data() || noteCount != f.model.localNotes.size())
    {
        // The notes the columns hold by address moved: what they painted may no longer be theirs.
        const bool again = started;
        if (strips)
        {
            std::vector<juce::Range<int>> xs;
            for (const auto& c : columns)
                xs.push_back (c.px.getHorizontalRange());
            beginStrips (f, image.getBounds(), scale, xs, std::max (1, (int) columns.size()));
        }
        else
            begin (f, image.getBounds(), scale, wanted);
        restarted += again ? 1 : 0;
    }
    if (!cleared)
    {
        // The pieces cover the note area whole and each is copied in opaquely: only the rest is cleared.
        juce::RectangleList<int> outside (image.getBounds());
        outside.subtract (area);
        for (const auto& r : outside)
            image.clear (r);
        cleared = true;
        prepareShared (f);
    }
    if (!planned)
        plan (pool, f);
    lastPainted.clear();
    if (finished())
        return true;
    if (strips && painted == 0 && !sharedReady)
    {
        prepareShared (f);
        sharedReady = true;
    }

    // Pieces begun in an earlier call go first, so they are done before new ones start.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (!columns[i].done && columns[i].progress != nullptr)
            order.push_back (i);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (!columns[i].done && columns[i].progress == nullptr)
            order.push_back (i);
    std::atomic<std::size_t> next { 0 };
    std::atomic<int> paintedNow { 0 };
    std::atomic<double> costSum { 0.0 };
    const bool timed = deadlineMs != std::numeric_limits<double>::infinity();
    // One write view of the layer's image for every thread: the pieces are disjoint.
    juce::Image::BitmapData target (image, juce::Image::BitmapData::writeOnly);

    // Each thread first takes the piece of its own number, then any left: a repaint of the same
    // view (after an edit) gives each thread the notes it painted last time, whose outlines its own
    // cache still holds.
    std::vector<std::atomic<std::uint8_t>> claimed (order.size());
    std::atomic<std::size_t> taken { 0 };
    // Beside its own work the caller takes pieces only while no thread has joined, and no more
    // than its share: it never waits for a thread, nor paints what one would.
    const int callerShare = pool.callerShare ((int) order.size());
    // The work beside the pieces goes to the first of the pool's threads to join, before its
    // pieces: the caller's own time stays free for the rest of the frame. When none joins (the
    // caller took every piece itself) the caller does it once the batch is done.
    std::atomic<bool> besideTaken { false };
    const std::function<void (int)> body = [&] (int worker) {
        const bool callerBeside = beside && worker == 0;
        if (beside && worker != 0 && !besideTaken.exchange (true))
            beside();
        bool tookOne = false;
        int took = 0;
        for (;;)
        {
            // Past the deadline no piece is taken; a thread that has none yet takes one and paints
            // at least a step of it, so every call gets on.
            if (timed && (tookOne || callerBeside) && juce::Time::getMillisecondCounterHiRes() >= deadlineMs)
                return;
            if (callerBeside && (took >= callerShare || pool.joinedSoFar() > 0))
                return;
            std::size_t k = (std::size_t) worker;
            if (tookOne || callerBeside || k >= order.size() || claimed[k].exchange (1) != 0)
                do
                    k = next.fetch_add (1);
                while (k < order.size() && claimed[k].exchange (1) != 0);
            if (k >= order.size())
                return;
            ++taken;
            ++took;
            tookOne = true;
            auto& c = columns[order[k]];
            const double t0 = juce::Time::getMillisecondCounterHiRes();
            if (c.progress == nullptr)
            {
                c.progress = std::make_shared<Progress>();
                // A pixel to spare on either side: the renderer pins a shape's edges beyond the
                // clip to the clip's last pixel, which must not be one of the piece's own.
                const auto held = juce::Range<int> (c.px.getX() - 1, c.px.getRight() + 1).getIntersectionWith ({ 0, image.getWidth() });
                c.progress->part = juce::Image (juce::Image::ARGB, image.getWidth(), image.getHeight(), false,
                                                ColumnImageType (held, c.px.getVerticalRange()));
                c.lfoDrawnWhilePlaying = lfoDrawnBefore;
                if (f.notePass != nullptr)
                    c.progress->run.sendOutputsTo ({ &c.lfoTops, &c.lfoDrawnWhilePlaying });
            }
            auto& work = *c.progress;
            RollFrame cf = f;
            cf.repaintOfLayer = true; // the shared caches were brought up to date above
            cf.noteBoxes = nullptr;
            cf.chopCache = f.chopCache != nullptr ? &work.chops : nullptr; // the frame's is the message thread's
            work.run.useBoxes (boxes.empty() ? nullptr : &boxes);
            if (!work.run.paintSome (work.part, scale, cf, timed ? deadlineMs : std::numeric_limits<double>::infinity()))
                continue; // stopped at the deadline: the next call goes on with it
            c.zones = work.run.zones().all();
            {
                const juce::Image::BitmapData from (work.part, juce::Image::BitmapData::readOnly);
                for (int y = c.px.getY(); y < c.px.getBottom(); ++y)
                    std::memcpy (target.getPixelPointer (c.px.getX(), y), from.getPixelPointer (c.px.getX(), y),
                                 (size_t) c.px.getWidth() * (size_t) target.pixelStride);
            }
            c.progress.reset();
            c.done = true;
            ++paintedNow;
            double sum = costSum.load();
            const double cost = juce::Time::getMillisecondCounterHiRes() - t0;
            while (!costSum.compare_exchange_weak (sum, sum + cost))
            {
            }
        }
    };
    if (beside)
    {
        pool.runBeside (body, {}, [&] { return taken.load() >= order.size(); });
        if (!besideTaken.exchange (true))
            beside();
    }
    else
        pool.run (body);
    const int n = paintedNow.load();
    painted += (std::size_t) n;
    for (auto k : order)
        if (columns[k].done)
            lastPainted.push_back (columns[k].px);
    if (n > 0)
    {
        const double mean = costSum.load() / n;
        columnCostMs = columnCostMs <= 0.0 ? mean : columnCostMs * 0.5 + mean * 0.5;
    }
    if (finished())
        mergeOutputs (f);
    return finished();
}

void TiledLayerPaint::mergeOutputs (const RollFrame& f)
{
    if (f.notePass == nullptr)
        return;
    for (const auto& c : columns)
    {
        for (const auto& [key, top] : c.lfoTops.tops)
            f.notePass->lfoTopEdges.store (key.first, key.second, top);
        // Every column sets it the same way (false when not playing, true when playing over the
        // selected LFO's note): one that changed it speaks for all.
        if (c.lfoDrawnWhilePlaying != lfoDrawnBefore)
            f.notePass->selectedLfoDrawnWhilePlaying = c.lfoDrawnWhilePlaying;
    }
}

std::vector<HitZone> TiledLayerPaint::zones (const RollFrame& f) const
{
    // Each column recorded, in drawing order, three body zones for each note it drew, then the end
    // handles of every selected note. A whole paint draws every note once: unselected, selected,
    // then (while notes are soloed) the soloed ones, each group by start, note number, longer
    // first, then place in the list.
    const auto& notes = f.model.localNotes;
    std::vector<std::uint8_t> seen (notes.size(), 0);
    // The order's keys are copied in, so the sort reads no note.
    struct Body
    {
        ZoneOrderKey key;
        const NoteData* note;
        const HitZone* zones;
    };
    std::vector<Body> bodies;
    bodies.reserve (notes.size());
    for (const auto& c : columns)
        for (std::size_t i = 0; i + 2 < c.zones.size(); ++i)
        {
            const auto& z = c.zones[i];
            if (z.region != HitRegion::noteBody || z.index < 0 || (std::size_t) z.index >= notes.size() || seen[(size_t) z.index] != 0)
                continue;
            seen[(size_t) z.index] = 1;
            const auto& n = notes[(size_t) z.index];
            const int rank = (f.soloCount > 0 && n.solo ? 2 : 0) + (f.state.selection.isSelected (n.id) ? 1 : 0);
            bodies.push_back ({ { rank, n.startBeat, n.noteNumber, n.lengthBeats }, &n, &z });
            i += 2;
        }
    std::sort (bodies.begin(), bodies.end(), [] (const Body& a, const Body& b) {
        if (const int order = compareZoneOrder (a.key, b.key))
            return order < 0;
        return a.note < b.note;
    });
    std::vector<HitZone> out;
    out.reserve (bodies.size() * 3 + 16);
    for (const auto& b : bodies)
        out.insert (out.end(), b.zones, b.zones + 3);
    if (!columns.empty())
        for (const auto& z : columns.front().zones)
            if (z.region == HitRegion::noteEndHandle)
                out.push_back (z);
    return out;
}

} // namespace quillotone
