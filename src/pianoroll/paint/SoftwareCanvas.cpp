#include "pianoroll/paint/SoftwareCanvas.h"
#include "pianoroll/paint/RendererState.h"

#include "pianoroll/paint/PolygonCoverage.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <cstdint>
#include <vector>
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

using rendererstate::SavedState;
using rendererstate::Regions;
using rendererstate::StateAccess;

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

// Where an image laid whole-pixel by `placement` meets a clip of rectangles: `nothing` when no
// pixel of it is left to draw, `framework` when the renderer has to lay it (resampled, or under a
// clip of another shape), else the device pixels `area` it covers, `at` its corner and the clip.
struct ImageReach
{
    enum Kind { nothing, framework, reached } kind = framework;
    juce::Point<int> at;
    const Regions::RectangleListRegion* rects = nullptr;
    juce::Rectangle<int> area;
};
ImageReach reachImage (const SavedState& s, const juce::Image& image, const juce::AffineTransform& placement)
{
    ImageReach reach;
    if (s.clip == nullptr)
        return { ImageReach::nothing, {}, nullptr, {} };
    if (!wholePixelPlacement (s, placement, reach.at))
        return reach;
    reach.rects = dynamic_cast<const Regions::RectangleListRegion*> (s.clip.get());
    if (reach.rects == nullptr)
        return reach; // clipped to a shape: the renderer's edge table decides each pixel's share
    reach.area = juce::Rectangle<int> (reach.at.x, reach.at.y, image.getWidth(), image.getHeight()).getIntersection (s.image.getBounds());
    reach.kind = reach.area.isEmpty() ? ImageReach::nothing : ImageReach::reached;
    return reach;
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
    const __m128i alphaBytes = _mm_set1_epi32 ((int) 0xff000000u);
    for (; i + 4 <= count; i += 4)
    {
        const __m128i src = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + i));
        // Four blank pixels leave what is under them; four opaque ones replace it (a sprite's
        // corners and its ring's middle), as the arithmetic below would.
        const int opaque = _mm_movemask_epi8 (_mm_cmpeq_epi8 (_mm_and_si128 (src, alphaBytes), alphaBytes));
        if (opaque == 0xffff)
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + i), src);
            continue;
        }
        if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (src, zero)) == 0xffff)
            continue;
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

