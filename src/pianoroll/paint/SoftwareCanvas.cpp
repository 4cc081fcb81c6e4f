#include "pianoroll/paint/SoftwareCanvas.h"

#include "pianoroll/paint/PolygonCoverage.h"

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace quillotone::softwarecanvas
{
namespace
{
std::atomic<bool> canvasEnabled { true };

using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
using Regions = juce::RenderingHelpers::ClipRegions<SavedState>;

// The renderer keeps its current state (target image, clip, transform, fill) in a protected
// stack; a derived name reaches it without copying any of the framework's code.
struct StateAccess : juce::LowLevelGraphicsSoftwareRenderer
{
    static SavedState* of (juce::Graphics& g)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
        if (renderer == nullptr)
            return nullptr;
        return &*(renderer->*(&StateAccess::stack));
    }
};

// The state when the pixels can be reached: an ARGB target with four-byte pixels.
SavedState* reachableState (juce::Graphics& g, const juce::Image& source)
{
    if (!canvasEnabled.load (std::memory_order_relaxed) || source.getFormat() != juce::Image::ARGB)
        return nullptr;
    auto* s = StateAccess::of (g);
    if (s == nullptr || !s->image.isValid() || s->image.getFormat() != juce::Image::ARGB)
        return nullptr;
    return s;
}

// The whole device pixel the renderer lays an image at, when it lays it without resampling (the
// renderer's own test: a translation within its tolerance, less than an eighth of a pixel off a
// whole one unless resampling is low quality).
bool wholePixelPlacement (const SavedState& s, const juce::AffineTransform& placement, juce::Point<int>& at)
{
    const auto t = s.transform.getTransformWith (placement);
    const float tolerance = 0.002f;
    if (!(std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance && std::abs (t.mat00 - 1.0f) < tolerance
          && std::abs (t.mat11 - 1.0f) < tolerance))
        return false;
    int tx = (int) (t.getTranslationX() * 256.0f), ty = (int) (t.getTranslationY() * 256.0f);
    if (s.interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return false;
    at = { (tx + 128) >> 8, (ty + 128) >> 8 };
    return true;
}

// The renderer's full-strength blend of a premultiplied pixel, without its arithmetic where the
// result is known: an opaque pixel replaces what is under it, a blank one leaves it.
inline void blendWhole (juce::PixelARGB& d, const juce::PixelARGB& s) noexcept
{
    const auto argb = s.getNativeARGB();
    if ((argb >> 24) == 0xffu)
        d = s;
    else if (argb != 0)
        d.blend (s);
}

// A row of premultiplied pixels blended whole onto another, four at a time: each channel becomes
// min (255, source + (under x (256 - source alpha)) >> 8), the renderer's own arithmetic, worked in
// 16-bit lanes (no product exceeds 255 x 256), so every pixel comes out as blendWhole leaves it.
void blendRow (juce::PixelARGB* d, const juce::PixelARGB* s, int count) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16 (256);
    // The alpha byte's place in each pixel: the renderer's native order puts it highest.
    static_assert (juce::PixelARGB::indexA == 3, "alpha is expected in the top byte of each pixel");
    const auto spread = [&] (__m128i pixels16) {
        // Each pixel's alpha (lane 3 of its four) into all four of its lanes.
        return _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (pixels16, 0xff), 0xff);
    };
    for (; i + 4 <= count; i += 4)
    {
        const __m128i src = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + i));
        const __m128i dst = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (d + i));
        const __m128i srcLo = _mm_unpacklo_epi8 (src, zero), srcHi = _mm_unpackhi_epi8 (src, zero);
        const __m128i dstLo = _mm_unpacklo_epi8 (dst, zero), dstHi = _mm_unpackhi_epi8 (dst, zero);
        const __m128i keepLo = _mm_sub_epi16 (full, spread (srcLo)), keepHi = _mm_sub_epi16 (full, spread (srcHi));
        const __m128i outLo = _mm_add_epi16 (srcLo, _mm_srli_epi16 (_mm_mullo_epi16 (dstLo, keepLo), 8));
        const __m128i outHi = _mm_add_epi16 (srcHi, _mm_srli_epi16 (_mm_mullo_epi16 (dstHi, keepHi), 8));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + i), _mm_packus_epi16 (outLo, outHi));
    }
