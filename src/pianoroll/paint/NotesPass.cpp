#include "pianoroll/paint/DrawOrder.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/RollColours.h"
#include "pianoroll/paint/RollPasses.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
struct VisibleSpan
{
    double firstBeat, lastBeat;
    float top, bottom;
};

bool hasCurve (const NoteData& n) noexcept
{
    return !n.pitchLfos.empty() || std::any_of (n.pitchPoints.begin(), n.pitchPoints.end(), [] (const PitchPoint& p) {
               return p.value != 0.0 || p.hasHandles();
           });
}

// Semitone range the curve may reach, wide enough for handles and LFOs to stay inside.
void curveRange (const NoteData& n, double& lo, double& hi) noexcept
{
    lo = hi = 0.0;
    for (const auto& p : n.pitchPoints)
    {
        lo = std::min ({ lo, p.value, p.value + p.handleInY, p.value + p.handleOutY });
        hi = std::max ({ hi, p.value, p.value + p.handleInY, p.value + p.handleOutY });
    }
    for (const auto& l : n.pitchLfos)
    {
        const double reach = std::abs (l.depth) + std::max (std::abs (l.startValue), std::abs (l.endValue));
        lo -= reach;
        hi += reach;
    }
}

void paintNote (juce::Graphics& g, const RollFrame& f, const NoteData& n, int index, const VisibleSpan& span,
                HitZones& zones)
{
    const auto& v = f.view;
    const float rowH = v.getRowHeight();
    const float x0 = v.beatToX (n.startBeat), x1 = v.beatToX (n.endBeat());
    const float width = std::max (1.0f, x1 - x0);
    const double base = n.noteNumber + n.microPitch;

    juce::Colour a (n.colourA), b (n.colourB);
    float alpha = std::clamp (n.opacity, 0.0f, 1.0f) * (n.ghosted ? 0.35f : 1.0f);
    a = a.withMultipliedAlpha (alpha);
    b = b.withMultipliedAlpha (alpha);
    // Below a couple of dozen pixels the A→B fade is not visible: one solid colour costs far less.
    if (width < 24.0f || a == b)
        g.setColour (a.interpolatedWith (b, 0.5f));
    else
        g.setGradientFill (juce::ColourGradient (a, x0, 0.0f, b, x0 + width, 0.0f, false));

    if (!hasCurve (n))
    {
        const float y = v.pitchToY (base);
        if (y > span.bottom || y + rowH < span.top)
            return;
        const juce::Rectangle<float> bar (x0, y, width, rowH);
        const float corner = std::min ({ 4.0f, rowH * 0.35f, width * 0.5f });
        g.fillRoundedRectangle (bar, corner);
        g.setColour (rollDarker (b, 0.55f).withAlpha (0.6f * alpha));
        g.drawRoundedRectangle (bar.reduced (0.5f), corner, 1.0f);
        zones.add (bar, HitRegion::noteBody, index, n.id);
        zones.add (bar.withWidth (std::min (6.0f, width * 0.25f)), HitRegion::noteLeftEdge, index, n.id);
        zones.add (bar.withLeft (x1 - std::min (6.0f, width * 0.25f)), HitRegion::noteRightEdge, index, n.id);
        return;
    }

    double lo = 0.0, hi = 0.0;
    curveRange (n, lo, hi);
    const float yHigh = v.pitchToY (base + hi), yLow = v.pitchToY (base + lo) + rowH;
    if (yHigh > span.bottom || yLow < span.top)
        return;

    // A ribbon one row high that follows the pitch curve, sampled every few pixels over the visible part.
    const double b0 = std::max (n.startBeat, span.firstBeat), b1 = std::min (n.endBeat(), span.lastBeat);
    const float visibleWidth = std::max (1.0f, v.beatToX (b1) - v.beatToX (b0));
    const int samples = std::clamp ((int) (visibleWidth / 4.0f), 2, 96);
    float tops[97];
    float xs[97];
    float minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i <= samples; ++i)
    {
        const double beat = b0 + (b1 - b0) * i / samples;
        xs[i] = v.beatToX (beat);
        tops[i] = v.pitchToY (base + n.pitchOffsetAt (beat));
        minY = std::min (minY, tops[i]);
        maxY = std::max (maxY, tops[i]);
    }
    juce::Path ribbon;
    ribbon.startNewSubPath (xs[0], tops[0]);
    for (int i = 1; i <= samples; ++i)
        ribbon.lineTo (xs[i], tops[i]);
    for (int i = samples; i >= 0; --i)
        ribbon.lineTo (xs[i], tops[i] + rowH);
    ribbon.closeSubPath();
    g.fillPath (ribbon);
    zones.add (juce::Rectangle<float>::leftTopRightBottom (xs[0], minY, xs[samples], maxY + rowH), HitRegion::noteBody,
               index, n.id);
}