// The same pixel as a 32-bit word: an ARGB image's rows hold whole words on 4-byte boundaries.
inline juce::uint32* wordAt (const juce::Image::BitmapData& d, int x, int y) noexcept
{
    return reinterpret_cast<juce::uint32*> (d.getLinePointer (y) + (size_t) x * 4);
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
bool isEnabled() noexcept { return canvasEnabled.load (std::memory_order_relaxed); }

void blendPremultipliedRow (juce::PixelARGB* d, const juce::PixelARGB* s, int count) noexcept { blendRow (d, s, count); }

void blendPremultipliedRows (juce::uint8* dest, int destStride, const juce::uint8* source, int sourceStride, int width, int rows) noexcept
{
    for (int y = 0; y < rows; ++y)
        blendRow (reinterpret_cast<juce::PixelARGB*> (dest + (std::ptrdiff_t) y * destStride),
                  reinterpret_cast<const juce::PixelARGB*> (source + (std::ptrdiff_t) y * sourceStride), width);
}

bool reachBlit (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& placement, BlitReach& out,
                const juce::Rectangle<int>* cut)
{
    out = {};
    auto* s = reachableState (g, image);
    if (s == nullptr || s->fillType.colour.getAlpha() != 0xff)
        return false;
    if (cut != nullptr && s->transform.isRotated)
        return false; // the renderer would cut such a clip by a path
    const auto reach = reachImage (*s, image, placement);
    if (reach.kind == ImageReach::framework)
        return false;
    if (reach.kind == ImageReach::reached)
    {
        out.target = &s->image;
        out.at = reach.at;
        out.area = reach.area;
        out.clip = &reach.rects->clip;
        if (cut != nullptr)
        {
            // As the renderer's clipToRectangle places the rectangle on the device.
            const auto device = s->transform.isOnlyTranslated ? s->transform.translated (*cut) : s->transform.transformed (*cut);
            out.area = out.area.getIntersection (device);
            if (out.area.isEmpty())
                out = {};
        }
    }
    return true;
}

bool blitImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& placement)
{
    auto* s = reachableState (g, image);
    if (s == nullptr || s->fillType.colour.getAlpha() != 0xff)
        return false;
    const auto reach = reachImage (*s, image, placement);
    if (reach.kind != ImageReach::reached)
        return reach.kind == ImageReach::nothing;
    const auto at = reach.at;
    const auto area = reach.area;
    const auto* rects = reach.rects;

    const juce::Image::BitmapData dest (s->image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
    if (dest.pixelStride != 4 || src.pixelStride != 4)
        return false;
    // The clip's rectangles never overlap, so each pixel takes one blend, as through the renderer.
    for (const auto& clipRect : rects->clip)
    {
        const auto r = clipRect.getIntersection (area);
#if defined(__SSE2__)
        // A small image lands on rows far apart in a large target, seldom in the cache: each row's
        // pixels are asked for first, so that their loads overlap rather than wait one by one.
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            _mm_prefetch (reinterpret_cast<const char*> (pixelAt (dest, r.getX(), y)), _MM_HINT_T0);
            _mm_prefetch (reinterpret_cast<const char*> (pixelAt (dest, r.getRight() - 1, y)), _MM_HINT_T0);
        }
#endif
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
    const auto reach = reachImage (*s, image, placement);
    if (reach.kind != ImageReach::reached)
        return reach.kind == ImageReach::nothing;
    const auto at = reach.at;
    const auto area = reach.area;
    const auto* rects = reach.rects;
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
            auto* words = wordAt (dest, r.getX(), y);
            const auto* p = wordAt (src, r.getX() - at.x, y - at.y);
            for (int x = 0; x < r.getWidth(); ++x)
                words[x] = p[x] | 0xff000000u;
            if (over.has_value())
                blendRow (d, pixelAt (*over, r.getX() - at.x, y - at.y), r.getWidth());
        }
    }
    return true;
}
} // namespace

bool copyColoursOpaque (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& placement)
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

namespace
{
// One row of opaque RGB pixels onto the target's row, as the renderer's image fill lays them at
// full strength: an RGB pixel over an ARGB one sets it opaque, over an RGB one replaces it.
void copyOpaqueRow (juce::uint8* d, int destStride, juce::Image::PixelFormat destFormat, const juce::uint8* s, int srcStride, int count) noexcept
{
    if (destFormat == juce::Image::RGB && destStride == srcStride)
    {
        std::memcpy (d, s, (size_t) count * (size_t) srcStride);
        return;
    }
    if (destFormat == juce::Image::ARGB && destStride == 4 && srcStride == 3)
    {
        auto* out = reinterpret_cast<juce::PixelARGB*> (d);
        const auto* in = reinterpret_cast<const juce::PixelRGB*> (s);
        for (int i = 0; i < count; ++i)
            out[i].set (in[i]);
        return;
    }
    for (int i = 0; i < count; ++i, d += destStride, s += srcStride)
    {
        const auto& from = *reinterpret_cast<const juce::PixelRGB*> (s);
        if (destFormat == juce::Image::ARGB)
            reinterpret_cast<juce::PixelARGB*> (d)->set (from);
        else
            reinterpret_cast<juce::PixelRGB*> (d)->set (from);
    }
}
} // namespace

