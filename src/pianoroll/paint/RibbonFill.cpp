#include "pianoroll/paint/RibbonFill.h"

#include "pianoroll/paint/RendererState.h"
#include "pianoroll/paint/SoftwareCanvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

// The per-pixel steps of the fills below, worked into their loops rather than called.
#if defined(__GNUC__)
 #define QUILLOTONE_INLINE __attribute__ ((always_inline))
#else
 #define QUILLOTONE_INLINE
#endif

namespace quillotone
{
namespace
{
// A premultiplied colour, 0..1 a channel, its channels in a pixel's byte order so that the four
// are worked and packed side by side (the same operations a channel as one at a time).
struct alignas (16) Premul
{
    float b = 0.0f, g = 0.0f, r = 0.0f, a = 0.0f;

    static Premul of (juce::Colour c) noexcept
    {
        const float alpha = c.getFloatAlpha();
        Premul p;
        p.b = c.getFloatBlue() * alpha;
        p.g = c.getFloatGreen() * alpha;
        p.r = c.getFloatRed() * alpha;
        p.a = alpha;
        return p;
    }
    void cover (const Premul& over, float coverage) noexcept
    {
        const float k = 1.0f - over.a * coverage;
#if defined(__SSE2__)
        _mm_store_ps (&b, _mm_add_ps (_mm_mul_ps (_mm_load_ps (&over.b), _mm_set1_ps (coverage)), _mm_mul_ps (_mm_load_ps (&b), _mm_set1_ps (k))));
#else
        r = over.r * coverage + r * k;
        g = over.g * coverage + g * k;
        b = over.b * coverage + b * k;
        a = over.a * coverage + a * k;
#endif
    }
};
static_assert (juce::PixelARGB::indexB == 0 && juce::PixelARGB::indexA == 3, "a pixel's bytes are expected as b, g, r, a");

// The body's colour at a point: one colour, or a gradient read as the renderer reads it (its
// position along the line between its points, held beyond the ends).
struct BodyColour
{
    const juce::FillType& fill;
    Premul solid;
    // A gradient's colours at its two ends, where every point beyond them is held.
    Premul first, last;
    bool vertical = false;

    explicit BodyColour (const juce::FillType& f) : fill (f)
    {
        if (!fill.isGradient())
            solid = Premul::of (fill.colour);
        else
        {
            vertical = !fill.gradient->isRadial && fill.gradient->point1.x == fill.gradient->point2.x;
            first = colourAt (0.0);
            last = colourAt (1.0);
        }
    }
    Premul colourAt (double position) const
    {
        return Premul::of (fill.gradient->getColourAtPosition (position).withMultipliedAlpha (fill.getOpacity()));
    }
    Premul at (float x, float y) const noexcept
    {
        if (!fill.isGradient())
            return solid;
        const auto& gr = *fill.gradient;
        double position;
        if (gr.isRadial)
            position = gr.point1.getDistanceFrom (gr.point2) > 0.0f
                           ? gr.point1.getDistanceFrom ({ x, y }) / gr.point1.getDistanceFrom (gr.point2)
                           : 0.0;
        else
        {
            const auto d = gr.point2 - gr.point1;
            const float lengthSquared = d.x * d.x + d.y * d.y;
            position = lengthSquared > 0.0f ? ((x - gr.point1.x) * d.x + (y - gr.point1.y) * d.y) / lengthSquared : 0.0;
        }
        if (position <= 0.0)
            return first;
        if (position >= 1.0)
            return last;
        return colourAt (position);
    }
};

// Two colours alike to the bit (as memcmp tells them), without the library call.
inline bool sameBits (const Premul& a, const Premul& b) noexcept
{
#if defined(__SSE2__)
    const __m128i x = _mm_load_si128 (reinterpret_cast<const __m128i*> (&a)), y = _mm_load_si128 (reinterpret_cast<const __m128i*> (&b));
    return _mm_movemask_epi8 (_mm_cmpeq_epi8 (x, y)) == 0xffff;
#else
    return std::memcmp (&a, &b, sizeof (Premul)) == 0;
#endif
}

struct Scratch
{
    juce::Image image;
    std::vector<Premul> rowBody;
    std::vector<juce::PixelARGB> rowPixels;
    // Per row, the first row of the run of rows with its very body colour (beyond a gradient's
    // ends every row has one): the shaded pixels of a set are kept once for them all.
    std::vector<int> rowClass;
    // Per row, the last set of whole bands worked out over the body there and its pixel: the next
    // columns mostly meet the same set at the same row.
    std::vector<unsigned> rowSet;
    std::vector<juce::PixelARGB> rowShaded;
    std::vector<char> partialColumns;
    // Each band's inset from its edge at every edge point.
    std::vector<float> insets;
    // Per row and set of whole bands (up to four bands), the shaded pixel once worked out in this
    // fill: valid where its tag is the fill's number.
    std::vector<juce::PixelARGB> setShaded;
    std::vector<juce::uint32> setTags;
    // Per row, its pixel under each set of whole bands (up to two bands), four a row.
    std::vector<juce::PixelARGB> rowSets;
    juce::uint32 fillNumber = 0;
};
Scratch& scratch()
{
    static thread_local Scratch s;
    return s;
}

// std::floor and std::ceil to an int, for values well within an int's range, without the library's
// rounding steps.
inline int floorToInt (float v) noexcept
{
    const int i = (int) v;
    return i - (v < (float) i ? 1 : 0);
}
inline int ceilToInt (float v) noexcept
{
    const int i = (int) v;
    return i + (v > (float) i ? 1 : 0);
}

// Rows [from, to) of a column take their pixels from the column's row colours: one copy when the
// column's rows lie next to each other.
inline void copyRowPixels (juce::uint8* column, int lineStride, const juce::PixelARGB* rowPixels, int from, int to) noexcept
{
    auto* p = column + (size_t) from * (size_t) lineStride;
    if (lineStride == (int) sizeof (juce::PixelARGB))
        std::memcpy (p, rowPixels + from, (size_t) (to - from) * sizeof (juce::PixelARGB));
    else
        for (int j = from; j < to; ++j, p += lineStride)
            std::memcpy (p, rowPixels + j, sizeof (juce::PixelARGB));
}

// The most device pixels the scratch image grows to (8 MB a painting thread).
constexpr int maxScratchPixels = 1 << 21;

// Each channel clamped to 0..1, scaled to 255 and rounded half up to a byte.
inline juce::PixelARGB pack (const Premul& c) noexcept
{
#if defined(__SSE2__)
    const __m128 clamped = _mm_min_ps (_mm_max_ps (_mm_load_ps (&c.b), _mm_setzero_ps()), _mm_set1_ps (1.0f));
    const __m128i bytes = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (clamped, _mm_set1_ps (255.0f)), _mm_set1_ps (0.5f)));
    const __m128i packed = _mm_packus_epi16 (_mm_packs_epi32 (bytes, bytes), _mm_setzero_si128());
    juce::PixelARGB p;
    const auto argb = (juce::uint32) _mm_cvtsi128_si32 (packed);
    std::memcpy (static_cast<void*> (&p), &argb, sizeof argb); // PixelARGB is a plain 32-bit word
    return p;
#else
    const auto byte = [] (float v) noexcept { return (juce::uint8) (std::min (1.0f, std::max (0.0f, v)) * 255.0f + 0.5f); };
    juce::PixelARGB p;
    p.setARGB (byte (c.a), byte (c.r), byte (c.g), byte (c.b));
    return p;
#endif
}

