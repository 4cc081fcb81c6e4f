#include "pianoroll/RollRig.h"
#include "pianoroll/paint/GridCache.h"

#include <gtest/gtest.h>

TEST (RollWheel, PansAndZoomsByModifier)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    const juce::Point<float> at (500.0f, 300.0f);

    // A plain wheel pans time: down moves later.
    rig.wheel (at, -0.25f);
    EXPECT_GT (v.scrollX, 0.0f);
    rig.wheel (at, 0.25f);
    EXPECT_FLOAT_EQ (v.scrollX, 0.0f); // and back

    // Shift pans rows.
    const float rows = v.scrollY;
    rig.wheel (at, -0.25f, juce::ModifierKeys::shiftModifier);
    EXPECT_GT (v.scrollY, rows);
    EXPECT_FLOAT_EQ (v.zoomX, 2.0f);

    // Ctrl zooms time about the pointer: the beat under it stays.
    v.scrollX = 4.0f;
    const double beatAt = v.xToBeat (at.x);
    rig.wheel (at, 0.25f, juce::ModifierKeys::ctrlModifier);
    EXPECT_GT (v.zoomX, 2.0f);
    EXPECT_NEAR (v.xToBeat (at.x), beatAt, 1e-3);

    // Alt zooms rows about the pointer.
    const double pitchAt = v.yToPitch (at.y);
    const float zoomY = v.zoomY;
    rig.wheel (at, 0.25f, juce::ModifierKeys::altModifier);
    EXPECT_GT (v.zoomY, zoomY);
    EXPECT_NEAR (v.yToPitch (at.y), pitchAt, 1e-3);
}

TEST (RollWheel, ZoomStaysWithinItsLimits)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    for (int i = 0; i < 200; ++i)
        rig.wheel ({ 500.0f, 300.0f }, 1.0f, juce::ModifierKeys::ctrlModifier);
    EXPECT_FLOAT_EQ (v.zoomX, v.getMaxZoomX());
    for (int i = 0; i < 200; ++i)
        rig.wheel ({ 500.0f, 300.0f }, -1.0f, juce::ModifierKeys::ctrlModifier);
    EXPECT_FLOAT_EQ (v.zoomX, 1.0f);
    EXPECT_GE (v.scrollX, v.viewBeforeBarOne ? -0.25f * v.getVisibleBeats() : 0.0f);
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
