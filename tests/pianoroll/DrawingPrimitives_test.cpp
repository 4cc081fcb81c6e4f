/*
 * Draws with the paint helpers into small in-memory images and judges the result by single pixels
 * or by counts of lit ones. Colour and brightness checks are mostly thresholds, so they do not
 * depend on exact anti-aliasing. Helpers that need row or beat positions get a RollView set up by
 * hand, and the expected coordinates are worked out from its scroll, top edge and row height. The
 * last test draws nothing and covers the choice of a preset by index.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/core/DesignPresets.h"
#include "pianoroll/paint/DrawingPrimitives.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
// Filled with opaque black, so whatever a helper draws shows up as brightness.
juce::Image canvas (int w = 200, int h = 100)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (juce::Colours::black);
    return image;
}
} // namespace

TEST (DrawingPrimitives, StarMarkerOutlineFollowsItsAlpha)
{
    // The two ends of the alpha range: no outline at all, and a value above 1.
    for (float alpha : { 0.0f, 1.5f })
    {
        auto image = canvas();
        {
            juce::Graphics g (image);
            drawDiamondMarker (g, { 50.0f, 50.0f }, 20.0f, juce::Colours::red, alpha, 2.0f);
        }
        EXPECT_EQ (image.getPixelAt (50, 50), juce::Colours::red); // filled centre
        // Pure red has no green, so the green channel tells a light outline from the fill.
        const auto tip = image.getPixelAt (50, 31);                // on the top tip's outline
        if (alpha == 0.0f)
        {
            EXPECT_LT (tip.getGreen(), 40) << tip.toDisplayString (true);
        }
        else
        {
            EXPECT_GT (tip.getGreen(), 150) << tip.toDisplayString (true);
        }
        EXPECT_EQ (image.getPixelAt (35, 35).getRed(), 0); // the waist stays inside the diagonal
    }
    EXPECT_FLOAT_EQ (scaledLineWidth (1.0f, 1.0f), 1.5f);
    EXPECT_FLOAT_EQ (scaledLineWidth (2.0f, 1.5f), 3.0f);
}

TEST (DrawingPrimitives, BevelBoxOfZeroHeightIsSafe)
{
    auto image = canvas();
    juce::Graphics g (image);
    juce::Path flat;
    // A path whose bounds have no height. No pixel of it is checked; the call only has to return.
    flat.addRectangle (10.0f, 20.0f, 50.0f, 0.0f);
    drawBevelBox (g, flat, juce::Colours::orange);
    juce::Path box;
    box.addRectangle (10.0f, 40.0f, 50.0f, 30.0f);
    drawBevelBox (g, box, juce::Colours::orange);
    // Rows 42 and 67 lie just inside the top and bottom of a box that runs from 40 to 70.
    const auto top = image.getPixelAt (30, 42), bottom = image.getPixelAt (30, 67);
    EXPECT_GT (top.getBrightness(), bottom.getBrightness()); // the fade runs brighter → darker downwards
}

TEST (DrawingPrimitives, StartLineHidesUnderThePlayheadAndPastTheCanvas)
{
    RollView v;
    v.width = 1000;
    v.height = 600;
    const juce::Rectangle<float> area (46.0f, 88.0f, 954.0f, 472.0f);
    struct Case { double start, playhead; bool drawn; };
    for (auto c : { Case { 4.0, -1.0, true }, Case { 4.0, 4.0, false }, Case { 4.0, 6.0, true }, Case { 70.0, -1.0, false },
                    Case { -1.0, -1.0, false } })
    {
        // Left transparent rather than filled black, because the count below looks at alpha.
        juce::Image image (juce::Image::ARGB, 1000, 600, true);
        {
            juce::Graphics g (image);
            drawStartLine (g, v, area, c.playhead, 2.0f, c.start, juce::Colours::yellow);
        }
        // A negative start has no column of its own, so column 100 is sampled instead. Reading
        // outside an image gives transparent in JUCE, so a column beyond the right edge counts as
        // unlit.
        const int x = c.start >= 0.0 ? (int) v.beatToX (c.start) : 100;
        int lit = 0;
        for (int y = 100; y < 200; ++y)
            lit += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_EQ (lit > 0, c.drawn) << c.start << " " << c.playhead;
        if (c.drawn)
        {
            EXPECT_LT (lit, 100); // dashed
        }
    }
}

TEST (DrawingPrimitives, DisabledSegmentsAreNeverSelected)
{
    const juce::Colour accent (0xFFE11D48u);
    const juce::Rectangle<float> segs[] = { { 0, 0, 60, 24 }, { 60, 0, 60, 24 }, { 120, 0, 60, 24 } };
    const juce::String labels[] = { "A", "B", "C" };
    for (bool secondEnabled : { true, false })
    {
        const bool enabled[] = { true, secondEnabled, true };
        auto image = canvas (200, 30);
        {
            juce::Graphics g (image);
            // Segment 1 is passed as selected in both rounds; only its enabled flag differs.
            drawSegmentedBar (g, segs, 3, 1, labels, enabled, accent, -1, 12.0f);
        }
        const auto body = image.getPixelAt (70, 12);
        // Comparing two booleans covers both directions: the accent must show when the segment is
        // enabled and must be missing when it is not.
        EXPECT_EQ (body.getRed() > 150, secondEnabled) << body.toDisplayString (true);
        // The separator before the second segment.
        EXPECT_LT (image.getPixelAt (60, 12).getBrightness(), body.getBrightness() + 0.01f);
    }
    auto single = canvas (80, 30);
    {
        juce::Graphics g (single);
        // A null enabled list leaves the segment enabled, since it is still drawn as selected.
        drawSegmentedBar (g, segs, 1, 0, labels, nullptr, accent, -1, 12.0f);
    }
    EXPECT_GT (single.getPixelAt (3, 12).getRed(), 100); // drawn selected, no separator

    auto box = canvas (40, 40);
    {
        juce::Graphics g (box);
        drawCheckBox (g, { 0, 0, 28, 28 }, true, juce::Colours::white);
    }
    EXPECT_LT (box.getPixelAt (12, 20).getBrightness(), 0.3f); // the tick in the readable ink on white
}

TEST (DrawingPrimitives, PitchToCentreYAtTheRowEdgesAndOnFoldedRows)
{
    RollView v;
    v.width = 800;
    v.height = 600;
    v.noteAreaTop = 40;
    v.scrollY = 10.0f;
    const float row = v.getRowHeight();
    struct Case
    {
        double pitch;
        float rowsDown; // (127 - pitch - scroll)
    };
    // Pitch 60.5 is 127 - 60.5 - 10 = 56.5 rows down. Pitch 127 gives -10: a position scrolled off
    // the top is not clamped.
    for (const auto& c : {Case {127.0, -10.0f}, Case {0.0, 117.0f}, Case {60.5, 56.5f}, Case {117.0, 0.0f}})
        EXPECT_NEAR (pitchToCentreY (v, c.pitch), c.rowsDown * row + 40.0f + row / 2.0f, 1e-3) << c.pitch;

    // On folded rows the distance counts places in this list, not semitones: 60 is the fourth
    // entry and so 3 rows below 72.
    v.setFoldedRows ({72, 67, 64, 60});
    v.scrollY = 0.0f;
    EXPECT_NEAR (pitchToCentreY (v, 72.0), 40.0f + row / 2.0f, 1e-3);
    EXPECT_NEAR (pitchToCentreY (v, 60.0), 3.0f * row + 40.0f + row / 2.0f, 1e-3);
    EXPECT_NEAR (pitchToCentreY (v, 64.0), (float) v.pitchToRowPosition (64.0) * row + 40.0f + row / 2.0f, 1e-3);
}

TEST (DrawingPrimitives, ShadowedTextStrokeSegmentAndRangeMarkers)
{
    // Counts the pixels clearly brighter than the black background.
    const auto lit = [] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getBrightness() > 0.2f ? 1 : 0;
        return n;
    };
    auto clear = canvas();
    {
        juce::Graphics g (clear);
        drawShadowedText (g, "Toast", 100.0f, 20.0f, 180.0f, 0.0f, juce::Font (20.0f), 1.0f);
    }
    EXPECT_EQ (lit (clear), 0) << "alpha 0 draws nothing visible";
    auto shown = canvas();
    {
        juce::Graphics g (shown);
        drawShadowedText (g, "Toast", 100.0f, 20.0f, 180.0f, 1.0f, juce::Font (20.0f), 1.0f);
    }
    // A low threshold, so the check does not depend on the font that is found.
    EXPECT_GT (lit (shown), 20);

    auto segment = canvas();
    {
        juce::Graphics g (segment);
        g.setColour (juce::Colours::white);
        strokeSegment (g, 10.0f, 50.0f, 190.0f, 50.0f, 2.0f, 3.0f); // alpha above 1 is 1
    }
    EXPECT_EQ (segment.getPixelAt (100, 50), juce::Colours::white);
    auto clipped = canvas();
    {
        juce::Graphics g (clipped);
        // An empty clip region: the same stroke must leave the image untouched.
        g.reduceClipRegion (juce::Rectangle<int>());
        g.setColour (juce::Colours::white);
        strokeSegment (g, 10.0f, 50.0f, 190.0f, 50.0f, 1.0f, 3.0f);
    }
    EXPECT_EQ (lit (clipped), 0);

    RollView v;
    v.width = 200;
    v.height = 100;
    v.noteAreaTop = 20;
    v.scrollY = 0.0f;
    NoteData note;
    note.noteNumber = 127;
    note.pitchPoints = {PitchPoint {0.0, 0.0}, PitchPoint {1.0, 0.0}};
    auto markers = canvas();
    {
        juce::Graphics g (markers);
        // The note has points 0 and 1, so index 2 is out of range. The image is used again below
        // because nothing may have been drawn on it.
        drawPointRangeMarkers (g, v, note, 40.0f, 100.0f, 2); // past the last point: nothing
    }
    EXPECT_EQ (lit (markers), 0);
    {
        juce::Graphics g (markers);
        drawPointRangeMarkers (g, v, note, 40.0f, 100.0f, 1);
    }
    // Note 127 at scroll 0 is the top row and starts at the top of the note area, 20. The last
    // point, at time 1.0, lies at 40 + 100 = 140, the column read below.
    const int y = (int) (v.noteNumberToY (127));
    ASSERT_EQ (y, 20);
    EXPECT_EQ (markers.getPixelAt (140, y), juce::Colour (0xFFFBBF24));
}

TEST (DrawingPrimitives, NoteDesignPresetByIndexAndItsFallback)
{
    const auto presets = buildGradientPresets();
    ASSERT_FALSE (presets.empty());
    EXPECT_EQ (getNoteDesignPreset (presets, 1).name, presets[1].name);
    // An index on either side of the list falls back to the first preset.
    EXPECT_EQ (getNoteDesignPreset (presets, -1).name, presets[0].name);
    EXPECT_EQ (getNoteDesignPreset (presets, (int) presets.size()).name, presets[0].name);
    // An empty list gives a built-in preset. It does not live in the temporary list passed in, so
    // the reference stays usable after the call.
    const auto& fallback = getNoteDesignPreset ({}, 3);
    EXPECT_EQ (fallback.name, "Fallback");
    ASSERT_FALSE (fallback.stops.empty());
    EXPECT_EQ (fallback.stops.front().colour, 0xFF22C55Eu);
    // Comparing addresses shows that both calls return the same object, even with different
    // indices.
    EXPECT_EQ (&getNoteDesignPreset ({}, 0), &fallback) << "made once";
}