#endif
    for (; i < count; ++i)
        blendWhole (d[i], s[i]);
}

inline juce::PixelARGB* pixelAt (const juce::Image::BitmapData& d, int x, int y) noexcept
{
    return reinterpret_cast<juce::PixelARGB*> (d.getLinePointer (y) + (size_t) x * 4);
}

// An edge table's coverage laid on the target with a repeating image, as the renderer's tiled
// image fill at full opacity lays it (the same blend per pixel, by the same coverage). A run that
// stays inside one repeat of the image reads it straight, without the per-pixel modulo.
struct TiledImageBlend
{
    const juce::Image::BitmapData& dest;
    const juce::Image::BitmapData& src;
    juce::Point<int> at;
    int xOffset, yOffset;
    juce::PixelARGB* line = nullptr;
    const juce::PixelARGB* sourceLine = nullptr;

    TiledImageBlend (const juce::Image::BitmapData& d, const juce::Image::BitmapData& s, juce::Point<int> origin)
        : dest (d), src (s), at (origin), xOffset (juce::negativeAwareModulo (origin.x, s.width) - s.width),
          yOffset (juce::negativeAwareModulo (origin.y, s.height) - s.height)
    {
    }
    // Within the first repeat of the image (where a fill that the image holds always is) the
    // modulo is the offset from its corner.
    static int repeatIndex (int offset, int wrapped, int size) noexcept
    {
        return (unsigned) offset < (unsigned) size ? offset : wrapped % size;
    }
    void setEdgeTableYPos (int y) noexcept
    {
        line = pixelAt (dest, 0, y);
        sourceLine = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (repeatIndex (y - at.y, y - yOffset, src.height)));
    }
    int column (int x) const noexcept { return repeatIndex (x - at.x, x - xOffset, src.width); }
    const juce::PixelARGB& source (int x) const noexcept { return sourceLine[column (x)]; }
    void handleEdgeTablePixel (int x, int level) const noexcept { line[x].blend (source (x), (juce::uint32) level); }
    void handleEdgeTablePixelFull (int x) const noexcept { line[x].blend (source (x), 256u); }
    template <typename Blend>
    void run (int x, int width, Blend&& blend) const noexcept
    {
        auto* d = line + x;
        const int from = column (x);
        if (from + width <= src.width)
        {
            const auto* s = sourceLine + from;
            if constexpr (std::is_same_v<std::decay_t<Blend>, decltype (&blendWhole)>)
                blendRow (d, s, width);
            else
                for (int i = 0; i < width; ++i)
                    blend (d[i], s[i]);
        }
        else
            for (int i = 0; i < width; ++i)
                blend (d[i], source (x + i));
    }
    void handleEdgeTableLine (int x, int width, int level) const noexcept
    {
        if (level < 0xfe)
            run (x, width, [level] (juce::PixelARGB& d, const juce::PixelARGB& s) { d.blend (s, (juce::uint32) level); });
        else
            handleEdgeTableLineFull (x, width);
    }
    void handleEdgeTableLineFull (int x, int width) const noexcept
    {
        run (x, width, blendWhole);
    }
};
} // namespace

void setEnabled (bool on) noexcept { canvasEnabled = on; }

bool blitImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& placement)
{
    auto* s = reachableState (g, image);
    if (s == nullptr || s->fillType.colour.getAlpha() != 0xff)
        return false;
    if (s->clip == nullptr)
        return true; // nothing of the target is left to draw on
    juce::Point<int> at;
    if (!wholePixelPlacement (*s, placement, at))
        return false;
    const auto* rects = dynamic_cast<const Regions::RectangleListRegion*> (s->clip.get());
    if (rects == nullptr)
        return false; // clipped to a shape: the renderer's edge table decides each pixel's share
    const auto area = juce::Rectangle<int> (at.x, at.y, image.getWidth(), image.getHeight()).getIntersection (s->image.getBounds());
    if (area.isEmpty())
        return true;

    const juce::Image::BitmapData dest (s->image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
    if (dest.pixelStride != 4 || src.pixelStride != 4)
        return false;
    // The clip's rectangles never overlap, so each pixel takes one blend, as through the renderer.
    for (const auto& clipRect : rects->clip)
    {
        const auto r = clipRect.getIntersection (area);
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            auto* d = pixelAt (dest, r.getX(), y);
            const auto* p = pixelAt (src, r.getX() - at.x, y - at.y);
            blendRow (d, p, r.getWidth());
        }
    }
    return true;
}