// The device pixels a fill of `shape` can touch under the clip, with one to spare on every side,
// from (x, y); `fits` when there are some and the scratch image holds them.
struct DeviceBox
{
    float scale = 1.0f;
    int x = 0, y = 0, w = 0, h = 0;
    bool empty = true, fits = false;
};
DeviceBox deviceBox (juce::Graphics& g, const juce::Path& shape)
{
    DeviceBox d;
    d.scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto area = shape.getBounds().getIntersection (g.getClipBounds().toFloat());
    d.empty = area.isEmpty() || d.scale <= 0.0f;
    // Only at a whole-number scale does every whole logical origin fall on a whole device pixel,
    // where the image is laid without resampling.
    if (d.empty || d.scale != std::round (d.scale))
        return d;
    d.x = (int) std::floor (area.getX() * d.scale) - 1;
    d.y = (int) std::floor (area.getY() * d.scale) - 1;
    d.w = (int) std::ceil (area.getRight() * d.scale) + 1 - d.x;
    d.h = (int) std::ceil (area.getBottom() * d.scale) + 1 - d.y;
    if ((long long) d.w * d.h > maxScratchPixels)
        return d;
    auto& image = scratch().image;
    if (!image.isValid() || image.getWidth() < d.w || image.getHeight() < d.h)
        image = juce::Image (juce::Image::ARGB, std::max (d.w, image.isValid() ? image.getWidth() : 0),
                             std::max (d.h, image.isValid() ? image.getHeight() : 0), false, juce::SoftwareImageType());
    d.fits = true;
    return d;
}

// Fills the shape with the scratch image laid on the device pixels from (dx0, dy0).
void fillWithScratch (juce::Graphics& g, const juce::Path& shape, float s, int dx0, int dy0)
{
    const auto placement = juce::AffineTransform::translation ((float) dx0, (float) dy0).scaled (1.0f / s);
    if (softwarecanvas::fillPathWithImage (g, shape, scratch().image, placement))
        return;
    g.setFillType (juce::FillType (scratch().image, placement));
    g.fillPath (shape);
}

