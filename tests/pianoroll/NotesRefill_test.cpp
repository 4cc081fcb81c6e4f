// After a zoom (or a move across rows) the notes layer is painted again whole into a spare image
// over several frames, each note once, while the scaled preview shows; then it is swapped in and
// must be exactly what a whole repaint shows and records.

#include "pianoroll/BusySketch.h"
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/LayerPaintRun.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

using namespace quillotone;

namespace
{
using busysketch::brightRed;
using busysketch::busySketch;

struct Refill
{
    std::unique_ptr<QuillotoneAudioProcessor> processor;
    rollrig::RollRig rig;
    NotesCache& cache;
    float scale; // device pixels a roll pixel: the layer is kept at this scale

    explicit Refill (bool withSolo = false, int count = 160, float pixelScale = 1.0f)
        : processor (withSolo ? std::make_unique<QuillotoneAudioProcessor>() : nullptr),
          rig (1000, 600, processor.get()),
          cache (rig->getNotesCache()),
          scale (pixelScale)
    {
        rig.sequence.setNotesRenumbered (busySketch (count, withSolo));
        rig.tick();
        if (processor != nullptr)
            processor->setSoloCount (1, false);
        // The repaint as one run on the message thread, split over frames (the columns on the
        // roll's paint pool are compared with it in their own tests).
        cache.paintThreads = 1;
        // Frames, not time: however loaded the machine, one step of the repaint a frame.
        cache.frameAimMs = 1.0e9;
        cache.refillBudgetMs = 0.0;
        cache.frameBudgetMs = 0.0;
        auto& sel = rig->getState().selection;
        for (size_t i : { 1u, 2u, 10u, 23u })
            sel.noteIds.insert (rig->getLocalNotes()[i].id);
        sel.primaryNoteId = rig->getLocalNotes()[1].id; // bent: its end handle shows
        rig.tick();
        paint();
        paint();
    }

