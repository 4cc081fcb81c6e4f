#include "pianoroll/paint/GridBody.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/RollPasses.h"
#include "pianoroll/paint/SoftwareCanvas.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
std::uint64_t gridStateHash (const RollFrame& f, const GridInputs& in, bool withTimeScroll = true) noexcept
{
    const auto& v = f.view;
    const auto& s = f.state;
    Fnv1a h;
    h.add (in.opacity);
    if (withTimeScroll)
        h.add (v.scrollX);
    h.add (v.scrollY);
    h.add (v.zoomX);
    h.add (v.zoomY);
    h.add (in.tone);
    h.add (in.themeIndex);
    h.add (v.numerator);
    h.add (v.denominator);
    h.add ((float) v.beatsPerBar());
    h.add ((float) (4.0 / v.denominator));
    h.add ((float) ((s.startBar - 1.0) * v.beatsPerBar()));
    h.add (v.canvasLengthBeats);
    h.add (v.keyColumnWidth);
    h.add (v.width);
    h.add (v.height);
    h.add (v.noteAreaTop);
    const auto area = v.getNoteArea();
    h.add (area[1] + area[3]);
    h.add (s.gridDivisionChoice);
    h.add (s.scaleRoot);
    h.add (s.scaleIndex);
    h.add ((std::uint64_t) s.scaleMask);
    h.add (v.edoDivisions);
    h.add ((int) s.scaleHighlight);
    h.add ((int) s.flatBackground);
    h.add ((int) s.dottedGrid);
    h.add ((int) s.tripletGrid);
    h.add ((int) s.gridLinesOn);
    h.add (in.scaleWashBrightness);
    h.add (in.gridDetail);
    h.add (in.gridBeatPct);
    h.add (in.gridRowPct);
    for (float p : in.gridSubPct)
        h.add (p);
    for (float a : in.gridAppear)
        h.add (a);
    h.add ((std::uint64_t) in.gridColour.getARGB());
    h.add ((std::uint64_t) in.background.getARGB());
    h.add ((std::uint64_t) in.accent.getARGB());
    h.add ((int) in.lightTheme);
    h.add (in.uiScale);
    if (in.themeGradient && in.theme != nullptr)
    {
        h.add (in.theme->rollSpan);
        for (const auto& stop : getThemeGradientStops (*in.theme))
        {
            h.add (stop.position);
            h.add ((std::uint64_t) stop.colour);
        }
    }
    const auto& groove = s.grooveSettings;
    h.add ((int) groove.running);
    h.add (groove.division);
    h.add (groove.swing);
    h.add (groove.strength);
    h.add (groove.curve);
    h.add (groove.velocityAccent);
    h.add (groove.cycleLength);
    h.add ((std::uint64_t) groove.offsets.size());
    for (float o : groove.offsets)
        h.add (o);
    h.add ((int) s.grooveDialogOpen);
    h.add ((int) s.scalePredictor);
    // The current note reaches the grid only through the predictor's row and colour below: a press
    // that moves the selection keeps the grid's image.
    h.add (in.predictorNotePitch);
    h.add ((std::uint64_t) in.predictorColour.getARGB());
    if (v.foldedRowsActive)
    {
        h.add (s.foldKey);
        h.add ((std::uint64_t) v.foldedRows.size());
    }
    return h.hash;
}

// The frame is filled with the background everywhere but right of the key column, which this pass
// covers: the image carries that background where the grid paints nothing and is copied opaque
// (blending a transparent image of the whole roll costs several times more than painting the
// grid), and a grid painted straight onto the frame is painted on the background filled here.
void drawCached (juce::Graphics& g, const RollFrame& f, const GridCache& cache, juce::Colour background)
{
    if (g.getClipBounds().isEmpty())
        return;
    const auto& v = f.view;
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (v.keyColumnWidth, 0, std::max (0, v.width - v.keyColumnWidth), v.height);
    // Where the notes pass shows its composite, which holds this image, the copy would be covered.
    if (claimNoteAreaForComposite (f, cache))
        g.excludeClipRegion (notesClipRect (f));
    if (g.getClipBounds().isEmpty())
        return;
    // At a scale of whole device pixels the image lands on whole pixels; at another its last
    // pixels may be blended, so the background goes under it.
    if (cache.scale != std::round (cache.scale))
        g.fillAll (background);
    const auto placement = juce::AffineTransform::scale (1.0f / cache.scale);
    if (!softwarecanvas::copyOpaqueImage (g, cache.image, placement))
        g.drawImageTransformed (cache.image, placement);
}