// The colour of every device pixel of a ribbon (its body's fill, then each band over it in order,
// the bands' inner lines anti-aliased down each pixel column), set up once for the box of device
// pixels from (dx0, dy0), w by h, and handed to `visit` as a call that works out one column at a
// time (in ascending order) into the rows it is given. Only the rows the ribbon reaches in a column
// are written.
template <typename Visit>
void shadeRibbon (const RibbonEdges& edges, const juce::FillType& body, const RibbonBand* bands, int bandCount, float s, int dx0, int dy0,
                  int w, int h, Visit&& visit)
{
    juce::ignoreUnused (w);
    auto& sc = scratch();

    const BodyColour bodyColour (body);
    const bool bodyByRow = bodyColour.vertical || !body.isGradient();
    if (bodyByRow)
    {
        sc.rowBody.resize ((size_t) h);
        sc.rowPixels.resize ((size_t) h);
        sc.rowClass.resize ((size_t) h);
        Premul* const rowBody = sc.rowBody.data();
        juce::PixelARGB* const rowPixels = sc.rowPixels.data();
        int* const rowClass = sc.rowClass.data();
        // Where each row lies along a vertical gradient, by BodyColour::at's own arithmetic: the
        // rows beyond its ends take its end colours without a lookup.
        const juce::ColourGradient* const vertical = bodyColour.vertical ? body.gradient.get() : nullptr;
        const float alongX = vertical != nullptr ? (edges.x[0] - vertical->point1.x) * (vertical->point2.x - vertical->point1.x) : 0.0f;
        const float alongY = vertical != nullptr ? vertical->point2.y - vertical->point1.y : 0.0f;
        const float lengthSquared = vertical != nullptr ? (vertical->point2.x - vertical->point1.x) * (vertical->point2.x - vertical->point1.x) + alongY * alongY : 0.0f;
        for (int j = 0; j < h; ++j)
        {
            const float y = ((float) (dy0 + j) + 0.5f) / s;
            if (vertical == nullptr)
                rowBody[j] = bodyColour.at (edges.x[0], y);
            else
            {
                const double position = lengthSquared > 0.0f ? (alongX + (y - vertical->point1.y) * alongY) / lengthSquared : 0.0;
                rowBody[j] = position <= 0.0 ? bodyColour.first : position >= 1.0 ? bodyColour.last : bodyColour.colourAt (position);
            }
            // Rows beyond a gradient's ends repeat one colour: packed once.
            const bool asBefore = j > 0 && sameBits (rowBody[j], rowBody[j - 1]);
            rowPixels[j] = asBefore ? rowPixels[j - 1] : pack (rowBody[j]);
            rowClass[j] = asBefore ? rowClass[j - 1] : j;
        }
        sc.rowSet.assign ((size_t) h, ~0u);
        sc.rowShaded.resize ((size_t) h);
    }
    // The top side's bands first, then the bottom's: the two sides never overlap (each reaches at
    // most half the thickness in), so their order between them does not matter.
    Premul bandColour[8];
    float bandSign[8], bandOffset[8];
    bool bandOnTop[8];
    int order[8], ordered = 0;
    bandCount = std::min (bandCount, 8);
    for (int side = 0; side < 2; ++side)
        for (int b = 0; b < bandCount; ++b)
            if (bands[b].topSide == (side == 0))
                order[ordered++] = b;
    for (int o = 0; o < bandCount; ++o)
    {
        const auto& band = bands[order[o]];
        bandColour[o] = Premul::of (band.colour);
        // Coverage of row j: a top band's inner line minus j, or j + 1 minus a bottom band's.
        bandSign[o] = band.topSide ? 1.0f : -1.0f;
        bandOnTop[o] = band.topSide;
        bandOffset[o] = band.topSide ? 0.0f : 1.0f;
    }

#if defined(__SSE2__)
    alignas (16) float signLanes[4] = { 1.0f, 1.0f, 1.0f, 1.0f }, offsetLanes[4] = {};
    for (int o = 0; o < std::min (bandCount, 4); ++o)
    {
        signLanes[o] = bandSign[o];
        offsetLanes[o] = bandOffset[o];
    }
    const __m128 signs = _mm_load_ps (signLanes), offsets = _mm_load_ps (offsetLanes);
#endif
    const float* ex = edges.x;
    const float* et = edges.top;
    const float* eb = edges.bottom;
    const std::size_t last = edges.count - 1;
    sc.insets.resize ((size_t) bandCount * edges.count);
    for (int o = 0; o < bandCount; ++o)
    {
        const auto& band = bands[order[o]];
        float* inset = sc.insets.data() + (size_t) o * edges.count;
        for (std::size_t e = 0; e < edges.count; ++e)
            inset[e] = std::min (band.factor * (eb[e] - et[e]), band.limit);
    }
    // Up to four bands: every set of them laid over one another, once, and each row's shaded pixel
    // per set kept for the columns after.
    const bool setsKept = bandCount <= 4;
    Premul overs[16];
    if (setsKept)
    {
        for (unsigned whole = 0; whole < (1u << bandCount); ++whole)
            for (int o = 0; o < bandCount; ++o)
                if ((whole >> o) & 1u)
                    overs[whole].cover (bandColour[o], 1.0f);
        if (bodyByRow)
        {
            if (++sc.fillNumber == 0)
            {
                std::fill (sc.setTags.begin(), sc.setTags.end(), 0u);
                sc.fillNumber = 1;
            }
            if (sc.setTags.size() < (size_t) h * 16)
            {
                sc.setTags.resize ((size_t) h * 16, 0u);
                sc.setShaded.resize ((size_t) h * 16);
            }
        }
    }
    // Up to two bands: each row's pixel under every set of whole bands, worked out once a fill, so
    // that a run of rows reads its pixels straight.
    const juce::PixelARGB* rowSets = nullptr;
    if (setsKept && bodyByRow && bandCount <= 2)
    {
        sc.rowSets.resize ((size_t) h * 4);
        juce::PixelARGB* const sets = sc.rowSets.data();
        const unsigned setCount = 1u << bandCount;
        for (int j = 0; j < h; ++j)
        {
            auto* const kept = sets + (size_t) j * 4;
            // A row with its run's colour has its run's four pixels.
            if (sc.rowClass[(size_t) j] != j)
                std::memcpy (static_cast<void*> (kept), sets + (size_t) sc.rowClass[(size_t) j] * 4, 4 * sizeof (juce::PixelARGB));
            else
                for (unsigned whole = 0; whole < setCount; ++whole)
                {
                    Premul c = sc.rowBody[(size_t) j];
                    c.cover (overs[whole], 1.0f);
                    kept[whole] = pack (c);
                }
        }
        rowSets = sets;
    }
    // Band 0 along the top and band 1 along the bottom, their pixels kept a row.
    const bool oneBandASide = rowSets != nullptr && bandCount == 2 && bandOnTop[0] && !bandOnTop[1];
    // The segment holding x (clamped to the ribbon's ends), from a start that only moves right.
    std::size_t segment = 0;
    const auto locate = [&] (float x, std::size_t& k, float& u) QUILLOTONE_INLINE {
        x = std::clamp (x, ex[0], ex[last]);
        while (k + 1 < last && ex[k + 1] < x)
            ++k;
        const float span = ex[k + 1] - ex[k];
        u = span > 1e-9f ? std::clamp ((x - ex[k]) / span, 0.0f, 1.0f) : 0.0f;
        return x;
    };

    const float inv = 1.0f / s;
    // Held apart from the scratch's vectors: the stores to the image would otherwise have them
    // read again at every pixel.
    juce::uint32* const tags = sc.setTags.data();
    juce::PixelARGB* const shadedBySet = sc.setShaded.data();
    const Premul* const rowBody = sc.rowBody.data();
    const int* const rowClass = sc.rowClass.data();
    const juce::PixelARGB* const rowPixels = sc.rowPixels.data();
    const juce::uint32 fillNumber = sc.fillNumber;
    // Column i (from dx0), its row j (from dy0) at column + j x lineStride.
    const auto shadeColumn = [&] (int i, juce::uint8* column, int lineStride) {
        const float left = (float) (dx0 + i) * inv, right = left + inv;
        if (right < ex[0] - inv || left > ex[last] + inv)
            return;
        // The rows the outline reaches in this column: its extremes at both sides and at the
        // edge points between them.
        std::size_t k = segment;
        float u;
        locate (left, k, u);
        segment = k;
        float lowest = et[k] + (et[k + 1] - et[k]) * u, highest = eb[k] + (eb[k + 1] - eb[k]) * u;
        std::size_t kr = k;
        float ur;
        locate (right, kr, ur);
        lowest = std::min (lowest, et[kr] + (et[kr + 1] - et[kr]) * ur);
        highest = std::max (highest, eb[kr] + (eb[kr + 1] - eb[kr]) * ur);
        for (std::size_t e = k + 1; e <= kr; ++e)
        {
            lowest = std::min (lowest, et[e]);
            highest = std::max (highest, eb[e]);
        }
        const int rowFrom = std::max (0, floorToInt (lowest * s) - dy0 - 1);
        const int rowTo = std::min (h, ceilToInt (highest * s) - dy0 + 1);

        // The bands' inner lines at the column's centre, in rows of the scratch image, and the
        // rows between them that show the body alone.
        std::size_t kc = k;
        float uc;
        const float centre = locate (left + 0.5f * inv, kc, uc);
        const float top = et[kc] + (et[kc + 1] - et[kc]) * uc, bottom = eb[kc] + (eb[kc + 1] - eb[kc]) * uc;
        alignas (16) float inner[8] = { -1.0e30f, -1.0e30f, -1.0e30f, -1.0e30f };
        float bodyFrom = -1e30f, bodyTo = 1e30f;
        for (int o = 0; o < bandCount; ++o)
        {
            const auto& band = bands[order[o]];
            const float* inset = sc.insets.data() + (size_t) o * edges.count;
            const float d = inset[kc] + (inset[kc + 1] - inset[kc]) * uc;
            inner[o] = (band.topSide ? top + d : bottom - d) * s - (float) dy0;
            if (band.topSide)
                bodyFrom = std::max (bodyFrom, inner[o]);
            else
                bodyTo = std::min (bodyTo, inner[o]);
        }
        // (A side without bands has its line far beyond the rows: held near them before rounding.)
        const int plainFrom = std::clamp (ceilToInt (std::clamp (bodyFrom, (float) rowFrom - 1.0f, (float) rowTo + 1.0f)), rowFrom, rowTo);
        const int plainTo = std::clamp (floorToInt (std::clamp (bodyTo, (float) plainFrom - 1.0f, (float) rowTo + 1.0f)), plainFrom, rowTo);
        // A row no band's inner line crosses is the body under the bands that cover it whole, and
        // those bands laid over one another first are one colour, kept while the set holds.
        unsigned lastSet = ~0u;
        Premul lastOver;
        // Each band's inner line crosses one row; every other row is covered by it wholly (above a
        // top band's line, below a bottom band's) or not at all, which whole rows tell apart
        // without the coverage sums.
        int lineRow[8];
        bool byRows = true;
        for (int o = 0; o < bandCount; ++o)
        {
            byRows = byRows && std::abs (inner[o]) < 1.0e6f;
            lineRow[o] = byRows ? floorToInt (inner[o]) : 0;
        }
        const auto wholeOver = [&] (const Premul& under, unsigned whole) QUILLOTONE_INLINE {
            if (setsKept)
            {
                Premul c = under;
                c.cover (overs[whole], 1.0f);
                return pack (c);
            }
            if (whole != lastSet)
            {
                lastSet = whole;
                lastOver = {};
                for (int o = 0; o < bandCount; ++o)
                    if ((whole >> o) & 1u)
                        lastOver.cover (bandColour[o], 1.0f);
            }
            Premul c = under;
            c.cover (lastOver, 1.0f);
            return pack (c);
        };
        const auto wholeRow = [&] (int j, unsigned whole) QUILLOTONE_INLINE {
            auto* out = reinterpret_cast<juce::PixelARGB*> ((column + (size_t) j * (size_t) lineStride));
            if (!bodyByRow)
                *out = wholeOver (bodyColour.at (centre, ((float) (dy0 + j) + 0.5f) * inv), whole);
            else if (setsKept)
            {
                const size_t at = (size_t) rowClass[j] * 16 + whole;
                if (sc.setTags[at] != sc.fillNumber)
                {
                    sc.setShaded[at] = wholeOver (sc.rowBody[(size_t) j], whole);
                    sc.setTags[at] = sc.fillNumber;
                }
                *out = sc.setShaded[at];
            }
            else if (sc.rowSet[(size_t) j] == whole)
                *out = sc.rowShaded[(size_t) j];
            else
            {
                *out = wholeOver (sc.rowBody[(size_t) j], whole);
                sc.rowSet[(size_t) j] = whole;
                sc.rowShaded[(size_t) j] = *out;
            }
        };
        // Any row, each band's coverage summed over it.
        const auto summed = [&] (int j) QUILLOTONE_INLINE {
            alignas (16) float coverage[8];
            unsigned whole = 0;
            bool crossed = false;
#if defined(__SSE2__)
            if (bandCount <= 4)
            {
                // The four bands' coverages side by side, by the same operations as one at a time
                // (a missing band's line lies far above every row, so it covers none).
                const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
                const __m128 raw = _mm_add_ps (_mm_mul_ps (signs, _mm_sub_ps (_mm_load_ps (inner), _mm_set1_ps ((float) j))), offsets);
                const __m128 cover = _mm_min_ps (_mm_max_ps (raw, zero), one);
                _mm_store_ps (coverage, cover);
                whole = (unsigned) _mm_movemask_ps (_mm_cmpge_ps (cover, one));
                crossed = _mm_movemask_ps (_mm_and_ps (_mm_cmpgt_ps (cover, zero), _mm_cmplt_ps (cover, one))) != 0;
            }
            else
#endif
                for (int o = 0; o < bandCount; ++o)
                {
                    coverage[o] = std::min (1.0f, std::max (0.0f, bandSign[o] * (inner[o] - (float) j) + bandOffset[o]));
                    whole |= (coverage[o] >= 1.0f ? 1u : 0u) << o;
                    crossed |= coverage[o] > 0.0f && coverage[o] < 1.0f;
                }
            if (!crossed && bodyByRow)
            {
                wholeRow (j, whole);
                return;
            }
            auto* out = reinterpret_cast<juce::PixelARGB*> ((column + (size_t) j * (size_t) lineStride));
            Premul c = bodyByRow ? sc.rowBody[(size_t) j] : bodyColour.at (centre, ((float) (dy0 + j) + 0.5f) * inv);
            if (!crossed)
            {
                *out = wholeOver (c, whole);
                return;
            }
            // A band that covers none of the row leaves the colour exactly as it is.
            for (int o = 0; o < bandCount; ++o)
                if (coverage[o] > 0.0f)
                    c.cover (bandColour[o], coverage[o]);
            *out = pack (c);
        };
        // One band a side over a body by rows (the usual thin ribbon): a row is its pixel under the
        // bands that cover it whole (the top one above its line, the bottom one below its line),
        // but for the rows the two lines cross, as shadeRows below lays them.
        if (oneBandASide && byRows)
        {
            const int topLine = lineRow[0], bottomLine = lineRow[1];
            // Rows a..b in runs between the line rows, each run under one set of whole bands.
            const auto rows = [&] (int a, int b) QUILLOTONE_INLINE {
                for (int j = a; j < b;)
                {
                    if (j == topLine || j == bottomLine)
                    {
                        summed (j);
                        ++j;
                        continue;
                    }
                    int next = b;
                    if (topLine > j)
                        next = std::min (next, topLine);
                    if (bottomLine > j)
                        next = std::min (next, bottomLine);
                    auto* p = column + (size_t) j * (size_t) lineStride;
                    const auto* from = rowSets + (size_t) j * 4 + (j < topLine ? 1u : 0u) + (j > bottomLine ? 2u : 0u);
                    for (; j < next; ++j, p += lineStride, from += 4)
                        std::memcpy (p, from, sizeof (juce::PixelARGB));
                }
            };
            rows (rowFrom, plainFrom);
            copyRowPixels (column, lineStride, rowPixels, plainFrom, plainTo);
            rows (plainTo, rowTo);
            return;
        }
        // The rows the band lines cross, in order, each with its band.
        int lines[8], lineBand[8], lineCount = 0;
        if (byRows)
            for (int o = 0; o < bandCount; ++o)
            {
                int at = lineCount++;
                for (; at > 0 && lines[at - 1] > lineRow[o]; --at)
                {
                    lines[at] = lines[at - 1];
                    lineBand[at] = lineBand[at - 1];
                }
                lines[at] = lineRow[o];
                lineBand[at] = o;
            }
        // Rows from..to: between two band lines the set of whole bands holds, so it is worked out
        // once a run; the rows the lines cross are summed.
        const auto shadeRows = [&] (int from, int to) QUILLOTONE_INLINE {
            if (!byRows)
            {
                for (int j = from; j < to; ++j)
                    summed (j);
                return;
            }
            if (from >= to)
                return;
            // The set of whole bands at the first row; past each line's row its band's bit turns
            // (a top band stops covering, a bottom band starts), and the line's row is summed.
            unsigned whole = 0;
            for (int o = 0; o < bandCount; ++o)
                whole |= (unsigned) (bandOnTop[o] ? from < lineRow[o] : from > lineRow[o]) << o;
            int k = 0;
            while (k < lineCount && lines[k] < from)
                ++k;
            for (int j = from; j < to;)
            {
                const int next = k < lineCount ? std::min (lines[k], to) : to;
                if (j == next)
                {
                    summed (j);
                    for (; k < lineCount && lines[k] == j; ++k)
                        whole = bandOnTop[lineBand[k]] ? whole & ~(1u << lineBand[k]) : whole | (1u << lineBand[k]);
                    ++j;
                    continue;
                }
                if (rowSets != nullptr)
                {
                    auto* p = (column + (size_t) j * (size_t) lineStride);
                    const auto* from4 = rowSets + (size_t) j * 4 + whole;
                    for (; j + 2 <= next; j += 2, p += 2 * lineStride, from4 += 8)
                    {
                        std::memcpy (p, from4, sizeof (juce::PixelARGB));
                        std::memcpy (p + lineStride, from4 + 4, sizeof (juce::PixelARGB));
                    }
                    if (j < next)
                    {
                        std::memcpy (p, from4, sizeof (juce::PixelARGB));
                        ++j;
                    }
                }
                else if (bodyByRow && setsKept)
                {
                    auto* p = (column + (size_t) j * (size_t) lineStride);
                    for (; j < next; ++j, p += lineStride)
                    {
                        const size_t at = (size_t) rowClass[j] * 16 + whole;
                        if (tags[at] != fillNumber)
                        {
                            shadedBySet[at] = wholeOver (rowBody[j], whole);
                            tags[at] = fillNumber;
                        }
                        *reinterpret_cast<juce::PixelARGB*> (p) = shadedBySet[at];
                    }
                }
                else
                    for (; j < next; ++j)
                        wholeRow (j, whole);
            }
        };
        shadeRows (rowFrom, plainFrom);
        if (bodyByRow)
            copyRowPixels (column, lineStride, rowPixels, plainFrom, plainTo);
        else
            shadeRows (plainFrom, plainTo);
        shadeRows (plainTo, rowTo);
    };
    visit (shadeColumn);
}

} // namespace

