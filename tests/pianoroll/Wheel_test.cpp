#include "pianoroll/RollRig.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/mouse/Wheel.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{
    // A wheel event with every detail the framework can carry (X11 never sends smooth or inertial
    // ones, so those are only reached this way).
    void wheelOn (rollrig::RollRig& rig, juce::Point<float> p, float dx, float dy, juce::ModifierKeys mods = {},
                  bool smooth = false, bool inertial = false)
    {
        juce::MouseWheelDetails w;
        w.deltaX = dx;
        w.deltaY = dy;
        w.isReversed = false;
        w.isSmooth = smooth;
        w.isInertial = inertial;
        rig->mouseWheelMove (rig.mouseAt (p, mods), w);
    }

    struct ViewValues
    {
        float zoomX, zoomY, scrollX, scrollY;
        bool operator== (const ViewValues&) const = default;
    };
    ViewValues valuesOf (const quillotone::RollView& v) { return {v.zoomX, v.zoomY, v.scrollX, v.scrollY}; }

    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
} // namespace

TEST (RollWheel, ZoomsKeepTheBeatOrRowUnderThePointer)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    const auto canvas = [&] { return v.canvasLengthBeats; };
    struct Case
    {
        const char* name;
        float x, factor;
    };
    for (const auto& c : {Case {"zoom in mid-grid", 600.0f, 1.5f}, Case {"zoom out mid-grid", 600.0f, 0.8f},
                          Case {"near the right edge", 950.0f, 1.25f}})
    {
        SCOPED_TRACE (c.name);
        v.zoomX = 4.0f;
        v.scrollX = 8.0f;
        const double before = v.xToBeat (c.x);
        quillotone::wheel::zoomHorizontalAround (v, c.x, c.factor, canvas);
        EXPECT_FLOAT_EQ (v.zoomX, 4.0f * c.factor);
        EXPECT_NEAR (v.xToBeat (c.x), before, 1e-3);
    }

    // Left of the grid the zoom holds the grid's left edge (fraction 0).
    v.zoomX = 4.0f;
    v.scrollX = 8.0f;
    quillotone::wheel::zoomHorizontalAround (v, 10.0f, 2.0f, canvas);
    EXPECT_NEAR (v.scrollX, 8.0f + (10.0f - (float) v.keyColumnWidth) / (1000.0f - (float) v.keyColumnWidth) * 16.0f, 1e-3);

    // With the timeline not expanding on its own, a canvas that grows keeps the visible beat span.
    v.autoExpandTimeline = false;
    v.canvasLengthBeats = 64;
    v.zoomX = 4.0f;
    v.scrollX = 0.0f;
    quillotone::wheel::zoomHorizontalAround (v, 600.0f, 2.0f, [] { return 96; });
    EXPECT_EQ (v.canvasLengthBeats, 96);
    EXPECT_NEAR (v.getVisibleBeats(), 64.0f / 8.0f, 1e-4);

    // Rows: the pitch under y stays, on plain and on tuned rows.
    for (const bool tuned : {false, true})
    {
        SCOPED_TRACE (tuned ? "tuned rows" : "semitone rows");
        rollrig::RollRig r;
        auto& view = r.view();
        if (tuned)
            view.setFoldedRows ({48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81});
        view.zoomY = tuned ? 12.8f : 5.12f; // ten of the twenty tuned rows in view
        view.scrollY = tuned ? 3.0f : 50.0f;
        const float y = 400.0f;
        const double pitch = view.yToPitch (y);
        ASSERT_GT (pitch, tuned ? 48.0 : 0.0) << "a row in view";
        quillotone::wheel::zoomVerticalAround (view, y, 1.3f);
        EXPECT_NEAR (view.yToPitch (y), pitch, 1e-3);
    }
}

