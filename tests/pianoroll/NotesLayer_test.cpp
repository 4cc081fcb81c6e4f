// The notes layer's image after a scroll or zoom: moved into place at once, then repainted tile by
// tile until it matches a layer painted whole; and the clip box each note paints inside.

#include "pianoroll/RollRig.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/NoteBounds.h"
#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/PointMarkers.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <random>

using namespace quillotone;

namespace
{
// A few hundred notes over the default view, most with a bent curve, the same every time.
NoteSequence::NoteList sketch()
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<double> start (0.0, 40.0), len (0.25, 2.0), bend (-2.0, 2.0);
    std::uniform_int_distribution<int> pitch (58, 84);
    NoteSequence::NoteList notes;
    for (int i = 0; i < 300; ++i)
    {
        NoteData n;
        n.noteNumber = pitch (rng);
        n.startBeat = start (rng);
        n.lengthBeats = len (rng);
        if (i % 3 != 0)
            for (int p = 0; p < 4; ++p)
            {
                PitchPoint pt;
                pt.time = p / 3.0;
                pt.value = bend (rng);
                n.pitchPoints.push_back (pt);
            }
        notes.push_back (n);
    }
    return notes;
}

struct Layer
{
    rollrig::RollRig rig { 1000, 600 };
    NotesCache& cache;

    Layer() : cache (rig->getNotesCache())
    {
        rig.sequence.setNotesRenumbered (sketch());
        rig.tick();
        // The tests count frames and tiles, not time: a loaded machine must not make tiles wait.
        cache.frameAimMs = 1.0e9;
        // On the message thread alone: with the paint pool, whether a move is painted whole in
        // its own frame depends on how long the last whole paint took.
        cache.paintThreads = 1;
    }
    // Paints until the layer is exact again; the number of frames it took.
    int settle (juce::Image* last = nullptr)
    {
        int frames = 0;
        juce::Image image;
        do
        {
            image = rig.paint();
            ++frames;
        } while (!cache.isExact() && frames < 1000);
        if (last != nullptr)
            *last = image;
        return frames;
    }
};

// Pixels that differ by more than the tolerance in any channel. A shape cut at a tile seam may
// round one antialiased pixel differently, so a handful out of the 600,000 is allowed.
constexpr int seamPixels = 24;

// Pixels that differ by more than the tolerance in any channel.
// After a scroll along time the part of the image that still shows is kept as it was painted at the
// old place: its shapes' edges were rounded from other float positions than a fresh paint's, which
// moves an antialiased edge pixel by a few levels (a missing or misplaced note differs by far more).
constexpr int shiftedEdgeLevels = 12;

int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 2)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!rollrig::nearColour (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                ++count;
    return count;
}

// The same sketch and view painted whole in a fresh roll.
juce::Image paintedWhole (const RollView& view, std::vector<HitZone>* zones = nullptr)
{
    Layer fresh;
    fresh.rig.view() = view; // canvas length included, so frame preparation changes nothing
    auto image = fresh.rig.paint();
    EXPECT_EQ (fresh.cache.tilesPainted, 0);
    if (zones != nullptr)
        *zones = fresh.rig->getHitZones().all();
    return image;
}
} // namespace