bool fillRibbonInOne (juce::Graphics& g, const juce::Path& outline, const RibbonEdges& edges, const juce::FillType& body,
                      const RibbonBand* bands, int bandCount, const RibbonUnderlay* underlay)
{
    if (edges.count < 2)
        return false;
    const auto [s, dx0, dy0, w, h, empty, fits] = deviceBox (g, outline);
    if (!fits)
    {
        // Nothing of the ribbon under the clip: its shadow may still reach into it.
        if (empty && underlay != nullptr)
            softwarecanvas::fillShadow (g, outline, underlay->shadow, underlay->offset);
        return empty;
    }
    shadeRibbon (edges, body, bands, bandCount, s, dx0, dy0, w, h, [&] (const auto& shadeColumn) {
        juce::Image::BitmapData pixels (scratch().image, 0, 0, w, h, juce::Image::BitmapData::writeOnly);
        for (int i = 0; i < w; ++i)
            shadeColumn (i, pixels.getPixelPointer (i, 0), pixels.lineStride);
    });

    if (underlay != nullptr)
    {
        const auto placement = juce::AffineTransform::translation ((float) dx0, (float) dy0).scaled (1.0f / s);
        if (softwarecanvas::fillPathWithImageOverShadow (g, outline, scratch().image, placement, underlay->shadow, underlay->offset, underlay->wash))
            return true;
        softwarecanvas::fillShadow (g, outline, underlay->shadow, underlay->offset);
        if (!underlay->wash.isTransparent())
        {
            g.setColour (underlay->wash);
            if (!softwarecanvas::fillPath (g, outline))
                g.fillPath (outline);
        }
    }
    fillWithScratch (g, outline, s, dx0, dy0);
    return true;
}