bool copyOpaqueImage (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& placement)
{
    if (!canvasEnabled.load (std::memory_order_relaxed) || !image.isValid() || image.getFormat() != juce::Image::RGB)
        return false;
    auto* s = StateAccess::of (g);
    if (s == nullptr || !s->image.isValid())
        return false;
    const auto destFormat = s->image.getFormat();
    if ((destFormat != juce::Image::ARGB && destFormat != juce::Image::RGB) || s->fillType.colour.getAlpha() != 0xff)
        return false;
    const auto reach = reachImage (*s, image, placement);
    if (reach.kind != ImageReach::reached)
        return reach.kind == ImageReach::nothing;
    const auto at = reach.at;
    const auto area = reach.area;
    const auto* rects = reach.rects;
    const juce::Image::BitmapData dest (s->image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
    if (src.pixelStride < 3 || dest.pixelStride < (destFormat == juce::Image::ARGB ? 4 : 3))
        return false;
    // The clip's rectangles never overlap, so each pixel is written once, as through the renderer.
    for (const auto& clipRect : rects->clip)
    {
        const auto r = clipRect.getIntersection (area);
        for (int y = r.getY(); y < r.getBottom(); ++y)
            copyOpaqueRow (dest.getPixelPointer (r.getX(), y), dest.pixelStride, destFormat,
                           src.getPixelPointer (r.getX() - at.x, y - at.y), src.pixelStride, r.getWidth());
    }
    return true;
}

namespace
{
// A path's coverage over a rectangle of device pixels as the edge table hands it out, a pixel at a
// time: `alpha`, the extra alpha (0..256) an image fill lays it with, and, where asked for, `code`:
// its level with 0x100 set when it came in a run (a fill of one colour lays a run of level l at
// l + 1, and a run that comes in from beyond the clip starts as a single pixel there); 0x1ff:
// full. The codes are kept for every pixel when asked for, else only in one column. Zero outside
// each row's span, cleared again after each use. One a painting thread.
struct CoverageGrid
{
    static constexpr std::uint16_t full = 0x1ff;
    juce::Rectangle<int> area;
    std::vector<std::uint16_t> codes, alpha;
    std::vector<int> from, to; // each row's covered span, relative to the area (empty: from >= to)
    std::vector<std::uint16_t> columnCodes; // each row's code in the kept column
    std::uint16_t *codeLine = nullptr, *alphaLine = nullptr;
    int *rowFrom = nullptr, *rowTo = nullptr;
    int row = 0, keptColumn = INT_MIN;
    bool allCodes = false;

    // Codes for every pixel when `withCodes`, else only at x = `column` (device pixels).
    void start (juce::Rectangle<int> a, bool withCodes, int column)
    {
        area = a;
        allCodes = withCodes;
        keptColumn = column;
        // Four pixels to spare past the end: the blends read their alphas four at a time.
        const size_t needed = (size_t) a.getWidth() * (size_t) a.getHeight() + 8;
        if (alpha.size() < needed)
            alpha.resize (needed, 0);
        if (withCodes && codes.size() < needed)
            codes.resize (needed, 0);
        from.assign ((size_t) a.getHeight(), INT_MAX);
        to.assign ((size_t) a.getHeight(), INT_MIN);
        columnCodes.assign ((size_t) a.getHeight(), 0);
    }
    // Clears what the last fill wrote.
    void finish() noexcept
    {
        for (int r = 0; r < area.getHeight(); ++r)
            if (from[(size_t) r] < to[(size_t) r])
            {
                const size_t at = (size_t) r * (size_t) area.getWidth() + (size_t) from[(size_t) r];
                const auto n = (size_t) (to[(size_t) r] - from[(size_t) r]);
                std::fill_n (alpha.data() + at, n, (std::uint16_t) 0);
                if (allCodes)
                    std::fill_n (codes.data() + at, n, (std::uint16_t) 0);
            }
    }
    bool covers (int r) const noexcept { return from[(size_t) r] < to[(size_t) r]; }
    const std::uint16_t* codeRow (int r) const noexcept { return codes.data() + (size_t) r * (size_t) area.getWidth(); }
    const std::uint16_t* alphaRow (int r) const noexcept { return alpha.data() + (size_t) r * (size_t) area.getWidth(); }

    void put (int x, int width, std::uint16_t code, std::uint16_t a) noexcept
    {
        std::uint16_t* out = alphaLine + x;
        if (width == 1)
            out[0] = a;
        else
            for (int i = 0; i < width; ++i)
                out[i] = a;
        if (allCodes)
            std::fill_n (codeLine + x, width, code);
        if (x <= keptColumn && keptColumn < x + width)
            columnCodes[(size_t) row] = code;
        // A row's pixels come left to right: its first sets where it starts.
        if (*rowFrom == INT_MAX)
            *rowFrom = x - area.getX();
        *rowTo = x - area.getX() + width;
    }
    void setEdgeTableYPos (int y) noexcept
    {
        row = y - area.getY();
        const auto at = (std::ptrdiff_t) row * area.getWidth() - area.getX();
        alphaLine = alpha.data() + at;
        codeLine = allCodes ? codes.data() + at : nullptr;
        rowFrom = from.data() + row;
        rowTo = to.data() + row;
    }
    void handleEdgeTablePixel (int x, int level) noexcept { put (x, 1, (std::uint16_t) level, (std::uint16_t) level); }
    void handleEdgeTablePixelFull (int x) noexcept { put (x, 1, full, 256); }
    void handleEdgeTableLine (int x, int width, int level) noexcept
    {
        if (level >= 255)
            put (x, width, full, 256);
        else
            put (x, width, (std::uint16_t) (0x100 | level), (std::uint16_t) (level >= 0xfe ? 256 : level));
    }
    void handleEdgeTableLineFull (int x, int width) noexcept { put (x, width, full, 256); }
};
CoverageGrid& gridForThisThread()
{
    static thread_local CoverageGrid grid;
    return grid;
}

// The extra alpha a code is laid with by a fill of one colour.
inline juce::uint32 colourAlpha (std::uint16_t c) noexcept { return (c & 0xffu) + ((c >> 8) & 1u); }

// The path's coverage over `area` (device pixels) under `transform`.
void buildGrid (CoverageGrid& grid, juce::Rectangle<int> area, const juce::Path& path, const juce::AffineTransform& transform,
                bool withCodes = false, int column = INT_MIN)
{
    grid.start (area, withCodes, column);
    auto& rows = PolygonCoverage::forThisThread();
    if (rows.build (area, path, transform))
    {
        if (!rows.isEmpty())
            rows.iterate (grid);
        return;
    }
    const juce::EdgeTable table (area, path, transform);
    table.iterate (grid);
}

// Where a shadow `offset` logical px off lands in device pixels: whole pixels down and right, and
// the part of the next one (0..255 in 256ths), for a context that is only scaled alike both ways
// and moved.
struct ShadowStep
{
    int whole = 0, part = 0;
};
bool shadowStepOf (const juce::AffineTransform& t, float offset, ShadowStep& step)
{
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 != t.mat11 || !(t.mat00 > 0.0f))
        return false;
    const float o = std::max (0.0f, offset * t.mat00);
    step.whole = (int) std::floor (o);
    step.part = juce::roundToInt ((o - (float) step.whole) * 256.0f);
    if (step.part >= 256)
    {
        ++step.whole;
        step.part = 0;
    }
    return true;
}

// The pixels a shape's fill and its shadow can touch under the clip (device pixels).
juce::Rectangle<int> shadowedBox (juce::Rectangle<int> shape, juce::Rectangle<int> clip, const ShadowStep& step)
{
    return shape.withSize (shape.getWidth() + step.whole + 1, shape.getHeight() + step.whole + 1).getIntersection (clip);
}

// The area whose coverage a shadow over `box` reads: the box, and the pixels up and left of it
// the shadow is moved from.
juce::Rectangle<int> shadowSourceArea (juce::Rectangle<int> box, const ShadowStep& step)
{
    const int reach = step.whole + 1;
    // Never left of the target's first column: the edge table reckons its pixels from there on,
    // and it pins what lies beyond the area to the area's edge as a fill under the clip does.
    const int left = std::min (box.getX(), std::max (0, box.getX() - reach));
    return { left, box.getY() - reach, box.getRight() - left, box.getHeight() + reach };
}

// One row of the shadow's alpha (0..256): the coverage the offset moves there, the part of a pixel
// shared between the two pixels either side on each axis.
struct ShadowRow
{
    int from = INT_MAX, to = INT_MIN; // the alphas held, relative to the grid's area
    std::vector<std::uint16_t> alpha; // from `from` on, four to spare

    // Where row r of the grid's area (at least whole + 1 in) may have some shadow.
    static void span (const CoverageGrid& grid, const ShadowStep& step, int r, int& f, int& t) noexcept
    {
        f = INT_MAX;
        t = INT_MIN;
        for (int k = 0; k < 2; ++k)
            if (grid.covers (r - step.whole - k))
            {
                f = std::min (f, grid.from[(size_t) (r - step.whole - k)] + step.whole);
                t = std::max (t, grid.to[(size_t) (r - step.whole - k)] + step.whole + 1);
            }
        t = std::min (t, grid.area.getWidth());
    }
    // The alphas of row r over its whole span.
    void make (const CoverageGrid& grid, const ShadowStep& step, int r)
    {
        int f, t;
        span (grid, step, r, f, t);
        makeOver (grid, step, r, f, t);
    }
    // The alphas of row r from x0 to x1 (within the area; what lies left of the area is none).
    void makeOver (const CoverageGrid& grid, const ShadowStep& step, int r, int x0, int x1)
    {
        from = x0;
        to = x1;
        if (from >= to)
            return;
        if (alpha.size() < (size_t) (to - from) + 8)
            alpha.resize ((size_t) (to - from) + 8);
        const juce::uint32 moved = (juce::uint32) step.part, keep = 256u - moved;
        const std::uint16_t* nearRow = grid.alphaRow (r - step.whole);
        const std::uint16_t* farRow = grid.alphaRow (r - step.whole - 1);
        // The first pixels, whose sources may lie left of the area.
        const int checked = std::clamp (step.whole + 1 - from, 0, to - from);
        for (int k = 0; k < checked; ++k)
        {
            const int c = from + k - step.whole;
            const auto at = [c] (const std::uint16_t* line, int d) -> juce::uint32 { return c - d >= 0 ? line[c - d] : 0u; };
            const juce::uint32 a = at (nearRow, 0) * keep + at (nearRow, 1) * moved, b = at (farRow, 0) * keep + at (farRow, 1) * moved;
            alpha[(size_t) k] = (std::uint16_t) (moved == 0 ? at (nearRow, 0) : (a * keep + b * moved + 32768u) >> 16);
        }
        const auto n = (size_t) (to - from - checked);
        // near: the row the whole offset moves here, far: the one above it; each read at x and x - 1.
        const std::uint16_t* near = nearRow + (from + checked - step.whole);
        const std::uint16_t* far = farRow + (from + checked - step.whole);
        std::uint16_t* out = alpha.data() + checked;
        size_t i = 0;
        if (moved == 0)
        {
            std::copy (near, near + n, out);
            return;
        }
        if (moved == 128)
        {
            // Half a pixel each way: the mean of the four, rounded.
#if defined(__SSE2__)
            const __m128i two = _mm_set1_epi16 (2);
            for (; i + 8 <= n; i += 8)
            {
                const auto load = [] (const std::uint16_t* p) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)); };
                const __m128i sum = _mm_add_epi16 (_mm_add_epi16 (load (near + i), load (near + i - 1)),
                                                   _mm_add_epi16 (_mm_add_epi16 (load (far + i), load (far + i - 1)), two));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), _mm_srli_epi16 (sum, 2));
            }
