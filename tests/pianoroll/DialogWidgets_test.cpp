// The shape dialogs' small widgets: the picker button's samples, glyphs and clicks, and the saved
// shape row's delete zone, painted into images and driven with synthesized events.

#include "model/LfoShapes.h"
#include "pianoroll/dialogs/DialogWidgets.h"

#include <gtest/gtest.h>

using namespace quillotone;
using MK = juce::ModifierKeys;

namespace
{
// The same point serves as current and mouse-down position, and the event is marked as a single
// click without a drag, so a handler called directly sees a plain press or release at p.
juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> p, MK mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1,
                             false);
}

// Calls the component's own paint on a cleared transparent image, so no window is needed and child
// components are not drawn.
juce::Image pictureOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paint (g);
    return image;
}

// Compares colours exactly over the size of a, so both images should have the same size.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}
} // namespace

TEST (WaveformIconButton, CurvesAreSampledFortyOneTimesAndClamped)
{
    WaveformIconButton b;
    b.setCurve ({}, false);
    // 41 samples stored as x, y pairs make 82 floats; x runs from 0 to 1 in steps of 1/40.
    ASSERT_EQ (b.miniature.size(), 82u);
    for (size_t i = 0; i < 41; ++i)
    {
        EXPECT_FLOAT_EQ (b.miniature[2 * i], (float) i / 40.0f);
        EXPECT_EQ (b.miniature[2 * i + 1], 0.0f) << "an empty curve evaluates to 0";
    }
    b.setCurve ({}, true);
    // The second argument marks a unipolar curve, whose 0 to 1 range is stretched to -1 to 1, so
    // the empty curve's 0 lands at the bottom.
    EXPECT_EQ (b.miniature[1], -1.0f);
    b.setCurve (envShapeTriangle(), true);
    EXPECT_FLOAT_EQ (b.miniature[1], -1.0f) << "a unipolar shape starts at the bottom";
    // Index 41 is 2 * 20 + 1, the y of sample 20 at x = 0.5, where the triangle peaks.
    EXPECT_FLOAT_EQ (b.miniature[41], 1.0f) << "and reaches the top";
    auto tall = lfoShapeTriangle();
    tall[1].value = 3.0;
    b.setCurve (tall, false);
    // Index 21 is the y of sample 10 at x = 0.25; the point raised to 3.0 still yields 1.
    EXPECT_EQ (b.miniature[21], 1.0f) << "clamped";
}

TEST (WaveformIconButton, GlyphsDrawTheirArrowsAndUnknownOnesOnlyTheFrame)
{
    WaveformIconButton b;
    b.setBounds (0, 0, 26, 26);
    // With neither curve nor glyph the button paints its bare frame, the baseline for the
    // comparisons below.
    const auto frame = pictureOf (b);
    b.glyph = 'Z';
    EXPECT_EQ (differingPixels (pictureOf (b), frame), 0);
    for (const char g : { 'U', 'E', 'V', 'H', '<', '>' })
    {
        b.glyph = g;
        EXPECT_GT (differingPixels (pictureOf (b), frame), 10) << g;
    }
    b.glyph = '<';
    const auto leftArrow = pictureOf (b);
    b.glyph = '>';
    EXPECT_GT (differingPixels (pictureOf (b), leftArrow), 4) << "the two nudges point apart";
    // Glyph 0 hands the picture back to the curve miniature.
    b.glyph = 0;
    b.setCurve (lfoShapeSine(), false);
    EXPECT_GT (differingPixels (pictureOf (b), frame), 10) << "the miniature";

    int clicks = 0;
    b.onClick = [&] { ++clicks; };
    // The button is 26 px wide, so x = 30 lies past its right edge and the release must not count
    // as a click.
    b.mouseUp (eventOn (b, { 30.0f, 10.0f }));
    EXPECT_EQ (clicks, 0) << "released outside";
    b.mouseUp (eventOn (b, { 10.0f, 10.0f }));
    EXPECT_EQ (clicks, 1);
}

TEST (SavedShapeRow, TheDeleteZoneIsTheRightmostTwentySixPixels)
{
    int deleted = 0;
    SavedShapeRow row ("Shape 01", {}, [&] { ++deleted; });
    int w = 0, h = 0;
    row.getIdealSize (w, h);
    EXPECT_EQ (w, 214);
    EXPECT_EQ (h, 24);
    row.setSize (w, h);
    // The zone starts at 214 - 26 = 188 and spans the full height, so 200 falls inside it and 100
    // does not.
    EXPECT_EQ (row.deleteZone(), juce::Rectangle<int> (188, 0, 26, 24));
    row.mouseMove (eventOn (row, { 200.0f, 12.0f }));
    EXPECT_TRUE (row.deleteHovered);
    row.mouseMove (eventOn (row, { 100.0f, 12.0f }));
    EXPECT_FALSE (row.deleteHovered);
    row.mouseUp (eventOn (row, { 100.0f, 12.0f }));
    EXPECT_EQ (deleted, 0) << "a release on the name only chooses";
    row.mouseUp (eventOn (row, { 200.0f, 12.0f }));
    EXPECT_EQ (deleted, 1);

    // At 20 px the row is narrower than the 26 px zone, which is cut to the row, so even x = 1
    // deletes.
    row.setSize (20, 24);
    EXPECT_EQ (row.deleteZone(), row.getLocalBounds()) << "a narrow row is all delete zone";
    row.mouseUp (eventOn (row, { 1.0f, 12.0f }));
    EXPECT_EQ (deleted, 2);
    // A row without a callback must accept a release in the zone and do nothing.
    row.onDelete = nullptr;
    row.mouseUp (eventOn (row, { 1.0f, 12.0f }));
    EXPECT_EQ (deleted, 2);
}