TEST (RollWheel, EachEventTakesTheFirstBranchThatApplies)
{
    const juce::Point<float> at (600.0f, 300.0f);

    {
        SCOPED_TRACE ("tiny deltas change nothing");
        rollrig::RollRig rig;
        const auto before = valuesOf (rig.view());
        wheelOn (rig, at, 0.0009f, -0.0009f, ctrl);
        wheelOn (rig, at, 0.0005f, 0.0f);
        EXPECT_EQ (valuesOf (rig.view()), before);
    }
    {
        SCOPED_TRACE ("another modal panel swallows the wheel");
        rollrig::RollRig rig;
        rig->getPanels().preferencesOpen = true;
        const auto before = valuesOf (rig.view());
        wheelOn (rig, at, 0.0f, 1.0f, ctrl);
        wheelOn (rig, at, 0.0f, -1.0f);
        EXPECT_EQ (valuesOf (rig.view()), before);
    }
    {
        SCOPED_TRACE ("a step zooms at most x2 or /2");
        rollrig::RollRig rig;
        auto& v = rig.view();
        v.zoomX = 4.0f;
        wheelOn (rig, at, 0.0f, 100.0f, ctrl);
        EXPECT_FLOAT_EQ (v.zoomX, 8.0f);
        wheelOn (rig, at, 0.0f, -100.0f, ctrl);
        EXPECT_FLOAT_EQ (v.zoomX, 4.0f);
        wheelOn (rig, at, 0.0f, 100.0f, alt);
        EXPECT_FLOAT_EQ (v.zoomY, 5.12f * 2.0f);
    }
    {
        SCOPED_TRACE ("Ctrl with a sideways trackpad swipe zooms by -dx");
        rollrig::RollRig rig;
        auto& v = rig.view();
        v.zoomX = 4.0f;
        wheelOn (rig, at, 0.2f, 0.0f, ctrl, true);
        EXPECT_NEAR (v.zoomX, 4.0f * std::exp (0.9f * -0.2f), 1e-4) << "a swipe to the right zooms out";
    }
    {
        SCOPED_TRACE ("a zoom's momentum tail is dropped until a plain scroll");
        rollrig::RollRig rig;
        auto& v = rig.view();
        v.zoomX = 4.0f;
        v.scrollY = 40.0f;
        wheelOn (rig, at, 0.0f, 0.3f, ctrl, true);
        const auto zoomed = valuesOf (v);
        wheelOn (rig, at, 0.0f, 0.3f, ctrl, true, true);
        wheelOn (rig, at, 0.0f, 0.3f, {}, true, true);
        EXPECT_EQ (valuesOf (v), zoomed) << "inertial events after a zoom do nothing";
        wheelOn (rig, at, 0.0f, 0.1f, {}, true, false);
        const float afterPlain = v.scrollY;
        EXPECT_LT (afterPlain, zoomed.scrollY) << "the plain event scrolls up";
        wheelOn (rig, at, 0.0f, 0.1f, {}, true, true);
        EXPECT_LT (v.scrollY, afterPlain) << "and inertial scrolling works again";
    }
    {
        SCOPED_TRACE ("plain wheel: rows; Shift: beats, a quarter as far past the end");
        rollrig::RollRig rig;
        auto& v = rig.view();
        v.scrollY = 40.0f;
        const float rows = v.getVisibleRows();
        wheelOn (rig, at, 0.0f, -1.0f);
        EXPECT_NEAR (v.scrollY, 40.0f + rows * 0.1f, 1e-4);
        const float visible = v.getVisibleBeats();
        const float maxX = std::max (0.0f, (float) v.canvasLengthBeats - visible);
        v.scrollX = maxX;
        wheelOn (rig, at, 0.0f, -1.0f, shift);
        EXPECT_NEAR (v.scrollX, maxX + 0.25f * visible * 0.08f, 1e-4);
        wheelOn (rig, at, 0.0f, 1.0f, shift);
        EXPECT_NEAR (v.scrollX, maxX + 0.25f * visible * 0.08f - visible * 0.08f, 1e-4) << "back the whole way";
    }
    {
        SCOPED_TRACE ("the shortcuts overlay and the Perform value take the wheel first");
        rollrig::RollRig rig;
        auto& keys = rig->getKeys();
        const auto before = valuesOf (rig.view());
        keys.overlay.open = true;
        keys.overlay.scroll = 100.0f;
        wheelOn (rig, at, 0.0f, -0.5f, ctrl);
        EXPECT_FLOAT_EQ (keys.overlay.scroll, 140.0f);
        wheelOn (rig, at, 0.0f, 10.0f);
        EXPECT_FLOAT_EQ (keys.overlay.scroll, 0.0f);
        keys.overlay.open = false;
        rig->getState().currentTool = 6;
        keys.performWheelTarget = 1;
        keys.performWheelValue = 0.5;
        wheelOn (rig, at, 0.0f, 1.0f, ctrl);
        EXPECT_NEAR (keys.performWheelValue, 0.65, 1e-9);
        wheelOn (rig, at, 0.0f, 10.0f);
        EXPECT_DOUBLE_EQ (keys.performWheelValue, 1.0);
        EXPECT_EQ (valuesOf (rig.view()), before);
    }
}