void paintDirect (juce::Graphics& g, const RollFrame& f, const GridInputs& in, GridCache* cache)
{
    if (cache != nullptr)
        ++cache->directPaints;
    juce::Rectangle<int> areaPx;
    std::vector<juce::Rectangle<int>> toPaint;
    auto* composite = cache != nullptr ? claimNoteAreaForFreshGrid (f, areaPx, gridStateHash (f, in, false), toPaint) : nullptr;
    if (composite == nullptr)
    {
        g.fillAll (in.background);
        paintGridBody (g, f, in);
        return;
    }
    // The note area's part into the composite the notes pass shows there, on the background the
    // frame was filled with; the rest onto the frame.
    if (!toPaint.empty())
    {
        juce::RectangleList<int> parts;
        for (const auto& r : toPaint)
            parts.add (r);
        juce::Graphics cg (*composite);
        cg.reduceClipRegion (parts);
        cg.fillAll (in.background);
        cg.addTransform (juce::AffineTransform::scale (std::clamp (f.physicalScale, 1.0f, 4.0f)));
        paintGridBody (cg, f, in);
    }
    juce::Graphics::ScopedSaveState saved (g);
    g.excludeClipRegion (notesClipRect (f));
    if (!g.getClipBounds().isEmpty())
    {
        g.fillAll (in.background);
        paintGridBody (g, f, in);
    }
}
} // namespace

std::uint64_t gridViewHash (const RollFrame& f) noexcept
{
    return gridStateHash (f, gatherGridInputs (f));
}

// The grid is kept as an image at device resolution, repainted only once its inputs have held for
// a frame: while the view scrolls or zooms it is painted straight onto the screen.
void drawGrid (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    const auto in = gatherGridInputs (f);
    auto* cache = f.gridCache;
    if (f.notesCache != nullptr)
    {
        f.notesCache->composingGrid = nullptr; // claimed afresh by a cached draw below
        f.notesCache->gridInComposite = false; // ... or by a direct paint
    }
    if (cache == nullptr || f.useSoftwareRenderer || f.view.width <= 0 || f.view.height <= 0)
    {
        if (cache != nullptr && f.useSoftwareRenderer && cache->image.isValid())
        {
            cache->image = {}; // the setting holds no image
            cache->valid = false;
            cache->key = 0;
        }
        paintDirect (g, f, in, cache);
        return;
    }

    const auto key = gridStateHash (f, in);
    const float scale = std::clamp (f.physicalScale, 1.0f, 4.0f);
    const int iw = std::max (1, (int) std::ceil (f.view.width * scale));
    const int ih = std::max (1, (int) std::ceil (f.view.height * scale));
    const bool sizeMatches = cache->image.isValid() && cache->image.getWidth() == iw && cache->image.getHeight() == ih;

    if (cache->valid && cache->key == key && cache->scale == scale && sizeMatches)
    {
        ++cache->cachedDraws;
        drawCached (g, f, *cache, in.background);
        return;
    }
    // A new device scale counts as a change like any other input: the image follows a frame later.
    Fnv1a seen { key };
    seen.add (scale);
    if (seen.hash == cache->lastSeenKey)
    {
        if (!sizeMatches)
            cache->image = juce::Image (juce::Image::RGB, iw, ih, false);
        if (cache->image.isValid())
        {
            {
                juce::Graphics ig (cache->image);
                ig.fillAll (in.background);
                ig.addTransform (juce::AffineTransform::scale (scale));
                ++cache->imagePaints;
                paintGridBody (ig, f, in);
            }
            cache->key = key;
            cache->scale = scale;
            cache->valid = true;
            ++cache->builds;
            drawCached (g, f, *cache, in.background);
            return;
        }
        cache->key = 0; // no image could be made: paint directly, and try again next frame
        cache->valid = false;
        paintDirect (g, f, in, cache);
        return;
    }
    cache->lastSeenKey = seen.hash;
    paintDirect (g, f, in, cache);
}

} // namespace quillotone