namespace
{
// The rows of `image` (and, blended over them, of `layer`) under the clip, copied with full alpha.
bool copyOpaqueRows (juce::Graphics& g, const juce::Image& image, const juce::Image* layer, const juce::AffineTransform& placement)
{
    auto* s = reachableState (g, image);
    if (s == nullptr || s->fillType.colour.getAlpha() != 0xff)
        return false;
    if (layer != nullptr && (layer->getFormat() != juce::Image::ARGB || layer->getBounds() != image.getBounds()))
        return false;
    if (s->clip == nullptr)
        return true; // nothing of the target is left to draw on
    juce::Point<int> at;
    if (!wholePixelPlacement (*s, placement, at))
        return false;
    const auto* rects = dynamic_cast<const Regions::RectangleListRegion*> (s->clip.get());
    if (rects == nullptr)
        return false;
    const auto area = juce::Rectangle<int> (at.x, at.y, image.getWidth(), image.getHeight()).getIntersection (s->image.getBounds());
    if (area.isEmpty())
        return true;
    const juce::Image::BitmapData dest (s->image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
    std::optional<juce::Image::BitmapData> over;
    if (layer != nullptr)
        over.emplace (*layer, juce::Image::BitmapData::readOnly);
    if (dest.pixelStride != 4 || src.pixelStride != 4 || (over.has_value() && over->pixelStride != 4))
        return false;
    static_assert (juce::PixelARGB::indexA == 3, "alpha is expected in the top byte of each pixel");
    for (const auto& clipRect : rects->clip)
    {
        const auto r = clipRect.getIntersection (area);
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            auto* d = pixelAt (dest, r.getX(), y);
            auto* words = reinterpret_cast<juce::uint32*> (d);
            const auto* p = reinterpret_cast<const juce::uint32*> (pixelAt (src, r.getX() - at.x, y - at.y));
            for (int x = 0; x < r.getWidth(); ++x)
                words[x] = p[x] | 0xff000000u;
            if (over.has_value())
                blendRow (d, pixelAt (*over, r.getX() - at.x, y - at.y), r.getWidth());
        }
    }
    return true;
}
} // namespace

bool copyOpaqueImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& placement)
{
    return copyOpaqueRows (g, image, nullptr, placement);
}

bool copyOpaqueWithLayer (juce::Graphics& g, const juce::Image& under, const juce::Image& layer, const juce::AffineTransform& placement)
{
    return copyOpaqueRows (g, under, &layer, placement);
}

