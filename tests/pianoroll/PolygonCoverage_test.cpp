// The kept coverage rows must hand a fill the very calls the framework's edge table hands it, for
// every kind of straight-line path the notes are drawn with and for ones they are not.

#include "pianoroll/paint/PolygonCoverage.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

using namespace quillotone;

namespace
{
// Every call a fill receives, in order: (row, kind, x, width, level).
struct Recorder
{
    std::vector<std::tuple<int, int, int, int, int>> calls;
    // The row announced last. An edge table gives the row before the pixels and lines on it, so
    // each call is stored together with this value.
    int row = 0;

    void setEdgeTableYPos (int y) { row = y; }
    // The second number keeps the four callbacks apart: a full pixel and a full line of width 1
    // cover the same area but compare as different, and so do a line of level 255 and a full line.
    void handleEdgeTablePixel (int x, int level) { calls.emplace_back (row, 0, x, 1, level); }
    void handleEdgeTablePixelFull (int x) { calls.emplace_back (row, 1, x, 1, 255); }
    void handleEdgeTableLine (int x, int width, int level) { calls.emplace_back (row, 2, x, width, level); }
    void handleEdgeTableLineFull (int x, int width) { calls.emplace_back (row, 3, x, width, 255); }
};

// The emptiness answer is kept beside the calls so that it is compared in its own right, not
// inferred from an empty list.
struct Outcome
{
    bool empty = true;
    std::vector<std::tuple<int, int, int, int, int>> calls;
};

// Produces the expected result by running the framework's own edge table over the same area, path
// and transform.
Outcome framework (juce::Rectangle<int> area, const juce::Path& path, const juce::AffineTransform& t)
{
    juce::EdgeTable table (area, path, t);
    Outcome o;
    o.empty = table.isEmpty();
    Recorder r;
    table.iterate (r);
    o.calls = std::move (r.calls);
    return o;
}

// Takes the same steps through the kept rows. That object is shared by the whole thread and
// rebuilt here on each use, so the calls are recorded and moved out before another build. A
// refused build is reported at once, ahead of any difference in the calls.
Outcome kept (juce::Rectangle<int> area, const juce::Path& path, const juce::AffineTransform& t)
{
    auto& rows = PolygonCoverage::forThisThread();
    Outcome o;
    EXPECT_TRUE (rows.build (area, path, t));
    o.empty = rows.isEmpty();
    Recorder r;
    rows.iterate (r);
    o.calls = std::move (r.calls);
    return o;
}

// With close false the last point is not joined back to the first, which the open-piece case
// relies on.
juce::Path polygon (std::initializer_list<juce::Point<float>> points, bool close = true)
{
    juce::Path p;
    bool first = true;
    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        first = false;
    }
    if (close)
        p.closeSubPath();
    return p;
}

// A ribbon as the painter outlines one: an upper edge left to right, a lower edge back.
juce::Path ribbon (float x0, float y0, int columns, float columnWidth, float swing, float thickness)
{
    juce::Path p;
    for (int i = 0; i <= columns; ++i)
    {
        const float x = x0 + (float) i * columnWidth, y = y0 + swing * std::sin ((float) i * 0.7f);
        if (i == 0)
            p.startNewSubPath (x, y);
        else
            p.lineTo (x, y);
    }
    // Repeating the same sine on the way back keeps the lower edge one thickness below the upper
    // at each column. 14 columns give 15 + 15 = 30 points.
    for (int i = columns; i >= 0; --i)
        p.lineTo (x0 + (float) i * columnWidth, y0 + swing * std::sin ((float) i * 0.7f) + thickness);
    p.closeSubPath();
    return p;
}
} // namespace