namespace
{
// The mean over a pixel's width of clamp (v, 0, 1), v running straight from a to b: the share of a
// row of pixels that lies above an edge crossing it a to b rows below the row's top.
// `across` is 1 / (b - a), or 0 where the edge runs (nearly) level over the pixel.
inline float meanClamped (float a, float b, float across) noexcept
{
    const auto area = [] (float v) noexcept { return v <= 0.0f ? 0.0f : v >= 1.0f ? v - 0.5f : 0.5f * v * v; };
    if (across == 0.0f)
        return std::clamp (0.5f * (a + b), 0.0f, 1.0f);
    return (area (b) - area (a)) * across;
}
inline float acrossOf (float a, float b) noexcept { return std::abs (b - a) < 1.0e-3f ? 0.0f : 1.0f / (b - a); }

// One device column's share of a ribbon, row by row: zero outside rows lo..hi.
struct ShareColumn
{
    std::vector<float> share;
    int lo = 0, hi = 0;
    // The rows it covers whole, within lo..hi.
    int fullLo = 0, fullHi = 0;

    void clear() noexcept
    {
        if (hi > lo)
            std::memset (share.data() + lo, 0, (size_t) (hi - lo) * sizeof (float));
        lo = hi = fullLo = fullHi = 0;
    }
};
struct ThinScratch
{
    // The columns the shadow reads back to, by column modulo their count.
    std::vector<ShareColumn> ring;
    std::vector<juce::PixelARGB> shaded;
};
ThinScratch& thinScratch()
{
    static thread_local ThinScratch t;
    return t;
}

} // namespace

bool fillThinRibbon (juce::Graphics& g, const RibbonEdges& edges, const juce::FillType& body, const RibbonBand* bands, int bandCount,
                     const RibbonUnderlay& underlay)
{
    using rendererstate::Regions;
    if (edges.count < 2)
        return false;
    auto* st = rendererstate::StateAccess::of (g);
    if (st == nullptr || !st->image.isValid())
        return false;
    const auto t = st->transform.getTransform();
    const float s = t.mat00, tx = t.getTranslationX(), ty = t.getTranslationY();
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat11 != s || !(s > 0.0f) || s != std::round (s) || tx != std::round (tx)
        || ty != std::round (ty))
        return false;
    if (st->clip == nullptr)
        return true;
    // Below, pixels are counted from the context's origin at device scale; the target's are ox, oy on.
    const int ox = (int) tx, oy = (int) ty;
    // The shadow's offset in whole pixels and the part of the next one, as fillShadow moves it.
    const float offset = std::max (0.0f, underlay.offset * s);
    int whole = (int) std::floor (offset);
    int part = juce::roundToInt ((offset - (float) whole) * 256.0f);
    if (part >= 256)
    {
        ++whole;
        part = 0;
    }
    const float moved = (float) part / 256.0f, keep = 1.0f - moved;

    const float* ex = edges.x;
    const float* et = edges.top;
    const float* eb = edges.bottom;
    const std::size_t last = edges.count - 1;
    float minY = et[0], maxY = eb[0];
    for (std::size_t e = 1; e < edges.count; ++e)
    {
        minY = std::min (minY, et[e]);
        maxY = std::max (maxY, eb[e]);
    }
    if (!(ex[last] > ex[0]) || !(maxY > minY) || (ex[last] - ex[0]) * s > 1.0e5f || (maxY - minY) * s > 1.0e4f)
        return false;
    const int bodyL = (int) std::floor (ex[0] * s), bodyR = (int) std::ceil (ex[last] * s);
    const int bodyT = (int) std::floor (minY * s), bodyB = (int) std::ceil (maxY * s);
    const auto clip = st->clip->getClipBounds().getIntersection (st->image.getBounds()).translated (-ox, -oy);
    const auto box = juce::Rectangle<int>::leftTopRightBottom (bodyL, bodyT, bodyR + whole + 1, bodyB + whole + 1).getIntersection (clip);
    if (box.isEmpty())
        return true;

    // The shading's box, a pixel to spare each side; each column's shares are kept from `pad` rows
    // above it, so that the shadow reads the rows above its own without a test.
    const int dx0 = bodyL - 1, dy0 = bodyT - 1, w = bodyR - bodyL + 2, h = bodyB - bodyT + 2;
    const int pad = whole + 2;
    auto& ts = thinScratch();
    // A power of two at least whole + 2 long, so that a column's place in it is a mask.
    int ringSize = 4;
    while (ringSize < whole + 2)
        ringSize *= 2;
    if ((int) ts.ring.size() < ringSize)
        ts.ring.resize ((size_t) ringSize);
    const auto rows = (size_t) (h + 3 * pad);
    for (int k = 0; k < ringSize; ++k)
    {
        auto& c = ts.ring[(size_t) k];
        if (c.share.size() < rows)
        {
            c.share.assign (rows, 0.0f);
            c.lo = c.hi = 0;
        }
        else
            c.clear();
    }
    // Four rows are read at a time past the last.
    ts.shaded.resize ((size_t) (h + whole + 8));
    ShareColumn* const ring = ts.ring.data();
    const auto ringAt = [ring, mask = ringSize - 1] (int column) -> ShareColumn& { return ring[column & mask]; };

    // Column X's share of every row: the area between the two edges over the pixel, summed over the
    // straight pieces of the edges that cross the column.
    const float inv = 1.0f / s, rowShift = (float) (pad - dy0);
    std::size_t segment = 0;
    const auto cover = [&] (int column, ShareColumn& c) {
        c.clear();
        const float xl = std::max ((float) column * inv, ex[0]), xr = std::min ((float) (column + 1) * inv, ex[last]);
        if (!(xr > xl))
            return;
        while (segment + 1 < last && ex[segment + 1] <= xl)
            ++segment;
        // The straight pieces of the two edges over the column: their ends in rows, and the rows
        // each edge crosses.
        struct Piece
        {
            float width, ta, tb, ba, bb, topAcross, bottomAcross;
            int r0, r1, r2, r3;
        };
        Piece pieces[8];
        int count = 0;
        float covered = 0.0f;
        for (std::size_t k = segment; k < last && count < 8; ++k)
        {
            const float a = std::max (xl, ex[k]), b = std::min (xr, ex[k + 1]);
            if (b > a)
            {
                auto& p = pieces[count++];
                const float span = ex[k + 1] - ex[k];
                const float ua = (a - ex[k]) / span, ub = (b - ex[k]) / span;
                p.ta = (et[k] + (et[k + 1] - et[k]) * ua) * s + rowShift;
                p.tb = (et[k] + (et[k + 1] - et[k]) * ub) * s + rowShift;
                p.ba = (eb[k] + (eb[k + 1] - eb[k]) * ua) * s + rowShift;
                p.bb = (eb[k] + (eb[k + 1] - eb[k]) * ub) * s + rowShift;
                p.width = (b - a) * s;
                p.topAcross = acrossOf (p.ta, p.tb);
                p.bottomAcross = acrossOf (p.ba, p.bb);
                covered += p.width;
                p.r0 = floorToInt (std::min (p.ta, p.tb));
                p.r1 = ceilToInt (std::max (p.ta, p.tb));
                p.r2 = floorToInt (std::min (p.ba, p.bb));
                p.r3 = ceilToInt (std::max (p.ba, p.bb));
            }
            if (ex[k + 1] >= xr)
                break;
        }
        if (count == 0)
            return;
        // The rows every piece covers whole, over a column the ribbon spans from side to side.
        int lo = INT_MAX, hi = INT_MIN, fullLo = INT_MIN, fullHi = INT_MAX;
        for (int i = 0; i < count; ++i)
        {
            lo = std::min (lo, pieces[i].r0);
            hi = std::max (hi, pieces[i].r3);
            fullLo = std::max (fullLo, pieces[i].r1);
            fullHi = std::min (fullHi, pieces[i].r2);
        }
        if (covered < 0.9999f || fullLo >= fullHi)
            fullLo = fullHi = lo;
        if (lo >= hi)
            return;
        float* share = c.share.data();
        // Above the top edge's rows none of a row, below the bottom edge's none, between them all of
        // it: only the rows the edges cross are summed.
        for (int i = 0; i < count; ++i)
        {
            const auto& p = pieces[i];
            // Rows from..to; four at a time while the four stay below `limit` (past `to` they add
            // nothing, or land on rows covered whole, which are set after).
            const auto rowsOf = [&] (int from, int to, int limit) {
                int r = from;
#if defined(__SSE2__)
                // Four rows at a time. A row past the top edge's rows takes none of it, a row above the
                // bottom edge's all of that edge's side, a row past the bottom edge's none: the sums
                // give that without a test.
                const auto area = [] (__m128 v) QUILLOTONE_INLINE {
                    const __m128 c = _mm_min_ps (_mm_max_ps (v, _mm_setzero_ps()), _mm_set1_ps (1.0f));
                    return _mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.5f), _mm_mul_ps (c, c)), _mm_max_ps (_mm_sub_ps (v, _mm_set1_ps (1.0f)), _mm_setzero_ps()));
                };
                const auto mean = [&] (float a, float b, float across, __m128 rows) QUILLOTONE_INLINE {
                    const __m128 va = _mm_sub_ps (_mm_set1_ps (a), rows), vb = _mm_sub_ps (_mm_set1_ps (b), rows);
                    if (across == 0.0f)
                        return _mm_min_ps (_mm_max_ps (_mm_mul_ps (_mm_set1_ps (0.5f), _mm_add_ps (va, vb)), _mm_setzero_ps()), _mm_set1_ps (1.0f));
                    return _mm_mul_ps (_mm_sub_ps (area (vb), area (va)), _mm_set1_ps (across));
                };
                for (; r < to && r + 4 <= limit; r += 4)
                {
                    const __m128 rows = _mm_add_ps (_mm_set1_ps ((float) r), _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f));
                    const __m128 above = r < p.r1 ? mean (p.ta, p.tb, p.topAcross, rows) : _mm_setzero_ps();
                    const __m128 within = r + 3 >= p.r2 ? mean (p.ba, p.bb, p.bottomAcross, rows) : _mm_set1_ps (1.0f);
                    _mm_storeu_ps (share + r, _mm_add_ps (_mm_loadu_ps (share + r), _mm_mul_ps (_mm_set1_ps (p.width), _mm_sub_ps (within, above))));
                }