namespace
{
enum class Table
{
    nothing, // the fill leaves every pixel as it is
    built,
    framework // a clip of a kind not read here
};

// The path's coverage under the clip, reckoned as the renderer's path fill reckons it (its edge
// table over the clip's bounds, cut by the clip), laid on the target by `blend`. A path of straight
// lines under one clip rectangle goes through the thread's kept coverage rows; anything else
// through the framework's table.
template <typename Blend>
Table coverPath (const SavedState& s, const juce::Path& path, const juce::AffineTransform& pathTransform, Blend& blend)
{
    if (s.clip == nullptr)
        return Table::nothing;
    const auto* rects = dynamic_cast<const Regions::RectangleListRegion*> (s.clip.get());
    const auto* shaped = dynamic_cast<const Regions::EdgeTableRegion*> (s.clip.get());
    if (rects == nullptr && shaped == nullptr)
        return Table::framework;
    const auto transform = s.transform.getTransformWith (pathTransform);
    const auto clipBounds = s.clip->getClipBounds();
    if (!path.getBoundsTransformed (transform).getSmallestIntegerContainer().intersects (clipBounds))
        return Table::nothing;
    if (rects != nullptr && rects->clip.getNumRectangles() == 1)
    {
        auto& rows = PolygonCoverage::forThisThread();
        if (rows.build (clipBounds, path, transform))
        {
            if (rows.isEmpty())
                return Table::nothing;
            rows.iterate (blend);
            return Table::built;
        }
    }
    std::optional<juce::EdgeTable> table;
    table.emplace (clipBounds, path, transform);
    if (rects != nullptr)
    {
        juce::RectangleList<int> outside (table->getMaximumBounds());
        if (outside.subtract (rects->clip))
            for (const auto& r : outside)
                table->excludeRectangle (r);
    }
    else
        table->clipToEdgeTable (shaped->edgeTable);
    if (table->isEmpty())
        return Table::nothing;
    table->iterate (blend);
    return Table::built;
}

// A row of pixels with one premultiplied colour blended whole over each, as blendRow does it.
void blendColourRow (juce::PixelARGB* d, juce::PixelARGB colour, int count) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i source = _mm_unpacklo_epi8 (_mm_set1_epi32 ((int) colour.getNativeARGB()), zero);
    const __m128i keep = _mm_set1_epi16 ((short) (256 - colour.getAlpha()));
    for (; i + 4 <= count; i += 4)
    {
        const __m128i dst = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (d + i));
        const __m128i outLo = _mm_add_epi16 (source, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (dst, zero), keep), 8));
        const __m128i outHi = _mm_add_epi16 (source, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (dst, zero), keep), 8));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + i), _mm_packus_epi16 (outLo, outHi));
    }
#endif
    for (; i < count; ++i)
        d[i].blend (colour);
}

// An edge table's coverage laid on the target in one colour, as the renderer's solid fill lays it.
struct SolidBlend
{
    const juce::Image::BitmapData& dest;
    juce::PixelARGB colour;
    juce::PixelARGB* line = nullptr;

    void setEdgeTableYPos (int y) noexcept { line = pixelAt (dest, 0, y); }
    void handleEdgeTablePixel (int x, int level) const noexcept { line[x].blend (colour, (juce::uint32) level); }
    void handleEdgeTablePixelFull (int x) const noexcept { line[x].blend (colour); }
    void handleEdgeTableLine (int x, int width, int level) const noexcept
    {
        auto p = colour;
        p.multiplyAlpha (level);
        lay (x, width, p);
    }
    void handleEdgeTableLineFull (int x, int width) const noexcept { lay (x, width, colour); }
    void lay (int x, int width, juce::PixelARGB p) const noexcept
    {
        if (p.getAlpha() >= 0xff)
            std::fill (line + x, line + x + width, p);
        else
            blendColourRow (line + x, p, width);
    }
};
} // namespace

bool fillPathWithImage (juce::Graphics& g, const juce::Path& path, const juce::Image& image, const juce::AffineTransform& placement)
{
    auto* s = reachableState (g, image);
    if (s == nullptr)
        return false;
    if (s->clip == nullptr)
        return true;
    juce::Point<int> at;
    if (!wholePixelPlacement (*s, placement, at))
        return false;
    const juce::Image::BitmapData dest (s->image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
    if (dest.pixelStride != 4 || src.pixelStride != 4)
        return false;
    TiledImageBlend blend (dest, src, at);
    return coverPath (*s, path, {}, blend) != Table::framework;
}

bool fillPath (juce::Graphics& g, const juce::Path& path, const juce::AffineTransform& transform)
{
    if (!canvasEnabled.load (std::memory_order_relaxed))
        return false;
    auto* s = StateAccess::of (g);
    if (s == nullptr || !s->image.isValid() || s->image.getFormat() != juce::Image::ARGB || !s->fillType.isColour())
        return false;
    const juce::Image::BitmapData dest (s->image, juce::Image::BitmapData::readWrite);
    if (dest.pixelStride != 4)
        return false;
    SolidBlend blend { dest, s->fillType.colour.getPixelARGB() };
    return coverPath (*s, path, transform, blend) != Table::framework;
}

} // namespace quillotone::softwarecanvas