void paintNotesDirect (juce::Graphics& g, const RollFrame& f, HitZones& zones)
{
    const auto& v = f.view;
    const auto area = v.getNoteArea();
    const VisibleSpan span { v.xToBeat (area[0]), v.xToBeat (area[0] + area[2]), area[1], area[1] + area[3] };

    const auto& notes = f.model.localNotes;
    std::vector<const NoteData*> order;
    order.reserve (notes.size());
    for (const auto& n : notes)
        if (n.endBeat() >= span.firstBeat && n.startBeat <= span.lastBeat) // off-view in time: skipped here
            order.push_back (&n);
    sortForNotePainter (order);
    std::vector<const NoteData*> soloed;
    moveSoloedNotesLast (order, soloed);
    order.insert (order.end(), soloed.begin(), soloed.end());

    g.saveState();
    g.reduceClipRegion (juce::Rectangle<float> (area[0], area[1], area[2], area[3]).toNearestInt());
    for (const auto* n : order)
        paintNote (g, f, *n, (int) (n - notes.data()), span, zones);
    g.restoreState();
}
} // namespace

std::uint64_t notesLayerHash (const RollFrame& f) noexcept
{
    Fnv1a h;
    h.add (gridViewHash (f));
    h.add (f.model.seenSequenceVersion);
    h.add ((std::uint64_t) f.model.copies);
    h.add ((std::uint64_t) f.model.localNotes.size());
    return h.hash;
}

// Notes change far less often than frames are painted (the playhead, hover and panels repaint over
// them), so the layer is kept as an image once its key has held for two frames, like the grid.
void drawNotes (juce::Graphics& g, const RollFrame& f, HitZones& zones)
{
    const auto area = f.view.getNoteArea();
    if (area[2] <= 0.0f || area[3] <= 0.0f || f.model.localNotes.empty())
        return;
    auto* cache = f.notesCache;
    if (cache == nullptr || f.useSoftwareRenderer)
    {
        paintNotesDirect (g, f, zones);
        return;
    }

    const float scale = std::clamp (f.physicalScale, 1.0f, 4.0f);
    const int iw = std::max (1, (int) std::ceil (f.view.width * scale));
    const int ih = std::max (1, (int) std::ceil (f.view.height * scale));
    const auto key = notesLayerHash (f);
    const bool sizeMatches = cache->image.isValid() && cache->image.getWidth() == iw && cache->image.getHeight() == ih;

    if (!(cache->valid && cache->key == key && cache->scale == scale && sizeMatches))
    {
        if (key != cache->lastSeenKey)
        {
            cache->lastSeenKey = key;
            cache->valid = false;
            paintNotesDirect (g, f, zones);
            return;
        }
        if (!sizeMatches)
            cache->image = juce::Image (juce::Image::ARGB, iw, ih, false);
        cache->image.clear (cache->image.getBounds());
        HitZones built;
        {
            juce::Graphics ig (cache->image);
            ig.addTransform (juce::AffineTransform::scale (scale));
            paintNotesDirect (ig, f, built);
        }
        cache->zones = built.all();
        cache->key = key;
        cache->scale = scale;
        cache->valid = true;
        ++cache->builds;
    }
    else
    {
        ++cache->cachedDraws;
    }
    for (const auto& z : cache->zones)
        zones.add (z);
    const auto clip = juce::Rectangle<float> (area[0], area[1], area[2], area[3]).getSmallestIntegerContainer();
    g.drawImage (cache->image, clip.getX(), clip.getY(), clip.getWidth(), clip.getHeight(), (int) (clip.getX() * scale),
                 (int) (clip.getY() * scale), (int) (clip.getWidth() * scale), (int) (clip.getHeight() * scale));
}

} // namespace quillotone