#endif
                for (; r < to; ++r)
                {
                    const float fr = (float) r;
                    const float above = r < p.r1 ? meanClamped (p.ta - fr, p.tb - fr, p.topAcross) : 0.0f;
                    const float within = r >= p.r2 ? meanClamped (p.ba - fr, p.bb - fr, p.bottomAcross) : 1.0f;
                    share[r] += p.width * (within - above);
                }
            };
            rowsOf (p.r0, std::min (p.r3, fullLo), fullHi);
            rowsOf (std::max (p.r0, fullHi), p.r3, INT_MAX);
        }
        {
            int r = fullLo;
#if defined(__SSE2__)
            for (; r + 4 <= fullHi; r += 4)
                _mm_storeu_ps (share + r, _mm_set1_ps (1.0f));
#endif
            for (; r < fullHi; ++r)
                share[r] = 1.0f;
        }
        c.lo = lo;
        c.hi = hi;
        c.fullLo = fullLo;
        c.fullHi = fullHi;
    };

    const auto* rects = dynamic_cast<const Regions::RectangleListRegion*> (st->clip.get());
    const bool direct = softwarecanvas::isEnabled() && st->image.getFormat() == juce::Image::ARGB && rects != nullptr
                        && rects->clip.getNumRectangles() == 1;
    // Where the pixels cannot be reached, the shadow, wash and body are laid as three images through
    // the framework, each pixel already scaled by its share (as the renderer scales a pixel it
    // blends by a coverage).
    juce::Image laid[3];
    std::optional<juce::Image::BitmapData> laidPixels[3];
    if (!direct)
        for (int k = 0; k < 3; ++k)
        {
            laid[k] = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true, juce::SoftwareImageType());
            laidPixels[k].emplace (laid[k], juce::Image::BitmapData::readWrite);
        }
    const juce::Image::BitmapData out (direct ? st->image : laid[2], juce::Image::BitmapData::readWrite);
    if (out.pixelStride != 4)
        return false;
    const int outX = direct ? ox : -box.getX(), outY = direct ? oy : -box.getY();

    // Bands over an opaque body leave it opaque: every pixel it covers whole is its shaded pixel.
    const bool opaqueBody = body.isGradient() ? body.gradient->isOpaque() && body.getOpacity() >= 1.0f
                                              : !body.isTiledImage() && body.colour.isOpaque();
    const auto shadow = underlay.shadow.getPixelARGB(), wash = underlay.wash.getPixelARGB();
    const bool washed = !underlay.wash.isTransparent();
#if defined(__SSE2__)
    const __m128i shadow16 = _mm_unpacklo_epi8 (_mm_set1_epi32 ((int) shadow.getNativeARGB()), _mm_setzero_si128());
    const __m128i wash16 = _mm_unpacklo_epi8 (_mm_set1_epi32 ((int) wash.getNativeARGB()), _mm_setzero_si128());