TEST (NotesLayer, AScrollMovesTheImageAndRepaintsItByTilesNeverWhole)
{
    Layer layer;
    layer.rig.paint();
    ASSERT_EQ (layer.cache.builds, 1); // an edit (the first copy) paints the layer whole, once
    layer.cache.frameBudgetMs = 0.0;   // one tile a frame, so the count below is exact
    layer.cache.refillAfterMoves = false; // moves across rows by tiles too (else painted whole over frames)

    struct Move
    {
        const char* name;
        float dx, dy; // beats, rows
    };
    const Move moves[] = { { "later", 0.37f, 0.0f }, { "earlier", -0.9f, 0.0f }, { "up", 0.0f, -1.6f }, { "diagonal", 1.3f, 2.2f } };
    int tiles = 0, movesMade = 0;
    for (const auto& m : moves)
    {
        SCOPED_TRACE (m.name);
        auto& v = layer.rig.view();
        v.scrollX += m.dx;
        v.scrollY += m.dy;
        layer.rig.paint();
        EXPECT_EQ (layer.cache.builds, 1) << "a pure move never repaints the layer whole";
        EXPECT_EQ (layer.cache.moves, ++movesMade);
        // Along time the move's own frame paints its first tile (where the view moved in); across
        // rows it shows the moved preview alone.
        const int first = m.dy == 0.0f ? 1 : 0;
        EXPECT_EQ (layer.cache.tilesPainted, tiles + first) << "the frame of the move";
        EXPECT_FALSE (layer.cache.isExact());
        layer.rig.paint();
        EXPECT_EQ (layer.cache.tilesPainted, tiles + first + 1) << "the next frame paints one tile";

        juce::Image settled;
        const int frames = layer.settle (&settled);
        EXPECT_GT (frames, 4);
        EXPECT_EQ (layer.cache.builds, 1);
        tiles = layer.cache.tilesPainted;

        std::vector<HitZone> wholeZones;
        const auto whole = paintedWhole (v, &wholeZones);
        if (std::string (m.name) == "diagonal")
        {
            layer.rig.savePng (settled, "after-scroll-settled.png");
            layer.rig.savePng (whole, "after-scroll-whole.png");
        }
        EXPECT_LE (differingPixels (settled, whole, shiftedEdgeLevels), seamPixels);
        const auto& zones = layer.rig->getHitZones().all();
        ASSERT_EQ (zones.size(), wholeZones.size());
        for (size_t i = 0; i < zones.size(); ++i)
        {
            EXPECT_EQ (zones[i].region, wholeZones[i].region) << i;
            EXPECT_EQ (zones[i].id, wholeZones[i].id) << i;
            EXPECT_EQ (zones[i].rect, wholeZones[i].rect) << i;
        }
    }
}

// Along time the moved image stays exact where it still shows: only the strip that moved in and the
// notes cut at the old edges are painted again, far fewer tiles than a move that also changes rows.
// Moves made while tiles still wait (a scroll that goes on) carry those tiles along and still end
// equal to a whole paint, hit zones included.
TEST (NotesLayer, AScrollAlongTimeRepaintsOnlyWhatMovedIn)
{
    const auto tilesToSettle = [] (float dx, float dy) {
        Layer layer;
        layer.rig.paint();
        layer.cache.frameBudgetMs = 0.0;
        layer.cache.refillAfterMoves = false; // a move across rows by tiles, to compare with
        const int before = layer.cache.tilesPainted;
        layer.rig.view().scrollX += dx;
        layer.rig.view().scrollY += dy;
        layer.rig.paint();
        layer.settle();
        return layer.cache.tilesPainted - before;
    };
    const int alongTime = tilesToSettle (0.37f, 0.0f), withRows = tilesToSettle (0.37f, 0.6f);
    EXPECT_GT (alongTime, 0);
    EXPECT_LT (alongTime * 2, withRows) << alongTime << " tiles along time, " << withRows << " with rows";

    Layer layer;
    layer.rig.paint();
    layer.cache.frameBudgetMs = 0.0; // one tile a frame: every move below leaves tiles waiting
    auto& v = layer.rig.view();
    for (float dx : { 3.1f, 4.45f, -2.2f, 6.3f, 0.35f })
    {
        v.scrollX += dx;
        layer.rig.paint();
        layer.rig.paint();
        ASSERT_FALSE (layer.cache.isExact());
    }
    juce::Image settled;
    layer.settle (&settled);
    ASSERT_TRUE (layer.cache.isExact());
    std::vector<HitZone> wholeZones;
    const auto whole = paintedWhole (v, &wholeZones);
    layer.rig.savePng (settled, "scrolled-along-time-settled.png");
    EXPECT_LE (differingPixels (settled, whole, shiftedEdgeLevels), seamPixels);
    const auto& zones = layer.rig->getHitZones().all();
    ASSERT_EQ (zones.size(), wholeZones.size());
    for (size_t i = 0; i < zones.size(); ++i)
    {
        EXPECT_EQ (zones[i].id, wholeZones[i].id) << i;
        EXPECT_EQ (zones[i].rect, wholeZones[i].rect) << i;
    }
}