#endif
            for (; i < n; ++i)
                out[i] = (std::uint16_t) ((near[i] + near[i - 1] + far[i] + far[i - 1] + 2u) >> 2);
            return;
        }
        for (; i < n; ++i)
        {
            const juce::uint32 a = near[i] * keep + near[i - 1] * moved, b = far[i] * keep + far[i - 1] * moved;
            out[i] = (std::uint16_t) ((a * keep + b * moved + 32768u) >> 16);
        }
    }
};
ShadowRow& shadowRowForThisThread()
{
    static thread_local ShadowRow row;
    return row;
}

// The premultiplied pixel a blit lays as `colour` laid at extra alpha `e`.
inline juce::PixelARGB scaledPixel (juce::PixelARGB colour, juce::uint32 e) noexcept
{
    const juce::uint32 rb = ((colour.getEvenBytes() * e) >> 8) & 0x00ff00ffu, ag = ((colour.getOddBytes() * e) >> 8) & 0x00ff00ffu;
    return juce::PixelARGB ((juce::uint8) (ag >> 16), (juce::uint8) (rb >> 16), (juce::uint8) ag, (juce::uint8) rb);
}

#if defined(__SSE2__)
// Four pixels' extra alphas, each spread over its pixel's four lanes: pixels 0 and 1, 2 and 3.
inline void spreadAlphas (__m128i four, __m128i& lo, __m128i& hi) noexcept
{
    const __m128i pairs = _mm_unpacklo_epi16 (four, four);
    lo = _mm_unpacklo_epi32 (pairs, pairs);
    hi = _mm_unpackhi_epi32 (pairs, pairs);
}
inline void spreadAlphas (const std::uint16_t* e, __m128i& lo, __m128i& hi) noexcept
{
    spreadAlphas (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (e)), lo, hi);
}
// PixelARGB::blend (src, e) on two pixels in 16-bit lanes, `src` and `e` a lane each channel.
inline __m128i blendLanes (__m128i dst, __m128i src, __m128i e) noexcept
{
    const __m128i s = _mm_srli_epi16 (_mm_mullo_epi16 (src, e), 8);
    const __m128i keep = _mm_sub_epi16 (_mm_set1_epi16 (256), _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (s, 0xff), 0xff));
    return _mm_min_epi16 (_mm_add_epi16 (s, _mm_srli_epi16 (_mm_mullo_epi16 (dst, keep), 8)), _mm_set1_epi16 (255));
}
#endif