#endif
    // A share as the extra alpha (0..256) a pixel is blended with.
    const auto alphaOf = [] (float share) noexcept { return (juce::uint32) (std::clamp (share, 0.0f, 1.0f) * 256.0f + 0.5f); };
    const auto scaled = [] (juce::PixelARGB c, juce::uint32 e) noexcept {
        const juce::uint32 rb = ((c.getEvenBytes() * e) >> 8) & 0x00ff00ffu, ag = ((c.getOddBytes() * e) >> 8) & 0x00ff00ffu;
        return juce::PixelARGB ((juce::uint8) (ag >> 16), (juce::uint8) (rb >> 16), (juce::uint8) ag, (juce::uint8) rb);
    };
    shadeRibbon (edges, body, bands, bandCount, s, dx0, dy0, w, h, [&] (const auto& shadeColumn) {
        auto* const shaded = ts.shaded.data();
        for (int column = std::max (bodyL, box.getX() - whole - 1); column < box.getRight(); ++column)
        {
            auto& here = ringAt (column);
            if (column < bodyR)
                cover (column, here);
            else
                here.clear();
            if (column < box.getX())
                continue;
            const auto& near = ringAt (column - whole);
            const auto& far = ringAt (column - whole - 1);
            int from = here.lo < here.hi ? here.lo : INT_MAX, to = here.lo < here.hi ? here.hi : INT_MIN;
            for (const auto* c : { &near, &far })
                if (c->lo < c->hi)
                {
                    from = std::min (from, c->lo + whole);
                    to = std::max (to, c->hi + whole + 1);
                }
            from = std::max (from, box.getY() + pad - dy0);
            to = std::min (to, box.getBottom() + pad - dy0);
            if (from >= to)
                continue;
            if (here.lo < here.hi)
                shadeColumn (column - dx0, reinterpret_cast<juce::uint8*> (shaded), (int) sizeof (juce::PixelARGB));
            const float* mine = here.share.data();
            const float* n = near.share.data();
            const float* f = far.share.data();
            const auto stride = (std::ptrdiff_t) out.lineStride;
            auto* const top = out.getPixelPointer (column + outX, -pad + dy0 + outY);
            const auto at = [&] (int r) QUILLOTONE_INLINE { return reinterpret_cast<juce::PixelARGB*> (top + r * stride); };
            const auto laidAt = [&] (int k, int r) {
                return reinterpret_cast<juce::PixelARGB*> (laidPixels[k]->getPixelPointer (column + outX, r - pad + dy0 + outY));
            };
            // Each pixel blended with the shadow by its shadow's share, then with the wash and the
            // body by its own, as the renderer blends a colour by a coverage.
            const auto composite = [&] (int r) QUILLOTONE_INLINE {
                const juce::uint32 e = alphaOf (mine[r]);
                const auto bodyPixel = e != 0 ? shaded[r - pad] : juce::PixelARGB();
                if (e == 256 && bodyPixel.getAlpha() == 0xff)
                {
                    *at (r) = bodyPixel;
                    return;
                }
                const int q = r - whole;
                const juce::uint32 u = alphaOf (keep * (keep * n[q] + moved * f[q]) + moved * (keep * n[q - 1] + moved * f[q - 1]));
                if (direct)
                {
                    auto& d = *at (r);
                    if (u != 0)
                        d.blend (shadow, u);
                    if (e != 0)
                    {
                        if (washed)
                            d.blend (wash, e);
                        d.blend (bodyPixel, e);
                    }
                    return;
                }
                if (u != 0)
                    *laidAt (0, r) = scaled (shadow, u);
                if (e != 0)
                {
                    if (washed)
                        *laidAt (1, r) = scaled (wash, e);
                    *at (r) = scaled (bodyPixel, e);
                }
            };
#if defined(__SSE2__)
            // Four rows at a time straight on the target: the same blends as composite's, in 16-bit
            // lanes (no product exceeds 255 x 256), every pixel as composite leaves it.
            const auto compositeFour = [&] (int r, int count) QUILLOTONE_INLINE {
                const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), scale = _mm_set1_ps (256.0f), half = _mm_set1_ps (0.5f);
                const auto alphas = [&] (__m128 share) QUILLOTONE_INLINE {
                    return _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (_mm_min_ps (_mm_max_ps (share, zero), one), scale), half));
                };
                const int q = r - whole;
                const __m128 k = _mm_set1_ps (keep), m = _mm_set1_ps (moved);
                const auto mix = [&] (int at) QUILLOTONE_INLINE {
                    return _mm_add_ps (_mm_mul_ps (k, _mm_loadu_ps (n + at)), _mm_mul_ps (m, _mm_loadu_ps (f + at)));
                };
                const __m128 under = _mm_add_ps (_mm_mul_ps (k, mix (q)), _mm_mul_ps (m, mix (q - 1)));
                const __m128i e = alphas (_mm_loadu_ps (mine + r)), u = alphas (under);
                // Nothing to lay where neither the body nor the shadow reaches.
                const __m128i noBody = _mm_cmpeq_epi32 (e, _mm_setzero_si128());
                const int bodyless = _mm_movemask_epi8 (noBody);
                const int shadowless = _mm_movemask_epi8 (_mm_cmpeq_epi32 (u, _mm_setzero_si128()));
                if (bodyless == 0xffff && shadowless == 0xffff)
                    return;
                const __m128i e16 = _mm_packs_epi32 (e, e), u16 = _mm_packs_epi32 (u, u);
                auto* const first = top + r * stride;
                const auto word = [&] (int i) QUILLOTONE_INLINE {
                    int v;
                    std::memcpy (&v, first + i * stride, sizeof v);
                    return _mm_cvtsi32_si128 (v);
                };
                __m128i dst;
                if (count == 4)
                    dst = _mm_unpacklo_epi64 (_mm_unpacklo_epi32 (word (0), word (1)), _mm_unpacklo_epi32 (word (2), word (3)));
                else
                {
                    alignas (16) juce::uint32 under4[4] = {};
                    for (int i = 0; i < count; ++i)
                        std::memcpy (under4 + i, first + i * stride, sizeof (juce::uint32));
                    dst = _mm_load_si128 (reinterpret_cast<const __m128i*> (under4));
                }
                const __m128i zeroBytes = _mm_setzero_si128();
                __m128i lo = _mm_unpacklo_epi8 (dst, zeroBytes), hi = _mm_unpackhi_epi8 (dst, zeroBytes);
                const auto spread = [] (__m128i four, __m128i& a, __m128i& b) QUILLOTONE_INLINE {
                    const __m128i pairs = _mm_unpacklo_epi16 (four, four);
                    a = _mm_unpacklo_epi32 (pairs, pairs);
                    b = _mm_unpackhi_epi32 (pairs, pairs);
                };
                const auto blend = [] (__m128i under16, __m128i src16, __m128i alpha16) QUILLOTONE_INLINE {
                    const __m128i scaledSrc = _mm_srli_epi16 (_mm_mullo_epi16 (src16, alpha16), 8);
                    const __m128i rest = _mm_sub_epi16 (_mm_set1_epi16 (256), _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (scaledSrc, 0xff), 0xff));
                    return _mm_min_epi16 (_mm_add_epi16 (scaledSrc, _mm_srli_epi16 (_mm_mullo_epi16 (under16, rest), 8)), _mm_set1_epi16 (255));
                };
                __m128i eLo, eHi, uLo, uHi;
                spread (e16, eLo, eHi);
                spread (u16, uLo, uHi);
                // A blend by no alpha leaves every pixel as it is.
                if (shadowless != 0xffff)
                {
                    lo = blend (lo, shadow16, uLo);
                    hi = blend (hi, shadow16, uHi);
                }
                if (bodyless != 0xffff)
                {
                    if (washed)
                    {
                        lo = blend (lo, wash16, eLo);
                        hi = blend (hi, wash16, eHi);
                    }
                    const __m128i body4 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (shaded + (r - pad)));
                    lo = blend (lo, _mm_unpacklo_epi8 (body4, zeroBytes), eLo);
                    hi = blend (hi, _mm_unpackhi_epi8 (body4, zeroBytes), eHi);
                }
                const __m128i packed = _mm_packus_epi16 (lo, hi);
                if (count == 4)
                {
                    const auto put = [&] (int i, __m128i v) QUILLOTONE_INLINE {
                        const int x = _mm_cvtsi128_si32 (v);
                        std::memcpy (first + i * stride, &x, sizeof x);
                    };
                    put (0, packed);
                    put (1, _mm_shuffle_epi32 (packed, 1));
                    put (2, _mm_shuffle_epi32 (packed, 2));
                    put (3, _mm_shuffle_epi32 (packed, 3));
                    return;
                }
                alignas (16) juce::uint32 result[4];
                _mm_store_si128 (reinterpret_cast<__m128i*> (result), packed);
                for (int i = 0; i < count; ++i)
                    std::memcpy (first + i * stride, result + i, sizeof (juce::uint32));
            };
            const auto partRows = [&] (int a, int b) QUILLOTONE_INLINE {
                if (!direct)
                {
                    for (int r = a; r < b; ++r)
                        composite (r);
                    return;
                }
                for (int r = a; r < b; r += 4)
                    compositeFour (r, std::min (4, b - r));
            };