TEST (NotesLayer, TheFrameAfterAMoveShowsTheMovedNotesAtOnce)
{
    Layer layer;
    layer.rig.paint();
    layer.cache.frameBudgetMs = 0.0;
    // A lone bright note where the preview must carry it.
    auto& v = layer.rig.view();
    const int id = layer.rig.addNote (80, 20.0, 1.0);
    layer.rig.tick();
    layer.rig.paint();
    v.scrollX += 3.0f;
    const auto preview = layer.rig.paint();
    EXPECT_FALSE (layer.cache.isExact());
    const juce::Point<float> centre (v.beatToX (20.5), v.noteNumberToY (80) + v.getRowHeight() * 0.5f);
    const auto* zone = layer.rig->getHitZones().topmostAt (centre, HitRegion::noteBody);
    const int hitId = zone != nullptr ? zone->id : -1;
    juce::Image settled;
    layer.settle (&settled);
    const auto shown = preview.getPixelAt ((int) centre.x, (int) centre.y);
    EXPECT_TRUE (rollrig::nearColour (shown, settled.getPixelAt ((int) centre.x, (int) centre.y), 12));
    EXPECT_TRUE (rollrig::nearColour (shown, juce::Colour (0xFF22C55Eu), 60)) << shown.toDisplayString (true);
    // Presses during the repaint found the note where it now is.
    EXPECT_EQ (hitId, id);
}

TEST (NotesLayer, AZoomScalesThePreviewThenMatchesAWholePaint)
{
    Layer layer;
    layer.rig.paint();
    layer.cache.frameBudgetMs = 0.0;
    auto& v = layer.rig.view();
    for (float zoom : { 2.5f, 1.6f })
    {
        SCOPED_TRACE (zoom);
        v.zoomX = zoom;
        v.zoomY = zoom * 2.5f;
        layer.rig.paint();
        EXPECT_EQ (layer.cache.builds, 1);
        EXPECT_FALSE (layer.cache.isExact());
        juce::Image settled;
        layer.settle (&settled);
        EXPECT_LE (differingPixels (settled, paintedWhole (v)), seamPixels);
    }
    // An edit is repainted in its own frame, in place around the new note.
    layer.rig.addNote (70, 6.0, 1.0);
    layer.rig.tick();
    layer.rig.paint();
    EXPECT_EQ (layer.cache.builds, 1);
    EXPECT_EQ (layer.cache.damage.repaints, 1);
    EXPECT_TRUE (layer.cache.isExact());
}

