#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/RollColours.h"
#include "pianoroll/paint/RollPasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillotone
{
namespace
{
// Rows, black-key shading and bar and beat lines over the note area, in component coordinates.
void paintGridDirect (juce::Graphics& g, const RollFrame& f)
{
    const auto& v = f.view;
    const auto area = v.getNoteArea();
    const float left = area[0], top = area[1], right = area[0] + area[2], bottom = area[1] + area[3];
    if (right <= left || bottom <= top)
        return;

    const float rowH = v.getRowHeight();
    const juce::Colour bg (f.colours.background);
    const juce::Colour whiteRow = f.colours.lightTheme ? rollDarker (bg, 0.02f) : rollBrighter (bg, 0.08f);
    const juce::Colour blackRow = f.colours.lightTheme ? rollDarker (bg, 0.11f) : rollDarker (bg, 0.02f);
    const juce::Colour line = juce::Colour (f.colours.gridLine).withMultipliedAlpha (f.colours.gridOpacity);

    // Rows: every visible row, black keys darker, a line under each B (octave boundary) row.
    const int firstRow = (int) std::floor (v.scrollY) - 1;
    const int lastRow = (int) std::ceil (v.scrollY + v.getVisibleRows()) + 1;
    const int rowCount = v.getRowCount();
    for (int k = std::max (0, firstRow); k <= std::min (rowCount - 1, lastRow); ++k)
    {
        const int note = v.rowToNoteNumber (k);
        const float y = v.noteNumberToY (note);
        const float y0 = std::max (top, y), y1 = std::min (bottom, y + rowH);
        if (y1 <= y0)
            continue;
        g.setColour (RollView::isBlackKey (note) ? blackRow : whiteRow);
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (left, y0, right, y1));
        if (note % 12 == 0 && y + rowH <= bottom)
        {
            g.setColour (line.withMultipliedAlpha (1.6f));
            g.fillRect (juce::Rectangle<float> (left, y + rowH - 1.0f, right - left, 1.0f));
        }
    }

    // Beat and bar lines.
    const double bar = v.beatsPerBar();
    const double firstBeat = std::floor (v.xToBeat (left));
    const double lastBeat = std::ceil (v.xToBeat (right));
    for (double b = std::max (firstBeat, (double) std::floor (-v.getVisibleBeats())); b <= lastBeat; b += 1.0)
    {
        const float x = v.beatToX (b);
        if (x < left || x >= right)
            continue;
        const double inBar = std::fmod (b, bar);
        const bool isBar = std::abs (inBar) < 1e-9 || std::abs (inBar - bar) < 1e-9;
        g.setColour (isBar ? line.withMultipliedAlpha (2.2f) : line);
        g.fillRect (juce::Rectangle<float> (std::floor (x), top, isBar ? 1.5f : 1.0f, bottom - top));
    }
}
} // namespace

std::uint64_t gridViewHash (const RollFrame& f) noexcept
{
    const auto& v = f.view;
    Fnv1a h;
    h.add (v.scrollX);
    h.add (v.scrollY);
    h.add (v.zoomX);
    h.add (v.zoomY);
    h.add (v.width);
    h.add (v.height);
    h.add (v.keyColumnWidth);
    h.add (v.noteAreaTop);
    h.add (v.bottomBarHeight);
    h.add (v.canvasLengthBeats);
    h.add (v.numerator);
    h.add (v.denominator);
    h.add (v.expressionPanelReveal);
    h.add ((std::uint64_t) f.colours.background);
    h.add ((std::uint64_t) f.colours.gridLine);
    h.add (f.colours.gridOpacity);
    h.add ((int) v.foldedRowsActive);
    for (int r : v.foldedRows)
        h.add (r);
    return h.hash;
}

void drawGrid (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    auto* cache = f.gridCache;
    if (cache == nullptr || f.useSoftwareRenderer || f.view.width <= 0 || f.view.height <= 0)
    {
        paintGridDirect (g, f);
        return;
    }

    const float scale = std::clamp (f.physicalScale, 1.0f, 4.0f);
    const int iw = std::max (1, (int) std::ceil (f.view.width * scale));
    const int ih = std::max (1, (int) std::ceil (f.view.height * scale));
    const auto key = gridViewHash (f);
    const bool sizeMatches = cache->image.isValid() && cache->image.getWidth() == iw && cache->image.getHeight() == ih;

    if (!(cache->valid && cache->key == key && cache->scale == scale && sizeMatches))
    {
        if (key != cache->lastSeenKey)
        {
            // The view is still changing: draw directly, build nothing.
            cache->lastSeenKey = key;
            paintGridDirect (g, f);
            return;
        }
        // Opaque: the grid sits on the background, so the image carries it and is copied, not blended.
        if (!sizeMatches)
            cache->image = juce::Image (juce::Image::RGB, iw, ih, false);
        {
            juce::Graphics ig (cache->image);
            ig.fillAll (juce::Colour (f.colours.background));
            ig.addTransform (juce::AffineTransform::scale (scale));
            paintGridDirect (ig, f);
        }
        cache->key = key;
        cache->scale = scale;
        cache->valid = true;
        ++cache->builds;
    }
    else
    {
        ++cache->cachedDraws;
    }
    // Only the note area holds grid.
    const auto a = f.view.getNoteArea();
    const auto area = juce::Rectangle<float> (a[0], a[1], a[2], a[3]).getSmallestIntegerContainer();
    g.drawImage (cache->image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), (int) (area.getX() * scale),
                 (int) (area.getY() * scale), (int) (area.getWidth() * scale), (int) (area.getHeight() * scale));
}

} // namespace quillotone
