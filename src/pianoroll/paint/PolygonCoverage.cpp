#include "pianoroll/paint/PolygonCoverage.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace quillotone
{

PolygonCoverage& PolygonCoverage::forThisThread()
{
    static thread_local PolygonCoverage coverage;
    return coverage;
}

void PolygonCoverage::reset (int height)
{
    if (stride == 0)
        stride = 2 * 16;
    height = std::max (0, height);
    const size_t needed = (size_t) height * (size_t) stride;
    if (items.size() < needed)
        items.resize (needed);
    counts.assign ((size_t) height, 0);
}

// More room per row: every row is moved to the wider stride, its items kept.
void PolygonCoverage::grow()
{
    const int height = bounds.getHeight();
    const int wider = stride * 2;
    std::vector<int> moved ((size_t) height * (size_t) wider);
    for (int row = 0; row < height; ++row)
    {
        const int* from = items.data() + (size_t) row * (size_t) stride;
        std::copy (from, from + 2 * counts[(size_t) row], moved.data() + (size_t) row * (size_t) wider);
    }
    items.swap (moved);
    stride = wider;
}

inline void PolygonCoverage::add (int x, int row, int winding)
{
    int& n = counts[(size_t) row];
    if (2 * n >= stride) [[unlikely]]
        grow();
    int* line = items.data() + (size_t) row * (size_t) stride + 2 * n;
    line[0] = x;
    line[1] = winding;
    ++n;
}

bool PolygonCoverage::build (juce::Rectangle<int> area, const juce::Path& path, const juce::AffineTransform& transform)
{
    bounds = area;
    reset (bounds.getHeight());
    const int leftLimit = scale * bounds.getX(), topLimit = scale * bounds.getY();
    const int rightLimit = scale * bounds.getRight(), heightLimit = scale * bounds.getHeight();
    const bool identity = transform.isIdentity();

    // One edge from (x1, y1) to (x2, y2) in device units: its crossing of each row in steps of at
    // most a row, finer the flatter it runs, each step an edge point weighted by its height.
    const auto edge = [&] (float x1, float y1, float x2, float y2) {
        int top = juce::roundToInt (y1 * 256.0f), bottom = juce::roundToInt (y2 * 256.0f);
        if (top == bottom)
            return;
        top -= topLimit;
        bottom -= topLimit;
        const int startY = top;
        int direction = -1;
        if (top > bottom)
        {
            std::swap (top, bottom);
            direction = 1;
        }
        top = std::max (top, 0);
        bottom = std::min (bottom, heightLimit);
        if (top >= bottom)
            return;
        const double startX = 256.0f * x1;
        const double multiplier = (x2 - x1) / (y2 - y1);
        const int stepSize = juce::jlimit (1, 256, 256 / (1 + (int) std::abs (multiplier)));
        do
        {
            const int step = std::min (std::min (stepSize, bottom - top), 256 - (top & 255));
            int x = juce::roundToInt (startX + multiplier * ((top + (step >> 1)) - startY));
            if (x < leftLimit)
                x = leftLimit;
            else if (x >= rightLimit)
                x = rightLimit - 1;
            add (x, top / scale, direction * step);
            top += step;
        } while (top < bottom);
    };

    float x = 0.0f, y = 0.0f, closeX = 0.0f, closeY = 0.0f;
    for (juce::Path::Iterator it (path); it.next();)
    {
        // Curves are flattened by a tolerance the framework keeps to itself: not read here (what
        // was built so far is left unused).
        if (it.elementType == juce::Path::Iterator::quadraticTo || it.elementType == juce::Path::Iterator::cubicTo)
        {
            covered = false;
            return false;
        }
        if (it.elementType == juce::Path::Iterator::closePath)
        {
            if (x != closeX || y != closeY)
                edge (x, y, closeX, closeY);
            x = closeX;
            y = closeY;
            continue;
        }
        float px = it.x1, py = it.y1;
        if (!identity)
            transform.transformPoint (px, py);
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
        {
            closeX = px;
            closeY = py;
        }
        else
            edge (x, y, px, py);
        x = px;
        y = py;
    }
    settle (path.isUsingNonZeroWinding());
    return true;
}

// Each row's edge points in order of x, those at one x made one, and their running winding turned
// into a level of coverage (0..255).
void PolygonCoverage::settle (bool nonZeroWinding) noexcept
{
    covered = false;
    for (int row = 0; row < bounds.getHeight(); ++row)
    {
        const int count = counts[(size_t) row];
        if (count <= 0)
            continue;
        int* xs = items.data() + (size_t) row * (size_t) stride; // x at xs[2i], its winding at xs[2i + 1]
        if (count == 2 && xs[0] != xs[2] && nonZeroWinding)
        {
            covered = true;
            // The common row: one edge in, one out.
            if (xs[0] > xs[2])
            {
                std::swap (xs[0], xs[2]);
                std::swap (xs[1], xs[3]);
            }
            const int level = std::abs (xs[1]);
            xs[1] = level >= scale ? 255 : level;
            xs[3] = 0;
            continue;
        }
        // Rows hold a few points: an insertion sort by x (the windings at one x are summed, so
        // their order among themselves does not matter).
        for (int i = 1; i < count; ++i)
        {
            const int px = xs[2 * i], pw = xs[2 * i + 1];
            int j = i;
            for (; j > 0 && xs[2 * j - 2] > px; --j)
            {
                xs[2 * j] = xs[2 * j - 2];
                xs[2 * j + 1] = xs[2 * j - 1];
            }
            xs[2 * j] = px;
            xs[2 * j + 1] = pw;
        }
        int kept = 0, winding = 0;
        for (int i = 0; i < count;)
        {
            const int at = xs[2 * i];
            for (; i < count && xs[2 * i] == at; ++i)
                winding += xs[2 * i + 1];
            int level = std::abs (winding);
            if (level >= scale)
            {
                if (nonZeroWinding)
                    level = 255;
                else
                {
                    level &= 511;
                    if (level >= scale)
                        level = 511 - level;
                }
            }
            xs[2 * kept] = at;
            xs[2 * kept + 1] = level;
            ++kept;
        }
        xs[2 * kept - 1] = 0;
        counts[(size_t) row] = kept;
        covered = covered || kept > 1;
    }
}

bool PolygonCoverage::isEmpty() const noexcept { return !covered; }

} // namespace quillotone