// Everything an unselected note paints lies inside its clip box: painted without any clip, no
// pixel falls outside.
TEST (NoteBounds, HoldEverythingANotePaints)
{
    struct Case
    {
        const char* name;
        NoteData note;
    };
    const auto bent = [] (std::initializer_list<std::array<double, 3>> points) {
        NoteData n;
        n.noteNumber = 66;
        n.startBeat = 2.0;
        n.lengthBeats = 3.0;
        for (const auto& [t, value, handle] : points)
        {
            PitchPoint p;
            p.time = t;
            p.value = value;
            p.handleInX = -0.05;
            p.handleOutX = 0.05;
            p.handleInY = handle;
            p.handleOutY = -handle;
            n.pitchPoints.push_back (p);
        }
        return n;
    };
    std::vector<Case> cases;
    NoteData flat;
    flat.noteNumber = 66;
    flat.startBeat = 2.0;
    flat.lengthBeats = 1.5;
    cases.push_back ({ "flat", flat });
    cases.push_back ({ "up a fifth", bent ({ { 0.0, 0.0, 0.0 }, { 0.5, 7.0, 0.0 }, { 1.0, 7.0, 0.0 } }) });
    cases.push_back ({ "handles overshoot", bent ({ { 0.0, 0.0, 2.0 }, { 0.5, -4.0, -3.0 }, { 1.0, 3.0, 1.5 } }) });
    auto wide = bent ({ { 0.0, 0.0, 0.0 }, { 1.0, -2.0, 0.0 } });
    wide.lineWidth = 2.0f;
    cases.push_back ({ "wide line", wide });
    auto lfo = bent ({ { 0.0, 0.0, 0.0 }, { 1.0, 0.0, 0.0 } });
    PitchLfo l;
    l.cycles = 4.0;
    l.depth = 3.0;
    for (int k = 0; k <= 64; ++k)
    {
        PitchPoint g;
        g.time = k / 64.0;
        g.value = 3.0 * std::sin (g.time * 4.0 * juce::MathConstants<double>::twoPi);
        l.generatedPoints.push_back (g);
    }
    lfo.pitchLfos.push_back (l);
    cases.push_back ({ "pitch LFO", lfo });

    rollrig::RollRig rig;
    const auto& v = rig.view();
    const RollState& state = rig->getState();
    NotePaintStyle style;
    const auto metrics = getNotePaintMetrics (v);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Image image (juce::Image::ARGB, v.width, v.height, true);
        {
            juce::Graphics g (image);
            const NotePainter painter { v, state, style, nullptr, 0, false, nullptr };
            painter.renderNote (g, c.note, false);
            drawNotePitchPoints (g, v, state, style, c.note, metrics, false, true);
        }
        const auto box = notePaintBounds (v, c.note);
        int inside = 0, outside = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    ++(box.contains (x, y) ? inside : outside);
        EXPECT_GT (inside, 50);
        EXPECT_EQ (outside, 0);
        // And the box stays near the note: not the whole roll.
        EXPECT_LT (box.getHeight(), (int) (v.getRowHeight() * 24.0f));
    }
}

// The note area shown from one opaque composite (grid, key shadow and notes) looks exactly like
// the grid copied and the notes blended over it: on a still frame, on every frame of a repaint by
// tiles after a scroll, after an edit, and while the apron keeps the composite out.
TEST (NotesLayer, TheCompositeFrameEqualsTheGridWithTheNotesOverIt)
{
    Layer composed, layered;
    layered.cache.composeWithGrid = false;
    for (auto* l : { &composed, &layered })
    {
        l->cache.frameBudgetMs = 0.0; // one tile a frame: both repaint the same tiles in step
        l->cache.refillBudgetMs = 0.0; // and one step of a whole repaint
    }

    int frame = 0;
    const auto both = [&] (const char* what) {
        SCOPED_TRACE (what);
        const auto a = composed.rig.paint(), b = layered.rig.paint();
        if (differingPixels (a, b, 0) != 0)
        {
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                        ADD_FAILURE() << "at " << x << ", " << y << ": " << a.getPixelAt (x, y).toDisplayString (true) << " vs "
                                      << b.getPixelAt (x, y).toDisplayString (true);
            composed.rig.savePng (a, "composed.png");
            composed.rig.savePng (b, "layered.png");
        }
        EXPECT_EQ (differingPixels (a, b, 0), 0) << "frame " << frame;
        ++frame;
    };
    both ("first");
    both ("grid image built");
    both ("still");
    EXPECT_GE (composed.cache.compositeDraws, 1);
    EXPECT_EQ (layered.cache.compositeDraws, 0);
    const int made = composed.cache.compositions;
    EXPECT_EQ (made, 1);
    both ("still again");
    EXPECT_EQ (composed.cache.compositions, made) << "a still frame copies the composite it has";

    // A scroll across rows: the move frame and the next (a new grid image) compose whole once; the
    // layer painted again behind the preview composes whole once more when it is swapped in.
    for (auto* l : { &composed, &layered })
        l->rig.view().scrollX += 1.3f, l->rig.view().scrollY += 2.2f;
    const int drawsBefore = composed.cache.compositeDraws;
    int frames = 0;
    do
    {
        both ("sharpening");
        ++frames;
    } while (!composed.cache.isExact() && frames < 1000);
    EXPECT_TRUE (layered.cache.isExact());
    EXPECT_GT (frames, 4);
    EXPECT_EQ (composed.cache.compositions, made + 2);
    EXPECT_GE (composed.cache.compositeDraws, drawsBefore + frames - 2);
    both ("settled");

    // What the ruler paints down over the rows (the play marker's line, a time range) lies under the
    // notes: a change composes again at once.
    for (auto* l : { &composed, &layered })
    {
        auto& st = l->rig->getState();
        st.playMarkerBeat = 6.0;
        st.rulerRange.active = true;
        st.rulerRange.start = 8.0;
        st.rulerRange.end = 12.0;
    }
    both ("time range");
    EXPECT_EQ (composed.cache.compositions, made + 3);
    both ("time range, still");
    EXPECT_EQ (composed.cache.compositions, made + 3);

    // A selection repaints the layer around the note, and the composite only there.
    for (auto* l : { &composed, &layered })
        l->rig->getState().selection.noteIds.insert (l->rig->getLocalNotes()[5].id);
    both ("selected");
    both ("selected, still");
    EXPECT_EQ (composed.cache.compositions, made + 3);
    EXPECT_EQ (composed.cache.damage.repaints, 1);
    // Many notes selected at once paint the layer whole: that frame blends, the next composes again.
    for (auto* l : { &composed, &layered })
        for (int i = 0; i < 200; ++i)
            l->rig->getState().selection.noteIds.insert (l->rig->getLocalNotes()[(size_t) i].id);
    both ("many selected");
    both ("many selected, still");
    EXPECT_EQ (composed.cache.compositions, made + 4);

    // Rows above 127 in view: the apron paints under the notes, so no composite is shown.
    const int drawsNow = composed.cache.compositeDraws;
    for (auto* l : { &composed, &layered })
        l->rig.view().scrollY = -3.0f;
    for (int i = 0; i < 4 + 200; ++i)
    {
        both ("apron");
        if (composed.cache.isExact() && i >= 3)
            break;
    }
    EXPECT_EQ (composed.cache.compositeDraws, drawsNow);
}

