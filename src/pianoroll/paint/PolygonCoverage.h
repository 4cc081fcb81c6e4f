#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

namespace quillotone
{

// The coverage a fill of a path made only of straight lines leaves on each device pixel inside a
// rectangle, worked out with the software renderer's own edge-table arithmetic (the same edge
// points, levels and runs), so a fill laid through it is the framework's to the bit. It keeps its
// rows between fills instead of allocating a table each time and reads the path's points directly
// rather than through a flattening iterator, which is what tens of thousands of small fills a
// repaint spend most on. One a painting thread (see `forThisThread`); not shared.
class PolygonCoverage
{
public:
    // Builds the rows of `path` under `transform` clipped to `area` (device pixels). False, with
    // nothing built, for a path with curves: the caller builds the framework's table instead.
    bool build (juce::Rectangle<int> area, const juce::Path& path, const juce::AffineTransform& transform);

    // True when no pixel is covered.
    bool isEmpty() const noexcept;

    // Calls the callback as juce::EdgeTable::iterate calls it (setEdgeTableYPos, then per row
    // handleEdgeTablePixel / handleEdgeTablePixelFull / handleEdgeTableLine with the same
    // arguments in the same order).
    template <typename Callback>
    void iterate (Callback& callback) const noexcept;

    static PolygonCoverage& forThisThread();

private:
    static constexpr int scale = 256;
    juce::Rectangle<int> bounds;
    // Row r: counts[r] points, (x, level) pairs from items[r * stride]. The counts lie together, so
    // the walks over every row touch little memory.
    std::vector<int> counts, items;
    int stride = 0;
    bool covered = false; // some row has a run

    void reset (int height);
    void add (int x, int row, int winding);
    void grow();
    void settle (bool nonZeroWinding) noexcept;
};

template <typename Callback>
void PolygonCoverage::iterate (Callback& callback) const noexcept
{
    const int height = bounds.getHeight();
    for (int row = 0; row < height; ++row)
    {
        int remaining = counts[(size_t) row] - 1;
        if (remaining <= 0)
            continue;
        const int* line = items.data() + (size_t) row * (size_t) stride;
        callback.setEdgeTableYPos (bounds.getY() + row);
        int x = line[0];
        int carried = 0; // level times sub-pixel width not yet drawn in x's pixel
        const int* item = line + 1;
        for (; remaining > 0; --remaining, item += 2)
        {
            const int level = item[0], endX = item[1];
            const int endPixel = endX / scale;
            if (endPixel == x / scale)
                carried += (endX - x) * level;
            else
            {
                carried = (carried + (scale - (x & (scale - 1))) * level) / scale;
                int pixel = x / scale;
                if (carried > 0)
                {
                    if (carried >= 255)
                        callback.handleEdgeTablePixelFull (pixel);
                    else
                        callback.handleEdgeTablePixel (pixel, carried);
                }
                ++pixel;
                if (level > 0 && endPixel > pixel)
                    callback.handleEdgeTableLine (pixel, endPixel - pixel, level);
                carried = (endX & (scale - 1)) * level;
            }
            x = endX;
        }
        carried /= scale;
        if (carried > 0)
        {
            if (carried >= 255)
                callback.handleEdgeTablePixelFull (x / scale);
            else
                callback.handleEdgeTablePixel (x / scale, carried);
        }
    }
}

} // namespace quillotone