#else
            const auto partRows = [&] (int a, int b) {
                for (int r = a; r < b; ++r)
                    composite (r);
            };
#endif
            // The rows it covers whole: its shaded pixels, which cover whatever lies under them
            // when opaque.
            // A translucent body blends even the rows it covers whole: all rows alike, four at a time.
            if (direct && !opaqueBody)
            {
                partRows (from, to);
                continue;
            }
            const int fullFrom = std::clamp (here.fullLo, from, to), fullTo = std::clamp (here.fullHi, fullFrom, to);
            partRows (from, fullFrom);
            {
                // As words: a pixel's bytes copied whole, its alpha the top byte.
                const auto* words = reinterpret_cast<const juce::uint32*> (shaded) - pad;
                auto* target = top + fullFrom * stride;
                if (opaqueBody && direct)
                {
                    // Four rows a step: the column's stores are what this loop is.
                    int r = fullFrom;
                    for (; r + 4 <= fullTo; r += 4, target += 4 * stride)
                    {
                        std::memcpy (target, words + r, sizeof (juce::uint32));
                        std::memcpy (target + stride, words + r + 1, sizeof (juce::uint32));
                        std::memcpy (target + 2 * stride, words + r + 2, sizeof (juce::uint32));
                        std::memcpy (target + 3 * stride, words + r + 3, sizeof (juce::uint32));
                    }
                    for (; r < fullTo; ++r, target += stride)
                        std::memcpy (target, words + r, sizeof (juce::uint32));
                }
                else
                    for (int r = fullFrom; r < fullTo; ++r, target += stride)
                    {
                        const juce::uint32 word = words[r];
                        if ((word >> 24) == 0xffu)
                            std::memcpy (target, &word, sizeof word);
                        else
                            composite (r);
                    }
            }
            partRows (fullTo, to);
        }
    });
    if (!direct)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.setColour (juce::Colours::black);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        const auto placement = juce::AffineTransform::translation ((float) (box.getX() + ox), (float) (box.getY() + oy)).followedBy (t.inverted());
        for (int k = 0; k < 3; ++k)
        {
            laidPixels[k].reset();
            if (k != 1 || washed)
                g.drawImageTransformed (laid[k], placement);
        }
    }
    return true;
}

bool fillFlatBodyInOne (juce::Graphics& g, const juce::Path& shape, const juce::FillType& body, const FlatLayer* layers,
                        int layerCount)
{
    const auto [s, dx0, dy0, w, h, empty, fits] = deviceBox (g, shape);
    if (!fits)
        return empty;
    auto& sc = scratch();
    const BodyColour bodyColour (body);
    const bool bodyByRow = bodyColour.vertical || !body.isGradient();
    const float inv = 1.0f / s;
    const float centreX = shape.getBounds().getCentreX();

    // Each layer in device pixels of the scratch image, and the columns that a layer covers only
    // in part (their pixels are worked out one by one; the others repeat their row's colour).
    struct DeviceLayer
    {
        float x0, x1, y0, y1;
        Premul colour;
        bool wholeWidth;
    };
    DeviceLayer device[8];
    layerCount = std::min (layerCount, 8);
    // A layer as wide as the shape covers each of its columns (the shape's rim is the renderer's).
    const float shapeLeft = shape.getBounds().getX(), shapeRight = shape.getBounds().getRight();
    std::vector<char>& partial = sc.partialColumns;
    partial.assign ((size_t) w, 0);
    for (int l = 0; l < layerCount; ++l)
    {
        const auto& a = layers[l].area;
        auto& d = device[l];
        d = { a.getX() * s - (float) dx0, a.getRight() * s - (float) dx0, a.getY() * s - (float) dy0, a.getBottom() * s - (float) dy0,
              Premul::of (layers[l].colour), a.getX() <= shapeLeft && a.getRight() >= shapeRight };
        if (!d.wholeWidth)
            for (int i = std::max (0, (int) std::floor (d.x0)); i < std::min (w, (int) std::ceil (d.x1)); ++i)
                partial[(size_t) i] = 1;
    }
    const auto overlap = [] (float from, float to, float cellFrom) {
        return std::clamp (std::min (to, cellFrom + 1.0f) - std::max (from, cellFrom), 0.0f, 1.0f);
    };

    juce::Image::BitmapData pixels (sc.image, 0, 0, w, h, juce::Image::BitmapData::writeOnly);
    for (int j = 0; j < h; ++j)
    {
        const float y = ((float) (dy0 + j) + 0.5f) * inv;
        const auto colourAt = [&] (int i, bool allLayers) {
            Premul c = bodyByRow ? bodyColour.at (centreX, y) : bodyColour.at (((float) (dx0 + i) + 0.5f) * inv, y);
            for (int l = 0; l < layerCount; ++l)
            {
                const auto& d = device[l];
                if (!d.wholeWidth && !allLayers)
                    continue;
                const float cover = overlap (d.y0, d.y1, (float) j) * (d.wholeWidth ? 1.0f : overlap (d.x0, d.x1, (float) i));
                if (cover > 0.0f)
                    c.cover (d.colour, cover);
            }
            return pack (c);
        };
        auto* line = pixels.getLinePointer (j);
        const auto rowColour = bodyByRow ? colourAt (0, false) : juce::PixelARGB();
        for (int i = 0; i < w; ++i)
        {
            auto& p = *reinterpret_cast<juce::PixelARGB*> (line + (size_t) i * (size_t) pixels.pixelStride);
            p = partial[(size_t) i] != 0 || !bodyByRow ? colourAt (i, true) : rowColour;
        }
    }
    fillWithScratch (g, shape, s, dx0, dy0);
    return true;
}

} // namespace quillotone

#undef QUILLOTONE_INLINE