// A view moving along time by whole pixels every frame moves the grid it painted into the composite
// the frame before and paints only what moved in, the edges and the key column's shadow: each frame
// is still the one a roll that paints the grid whole onto the frame and lays the layer over it shows, with a
// time range, the play marker and the loop under the notes. A move by a fraction of a pixel, or one
// that changes what lies under the notes, paints the grid whole.
TEST (NotesLayer, AMovingFrameMovesTheGridItPaintedAndEqualsAWholePaint)
{
    Layer composed, layered;
    layered.cache.composeWithGrid = false;
    for (auto* l : { &composed, &layered })
    {
        l->cache.frameBudgetMs = 0.0; // one tile a frame: both repaint the same tiles in step
        auto& st = l->rig->getState();
        st.playMarkerBeat = 9.0;
        st.rulerRange.active = true;
        st.rulerRange.start = 10.5;
        st.rulerRange.end = 13.0;
        st.loopStart = 4.0;
        st.loopEnd = 16.0;
        st.loopEndSet = true;
        l->rig.view().scrollX = 2.0f;
    }
    int frame = 0, shifts = composed.cache.freshShifts;
    const auto both = [&] (float pixels, bool moves) {
        SCOPED_TRACE (frame);
        for (auto* l : { &composed, &layered })
            l->rig.view().scrollX += pixels / l->rig.view().getPixelsPerBeat();
        const auto a = composed.rig.paint(), b = layered.rig.paint();
        // What was moved was painted at another place: an antialiased edge may round a level
        // otherwise, where a mark left behind or painted twice differs by several.
        const int differing = differingPixels (a, b, 2);
        if (differing != 0)
        {
            composed.rig.savePng (a, "moving-grid-composed.png");
            composed.rig.savePng (b, "moving-grid-layered.png");
            juce::Rectangle<int> where;
            for (int y = 0; y < a.getHeight(); ++y)
                for (int x = 0; x < a.getWidth(); ++x)
                    if (!rollrig::nearColour (a.getPixelAt (x, y), b.getPixelAt (x, y), 2))
                        where = where.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
            ADD_FAILURE() << "differing within " << where.toString() << ", e.g. " << a.getPixelAt (where.getX(), where.getY()).toDisplayString (true)
                          << " vs " << b.getPixelAt (where.getX(), where.getY()).toDisplayString (true);
            const int yy = where.getCentreY();
            juce::String row;
            for (int x = where.getX() - 2; x < where.getRight() + 4; ++x)
                row << x << ":" << a.getPixelAt (x, yy).toDisplayString (false) << "/" << b.getPixelAt (x, yy).toDisplayString (false) << " ";
            ADD_FAILURE() << row;
        }
        EXPECT_EQ (differing, 0);
        if (frame > 0)
        {
            EXPECT_EQ (composed.cache.freshShifts, shifts + (moves ? 1 : 0));
        }
        shifts = composed.cache.freshShifts;
        ++frame;
    };
    both (0.0f, false);
    both (0.0f, false);
    both (6.0f, false); // from a still frame: no grid painted into the composite to move
    for (const float px : { 6.0f, -11.0f, 3.0f, 40.0f })
        both (px, true);
    both (2.3f, false); // a fraction of a pixel: painted whole
    both (4.0f, true);  // ... and moved on from there
    both (7.0f, true);
    for (auto* l : { &composed, &layered })
        l->rig->getState().playMarkerBeat = 11.0;
    both (5.0f, false); // the play marker moved under the notes
    both (5.0f, true);
    // The play marker's line out over the left edge of the note area, then over the right one: a
    // whole paint leaves out a line whose place is off the area.
    const auto& view = composed.rig.view();
    const float left = view.getNoteArea()[0], right = left + view.getNoteArea()[2];
    const auto markerAt = [&] (float x) {
        for (auto* l : { &composed, &layered })
            l->rig->getState().playMarkerBeat = view.scrollX + (x - left) / view.getPixelsPerBeat();
        both (3.0f, false);
    };
    const auto markerX = [&] { return view.beatToX (composed.rig->getState().playMarkerBeat); };
    markerAt (left + 30.0f);
    for (int i = 0; i < 4; ++i)
        both (13.0f, true);
    EXPECT_LT (markerX(), left);
    markerAt (right - 30.0f);
    for (int i = 0; i < 4; ++i)
        both (-13.0f, true);
    EXPECT_GT (markerX(), right);
    EXPECT_GT (composed.cache.freshComposites, 8);
}

