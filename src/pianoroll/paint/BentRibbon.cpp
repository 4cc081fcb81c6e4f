// The ribbon a note with pitch points is drawn as: an outline of round brush discs along the
// curve's per-column extremes, so dense curves and fast LFOs stay solid, tapered at the ends.

#include "pianoroll/paint/DrawingPrimitives.h"
#include "pianoroll/paint/NoteDetail.h"
#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/RibbonFill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace quillotone
{
namespace
{
struct Scratch
{
    std::vector<float> ys, top, topX, bottom, bottomX, radius, edgeTop, edgeBottom, edgeX;
};
Scratch& scratch()
{
    static thread_local Scratch s;
    return s;
}

// A digest of what a ribbon's outline is built from besides the view: the note's curve and its
// LFOs' points, length and width.
std::uint64_t outlineDigest (const NoteData& n) noexcept
{
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h] (double v) {
        std::uint64_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    mix (n.startBeat);
    mix (n.referenceStartBeat);
    mix (n.lengthBeats);
    mix (n.lineWidth);
    mix ((double) n.pitchPoints.size());
    for (const auto& p : n.pitchPoints)
    {
        mix (p.time);
        mix (p.value);
        mix (p.handleInX);
        mix (p.handleInY);
        mix (p.handleOutX);
        mix (p.handleOutY);
        mix ((p.handlesBroken ? 1.0 : 0.0) + (p.autoEndPoint ? 2.0 : 0.0));
    }
    for (const auto& l : n.pitchLfos)
    {
        mix (l.startTime);
        mix (l.endTime);
        mix (l.cycles);
        mix ((double) l.generatedPoints.size());
        for (const auto& p : l.generatedPoints)
        {
            mix (p.time);
            mix (p.value);
        }
    }
    return h;
}

// Each bent note's outline in note-local units (x from the note's start, y from its row's
// centre), built once per edit and zoom and reused by every paint at that zoom, whatever the
// scroll: the brush discs it is made of depend on the pixel sizes, so a new zoom builds it again.
// One cache a painting thread; it forgets everything once it holds too many notes.
struct OutlineKey
{
    std::uint64_t modelVersion = 0, digest = 0;
    float pixelsPerBeat = 0.0f, rowHeight = 0.0f, lineWidth = 0.0f;
    bool operator== (const OutlineKey&) const = default;
};
struct CachedOutline
{
    std::uint64_t slot = 0; // the note id and digest it is found by
    OutlineKey key;
    std::vector<float> x, top, bottom;
};
struct OutlineCache
{
    static constexpr std::size_t maxNotes = 16384;
    std::uint64_t reused = 0;
    // In the order they were first made, found by note id and digest (the pieces of a chopped note
    // and a previewed copy share the note's id). A paint visits the notes in the order the last one
    // did: the outline after the one found last is tried first, and the walk goes down the list
    // instead of through the table.
    std::vector<CachedOutline> outlines;
    std::unordered_map<std::uint64_t, std::uint32_t> where;
    std::size_t next = 0;

    // The outline kept in `slot`, a new empty one when there is none; valid until the next call.
    CachedOutline& find (std::uint64_t slot)
    {
        if (next < outlines.size() && outlines[next].slot == slot)
            return outlines[next++];
        if (const auto it = where.find (slot); it != where.end())
        {
            next = (std::size_t) it->second + 1;
            return outlines[it->second];
        }
        if (outlines.size() >= maxNotes)
        {
            outlines.clear();
            where.clear();
        }
        where.emplace (slot, (std::uint32_t) outlines.size());
        outlines.emplace_back().slot = slot;
        next = outlines.size();
        return outlines.back();
    }
};
OutlineCache& outlineCache()
{
    static thread_local OutlineCache c;
    return c;
}
bool cacheOn = true;

} // namespace

namespace notedetail
{
    void setOutlineCache (bool on) noexcept { cacheOn = on; }
    bool outlineCache() noexcept { return cacheOn; }
    std::uint64_t outlinesReused() noexcept { return quillotone::outlineCache().reused; }
} // namespace notedetail

juce::Rectangle<int> shapeAndShadowBox (juce::Rectangle<float> shape, float shadowOffset) noexcept
{
    return shape.getUnion (shape.translated (shadowOffset, shadowOffset)).getSmallestIntegerContainer().expanded (1);
}

bool hasWidthSource (const NoteData& n, int source)
{
    if (source < 1 || source > 3)
        return false;
    const int lane = source - 1;
    const bool edited = lane == 0 ? n.pressureEdited : lane == 1 ? n.slideEdited : n.panEdited;
    if (edited && n.expressionLane (lane).size() >= 2)
        return true;
    return std::any_of (n.exprLfos.begin(), n.exprLfos.end(),
                        [lane] (const ExprLfo& l) { return l.lane == lane && !l.generatedPoints.empty(); });
}

double widthSourceValueAt (const NoteData& n, int source, double beat)
{
    switch (source)
    {
        case 1: return n.pressureAt (beat);
        case 2: return n.slideAt (beat);
        default: return n.panAt (beat);
    }
}
float ribbonCyclePixels (const NoteData& n, double span, float cw) noexcept
{
    size_t pointCount = n.pitchPoints.size();
    for (const auto& l : n.pitchLfos)
        pointCount += l.generatedPoints.size();
    float cyclePx = 1e9f;
    bool anyCycles = false;
    for (const auto& l : n.pitchLfos)
        if (l.endTime - l.startTime > 1e-9 && l.cycles > 0.0 && span > 1e-9)
        {
            anyCycles = true;
            cyclePx = std::min (cyclePx, (float) ((l.endTime - l.startTime) / span * cw / l.cycles));
        }
    if (!anyCycles)
        cyclePx = pointCount >= 2 && cw > 0.0f ? 4.0f * (cw / (float) pointCount) : 1e9f;
    return cyclePx;
}

bool ribbonUsesEnvelope (bool widthSource, bool dense, float cyclePixels) noexcept
{
    return !widthSource || (dense && cyclePixels < 8.0f);
}

void NotePainter::renderRibbon (juce::Graphics& g, const NoteData& n, bool selected, float noteX, float w, float y, float rowH,
                                float a) const
{
    // The outline is worked out from the note's start and its row's centre, and moved into place
    // at the end, so that it does not depend on the scroll.
    const float x = 0.0f, rowCentre = y + rowH * 0.5f, centreY = 0.0f;
    const double exact = n.exactPitch();
    const float h = view.isEdoMode() ? std::min (rowH, (float) view.getPitchStepSemitones() * rowH) : rowH;
    const float f = n.lineWidth >= 0.0f ? n.lineWidth : style.defaultLineWidthFraction;
    const float lw = scaledLineWidth (h, f);
    const bool widthSource = hasWidthSource (n, style.assignWidthSource);
    const float maxT = f * h * 1.4f, minT = maxT * 0.02f;

    // 1. Curve span.
    double t0 = n.pitchPoints.front().time;
    float x0 = x + w * (float) t0;
    float cw = x + w - x0;
    double span = 1.0 - t0;
    int steps = ribbonStepCount (cw);

    // 2. Point statistics.
    size_t pointCount = n.pitchPoints.size();
    for (const auto& l : n.pitchLfos)
        pointCount += l.generatedPoints.size();
    const float cyclePx = ribbonCyclePixels (n, span, cw);

    // 3. Only the visible part (with 32 px either side) is sampled.
    bool wholeCurve = true;
    if (span > 1e-9 && cw > 4.0f)
    {
        const auto area = view.getNoteArea();
        const float left = std::max (x0, area[0] - noteX - 32.0f), right = std::min (x0 + cw, area[0] + area[2] - noteX + 32.0f);
        if (right > left && right - left < 0.98f * cw)
        {
            wholeCurve = false;
            t0 += span * (left - x0) / cw;
            span *= (right - left) / cw;
            x0 = left;
            cw = right - left;
            steps = ribbonStepCount (cw);
        }
    }
    if (cw <= 0.0f)
        return;

    const std::function<float (double)> yAt = [&] (double t) {
        return centreY + view.pitchSpanToPixels (exact, n.pitchOffsetAt (n.startBeat + n.lengthBeats * t));
    };
    const std::function<float (double)> radiusAt = [&] (double t) {
        if (!widthSource)
            return lw * 0.5f;
        const double v = std::clamp (widthSourceValueAt (n, style.assignWidthSource, n.startBeat + n.lengthBeats * t), 0.0, 1.0);
        return minT + (maxT - minT) * (float) v;
    };

    // 4. A width source draws a ribbon whose thickness follows its lane, unless the curve wiggles
    // faster than 8 px a cycle: then the envelope (a solid band over the vibrato) reads better.
    const bool dense = cw >= 4.0f && span > 1e-9;
    const bool envelope = ribbonUsesEnvelope (widthSource, dense, cyclePx);

    // 5. Top edges of the pitch LFOs, for the controls placed above them.
    storeLfoTopEdges (n, rowCentre, radiusAt);

    if (!envelope)
    {
        renderWidthProfile (g, n, selected, noteX, w, y, rowH, a, t0, span, x0 + noteX, cw, steps, lw, maxT, minT);
        return;
    }

    // A row spacing that is not one straight scale (folded rows) and a width source that shapes
    // the ribbon are left out of the cache; so is a curve sampled only where it shows.
    auto& s = scratch();
    const bool cacheable = cacheOn && wholeCurve && !widthSource && !(view.foldedRowsActive && !view.foldedRows.empty());
    const std::uint64_t digest = cacheable ? outlineDigest (n) : 0;
    const OutlineKey key { modelVersion, digest, view.getPixelsPerBeat(), rowH, lw };
    CachedOutline* cached = nullptr;
    if (cacheable)
        cached = &outlineCache().find (digest ^ ((std::uint64_t) (std::uint32_t) n.id * 0x9E3779B97F4A7C15ull));
    size_t entries = 0;
    if (cached != nullptr && cached->key == key && !cached->x.empty())
    {
        entries = cached->x.size();
        ++outlineCache().reused;
        // Copied into place in one pass.
        s.edgeX.resize (entries);
        s.edgeTop.resize (entries);
        s.edgeBottom.resize (entries);
        for (size_t i = 0; i < entries; ++i)
        {
            s.edgeX[i] = cached->x[i] + noteX;
            s.edgeTop[i] = cached->top[i] + rowCentre;
            s.edgeBottom[i] = cached->bottom[i] + rowCentre;
        }
    }
    else
    {
        entries = buildEnvelopeOutline (n, t0, span, x0, cw, dense, cyclePx, pointCount, lw, yAt, radiusAt);
        if (cached != nullptr)
        {
            cached->key = key;
            cached->x.assign (s.edgeX.begin(), s.edgeX.begin() + (std::ptrdiff_t) entries);
            cached->top.assign (s.edgeTop.begin(), s.edgeTop.begin() + (std::ptrdiff_t) entries);
            cached->bottom.assign (s.edgeBottom.begin(), s.edgeBottom.begin() + (std::ptrdiff_t) entries);
        }
        for (size_t i = 0; i < entries; ++i)
        {
            s.edgeX[i] += noteX;
            s.edgeTop[i] += rowCentre;
            s.edgeBottom[i] += rowCentre;
        }
    }
    renderEnvelope (g, n, selected, noteX, w, y, rowH, a, lw, entries);
}

size_t NotePainter::buildEnvelopeOutline (const NoteData& n, double t0, double span, float x0, float cw, bool dense, float cyclePx,
                                          size_t pointCount, float lw, const std::function<float (double)>& yAt,
                                          const std::function<float (double)>& radiusAt) const
{

    // 6. Envelope: per-column extremes of the sampled curve.
    float colPx = 2.0f;
    int spcRaw = 1;
    if (dense)
    {
        colPx = std::clamp (cyclePx / 6.0f, 1.0f, 2.0f);
        spcRaw = (int) std::ceil (16.0f * colPx / std::max (0.05f, cyclePx));
    }
    const int cols = std::clamp ((int) std::ceil (cw / colPx), 2, 6000);
    const int spc = std::clamp (spcRaw, 1, std::min (8, std::max (1, 12000 / cols)));
    const float colW = cw / (float) cols;
    const int samples = spc * cols;

    auto& s = scratch();
    s.ys.resize ((size_t) samples + 1);
    for (int k = 0; k <= samples; ++k)
        s.ys[(size_t) k] = yAt (t0 + span * k / samples);
    s.top.resize ((size_t) cols);
    s.topX.resize ((size_t) cols);
    s.bottom.resize ((size_t) cols);
    s.bottomX.resize ((size_t) cols);
    s.radius.resize ((size_t) cols);
    for (int c = 0; c < cols; ++c)
    {
        float lo = 1e30f, hi = -1e30f, loX = 0.0f, hiX = 0.0f;
        for (int k = c * spc; k <= c * spc + spc; ++k)
        {
            const float v = s.ys[(size_t) k];
            const float sx = x0 + (float) k * cw / (float) samples;
            if (v < lo)
            {
                lo = v;
                loX = sx;
            }
            if (v > hi)
            {
                hi = v;
                hiX = sx;
            }
        }
        s.top[(size_t) c] = lo;
        s.topX[(size_t) c] = loX;
        s.bottom[(size_t) c] = hi;
        s.bottomX[(size_t) c] = hiX;
        s.radius[(size_t) c] = radiusAt (t0 + span * (c + 0.5) / cols);
    }

    // Points between samples still reach their column, so curve peaks are never lost.
    if (pointCount > (size_t) samples && span > 1e-9)
    {
        const size_t stride = pointCount > (size_t) (3 * cols) ? pointCount / (size_t) (3 * cols) + 1 : 1;
        size_t index = 0;
        const auto inject = [&] (double t) {
            if (index++ % stride != 0 || t < t0 || t > t0 + span)
                return;
            const double tc = std::clamp (t, t0, 1.0);
            const float py = yAt (tc);
            const int c = std::min (cols - 1, (int) (cols * (tc - t0) / span));
            const float px = x0 + cw * (float) ((tc - t0) / span);
            if (py < s.top[(size_t) c])
            {
                s.top[(size_t) c] = py;
                s.topX[(size_t) c] = px;
            }
            if (py > s.bottom[(size_t) c])
            {
                s.bottom[(size_t) c] = py;
                s.bottomX[(size_t) c] = px;
            }
        };
        for (const auto& p : n.pitchPoints)
            inject (p.time);
        for (const auto& l : n.pitchLfos)
            for (const auto& p : l.generatedPoints)
                inject (p.time);
    }

    // Round-brush edges: the outline of discs on every column's extremes.
    const float maxR = *std::max_element (s.radius.begin(), s.radius.end());
    const int reach = colW <= 1e-6f ? 1 : std::clamp ((int) std::ceil (maxR / colW) + 1, 1, 64);
    const auto topEdge = [&] (int c, float px) {
        float e = s.top[(size_t) c] - s.radius[(size_t) c];
        for (int j = std::max (0, c - reach); j <= std::min (cols - 1, c + reach); ++j)
        {
            const float dx = px - s.topX[(size_t) j], rj = s.radius[(size_t) j];
            if (std::abs (dx) < rj)
                e = std::min (e, s.top[(size_t) j] - std::sqrt (rj * rj - dx * dx));
        }
        return e;
    };
    const auto bottomEdge = [&] (int c, float px) {
        float e = s.bottom[(size_t) c] + s.radius[(size_t) c];
        for (int j = std::max (0, c - reach); j <= std::min (cols - 1, c + reach); ++j)
        {
            const float dx = px - s.bottomX[(size_t) j], rj = s.radius[(size_t) j];
            if (std::abs (dx) < rj)
                e = std::max (e, s.bottom[(size_t) j] + std::sqrt (rj * rj - dx * dx));
        }
        return e;
    };
    const size_t entries = (size_t) cols + 2;
    s.edgeTop.resize (entries);
    s.edgeBottom.resize (entries);
    s.edgeX.resize (entries);
    for (size_t i = 0; i < entries; ++i)
    {
        const int c = i == 0 ? 0 : (i == entries - 1 ? cols - 1 : (int) i - 1);
        const float px = i == 0 ? x0 : (i == entries - 1 ? x0 + cw : x0 + ((float) i - 0.5f) * colW);
        s.edgeX[i] = px;
        s.edgeTop[i] = topEdge (c, px);
        s.edgeBottom[i] = bottomEdge (c, px);
    }

    // Ends round off to 45 % of the thickness.
    const float taperLen = std::max (1.0f, std::min (lw * 0.5f, cw * 0.22f));
    for (size_t i = 0; i < entries; ++i)
    {
        const float d = std::min (s.edgeX[i] - x0, x0 + cw - s.edgeX[i]);
        if (d >= taperLen)
            continue;
        const float u = std::clamp (d / taperLen, 0.0f, 1.0f);
        const float k = 0.45f + 0.55f * std::sqrt (1.0f - (1.0f - u) * (1.0f - u));
        const float mid = (s.edgeTop[i] + s.edgeBottom[i]) * 0.5f;
        s.edgeTop[i] = mid + (s.edgeTop[i] - mid) * k;
        s.edgeBottom[i] = mid + (s.edgeBottom[i] - mid) * k;
    }

    return entries;
}

void NotePainter::renderEnvelope (juce::Graphics& g, const NoteData& n, bool selected, float x, float w, float y, float rowH, float a,
                                  float lw, size_t entries) const
{
    auto& s = scratch();
    // The outline as a path, built only for the fills that take one (a thin ribbon is laid from
    // its edges).
    juce::Path outline;
    const auto buildOutline = [&] {
        outline.preallocateSpace ((int) entries * 6 + 8);
        outline.startNewSubPath (s.edgeX[0], s.edgeTop[0]);
        for (size_t i = 1; i < entries; ++i)
            outline.lineTo (s.edgeX[i], s.edgeTop[i]);
        for (size_t i = entries; i-- > 0;)
            outline.lineTo (s.edgeX[i], s.edgeBottom[i]);
        outline.closeSubPath();
    };
    // The path's bounds are those of its points.
    float left = s.edgeX[0], right = s.edgeX[0], top = s.edgeTop[0], bottom = s.edgeTop[0];
    for (size_t i = 0; i < entries; ++i)
    {
        left = std::min (left, s.edgeX[i]);
        right = std::max (right, s.edgeX[i]);
        top = std::min ({ top, s.edgeTop[i], s.edgeBottom[i] });
        bottom = std::max ({ bottom, s.edgeTop[i], s.edgeBottom[i] });
    }

    // 8. Fill: a soft shadow, then the body fill over the note's base row. The renderer sizes each
    // fill's edge table by the clip, not the shape: under a clip cut to the ribbon and its shadow
    // the fills below cost what the ribbon covers, not what the note's whole box does.
    juce::Graphics::ScopedSaveState clipped (g);
    g.reduceClipRegion (shapeAndShadowBox (juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom)));
    const float deviceThickness = lw * g.getInternalContext().getPhysicalPixelScaleFactor();
    if (notedetail::enabled() && deviceThickness < notedetail::ribbonPixels)
    {
        // Too thin on screen for its shadow, selection wash and shading bands: the body fill alone.
        setBodyFill (g, n, { x, y, w, rowH }, a, selected);
        buildOutline();
        g.fillPath (outline);
        return;
    }
    // 10. Shading bands along the edges, over the body fill.
    const float d = style.shadingDepth;
    RibbonBand bands[6];
    int bandCount = 0;
    const auto addBandOf = [&] (bool topSide, float limit, float factor, juce::Colour c) { bands[bandCount++] = { topSide, limit, factor, c }; };
    if (d >= 0.01f && entries >= 2)
    {
        float hi = std::min (lw * 0.42f, 6.0f), lo = std::min (lw * 0.3f, 4.5f);
        const int mode = style.bentNoteShading;
        if (mode == 1)
        {
            addBandOf (true, d, 0.5f, juce::Colours::white.withAlpha (a * 0.3f));
            addBandOf (false, 1.5f * d, 0.5f, juce::Colours::black.withAlpha (a * 0.28f));
        }
        else if (mode == 2)
        {
            hi *= d;
            lo *= d;
            addBandOf (true, hi, 0.45f, juce::Colours::white.withAlpha (a * 0.1f));
            addBandOf (true, hi * 0.45f, 0.45f, juce::Colours::white.withAlpha (a * 0.1f));
            addBandOf (false, lo, 0.35f, juce::Colours::black.withAlpha (a * 0.11f));
            addBandOf (false, lo * 0.45f, 0.35f, juce::Colours::black.withAlpha (a * 0.11f));
        }
        else
        {
            hi *= d;
            lo *= d;
            addBandOf (true, hi, 0.45f, juce::Colours::white.withAlpha (a * 0.2f));
            addBandOf (false, lo, 0.35f, juce::Colours::black.withAlpha (a * 0.22f));
            // The two edge lines: each at most half the thickness deep, so they never overlap.
            if (!notedetail::enabled() || deviceThickness >= notedetail::ribbonEdgeLinePixels)
            {
                addBandOf (true, 1.0f, 0.5f, juce::Colours::white.withAlpha (a * 0.1f));
                addBandOf (false, 1.0f, 0.5f, juce::Colours::white.withAlpha (a * 0.1f));
            }
        }
    }
    const auto body = bodyFill (n, { x, y, w, rowH }, a, selected);
    const auto underlay = underlayOf (n, a, selected);
    const RibbonEdges edges { s.edgeX.data(), s.edgeTop.data(), s.edgeBottom.data(), entries };
    if (notedetail::mergedFills())
    {
        if (notedetail::enabled() && deviceThickness < notedetail::thinRibbonPixels && fillThinRibbon (g, edges, body, bands, bandCount, underlay))
            return;
        buildOutline();
        if (fillRibbonInOne (g, outline, edges, body, bands, bandCount, &underlay))
            return;
    }
    if (outline.isEmpty())
        buildOutline();

    fillShadowAndWash (g, n, outline, a, selected);
    g.setFillType (body);
    g.fillPath (outline);
    // A band between an edge and a line inset from it. Every band winds the same way round (the
    // upper line left to right first), so two bands of one colour that do not overlap fill as one
    // path exactly as they would one after the other, for one edge table instead of two.
    const auto addBand = [&] (juce::Path& band, const RibbonBand& b) {
        const auto& edge = b.topSide ? s.edgeTop : s.edgeBottom;
        const auto inner = [&] (size_t i) {
            const float inset = std::min (b.factor * (s.edgeBottom[i] - s.edgeTop[i]), b.limit);
            return edge[i] + (b.topSide ? inset : -inset);
        };
        band.startNewSubPath (s.edgeX[0], b.topSide ? edge[0] : inner (0));
        for (size_t i = 1; i < entries; ++i)
            band.lineTo (s.edgeX[i], b.topSide ? edge[i] : inner (i));
        for (size_t i = entries; i-- > 0;)
            band.lineTo (s.edgeX[i], b.topSide ? inner (i) : edge[i]);
        band.closeSubPath();
    };
    for (int b = 0; b < bandCount; ++b)
    {
        juce::Path band;
        addBand (band, bands[b]);
        // The edge lines after the two bands share a colour and never overlap: one path.
        if (b + 1 < bandCount && bands[b + 1].colour == bands[b].colour && bands[b].topSide != bands[b + 1].topSide)
            addBand (band, bands[++b]);
        g.setColour (bands[b].colour);
        g.fillPath (band);
    }
}

