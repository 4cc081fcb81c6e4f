#include "pianoroll/paint/LayerBlend.h"

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace quillotone
{
namespace
{
#if defined(__SSE2__)
// Four premultiplied pixels at a time onto four-byte ones: each channel becomes
// min (255, source + (under x (256 - source alpha)) >> 8), the renderer's own blend, in 16-bit
// lanes (no product exceeds 255 x 256); a clear pixel leaves the one under it and an opaque one
// replaces it, as below. A run of clear pixels is skipped whole.
void blendRowsArgb (juce::Image::BitmapData& dst, const juce::Image::BitmapData& src)
{
    static_assert (juce::PixelARGB::indexA == 3, "alpha is expected in the top byte of each pixel");
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16 (256);
    const auto spread = [] (__m128i pixels16) { return _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (pixels16, 0xff), 0xff); };
    for (int y = 0; y < dst.height; ++y)
    {
        auto* d = reinterpret_cast<juce::PixelARGB*> (dst.getLinePointer (y));
        const auto* s = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (y));
        int x = 0;
        for (; x + 4 <= dst.width; x += 4)
        {
            const __m128i in = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s + x));
            if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (in, zero)) == 0xffff)
                continue;
            const __m128i under = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (d + x));
            const __m128i inLo = _mm_unpacklo_epi8 (in, zero), inHi = _mm_unpackhi_epi8 (in, zero);
            const __m128i underLo = _mm_unpacklo_epi8 (under, zero), underHi = _mm_unpackhi_epi8 (under, zero);
            const __m128i keepLo = _mm_sub_epi16 (full, spread (inLo)), keepHi = _mm_sub_epi16 (full, spread (inHi));
            const __m128i outLo = _mm_add_epi16 (inLo, _mm_srli_epi16 (_mm_mullo_epi16 (underLo, keepLo), 8));
            const __m128i outHi = _mm_add_epi16 (inHi, _mm_srli_epi16 (_mm_mullo_epi16 (underHi, keepHi), 8));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + x), _mm_packus_epi16 (outLo, outHi));
        }
        for (; x < dst.width; ++x)
        {
            const auto p = s[x];
            if (p.getNativeARGB() == 0)
                continue;
            if (p.getAlpha() == 0xff)
                d[x].set (p);
            else
                d[x].blend (p);
        }
    }
}
#endif

template <typename Dest>
void blendRows (juce::Image::BitmapData& dst, const juce::Image::BitmapData& src)
{
    for (int y = 0; y < dst.height; ++y)
    {
        auto* d = reinterpret_cast<Dest*> (dst.getLinePointer (y));
        const auto* s = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (y));
        for (int x = 0; x < dst.width; ++x)
        {
            const auto p = s[x];
            if (p.getNativeARGB() == 0)
                continue; // the framework's blend leaves the pixel under a clear one as it is
            if (p.getAlpha() == 0xff)
                d[x].set (p); // ... and puts an opaque one in place
            else
                d[x].blend (p);
        }
    }
}
} // namespace

void blendLayerOver (juce::Image& under, const juce::Image& layer, juce::Rectangle<int> area)
{
    area = area.getIntersection (under.getBounds()).getIntersection (layer.getBounds());
    if (area.isEmpty())
        return;
    const auto format = under.getFormat();
    const auto drawnByTheFramework = [&] {
        juce::Graphics g (under);
        g.reduceClipRegion (area);
        g.drawImageAt (layer, 0, 0);
    };
    if (layer.getFormat() != juce::Image::ARGB || (format != juce::Image::RGB && format != juce::Image::ARGB))
        return drawnByTheFramework();
    juce::Image::BitmapData dst (under, area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (layer, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    if (format == juce::Image::RGB && dst.pixelStride == (int) sizeof (juce::PixelRGB))
        blendRows<juce::PixelRGB> (dst, src);
    else if (format == juce::Image::ARGB && dst.pixelStride == (int) sizeof (juce::PixelARGB) && src.pixelStride == (int) sizeof (juce::PixelARGB))
    {
#if defined(__SSE2__)
        blendRowsArgb (dst, src);
#else
        blendRows<juce::PixelARGB> (dst, src);
#endif
    }
    else
        drawnByTheFramework();
}

} // namespace quillotone