// Over `count` pixels of a row: each blended with `shadow` at its shadow alpha, then (where
// `body` is given) with `wash` at its codes' colour alpha when `washed`, then with its body pixel
// at the body alpha: PixelARGB::blend (colour, alpha) each, one after the other. `body(i)` is the
// i-th pixel's body pixel, read only where its alpha is not zero; `bodyRun(i)` the four from the
// i-th on when they lie side by side in the body's image, else null.
template <typename Body, typename BodyRun>
void blendUnderlaidRow (juce::PixelARGB* d, int count, juce::PixelARGB shadow, const std::uint16_t* shadowAlpha, const std::uint16_t* bodyAlpha,
                        const std::uint16_t* codes, bool washed, juce::PixelARGB wash, Body&& body, BodyRun&& bodyRun) noexcept
{
    int i = 0;
    const auto one = [&] (int k) {
        if (shadowAlpha[k] != 0)
            d[k].blend (shadow, shadowAlpha[k]);
        if (bodyAlpha == nullptr || bodyAlpha[k] == 0)
            return;
        if (washed)
            d[k].blend (wash, colourAlpha (codes[k]));
        d[k].blend (body (k), bodyAlpha[k]);
    };
#if defined(__SSE2__)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i shadow16 = _mm_unpacklo_epi8 (_mm_set1_epi32 ((int) shadow.getNativeARGB()), zero);
        const __m128i wash16 = _mm_unpacklo_epi8 (_mm_set1_epi32 ((int) wash.getNativeARGB()), zero);
        const __m128i alphaBytes = _mm_set1_epi32 ((int) 0xff000000u);
        for (; i + 4 <= count; i += 4)
        {
            std::uint64_t shadowFour, bodyFour = 0;
            std::memcpy (&shadowFour, shadowAlpha + i, sizeof shadowFour);
            if (bodyAlpha != nullptr)
                std::memcpy (&bodyFour, bodyAlpha + i, sizeof bodyFour);
            if ((shadowFour | bodyFour) == 0)
                continue;
            const juce::PixelARGB* src = bodyFour != 0 ? bodyRun (i) : nullptr;
            if (bodyFour != 0 && src == nullptr)
            {
                for (int k = i; k < i + 4; ++k)
                    one (k);
                continue;
            }
            if (src != nullptr && bodyFour == 0x0100010001000100ull)
            {
                // Four opaque body pixels laid whole: each replaces whatever was under it.
                const __m128i body4 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src));
                if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (_mm_and_si128 (body4, alphaBytes), alphaBytes)) == 0xffff)
                {
                    _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + i), body4);
                    continue;
                }
            }
            const __m128i dst = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (d + i));
            __m128i lo = _mm_unpacklo_epi8 (dst, zero), hi = _mm_unpackhi_epi8 (dst, zero);
            __m128i eLo, eHi;
            if (shadowFour != 0)
            {
                spreadAlphas (shadowAlpha + i, eLo, eHi);
                lo = blendLanes (lo, shadow16, eLo);
                hi = blendLanes (hi, shadow16, eHi);
            }
            if (src != nullptr)
            {
                if (washed)
                {
                    // A run's level l is laid at l + 1 by a fill of one colour.
                    const __m128i c4 = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (codes + i));
                    const __m128i level = _mm_and_si128 (c4, _mm_set1_epi16 (0xff));
                    const __m128i run = _mm_and_si128 (_mm_srli_epi16 (c4, 8), _mm_set1_epi16 (1));
                    spreadAlphas (_mm_add_epi16 (level, run), eLo, eHi);
                    lo = blendLanes (lo, wash16, eLo);
                    hi = blendLanes (hi, wash16, eHi);
                }
                const __m128i body4 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src));
                spreadAlphas (bodyAlpha + i, eLo, eHi);
                lo = blendLanes (lo, _mm_unpacklo_epi8 (body4, zero), eLo);
                hi = blendLanes (hi, _mm_unpackhi_epi8 (body4, zero), eHi);
            }
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + i), _mm_packus_epi16 (lo, hi));
        }
    }