// The frame after a move builds the grid image and so composes the whole note area: when that and
// a tile would together run it past its aim, the tiles wait one frame; otherwise one goes.
TEST (NotesLayer, TilesWaitForAFrameThatComposesWholeWhenBothWouldOverrun)
{
    for (const bool slowCompose : { false, true })
    {
        SCOPED_TRACE (slowCompose ? "slow compose" : "fast compose");
        Layer layer;
        layer.rig.paint();
        layer.rig.paint();
        layer.rig.paint(); // grid image and composite made
        layer.cache.frameBudgetMs = 1.0e-6; // one tile a frame
        layer.cache.frameAimMs = slowCompose ? 6.0 : 1.0e9; // however loaded the machine
        const int made = layer.cache.compositions;
        layer.rig.view().scrollX += 1.1f;
        layer.rig.paint(); // the move: preview only
        ASSERT_FALSE (layer.cache.isExact());
        const int tiles = layer.cache.tilesPainted;
        layer.cache.composeCostMs = slowCompose ? 1.0e9 : 0.0;
        layer.rig.paint();
        EXPECT_EQ (layer.cache.compositions, made + 1) << "the new grid image is composed whole";
        EXPECT_EQ (layer.cache.tilesPainted, tiles + (slowCompose ? 0 : 1));
        layer.rig.paint();
        EXPECT_EQ (layer.cache.tilesPainted, tiles + (slowCompose ? 1 : 2)) << "the next frame paints its tile";
        juce::Image settled;
        layer.settle (&settled);
        EXPECT_LE (differingPixels (settled, paintedWhole (layer.rig.view()), shiftedEdgeLevels), seamPixels);
    }
}

