// The grid page's sliders as settings values: detail on a 4:1 logarithmic span that clicks into
// 1.0 at the middle, the subdivision master keeping (or restoring) the five shares' proportions,
// and the appears-at thresholds on a logarithmic span of whole pixels per beat.

#include "pianoroll/RollRig.h"
#include "pianoroll/menus/GridAppearance.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillotone;

TEST (GridAppearance, EachSliderSetsItsValueClamped)
{
    struct Case
    {
        const char* name;
        int control;
        float position;
        float (*read) (const AppSettings&);
        float expected;
    };
    const Case cases[] = {
        { "detail at the middle", 3, 0.5f, [] (const AppSettings& s) { return s.gridDetail; }, 1.0f },
        { "detail near the middle", 3, 0.51f, [] (const AppSettings& s) { return s.gridDetail; }, 1.0f },
        { "detail off the middle", 3, 0.6f, [] (const AppSettings& s) { return s.gridDetail; }, 0.5f * std::pow (4.0f, 0.6f) },
        { "detail at the left end", 3, 0.0f, [] (const AppSettings& s) { return s.gridDetail; }, 0.5f },
        { "detail at the right end", 3, 1.0f, [] (const AppSettings& s) { return s.gridDetail; }, 2.0f },
        { "detail past the end", 3, 7.0f, [] (const AppSettings& s) { return s.gridDetail; }, 2.0f },
        { "beat lines", 0, 0.3f, [] (const AppSettings& s) { return s.gridBeatPct; }, 0.3f },
        { "beat lines below 0", 0, -2.0f, [] (const AppSettings& s) { return s.gridBeatPct; }, 0.0f },
        { "pitch rows", 2, 0.8f, [] (const AppSettings& s) { return s.gridRowPct; }, 0.8f },
        { "1/32 strength", 6, 0.45f, [] (const AppSettings& s) { return s.gridSubPct[2]; }, 0.45f },
        { "1/8 appears at the low end", 9, 0.0f, [] (const AppSettings& s) { return s.gridAppear[0]; }, 10.0f },
        { "1/128 appears at the top", 13, 1.0f, [] (const AppSettings& s) { return s.gridAppear[4]; }, 4000.0f },
        { "1/16 appears midway", 10, 0.5f, [] (const AppSettings& s) { return s.gridAppear[1]; }, 200.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AppSettings s;
        EXPECT_TRUE (gridlook::setFromSlider (s, c.control, c.position));
        EXPECT_NEAR (c.read (s), c.expected, 1.0e-4f);
    }
    // An appears-at value is a whole number, and its knob goes back where it was.
    AppSettings s;
    gridlook::setFromSlider (s, 11, 0.37f);
    EXPECT_EQ (s.gridAppear[2], std::round (s.gridAppear[2]));
    EXPECT_NEAR (gridlook::sliderPositionFromLogValue (s.gridAppear[2], 10.0f, 4000.0f), 0.37f, 0.002f);
    // No such control: nothing changes.
    AppSettings other;
    EXPECT_FALSE (gridlook::setFromSlider (other, 14, 0.2f));
    EXPECT_FALSE (gridlook::setFromSlider (other, -1, 0.2f));
    EXPECT_EQ (other.gridSubPct, AppSettings().gridSubPct);
    EXPECT_EQ (other.gridDetail, AppSettings().gridDetail);
}

TEST (GridAppearance, TheSubdivisionMasterKeepsOrRestoresTheProportions)
{
    AppSettings s;
    s.gridSubPct = { 0.4f, 0.2f, 0.1f, 0.3f, 0.05f };
    gridlook::setFromSlider (s, 1, 0.8f);
    const float expected[5] = { 0.8f, 0.4f, 0.2f, 0.6f, 0.1f };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (s.gridSubPct[(size_t) i], expected[i], 1.0e-5f) << i;

    // A share pushed past 1 stops there.
    s.gridSubPct = { 0.2f, 0.3f, 0.1f, 0.1f, 0.1f };
    gridlook::setFromSlider (s, 1, 0.9f);
    EXPECT_FLOAT_EQ (s.gridSubPct[1], 1.0f);

    // From nothing the defaults' proportions come back.
    s.gridSubPct = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    gridlook::setFromSlider (s, 1, 0.39f);
    const auto defaults = AppSettings().gridSubPct;
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (s.gridSubPct[(size_t) i], defaults[(size_t) i], 1.0e-4f) << i;
}

// The roll's own entry writes the shared settings and repaints the grid with them.
TEST (GridAppearance, TheRollsSliderChangesTheDrawnGrid)
{
    rollrig::RollRig rig;
    auto& settings = AppSettings::instance();
    const auto saved = settings.gridBeatPct;
    rig->setGridAppearanceFromSlider (0, 0.0f); // no beat lines
    const auto without = rig.paint();
    rig->setGridAppearanceFromSlider (0, 1.0f); // beat lines as strong as bar lines
    const auto with = rig.paint();
    EXPECT_FLOAT_EQ (settings.gridBeatPct, 1.0f);
    // Somewhere on the column of beat 2 the two frames differ.
    const float x = rig.view().beatToX (2.0);
    int differing = 0;
    for (int y = 0; y < with.getHeight(); ++y)
        differing += with.getPixelAt ((int) x, y) != without.getPixelAt ((int) x, y);
    EXPECT_GT (differing, 20);
    settings.gridBeatPct = saved;
}