#endif
    for (; i < count; ++i)
        one (i);
}

// A row of the shadow alone.
void blendShadowRow (juce::PixelARGB* d, int count, juce::PixelARGB shadow, const std::uint16_t* shadowAlpha) noexcept
{
    const auto none = [] (int) { return juce::PixelARGB(); };
    const auto noRun = [] (int) -> const juce::PixelARGB* { return nullptr; };
    blendUnderlaidRow (d, count, shadow, shadowAlpha, nullptr, nullptr, false, {}, none, noRun);
}

// The pixels from..to widened, within left..right, to whole groups of four where there is room.
void widenToFours (int& from, int& to, int left, int right) noexcept
{
    int missing = (4 - (to - from) % 4) % 4;
    const int after = std::min (missing, right - to);
    to += after;
    missing -= after;
    from -= std::min (missing, from - left);
}
} // namespace

void fillShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float offset)
{
    auto* s = StateAccess::of (g);
    ShadowStep step;
    const auto transform = s != nullptr ? s->transform.getTransform() : juce::AffineTransform();
    if (s == nullptr || !shadowStepOf (transform, offset, step))
    {
        g.setColour (colour);
        g.fillPath (path, juce::AffineTransform::translation (offset, offset));
        return;
    }
    if (s->clip == nullptr || colour.isTransparent())
        return;
    const auto box = shadowedBox (path.getBoundsTransformed (transform).getSmallestIntegerContainer(), s->clip->getClipBounds(), step);
    if (box.isEmpty())
        return;
    auto& grid = gridForThisThread();
    buildGrid (grid, shadowSourceArea (box, step), path, transform);
    auto& shadow = shadowRowForThisThread();
    const auto pixel = colour.getPixelARGB();
    const int left = box.getX() - grid.area.getX(), right = box.getRight() - grid.area.getX();
    const auto* rects = dynamic_cast<const Regions::RectangleListRegion*> (s->clip.get());
    if (canvasEnabled.load (std::memory_order_relaxed) && s->image.isValid() && s->image.getFormat() == juce::Image::ARGB && rects != nullptr
        && rects->clip.getNumRectangles() == 1)
    {
        const juce::Image::BitmapData dest (s->image, juce::Image::BitmapData::readWrite);
        if (dest.pixelStride == 4)
        {
            for (int y = box.getY(); y < box.getBottom(); ++y)
            {
                const int r = y - grid.area.getY();
                int from, to;
                ShadowRow::span (grid, step, r, from, to);
                from = std::max (from, left);
                to = std::min (to, right);
                if (from >= to)
                    continue;
                widenToFours (from, to, left, right);
                shadow.makeOver (grid, step, r, from, to);
                blendShadowRow (pixelAt (dest, grid.area.getX() + from, y), to - from, pixel, shadow.alpha.data());
            }
            grid.finish();
            return;
        }
    }
    // Through the framework: the shadow as a mask image laid on whole device pixels.
    juce::Image mask (juce::Image::ARGB, box.getWidth(), box.getHeight(), true, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData out (mask, juce::Image::BitmapData::writeOnly);
        for (int y = box.getY(); y < box.getBottom(); ++y)
        {
            const int r = y - grid.area.getY();
            shadow.make (grid, step, r);
            for (int x = std::max (shadow.from, left); x < std::min (shadow.to, right); ++x)
                *pixelAt (out, x - left, y - box.getY()) = scaledPixel (pixel, shadow.alpha[(size_t) (x - shadow.from)]);
        }
    }
    grid.finish();
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    // Whole device pixels: a rounding error of the inverse transform must not resample it.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (mask, juce::AffineTransform::translation ((float) box.getX(), (float) box.getY()).followedBy (transform.inverted()));
}