    // One frame, at the scale.
    juce::Image paint()
    {
        if (scale == 1.0f)
            return rig.paint();
        juce::Image image (juce::Image::ARGB, (int) (1000 * scale), (int) (600 * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        rig->paintEntireComponent (g, true);
        return image;
    }

    int settle (juce::Image* last = nullptr, int limit = 5000)
    {
        int frames = 0;
        juce::Image image;
        do
        {
            image = paint();
            ++frames;
        } while (!cache.isExact() && frames < limit);
        if (last != nullptr)
            *last = image;
        return frames;
    }

    // Inside the bright note, right of its label (a stretched preview stretches the label too).
    juce::Point<float> brightCentre()
    {
        const auto& v = rig.view();
        return { v.beatToX (13.3), v.noteNumberToY (80) + v.getRowHeight() * 0.5f };
    }
};

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;
    return count;
}

// The frame the repaint settled on and its zones against the same roll painted whole at once.
void expectLikeAWholeRepaint (Refill& r, const juce::Image& settled, const char* name)
{
    const auto& now = r.rig->getHitZones().all();
    const std::vector<HitZone> refilled (now.begin(), now.end());
    r.cache.valid = false;
    const int builds = r.cache.builds;
    const auto whole = r.paint();
    ASSERT_EQ (r.cache.builds, builds + 1);
    const int differing = differingPixels (settled, whole);
    if (differing != 0)
    {
        int shown = 0;
        for (int y = 0; y < whole.getHeight() && shown < 8; ++y)
            for (int x = 0; x < whole.getWidth() && shown < 8; ++x)
                if (settled.getPixelAt (x, y) != whole.getPixelAt (x, y))
                {
                    ++shown;
                    ADD_FAILURE() << x << "," << y << " " << settled.getPixelAt (x, y).toDisplayString (true) << " vs "
                                  << whole.getPixelAt (x, y).toDisplayString (true);
                }
        r.rig.savePng (settled, (std::string (name) + "-refilled.png").c_str());
        r.rig.savePng (whole, (std::string (name) + "-whole.png").c_str());
    }
    EXPECT_EQ (differing, 0);
    const auto& wholeZones = r.rig->getHitZones().all();
    ASSERT_EQ (refilled.size(), wholeZones.size());
    for (size_t i = 0; i < refilled.size(); ++i)
    {
        EXPECT_EQ (refilled[i].region, wholeZones[i].region) << i;
        EXPECT_EQ (refilled[i].id, wholeZones[i].id) << i;
        EXPECT_EQ (refilled[i].index, wholeZones[i].index) << i;
        EXPECT_EQ (refilled[i].rect, wholeZones[i].rect) << i;
    }
}

struct Move
{
    const char* name;
    std::function<void (RollView&)> apply;
};

const std::vector<Move>& zoomsAndRowMoves()
{
    static const std::vector<Move> moves = {
        { "zoom in", [] (RollView& v) { v.zoomX *= 1.7f, v.zoomY *= 1.3f; } },
        { "zoom out", [] (RollView& v) { v.zoomX *= 0.6f; } },
        { "rows scrolled", [] (RollView& v) { v.scrollY += 1.6f; } },
        { "zoomed and scrolled", [] (RollView& v) { v.zoomY *= 1.2f, v.scrollX += 0.45f, v.scrollY -= 0.7f; } },
    };
    return moves;
}
} // namespace

// Split at every step (one a frame), with a selection, end handles, duplicates, a join pair, chopped
// notes and, in the second round, soloed notes fading the rest: the layer swapped in is the whole
// repaint pixel for pixel, its zones the same. Meanwhile the preview stays on screen as it was.
TEST (NotesRefill, TheLayerPaintedOverFramesIsTheWholeRepaint)
{
    struct Case
    {
        const Move& move;
        bool solo;
        float scale;
    };
    std::vector<Case> cases;
    for (const bool solo : { false, true })
        for (const auto& m : zoomsAndRowMoves())
            cases.push_back ({ m, solo, 1.0f });
    cases.push_back ({ zoomsAndRowMoves()[0], true, 2.0f }); // a layer kept at twice the roll's pixels
    cases.push_back ({ zoomsAndRowMoves()[2], false, 2.0f });
    for (const auto& c : cases)
    {
        const auto& m = c.move;
        const std::string name = std::string (m.name) + (c.solo ? ", soloed" : "") + (c.scale != 1.0f ? ", 2x" : "");
        SCOPED_TRACE (name);
        Refill r (c.solo, 160, c.scale);
        ASSERT_EQ (r.cache.scale, c.scale);
        ASSERT_EQ (r.rig->getState().selection.noteIds.size(), 4u);
        const int builds = r.cache.builds;
        m.apply (r.rig.view());
        r.paint();
        EXPECT_EQ (r.cache.refills, 1);
        EXPECT_FALSE (r.cache.isExact());
        r.paint(); // the grid image is built
        const auto preview = r.paint();
        for (int i = 0; i < 40; ++i)
            r.paint();
        const auto during = r.paint();
        ASSERT_NE (r.cache.refill, nullptr) << "still going after 42 steps";
        EXPECT_EQ (differingPixels (preview, during), 0) << "the preview shows until the layer is swapped in";

        juce::Image settled;
        const int frames = r.settle (&settled);
        EXPECT_TRUE (r.cache.isExact());
        EXPECT_GT (frames, 100);
        EXPECT_EQ (r.cache.refillsDone, 1);
        EXPECT_EQ (r.cache.builds, builds) << "never painted whole in one frame";
        EXPECT_EQ (r.cache.tilesPainted, 0);
        if (m.name == zoomsAndRowMoves().front().name)
            r.rig.savePng (settled, (name + "-settled.png").c_str());
        expectLikeAWholeRepaint (r, settled, name.c_str());
    }
}

// After a zoom the layer gets exact again either way: by one whole repaint behind the preview, or
// by the many tiles the move plans (a tile paints every note its clip meets). How many frames each
// takes at a frame's milliseconds is a matter of the machine's speed: bench_piano_roll_paint's
// PaintFrameAfterZoom reports "frames to exact" for both (args 1 and 2).
TEST (NotesRefill, AZoomSettlesExactByOneWholeRepaintOrByItsManyTiles)
{
    const auto settleAfterZoom = [] (bool refill, int* tilesPlanned) {
        Refill r (false, 1200);
        r.cache.refillAfterMoves = refill;
        r.cache.refillBudgetMs = 3.0;
        r.cache.frameBudgetMs = 3.0;
        r.rig.view().zoomX *= 1.4f;
        r.paint();
        if (tilesPlanned != nullptr)
            *tilesPlanned = (int) r.cache.pendingTiles.size();
        r.settle (nullptr, 20000);
        EXPECT_TRUE (r.cache.isExact());
        EXPECT_EQ (r.cache.refillsDone, refill ? 1 : 0);
        EXPECT_EQ (r.cache.tilesPainted > 0, !refill);
    };
    int tiles = 0, tilesWhileRefilling = -1;
    settleAfterZoom (false, &tiles);
    settleAfterZoom (true, &tilesWhileRefilling);
    EXPECT_GT (tiles, 40);
    EXPECT_EQ (tilesWhileRefilling, 0) << "the whole repaint plans no tiles";
}

// A zoom or a move across rows while the layer is being painted again starts that repaint again
// from the preview on screen: the preview moves (a bright note shows where it now is, and is hit
// there), nothing goes back to tiles, and the layer settles on the whole repaint of the new view.
TEST (NotesRefill, AMoveDuringTheRepaintStartsItAgainFromThePreview)
{
    const std::vector<Move> second = {
        { "zoom again", [] (RollView& v) { v.zoomX *= 1.25f; } },
        { "scroll rows", [] (RollView& v) { v.scrollY += 1.2f; } },
    };
    for (const auto& m : second)
    {
        SCOPED_TRACE (m.name);
        Refill r;
        r.rig.view().zoomX *= 1.5f;
        r.paint();
        for (int i = 0; i < 30; ++i)
            r.paint();
        ASSERT_NE (r.cache.refill, nullptr);
        const int stepsBefore = r.cache.refill->stepsPainted();
        EXPECT_GT (stepsBefore, 20);
        m.apply (r.rig.view());
        const auto preview = r.paint();
        EXPECT_EQ (r.cache.refills, 2);
        ASSERT_NE (r.cache.refill, nullptr);
        EXPECT_EQ (r.cache.refill->stepsPainted(), 0) << "begun again";
        EXPECT_TRUE (r.cache.pendingTiles.empty());
        const auto c = r.brightCentre();
        const auto shown = preview.getPixelAt ((int) c.x, (int) c.y);
        EXPECT_GT (shown.getRed(), shown.getGreen() + 60) << shown.toDisplayString (true);
        const auto* zone = r.rig->getHitZones().topmostAt (c, HitRegion::noteBody);
        ASSERT_NE (zone, nullptr);
        EXPECT_EQ (zone->id, r.rig->getLocalNotes().back().id);

        juce::Image settled;
        r.settle (&settled);
        EXPECT_TRUE (rollrig::nearColour (shown, settled.getPixelAt ((int) c.x, (int) c.y), 16))
            << shown.toDisplayString (true) << " vs " << settled.getPixelAt ((int) c.x, (int) c.y).toDisplayString (true);
        EXPECT_EQ (r.cache.refillsDone, 1);
        EXPECT_EQ (r.cache.tilesPainted, 0);
        EXPECT_EQ (r.cache.builds, 1);
        expectLikeAWholeRepaint (r, settled, m.name);
    }
}

// A steady scroll along time that begins while the layer is being painted again goes on with that
// repaint: never begun again, a step further every frame however long the scroll lasts, while the
// preview moves with the view (a bright note shows where it now is, and is hit there). The finished
// repaint is moved into place and what moved in is painted as after any scroll along time; where
// the scroll stops the layer settles on a whole paint of that view, zones and all.
TEST (NotesRefill, AScrollAlongTimeDuringTheRepaintGoesOnWithIt)
{
    Refill r;
    const int builds = r.cache.builds;
    r.rig.view().zoomX *= 1.5f;
    r.paint();
    for (int i = 0; i < 10; ++i)
        r.paint();
    ASSERT_NE (r.cache.refill, nullptr);
    const auto* run = r.cache.refill.get();
    int steps = r.cache.refill->stepsPainted();
    int frames = 0, landedAt = -1;
    // Back and forth a few pixels a frame, on past the frame the repaint lands in.
    while (frames < 5000 && (landedAt < 0 || frames < landedAt + 12))
    {
        auto& v = r.rig.view();
        v.scrollX += ((frames / 25) % 2 == 0 ? 3.0f : -3.0f) / v.getPixelsPerBeat();
        const auto shown = r.paint();
        ++frames;
        ASSERT_EQ (r.cache.refills, 1) << "begun again at frame " << frames;
        if (r.cache.refill != nullptr)
        {
            ASSERT_EQ (r.cache.refill.get(), run);
            // A finished run waits for the next frame to be swapped in.
            EXPECT_TRUE (r.cache.refill->stepsPainted() > steps || r.cache.refill->finished()) << "frame " << frames;
            steps = r.cache.refill->stepsPainted();
        }
        else if (landedAt < 0)
            landedAt = frames;
        if (frames % 10 == 0 && landedAt < 0)
        {
            SCOPED_TRACE (frames);
            const auto c = r.brightCentre();
            const auto pixel = shown.getPixelAt ((int) c.x, (int) c.y);
            EXPECT_GT (pixel.getRed(), pixel.getGreen() + 60) << pixel.toDisplayString (true);
            const auto* zone = r.rig->getHitZones().topmostAt (c, HitRegion::noteBody);
            ASSERT_NE (zone, nullptr);
            EXPECT_EQ (zone->id, r.rig->getLocalNotes().back().id);
        }
    }
    ASSERT_GT (landedAt, 30) << "the scroll went on through the repaint";
    EXPECT_EQ (r.cache.refillsDone, 1);
    EXPECT_GE (r.cache.refillsCarried, landedAt);

    juce::Image settled;
    r.settle (&settled);
    ASSERT_TRUE (r.cache.isExact());
    EXPECT_EQ (r.cache.builds, builds) << "never painted whole in one frame";
    EXPECT_EQ (r.cache.refills, 1);
    const auto& now = r.rig->getHitZones().all();
    const std::vector<HitZone> zones (now.begin(), now.end());
    r.cache.valid = false;
    const auto whole = r.paint();
    // What the repaint and the moved strip kept was painted at another place: an antialiased edge
    // may round a few levels otherwise there, where a missing or misplaced note differs by far more.
    int differing = 0;
    for (int y = 0; y < whole.getHeight(); ++y)
        for (int x = 0; x < whole.getWidth(); ++x)
            differing += rollrig::nearColour (settled.getPixelAt (x, y), whole.getPixelAt (x, y), 12) ? 0 : 1;
    if (differing > 24)
    {
        r.rig.savePng (settled, "scroll-during-refill-settled.png");
        r.rig.savePng (whole, "scroll-during-refill-whole.png");
    }
    EXPECT_LE (differing, 24);
    const auto& wholeZones = r.rig->getHitZones().all();
    ASSERT_EQ (zones.size(), wholeZones.size());
    for (size_t i = 0; i < zones.size(); ++i)
        EXPECT_TRUE (zones[i].region == wholeZones[i].region && zones[i].id == wholeZones[i].id && zones[i].index == wholeZones[i].index
                     && zones[i].rect == wholeZones[i].rect)
            << "zone " << i;
}

// An edit while the layer is being painted again paints it whole in its own frame, as any edit of
// a layer that is not exact: the repaint is dropped, the new note shows and is hit at once.
TEST (NotesRefill, AnEditDuringTheRepaintPaintsTheLayerWholeAtOnce)
{
    Refill r;
    r.rig.view().zoomY *= 1.4f;
    r.paint();
    for (int i = 0; i < 25; ++i)
        r.paint();
    ASSERT_NE (r.cache.refill, nullptr);
    const int builds = r.cache.builds, repaints = r.cache.damage.repaints;
    const int id = r.rig.addNote (66, 3.0, 1.0);
    r.rig.tick();
    const auto edited = r.paint();
    EXPECT_EQ (r.cache.builds, builds + 1);
    EXPECT_EQ (r.cache.damage.repaints, repaints) << "not in place over a preview";
    EXPECT_EQ (r.cache.refill, nullptr);
    EXPECT_TRUE (r.cache.isExact());
    EXPECT_EQ (r.cache.refillsDone, 0);
    const auto& v = r.rig.view();
    const juce::Point<float> onNew (v.beatToX (3.5), v.noteNumberToY (66) + v.getRowHeight() * 0.5f);
    const auto* zone = r.rig->getHitZones().topmostAt (onNew, HitRegion::noteBody);
    ASSERT_NE (zone, nullptr);
    EXPECT_EQ (zone->id, id);
    r.paint();
    const auto still = r.paint();
    expectLikeAWholeRepaint (r, still, "edit-during-refill");
    EXPECT_EQ (differingPixels (edited, still), 0);
}