void NotePainter::storeLfoTopEdges (const NoteData& n, float centreY, const std::function<float (double)>& radiusAt) const
{
    if (lfoTopEdges == nullptr)
        return;
    const double exact = n.exactPitch();
    for (size_t i = 0; i < n.pitchLfos.size(); ++i)
    {
        const auto& l = n.pitchLfos[i];
        float top = 1e9f;
        for (const auto& p : l.generatedPoints)
            if (p.time >= l.startTime - 1e-6 && p.time <= l.endTime + 1e-6)
                top = std::min (top, centreY + view.pitchSpanToPixels (exact, p.value) - radiusAt (p.time));
        if (top < 1e8f)
            lfoTopEdges->store (n.id, (int) i, top);
    }
}

// A ribbon whose thickness follows the width-source lane: offsets along the curve's normal,
// smoothed with quadratic curves, with rounded caps at both ends.
void NotePainter::renderWidthProfile (juce::Graphics& g, const NoteData& n, bool selected, float x, float w, float y, float rowH,
                                      float a, double t0, double span, float x0, float cw, int steps, float lw, float maxT,
                                      float minT) const
{
    juce::ignoreUnused (lw);
    const float centreY = y + rowH * 0.5f;
    const double exact = n.exactPitch();
    const int source = style.assignWidthSource;
    const auto [lo, hi] = n.pitchOffsetRange();
    steps = std::max (1, steps);
    const int count = std::max (1, std::min (2000, std::max (steps, (int) ((std::abs ((hi - lo) * rowH) + cw) / 3.0))));
    const float spacing = cw / (float) count;

    auto& s = scratch();
    auto& px = s.edgeX;
    auto& py = s.ys;
    auto& wv = s.radius;
    px.resize ((size_t) count + 1);
    py.resize ((size_t) count + 1);
    wv.resize ((size_t) count + 1);
    for (int i = 0; i <= count; ++i)
    {
        const double t = t0 + span * i / count;
        const double beat = n.startBeat + n.lengthBeats * t;
        px[(size_t) i] = x0 + (float) i * spacing;
        py[(size_t) i] = centreY + view.pitchSpanToPixels (exact, n.pitchOffsetAt (beat));
        wv[(size_t) i] = (float) widthSourceValueAt (n, source, beat);
    }
    if (spacing < 10.0f)
    {
        const int r = std::clamp ((int) (10.0f / spacing), 1, 6);
        auto& smoothed = s.top;
        smoothed.resize (wv.size());
        float kernel[13];
        float sum = 0.0f;
        for (int j = -r; j <= r; ++j)
            sum += kernel[j + r] = std::exp (-0.5f * (float) (j * j) / (float) (r * r));
        for (int i = 0; i <= count; ++i)
        {
            float v = 0.0f;
            for (int j = -r; j <= r; ++j)
                v += kernel[j + r] * wv[(size_t) std::clamp (i + j, 0, count)];
            smoothed[(size_t) i] = v / sum;
        }
        std::swap (wv, smoothed);
    }

    // Edge points on both sides of the curve, mitred at the joints (at most twice the half width).
    auto& ax = s.topX;
    auto& ay = s.edgeTop;
    auto& bx = s.bottomX;
    auto& by = s.edgeBottom;
    ax.resize ((size_t) count + 1);
    ay.resize ((size_t) count + 1);
    bx.resize ((size_t) count + 1);
    by.resize ((size_t) count + 1);
    const auto unit = [] (float dx, float dy) {
        const float len = std::sqrt (dx * dx + dy * dy);
        return len < 1e-6f ? juce::Point<float> (1.0f, 0.0f) : juce::Point<float> (dx / len, dy / len);
    };
    for (int i = 0; i <= count; ++i)
    {
        const size_t k = (size_t) i;
        juce::Point<float> da, db;
        if (count == 0)
            da = db = { 1.0f, 0.0f };
        else if (i == 0)
            da = db = unit (px[1] - px[0], py[1] - py[0]);
        else if (i == count)
            da = db = unit (px[k] - px[k - 1], py[k] - py[k - 1]);
        else
        {
            da = unit (px[k] - px[k - 1], py[k] - py[k - 1]);
            db = unit (px[k + 1] - px[k], py[k + 1] - py[k]);
        }
        auto tau = da + db;
        const float tl = std::sqrt (tau.x * tau.x + tau.y * tau.y);
        tau = tl < 1e-6f ? db : tau / tl;
        const float c = da.x * tau.x + da.y * tau.y;
        const float miter = c <= 0.5f ? 2.0f : 1.0f / c;
        const float half = miter * ((maxT - minT) * wv[k] + minT) * 0.5f;
        const juce::Point<float> o (-tau.y * half, tau.x * half);
        ax[k] = px[k] + o.x;
        ay[k] = py[k] + o.y;
        bx[k] = px[k] - o.x;
        by[k] = py[k] - o.y;
    }

    juce::Path outline;
    outline.preallocateSpace ((count + 4) * 10);
    if (count >= 3)
    {
        const auto along = [&] (const std::vector<float>& ex, const std::vector<float>& ey, bool forward) {
            const auto at = [&] (int i) { const size_t k = (size_t) (forward ? i : count - i); return juce::Point<float> (ex[k], ey[k]); };
            outline.lineTo ((at (0) + at (1)) * 0.5f);
            for (int i = 1; i <= count - 1; ++i)
                outline.quadraticTo (at (i), (at (i) + at (i + 1)) * 0.5f);
            outline.lineTo (at (count));
        };
        const auto cap = [&] (juce::Point<float> from, juce::Point<float> to, juce::Point<float> centre, juce::Point<float> dir) {
            const float push = 1.3333f * from.getDistanceFrom (centre);
            outline.cubicTo (from + dir * push, to + dir * push, to);
        };
        const size_t last = (size_t) count;
        outline.startNewSubPath (ax[0], ay[0]);
        along (ax, ay, true);
        const auto endDir = [&] {
            const float dx = px[last] - px[last - 1], dy = py[last] - py[last - 1];
            return std::sqrt (dx * dx + dy * dy) < 1e-6f ? juce::Point<float> (1.0f, 0.0f) : unit (dx, dy);
        }();
        cap ({ ax[last], ay[last] }, { bx[last], by[last] }, { px[last], py[last] }, endDir);
        along (bx, by, false);
        const auto startDir = [&] {
            const float dx = px[0] - px[1], dy = py[0] - py[1];
            return std::sqrt (dx * dx + dy * dy) < 1e-6f ? juce::Point<float> (-1.0f, 0.0f) : unit (dx, dy);
        }();
        cap ({ bx[0], by[0] }, { ax[0], ay[0] }, { px[0], py[0] }, startDir);
        outline.closeSubPath();
    }
    else
    {
        outline.startNewSubPath (ax[0], ay[0]);
        for (int i = 1; i <= count; ++i)
            outline.lineTo (ax[(size_t) i], ay[(size_t) i]);
        for (int i = count; i >= 0; --i)
            outline.lineTo (bx[(size_t) i], by[(size_t) i]);
        outline.closeSubPath();
    }

    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (shapeAndShadowBox (outline.getBounds()));
        fillShadowedBody (g, n, outline, { x, y, w, rowH }, a, selected);
    }

    // 9. The centre line: the plain curve at the ribbon's step count.
    juce::Path centre;
    for (int i = 0; i <= steps; ++i)
    {
        const double t = t0 + span * i / steps;
        const juce::Point<float> p (x0 + (float) i * cw / (float) steps,
                                    centreY + view.pitchSpanToPixels (exact, n.pitchOffsetAt (n.startBeat + n.lengthBeats * t)));
        if (i == 0)
            centre.startNewSubPath (p);
        else
            centre.lineTo (p);
    }
    g.setColour (juce::Colours::white.withAlpha (a * 0.15f));
    g.strokePath (centre, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace quillotone