bool fillPathWithImageOverShadow (juce::Graphics& g, const juce::Path& path, const juce::Image& image, const juce::AffineTransform& placement,
                                  juce::Colour shadowColour, float offset, juce::Colour wash)
{
    auto* s = reachableState (g, image);
    if (s == nullptr)
        return false;
    if (s->clip == nullptr)
        return true;
    const auto* rects = dynamic_cast<const Regions::RectangleListRegion*> (s->clip.get());
    if (rects == nullptr || rects->clip.getNumRectangles() != 1)
        return false;
    const auto transform = s->transform.getTransform();
    ShadowStep step;
    juce::Point<int> at;
    if (!shadowStepOf (transform, offset, step) || !wholePixelPlacement (*s, placement, at))
        return false;
    const juce::Image::BitmapData dest (s->image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
    if (dest.pixelStride != 4 || src.pixelStride != 4)
        return false;

    const auto clip = s->clip->getClipBounds();
    const auto box = shadowedBox (path.getBoundsTransformed (transform).getSmallestIntegerContainer(), clip, step);
    if (box.isEmpty())
        return true;
    // The coverage from the shadow's reach up and left to the clip's right edge, where the body's
    // own is pinned as a fill under the clip pins it.
    auto& grid = gridForThisThread();
    const bool washed = !wash.isTransparent();
    buildGrid (grid, shadowSourceArea (box, step).withRight (clip.getRight()), path, transform, washed, clip.getX());
    auto& shadow = shadowRowForThisThread();
    const auto shadowPixel = shadowColour.getPixelARGB(), washPixel = wash.getPixelARGB();
    const int left = box.getX() - grid.area.getX(), right = box.getRight() - grid.area.getX();
    // The clip's first column, where a fill under the clip starts a run that comes in from beyond
    // it as a single pixel of the run's level.
    const int clipLeft = clip.getX() - grid.area.getX();
    const int ax = grid.area.getX();
    TiledImageBlend body (dest, src, at);
    for (int y = box.getY(); y < box.getBottom(); ++y)
    {
        const int r = y - grid.area.getY();
        int from, to;
        ShadowRow::span (grid, step, r, from, to);
        if (grid.covers (r))
        {
            from = std::min (from, grid.from[(size_t) r]);
            to = std::max (to, grid.to[(size_t) r]);
        }
        from = std::max (from, left);
        to = std::min (to, right);
        if (from >= to)
            continue;
        widenToFours (from, to, left, right);
        shadow.makeOver (grid, step, r, from, to);
        auto* d = pixelAt (dest, ax + from, y);
        const auto* codes = washed ? grid.codeRow (r) + from : nullptr;
        const auto* alpha = grid.alphaRow (r) + from;
        body.setEdgeTableYPos (y);
        const int firstColumn = ax + from - at.x;
        const auto bodyAt = [&] (int i) -> const juce::PixelARGB& { return body.source (ax + from + i); };
        const auto bodyRun = [&] (int i) -> const juce::PixelARGB* {
            const int c = firstColumn + i;
            return c >= 0 && c + 4 <= src.width ? body.sourceLine + c : nullptr;
        };
        int i = 0;
        if (from == clipLeft && grid.columnCodes[(size_t) r] != 0)
        {
            // The one pixel the clip pins: a run's code read as a single pixel's.
            const std::uint16_t kept = grid.columnCodes[(size_t) r];
            const std::uint16_t c = kept == CoverageGrid::full ? CoverageGrid::full : (std::uint16_t) (kept & 0xff);
            const std::uint16_t a = c == CoverageGrid::full ? 256 : c;
            blendUnderlaidRow (d, 1, shadowPixel, shadow.alpha.data(), &a, &c, washed, washPixel, bodyAt, bodyRun);
            i = 1;
        }
        blendUnderlaidRow (d + i, to - from - i, shadowPixel, shadow.alpha.data() + i, alpha + i, washed ? codes + i : nullptr, washed, washPixel,
                           [&] (int k) -> const juce::PixelARGB& { return bodyAt (k + i); },
                           [&] (int k) { return bodyRun (k + i); });
    }
    grid.finish();
    return true;
}

} // namespace quillotone::softwarecanvas