TEST (PolygonCoverage, EveryKindOfStraightPathGetsTheFrameworksCalls)
{
    juce::Path star = polygon ({ { 20, 2 }, { 31, 38 }, { 2, 14 }, { 38, 14 }, { 9, 38 } });
    juce::Path starEvenOdd = star;
    // The star's sides wind twice round its middle, so the non-zero rule fills the middle and
    // even-odd leaves it as a hole. The copy changes the rule and keeps the points.
    starEvenOdd.setUsingNonZeroWinding (false);
    juce::Path twoPieces = polygon ({ { 3, 3 }, { 17.3f, 4.1f }, { 9.6f, 19.9f } });
    // At height 10.5 the triangle's right side is near x 14.2, so a rectangle starting at 12.25
    // overlaps it and the two pieces share pixels.
    twoPieces.addRectangle (12.25f, 10.5f, 20.0f, 7.75f);
    juce::Path unclosed = polygon ({ { 4, 30 }, { 30.5f, 2.2f }, { 35, 35 } }, false);
    // A comb whose teeth cross its middle rows hundreds of times: rows outgrow their room mid-build.
    juce::Path comb;
    comb.startNewSubPath (0.5f, 2.0f);
    // Each tooth goes down and up again, so a middle row is crossed about 2 * 220 = 440 times. The
    // last tooth ends near x 198.6, inside the 210 px area.
    for (int t = 0; t < 220; ++t)
    {
        comb.lineTo (1.0f + (float) t * 0.9f, 37.5f);
        comb.lineTo (1.45f + (float) t * 0.9f, 2.25f);
    }
    comb.closeSubPath();
    // Doubled corners give edges of zero length, which must add nothing to the coverage.
    juce::Path selfRepeating = polygon ({ { 5, 5 }, { 5, 5 }, { 25, 5.5f }, { 25, 5.5f }, { 15, 30 } });

    // The area is in the coordinates reached after the transform, which is why the moved and
    // enlarged ribbons get larger ones.
    struct Case
    {
        const char* name;
        juce::Path path;
        juce::Rectangle<int> area;
        juce::AffineTransform transform;
    } cases[] = {
        { "a steep ribbon", ribbon (3.2f, 20.0f, 14, 2.0f, 14.0f, 9.5f), { 0, 0, 40, 50 }, {} },
        { "a flat ribbon (many points a row)", ribbon (1.1f, 10.3f, 10, 3.7f, 1.2f, 2.6f), { 0, 0, 48, 20 }, {} },
        { "a thin sub-pixel ribbon", ribbon (4.0f, 8.4f, 30, 1.0f, 0.6f, 0.35f), { 0, 0, 40, 20 }, {} },
        { "the ribbon moved by a shadow's offset", ribbon (3.2f, 20.0f, 14, 2.0f, 14.0f, 9.5f), { 0, 0, 44, 54 },
          juce::AffineTransform::translation (2.5f, 2.5f) },
        { "the ribbon at one and a half", ribbon (3.2f, 20.0f, 14, 2.0f, 14.0f, 9.5f), { 0, 0, 64, 80 },
          juce::AffineTransform::scale (1.5f).translated (0.25f, -3.0f) },
        { "the ribbon turned", ribbon (3.2f, 20.0f, 14, 2.0f, 14.0f, 9.5f), { 0, 0, 60, 60 },
          juce::AffineTransform::rotation (0.3f, 20.0f, 25.0f) },
        { "cut by every side of the area", ribbon (-6.0f, -4.0f, 24, 2.5f, 16.0f, 12.0f), { 3, 5, 30, 22 }, {} },
        { "a star, non-zero winding", star, { 0, 0, 40, 40 }, {} },
        { "a star, even-odd winding", starEvenOdd, { 0, 0, 40, 40 }, {} },
        { "two pieces overlapping", twoPieces, { 0, 0, 40, 40 }, {} },
        { "a piece left open", unclosed, { 0, 0, 40, 40 }, {} },
        { "a comb of many crossings a row", comb, { 0, 0, 210, 40 }, {} },
        { "repeated points", selfRepeating, { 0, 0, 40, 40 }, {} },
        { "wholly outside the area", polygon ({ { 50, 50 }, { 60, 52 }, { 55, 70 } }), { 0, 0, 40, 40 }, {} },
        { "no area", polygon ({ { 0, 0 }, { 30, 0 }, { 0, 30 } }), { 0, 0, 0, 0 }, {} },
    };
    // EXPECT lets the remaining cases run after a mismatch, and the name tells which one differed.
    for (const auto& c : cases)
    {
        const auto expected = framework (c.area, c.path, c.transform);
        const auto got = kept (c.area, c.path, c.transform);
        EXPECT_EQ (got.empty, expected.empty) << c.name;
        EXPECT_EQ (got.calls, expected.calls) << c.name;
    }
}

TEST (PolygonCoverage, RandomPolygonsGetTheFrameworksCalls)
{
    // Rows of many points, points outside the area, long and short edges, both windings; the rows
    // are kept from one build to the next, so a row left over from a bigger one would show.
    std::mt19937 rng (23);
    std::uniform_real_distribution<float> coordinate (-8.0f, 72.0f), fine (0.0f, 1.0f);
    // Areas start between -4 and 10 and are at most 64 px a side, while points range from -8 to
    // 72, so polygons often stick out of them.
    std::uniform_int_distribution<int> corners (3, 40), size (1, 64), offset (-4, 10);
    int nonEmpty = 0;
    for (int shape = 0; shape < 400; ++shape)
    {
        juce::Path p;
        const int n = corners (rng);
        for (int k = 0; k < n; ++k)
        {
            // Some points on whole and half pixels, where rounding ties are met.
            float x = coordinate (rng), y = coordinate (rng);
            // About three points in ten are snapped to the nearest half: 7.3 doubles to 14.6,
            // rounds to 15 and becomes 7.5.
            if (fine (rng) < 0.3f)
            {
                x = std::round (x * 2.0f) * 0.5f;
                y = std::round (y * 2.0f) * 0.5f;
            }
            if (k == 0)
                p.startNewSubPath (x, y);
            else
                p.lineTo (x, y);
        }
        p.closeSubPath();
        p.setUsingNonZeroWinding (shape % 2 == 0);
        const juce::Rectangle<int> area (offset (rng), offset (rng), size (rng), size (rng));
        const auto expected = framework (area, p, {});
        const auto got = kept (area, p, {});
        // ASSERT stops at the first differing shape, which keeps one fault from being reported
        // hundreds of times.
        ASSERT_EQ (got.empty, expected.empty) << "shape " << shape;
        ASSERT_EQ (got.calls, expected.calls) << "shape " << shape;
        nonEmpty += expected.empty ? 0 : 1;
    }
    // Two empty results agree trivially, so at least 301 of the 400 shapes must have coverage for
    // the comparison to mean something.
    EXPECT_GT (nonEmpty, 300);
}

TEST (PolygonCoverage, APathWithCurvesIsLeftToTheFramework)
{
    juce::Path p;
    p.startNewSubPath (2, 2);
    p.quadraticTo (20, 0, 20, 20);
    p.closeSubPath();
    // One curve among straight sides is enough for build to return false, which tells the caller
    // that these rows do not hold the path.
    EXPECT_FALSE (PolygonCoverage::forThisThread().build ({ 0, 0, 30, 30 }, p, {}));
    juce::Path q;
    q.addEllipse (2, 2, 20, 20);
    EXPECT_FALSE (PolygonCoverage::forThisThread().build ({ 0, 0, 30, 30 }, q, {}));
}