TEST (RollWheel, APinchZoomsBothWaysAboutThePointer)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    v.zoomX = 4.0f;
    v.scrollX = 8.0f;
    v.scrollY = 50.0f;
    const juce::Point<float> at (600.0f, 350.0f);
    const double beat = v.xToBeat (at.x), pitch = v.yToPitch (at.y);
    const auto now = juce::Time::getCurrentTime();
    rig->mouseMagnify (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                         0.0f, rig.roll.get(), rig.roll.get(), now, at, now, 1, false),
                       1.5f);
    EXPECT_FLOAT_EQ (v.zoomX, 6.0f);
    EXPECT_FLOAT_EQ (v.zoomY, 5.12f * 1.5f);
    EXPECT_NEAR (v.xToBeat (at.x), beat, 1e-3);
    EXPECT_NEAR (v.yToPitch (at.y), pitch, 1e-3);
}

TEST (GridCache, BuiltOnlyAfterTwoEqualFrames)
{
    rollrig::RollRig rig;
    auto& cache = rig->getGridCache();
    const auto first = rig.paint();
    EXPECT_EQ (cache.builds, 0); // a new key: drawn directly
    const auto second = rig.paint();
    EXPECT_EQ (cache.builds, 1); // the same key twice: cached
    const auto third = rig.paint();
    EXPECT_EQ (cache.builds, 1);
    EXPECT_EQ (cache.cachedDraws, 1);
    // The cached grid looks like the directly drawn one.
    for (auto p : { juce::Point<int> (300, 200), juce::Point<int> (700, 450), juce::Point<int> (100, 120) })
        EXPECT_TRUE (rollrig::nearColour (first.getPixelAt (p.x, p.y), third.getPixelAt (p.x, p.y), 2)) << p.toString();

    // While the view keeps scrolling nothing is built.
    for (int i = 1; i <= 5; ++i)
    {
        rig.view().scrollX = (float) i;
        rig.paint();
    }
    EXPECT_EQ (cache.builds, 1);
    rig.paint(); // it stopped: the next equal frame builds
    EXPECT_EQ (cache.builds, 2);
}

TEST (NotesCache, ACachedFrameLooksAndHitsLikeADirectOne)
{
    rollrig::RollRig rig;
    rig.addNote (72, 1.0, 2.0);
    rig.addNote (65, 3.0, 1.5);
    rig.tick();
    auto& cache = rig->getNotesCache();
    const auto direct = rig.paint();
    const auto zonesDirect = rig->getHitZones().all().size();
    rig.paint();
    const auto cached = rig.paint();
    EXPECT_EQ (cache.builds, 1);
    EXPECT_GE (cache.cachedDraws, 1);
    EXPECT_EQ (rig->getHitZones().all().size(), zonesDirect);
    const auto& v = rig.view();
    const juce::Point<float> onNote (v.beatToX (2.0), v.noteNumberToY (72) + 5.0f);
    ASSERT_NE (rig->getHitZones().topmostAt (onNote, quillotone::HitRegion::noteBody), nullptr);
    for (auto p : { onNote, juce::Point<float> (v.beatToX (3.5), v.noteNumberToY (65) + 9.0f), juce::Point<float> (600, 300) })
        EXPECT_TRUE (rollrig::nearColour (direct.getPixelAt ((int) p.x, (int) p.y), cached.getPixelAt ((int) p.x, (int) p.y), 2));

    // An edit changes the key: the next frame draws directly and shows it.
    const int id = rig.addNote (70, 6.0, 1.0);
    rig.tick();
    const auto edited = rig.paint();
    const juce::Point<float> onNew (v.beatToX (6.5), v.noteNumberToY (70) + 5.0f);
    EXPECT_FALSE (rollrig::nearColour (edited.getPixelAt ((int) onNew.x, (int) onNew.y), cached.getPixelAt ((int) onNew.x, (int) onNew.y), 10));
    EXPECT_NE (rig->getHitZones().topmostAt (onNew, quillotone::HitRegion::noteBody), nullptr);
    (void) id;
}