namespace
{
// The frame an edit repaints in place, then the same state painted whole in the same roll: they
// must look alike and record the same zones (ids, regions, rectangles and note indices).
void expectLikeAWholePaint (Layer& layer, const char* name)
{
    const auto& zonesNow = layer.rig->getHitZones().all();
    const std::vector<HitZone> inPlace (zonesNow.begin(), zonesNow.end());
    const auto shown = layer.rig.paint(); // a still frame after the edit's own
    layer.cache.valid = false;
    const auto whole = layer.rig.paint();
    const int differing = differingPixels (shown, whole);
    if (differing > seamPixels)
    {
        layer.rig.savePng (shown, (std::string (name) + "-in-place.png").c_str());
        layer.rig.savePng (whole, (std::string (name) + "-whole.png").c_str());
    }
    EXPECT_LE (differing, seamPixels);
    const auto& wholeZones = layer.rig->getHitZones().all();
    ASSERT_EQ (inPlace.size(), wholeZones.size());
    for (size_t i = 0; i < inPlace.size(); ++i)
    {
        EXPECT_EQ (inPlace[i].region, wholeZones[i].region) << i;
        EXPECT_EQ (inPlace[i].id, wholeZones[i].id) << i;
        EXPECT_EQ (inPlace[i].index, wholeZones[i].index) << i;
        EXPECT_EQ (inPlace[i].rect, wholeZones[i].rect) << i;
    }
}
} // namespace

