// The scroll apron: nothing without overscroll; above the highest row, below the lowest (the folded
// lowest while folded, ending at the note area with the expression panel open) and left of beat 0 a
// darker band with a shadow at most 28 px (two rows) deep.

#include "pianoroll/RollRig.h"
#include "pianoroll/paint/RollPasses.h"

#include <gtest/gtest.h>

namespace
{
constexpr juce::uint32 background = 0xFF141820u;

// The pass alone on a transparent image of the roll's size.
juce::Image apronOf (rollrig::RollRig& rig)
{
    quillotone::RollFrameColours colours;
    colours.background = background;
    quillotone::RollFrame frame { .view = rig.view(), .model = rig->getModel(), .state = rig->getState(), .colours = colours };
    juce::Image image (juce::Image::ARGB, rig.view().width, rig.view().height, true);
    juce::Graphics g (image);
    quillotone::HitZones zones;
    quillotone::drawScrollApron (g, frame, zones);
    return image;
}

bool painted (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha() != 0; }

// First and last painted y in a column, -1 when none.
std::pair<int, int> paintedSpan (const juce::Image& image, int x)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (painted (image, x, y))
        {
            if (first < 0)
                first = y;
            last = y;
        }
    return { first, last };
}
} // namespace

TEST (ScrollApron, NothingWithoutOverscroll)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    v.scrollX = 0.0f;
    v.scrollY = 20.0f;
    const auto image = apronOf (rig);
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            ASSERT_FALSE (painted (image, x, y)) << x << ", " << y;
}

TEST (ScrollApron, AboveBelowAndLeftOfTheSketch)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    const float rh = v.getRowHeight(); // 20.48: the shadow stops at 28 px
    v.scrollY = -4.0f; // four rows above pitch 127
    v.scrollX = -2.0f;
    rig.addNote (127, 0.0, 2.0);
    rig.savePng (rig.paint(), "roll-overscrolled.png");
    auto image = apronOf (rig);
    const int yHigh = (int) std::lround (v.noteNumberToY (127));
    EXPECT_EQ (yHigh, v.noteAreaTop + (int) std::lround (4.0f * rh));
    // Full width from the note area's top, key column included.
    EXPECT_EQ (paintedSpan (image, 5).first, v.noteAreaTop);
    EXPECT_TRUE (painted (image, v.width - 1, yHigh - 2));
    EXPECT_FALSE (painted (image, v.width - 1, yHigh + 2)) << "the rows themselves stay clear";
    // The band darkens the background; the shadow is darkest at the row edge and gone 28 px up.
    juce::Image onBackground (juce::Image::ARGB, v.width, v.height, false);
    onBackground.clear (onBackground.getBounds(), juce::Colour (background));
    {
        juce::Graphics g (onBackground);
        g.drawImageAt (image, 0, 0);
    }
    const auto near = onBackground.getPixelAt (600, yHigh - 3), far = onBackground.getPixelAt (600, yHigh - 40);
    EXPECT_LT (far.getBrightness(), juce::Colour (background).getBrightness());
    EXPECT_LT (near.getBrightness(), far.getBrightness());
    EXPECT_EQ (onBackground.getPixelAt (600, yHigh - 29), far) << "the shadow stops at 28 px";

    // Left of beat 0: from the key column's edge to x of beat 0, below the top bar.
    const int x0 = (int) std::lround (v.beatToX (0.0));
    EXPECT_FALSE (painted (image, v.keyColumnWidth - 2, yHigh + 40));
    EXPECT_TRUE (painted (image, v.keyColumnWidth + 1, yHigh + 40));
    EXPECT_TRUE (painted (image, x0 - 1, yHigh + 40));
    EXPECT_FALSE (painted (image, x0 + 1, yHigh + 40));

    // 5 px rows: a 10 px shadow.
    v.zoomY = 128.0f / ((float) (v.height - v.noteAreaTop) / 5.0f);
    ASSERT_NEAR (v.getRowHeight(), 5.0f, 1e-4);
    v.scrollX = 0.0f;
    v.scrollY = -20.0f;
    image = apronOf (rig);
    const int top5 = (int) std::lround (v.noteNumberToY (127));
    const auto shadowAt = [&] (int y) { return image.getPixelAt (600, y); };
    EXPECT_NE (shadowAt (top5 - 9), shadowAt (top5 - 30));
    EXPECT_EQ (shadowAt (top5 - 11), shadowAt (top5 - 30));
}

TEST (ScrollApron, TheBottomBandFollowsTheFoldedRowsAndThePanel)
{
    rollrig::RollRig rig;
    auto& v = rig.view();
    rig->setScaleHighlight (true);
    rig->setFoldToScale (true);
    rig.paint();
    ASSERT_TRUE (v.foldedRowsActive);
    v.scrollY = (float) v.foldedRows.size() - 10.0f; // the last ten folded rows, then overscroll
    auto image = apronOf (rig);
    rig.savePng (image, "apron-bottom-folded.png");
    const int yLow = (int) std::floor (v.noteNumberToY (v.foldedRows.back()) + v.getRowHeight()); // its first, partly covered pixel
    EXPECT_EQ (paintedSpan (image, 600).first, yLow);
    EXPECT_EQ (paintedSpan (image, 600).second, v.height - 1);

    rig->getState().expressionPanelOpen = true;
    v.expressionPanelReveal = 1.0f;
    image = apronOf (rig);
    const auto area = v.getNoteArea();
    EXPECT_EQ (paintedSpan (image, 600).second, (int) std::ceil (area[1] + area[3]) - 1) << "not over the panel";
}