// An edit of a few notes repaints only the rectangles the notes covered before and cover after:
// the frame is then the same as a whole repaint, on the frame of the edit and after it.
TEST (NotesLayer, AnEditOfAFewNotesRepaintsOnlyWhereTheyWereAndAre)
{
    struct Edit
    {
        const char* name;
        std::function<void (Layer&)> apply;
    };
    const auto curvedAt = [] (Layer& l, int k) {
        int seen = 0;
        for (const auto& n : l.rig->getLocalNotes())
            if (!n.pitchPoints.empty() && l.rig.view().beatToX (n.startBeat) > 120.0f && seen++ == k)
                return n.id;
        return -1;
    };
    const std::vector<Edit> edits = {
        { "pencil note", [] (Layer& l) { l.rig.addNote (71, 4.25, 0.5); } },
        { "note removed", [] (Layer& l) { l.rig.sequence.removeNote (l.rig->getLocalNotes()[7].id); } },
        { "note moved over others", [] (Layer& l) { l.rig.sequence.moveNote (l.rig->getLocalNotes()[11].id, 70, 9.0); } },
        { "curved note selected",
          [&] (Layer& l) {
              auto& sel = l.rig->getState().selection;
              sel.primaryNoteId = curvedAt (l, 0);
              sel.noteIds = { sel.primaryNoteId };
          } },
        { "current note changes",
          [&] (Layer& l) {
              auto& sel = l.rig->getState().selection;
              sel.primaryNoteId = curvedAt (l, 3);
              sel.noteIds.insert (sel.primaryNoteId);
          } },
        { "point hovered",
          [&] (Layer& l) {
              auto& st = l.rig->getState();
              st.hoveredPointNote = curvedAt (l, 5);
              st.hoveredPointIndex = 1;
          } },
        { "pitch point selected, handles out past the note",
          [&] (Layer& l) {
              const int id = curvedAt (l, 7);
              for (const auto& n : l.rig->getLocalNotes())
                  if (n.id == id)
                  {
                      auto points = n.pitchPoints;
                      points[1].handleInX = -0.9;
                      points[1].handleOutX = 0.9;
                      points[1].handleOutY = 1.5;
                      l.rig.sequence.setPitchPoints (id, points);
                      break;
                  }
              l.rig->getMouse().selectedPoints = { { id, 1 } };
          } },
        { "point selection moves on", [&] (Layer& l) { l.rig->getMouse().selectedPoints = { { curvedAt (l, 2), 2 } }; } },
        { "end arrowhead hovered", [] (Layer& l) { l.rig->getState().endHandleHoverNote = l.rig->getState().selection.primaryNoteId; } },
        { "note joined on", // starts where a flat note ends at its pitch: the pair's marks change
          [] (Layer& l) {
              for (const auto& n : l.rig->getLocalNotes())
                  if (n.pitchPoints.empty() && l.rig.view().beatToX (n.startBeat) > 120.0f)
                  {
                      l.rig.addNote (n.noteNumber, n.endBeat(), 0.75);
                      return;
                  }
          } },
        { "selection cleared", [] (Layer& l) { l.rig->getState().selection = {}; } },
    };

    Layer layer;
    layer.rig.paint();
    layer.rig.paint();
    ASSERT_EQ (layer.cache.builds, 1);
    const auto a = layer.rig.view().getNoteArea();
    const juce::Rectangle<int> area ((int) a[0], (int) a[1], (int) a[2], (int) a[3]);
    for (const auto& e : edits)
    {
        SCOPED_TRACE (e.name);
        const auto& model = layer.rig->getModel();
        const auto version = model.seenSequenceVersion;
        const int copies = model.copies;
        e.apply (layer);
        layer.rig.tick();
        const bool sameNotes = model.seenSequenceVersion == version && model.copies == copies;
        const int builds = layer.cache.builds, repaints = layer.cache.damage.repaints;
        const int comparisons = layer.cache.damage.wholeComparisons;
        layer.rig.paint();
        EXPECT_EQ (layer.cache.builds, builds) << "not painted whole";
        ASSERT_EQ (layer.cache.damage.repaints, repaints + 1);
        // A change of state alone over the same notes looks only at the notes it names.
        if (sameNotes)
        {
            EXPECT_EQ (layer.cache.damage.wholeComparisons, comparisons) << "every note compared";
        }
        std::int64_t painted = 0;
        for (const auto& r : layer.cache.damage.lastRegion)
            painted += (std::int64_t) r.getWidth() * r.getHeight();
        EXPECT_GT (painted, 0);
        EXPECT_LT (painted, (std::int64_t) area.getWidth() * area.getHeight() / 4) << "only around the changed notes";
        expectLikeAWholePaint (layer, e.name);
    }
}

// What is not a few notes' own change paints the layer whole: many notes at once, a new tool (every
// note's markers), a view that moved since (the image is not exact yet).
TEST (NotesLayer, ChangesBeyondAFewNotesPaintTheLayerWhole)
{
    struct Change
    {
        const char* name;
        std::function<void (Layer&)> apply;
    };
    const std::vector<Change> changes = {
        { "many notes moved",
          [] (Layer& l) {
              const auto notes = l.rig->getLocalNotes();
              for (size_t i = 0; i < 100; ++i)
                  l.rig.sequence.moveNote (notes[i].id, notes[i].noteNumber + 1, notes[i].startBeat);
          } },
        { "tool switched", [] (Layer& l) { l.rig->getState().currentTool = l.rig->getState().currentTool == 1 ? 0 : 1; } },
        { "edit while sharpening",
          [] (Layer& l) {
              l.cache.frameBudgetMs = 0.0;
              l.rig.view().scrollX += 1.5f;
              l.rig.paint();
              l.rig.paint();
              ASSERT_FALSE (l.cache.isExact());
              l.rig.addNote (71, 6.25, 0.5);
          } },
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.name);
        Layer layer;
        layer.rig.paint();
        c.apply (layer);
        layer.rig.tick();
        const int builds = layer.cache.builds, repaints = layer.cache.damage.repaints;
        layer.rig.paint();
        EXPECT_EQ (layer.cache.builds, builds + 1);
        EXPECT_EQ (layer.cache.damage.repaints, repaints);
        EXPECT_TRUE (layer.cache.isExact());
        expectLikeAWholePaint (layer, c.name);
    }
}
