#include "ui/DirectPixels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
 #include <tmmintrin.h>
 #include <immintrin.h>
 #define QUILLOTONE_PIXELS_SSE 1
#endif

namespace quillotone::pixels
{
    namespace
    {
        using State = juce::RenderingHelpers::SoftwareRendererSavedState;
        using Regions = juce::RenderingHelpers::ClipRegions<State>;
        using juce::uint8;
        using juce::uint32;

        // The renderer keeps its state stack protected. A pointer to that member, named through
        // a class derived from the renderer, is the language's own way to read it from outside.
        struct RendererState : juce::LowLevelGraphicsSoftwareRenderer
        {
            static State* of (juce::LowLevelGraphicsSoftwareRenderer& r)
            {
                auto member = &RendererState::stack;
                return (r.*member).operator->();
            }
        };

        // What a direct write needs of the context: its image, the device offset and the clip.
        struct Target
        {
            juce::Image image;
            juce::Point<int> offset;
            const juce::RectangleList<int>* clip = nullptr; // null: nothing may be drawn
        };

        // fullOpacity: the context's fill must be opaque, as a picture is drawn at its opacity.
        bool findTarget (juce::Graphics& g, Target& out, bool fullOpacity)
        {
            auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
            if (renderer == nullptr)
                return false;
            auto* s = RendererState::of (*renderer);
            if (s == nullptr || !s->transform.isOnlyTranslated)
                return false;
            if (fullOpacity && (!s->fillType.isColour() || s->fillType.colour.getAlpha() != 255))
                return false;
            const auto format = s->image.getFormat();
            if (!s->image.isValid() || (format != juce::Image::ARGB && format != juce::Image::RGB))
                return false;
            const juce::Image::BitmapData probe (s->image, 0, 0, 1, 1, juce::Image::BitmapData::readOnly);
            if (probe.pixelStride != (format == juce::Image::ARGB ? 4 : 3) && !(format == juce::Image::RGB && probe.pixelStride == 4))
                return false;
            out.image = s->image;
            out.offset = s->transform.offset;
            out.clip = nullptr;
            if (s->clip == nullptr)
                return true;
            auto* rects = dynamic_cast<Regions::RectangleListRegion*> (s->clip.get());
            if (rects == nullptr)
                return false; // a path or picture clip: the framework masks its own edges
            out.clip = &rects->clip;
            return true;
        }

        //==========================================================================================
        // The framework's blend of a premultiplied source over a destination channel, with its
        // clamp at 255 (PixelARGB::blend / PixelRGB::blend): min (255, s + (d × (256 − a)) >> 8).
        // Pixels in memory: ARGB is B, G, R, A; RGB is B, G, R (and a pad byte in a 4-byte RGB).
        inline uint8 over (uint32 src, uint32 dst, uint32 inverse) noexcept
        {
            return (uint8) std::min<uint32> (255u, src + ((dst * inverse) >> 8));
        }

        template <int destStride, bool destAlpha>
        inline void blendPixel (uint8* d, const uint8* s) noexcept
        {
            const uint32 inverse = 256u - s[3];
            d[0] = over (s[0], d[0], inverse);
            d[1] = over (s[1], d[1], inverse);
            d[2] = over (s[2], d[2], inverse);
            if constexpr (destAlpha)
                d[3] = over (s[3], d[3], inverse);
        }

#if QUILLOTONE_PIXELS_SSE
        // Sixteen destination bytes times their multipliers (eight 16-bit lanes a half), shifted
        // down and added to the source bytes with the clamp at 255: the blend above, exactly
        // (the products stay below 65536, the shifted ones below 256).
        inline __m128i blend16 (__m128i d, __m128i s, __m128i mulLow, __m128i mulHigh) noexcept
        {
            const __m128i zero = _mm_setzero_si128();
            const __m128i lo = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (d, zero), mulLow), 8);
            const __m128i hi = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (d, zero), mulHigh), 8);
            return _mm_adds_epu8 (_mm_packus_epi16 (lo, hi), s);
        }

        // The multipliers 256 − a of four premultiplied ARGB pixels, each spread over its lanes.
        inline void inverseAlphas (__m128i s, __m128i& low, __m128i& high) noexcept
        {
            const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16 (256);
            const __m128i sl = _mm_unpacklo_epi8 (s, zero), sh = _mm_unpackhi_epi8 (s, zero);
            low = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sl, 0xFF), 0xFF));
            high = _mm_sub_epi16 (full, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sh, 0xFF), 0xFF));
        }

        // Four ARGB source pixels over four 4-byte destination pixels; an RGB target keeps its
        // pad bytes (multiplier 256, nothing added).
        template <bool destAlpha>
        inline __m128i blendFour (__m128i d, __m128i s) noexcept
        {
            __m128i low, high;
            inverseAlphas (s, low, high);
            if constexpr (!destAlpha)
            {
                const __m128i padLanes = _mm_set_epi16 (-1, 0, 0, 0, -1, 0, 0, 0);
                const __m128i pad = _mm_set_epi16 (256, 0, 0, 0, 256, 0, 0, 0);
                low = _mm_or_si128 (_mm_andnot_si128 (padLanes, low), pad);
                high = _mm_or_si128 (_mm_andnot_si128 (padLanes, high), pad);
                s = _mm_and_si128 (s, _mm_set1_epi32 (0x00FFFFFF));
            }
            return blend16 (d, s, low, high);
        }

        // A 3-byte target: four pixels spread to four bytes each and back (SSSE3's byte shuffle).
        __attribute__ ((target ("ssse3"))) void blendRowInto3ByteSsse3 (uint8* d, const uint8* s, int width) noexcept
        {
            const __m128i spread = _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
            const __m128i gather = _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
            const __m128i tail = _mm_setr_epi8 (0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1);
            int i = 0;
            // Sixteen bytes are read and written for twelve: the last four go back as they were,
            // and the row always holds them.
            for (; i + 6 <= width; i += 4, d += 12, s += 16)
            {
                const __m128i old = _mm_loadu_si128 ((const __m128i*) d);
                const __m128i mixed = blendFour<false> (_mm_shuffle_epi8 (old, spread), _mm_loadu_si128 ((const __m128i*) s));
                _mm_storeu_si128 ((__m128i*) d, _mm_or_si128 (_mm_shuffle_epi8 (mixed, gather), _mm_and_si128 (old, tail)));
            }
            for (; i < width; ++i, d += 3, s += 4)
                blendPixel<3, false> (d, s);
        }

        bool wideAllowed = true; // see useWideRegisters

        bool hasSsse3() noexcept
        {
            static const bool has = __builtin_cpu_supports ("ssse3");
            return has && wideAllowed;
        }
#endif

#if QUILLOTONE_PIXELS_SSE
        // Thirty-two bytes at a time. The wide unpacking works within each 128-bit half, so the
        // bytes' quarters are reordered before it and back after the packing, which keeps every
        // byte with its own multiplier in the table's plain order.
        __attribute__ ((target ("avx2"))) int tableRowAvx2 (uint8* d, const juce::uint16* m, const uint8* a, int bytes) noexcept
        {
            const __m256i zero = _mm256_setzero_si256();
            int i = 0;
            for (; i + 32 <= bytes; i += 32)
            {
                const __m256i dv = _mm256_permute4x64_epi64 (_mm256_loadu_si256 ((const __m256i*) (d + i)), 0xD8);
                const __m256i lo = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (dv, zero), _mm256_loadu_si256 ((const __m256i*) (m + i))), 8);
                const __m256i hi = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (dv, zero), _mm256_loadu_si256 ((const __m256i*) (m + i + 16))), 8);
                const __m256i mixed = _mm256_permute4x64_epi64 (_mm256_packus_epi16 (lo, hi), 0xD8);
                _mm256_storeu_si256 ((__m256i*) (d + i), _mm256_adds_epu8 (mixed, _mm256_loadu_si256 ((const __m256i*) (a + i))));
            }
            return i;
        }

        bool hasAvx2() noexcept
        {
            static const bool has = __builtin_cpu_supports ("avx2");
            return has && wideAllowed;
        }
#endif

        // One row through a picture's table: byte k becomes min (255, add[k] + (d × multiply[k]) >> 8).
        void tableRow (uint8* d, const juce::uint16* m, const uint8* a, int bytes) noexcept
        {
            int i = 0;
#if QUILLOTONE_PIXELS_SSE
            if (hasAvx2())
                i = tableRowAvx2 (d, m, a, bytes);
            for (; i + 16 <= bytes; i += 16)
                _mm_storeu_si128 ((__m128i*) (d + i), blend16 (_mm_loadu_si128 ((const __m128i*) (d + i)), _mm_loadu_si128 ((const __m128i*) (a + i)),
                                                            _mm_loadu_si128 ((const __m128i*) (m + i)), _mm_loadu_si128 ((const __m128i*) (m + i + 8))));
#endif
            for (; i < bytes; ++i)
                d[i] = over (a[i], d[i], m[i]);
        }

        template <int destStride, bool destAlpha>
        void blendRow (uint8* d, const uint8* s, int width) noexcept
        {
            int i = 0;
#if QUILLOTONE_PIXELS_SSE
            if constexpr (destStride == 4)
                for (; i + 4 <= width; i += 4, d += 16, s += 16)
                    _mm_storeu_si128 ((__m128i*) d, blendFour<destAlpha> (_mm_loadu_si128 ((const __m128i*) d), _mm_loadu_si128 ((const __m128i*) s)));
            else if (hasSsse3())
                return blendRowInto3ByteSsse3 (d, s, width);
#endif
            for (; i < width; ++i, d += destStride, s += 4)
                blendPixel<destStride, destAlpha> (d, s);
        }

        // One premultiplied colour over a row: the multiplier is the same for every byte, so the
        // colour's bytes repeat in a pattern of the pixel's size.
        void fillRow (uint8* d, int stride, bool destAlpha, const uint8 (&c)[4], int width) noexcept
        {
            const uint32 inverse = 256u - c[3];
            int i = 0;
#if QUILLOTONE_PIXELS_SSE
            if (stride == 4)
            {
                const auto pad = (short) (destAlpha ? inverse : 256);
                const short m = (short) inverse;
                const __m128i mul = _mm_setr_epi16 (m, m, m, pad, m, m, m, pad);
                const __m128i src = _mm_set1_epi32 ((int) (c[0] | (c[1] << 8) | (c[2] << 16) | (destAlpha ? (uint32) c[3] << 24 : 0u)));
                for (; i + 4 <= width; i += 4, d += 16)
                    _mm_storeu_si128 ((__m128i*) d, blend16 (_mm_loadu_si128 ((const __m128i*) d), src, mul, mul));
            }
            else
            {
                // Forty-eight bytes are sixteen pixels: three registers, each starting the
                // colour's pattern one byte further on.
                uint8 pattern[48 + 2];
                for (int b = 0; b < 50; ++b)
                    pattern[b] = c[b % 3];
                const __m128i mul = _mm_set1_epi16 ((short) inverse);
                const __m128i p0 = _mm_loadu_si128 ((const __m128i*) pattern);
                const __m128i p1 = _mm_loadu_si128 ((const __m128i*) (pattern + 16));
                const __m128i p2 = _mm_loadu_si128 ((const __m128i*) (pattern + 32));
                for (; i + 16 <= width; i += 16, d += 48)
                {
                    _mm_storeu_si128 ((__m128i*) d, blend16 (_mm_loadu_si128 ((const __m128i*) d), p0, mul, mul));
                    _mm_storeu_si128 ((__m128i*) (d + 16), blend16 (_mm_loadu_si128 ((const __m128i*) (d + 16)), p1, mul, mul));
                    _mm_storeu_si128 ((__m128i*) (d + 32), blend16 (_mm_loadu_si128 ((const __m128i*) (d + 32)), p2, mul, mul));
                }
            }
#endif
            for (; i < width; ++i, d += stride)
            {
                d[0] = over (c[0], d[0], inverse);
                d[1] = over (c[1], d[1], inverse);
                d[2] = over (c[2], d[2], inverse);
                if (destAlpha)
                    d[3] = over (c[3], d[3], inverse);
            }
        }

        void bytesOf (juce::PixelARGB p, uint8 (&c)[4]) noexcept
        {
            c[0] = p.getBlue();
            c[1] = p.getGreen();
            c[2] = p.getRed();
            c[3] = p.getAlpha();
        }

        // An opaque picture into an ARGB target: its colour with full alpha (PixelARGB::set).
        void opaqueRowIntoArgb (uint8* d, const uint8* s, int srcStride, int width) noexcept
        {
            for (int i = 0; i < width; ++i, d += 4, s += srcStride)
            {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 255;
            }
        }

        // An opaque picture into an RGB target (a 4-byte one keeps its pad bytes).
        void opaqueRowIntoRgb (uint8* d, int destStride, const uint8* s, int srcStride, int width) noexcept
        {
            if (destStride == srcStride && destStride == 3)
            {
                std::memcpy (d, s, (size_t) (width * 3));
                return;
            }
            for (int i = 0; i < width; ++i, d += destStride, s += srcStride)
            {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }

        // Each rectangle of the clip that meets the area (in device pixels), cut to the image.
        template <typename Fn>
        void forEachPiece (const Target& t, juce::Rectangle<int> area, Fn&& fn)
        {
            area = area.getIntersection (t.image.getBounds());
            if (area.isEmpty() || t.clip == nullptr)
                return;
            juce::Image::BitmapData dest (t.image, juce::Image::BitmapData::readWrite);
            for (const auto& r : *t.clip)
            {
                const auto piece = r.getIntersection (area);
                if (!piece.isEmpty())
                    fn (dest, piece);
            }
        }

        // The framework's solid-colour filler for an edge table (EdgeTableFillers::SolidColour,
        // blending), with its runs blended by the row loop above. Single pixels and the colour
        // scaled for a run go through the framework's own pixel classes, so every rounding is
        // theirs.
        template <class PixelType>
        struct EdgeFiller
        {
            const juce::Image::BitmapData& data;
            juce::PixelARGB colour;
            bool destAlpha;
            uint8* line = nullptr;

            void setEdgeTableYPos (int y) noexcept { line = data.getLinePointer (y); }
            PixelType* pixel (int x) const noexcept { return (PixelType*) (line + x * data.pixelStride); }
            void run (int x, int width, juce::PixelARGB p) const noexcept
            {
                if (p.getAlpha() >= 0xff)
                {
                    for (int i = 0; i < width; ++i)
                        pixel (x + i)->set (p);
                    return;
                }
                uint8 c[4];
                bytesOf (p, c);
                fillRow (line + x * data.pixelStride, data.pixelStride, destAlpha, c, width);
            }
            void handleEdgeTablePixel (int x, int alpha) const noexcept { pixel (x)->blend (colour, (uint32) alpha); }
            void handleEdgeTablePixelFull (int x) const noexcept { pixel (x)->blend (colour); }
            void handleEdgeTableLine (int x, int width, int alpha) const noexcept
            {
                auto p = colour;
                p.multiplyAlpha (alpha);
                run (x, width, p);
            }
            void handleEdgeTableLineFull (int x, int width) const noexcept { run (x, width, colour); }
        };
    } // namespace

    void useWideRegisters (bool allowed)
    {
#if QUILLOTONE_PIXELS_SSE
        wideAllowed = allowed;
#else
        juce::ignoreUnused (allowed);
#endif
    }

    bool writesDirectly (juce::Graphics& g)
    {
        Target t;
        return findTarget (g, t, true);
    }

    juce::Image::PixelFormat directTargetFormat (juce::Graphics& g)
    {
        Target t;
        return findTarget (g, t, true) ? t.image.getFormat() : juce::Image::UnknownFormat;
    }

    namespace
    {
        void drawPicture (juce::Graphics& g, const juce::Image& picture, int x, int y, bool opaque)
        {
            Target t;
            const auto format = picture.getFormat();
            if (!picture.isValid() || (format != juce::Image::ARGB && format != juce::Image::RGB) || !findTarget (g, t, true))
            {
                g.drawImageAt (picture, x, y);
                return;
            }
            const auto at = juce::Point<int> (x, y) + t.offset;
            const juce::Image::BitmapData src (picture, juce::Image::BitmapData::readOnly);
            if (src.pixelStride != (format == juce::Image::ARGB ? 4 : 3))
            {
                g.drawImageAt (picture, x, y);
                return;
            }
            const bool destArgb = t.image.getFormat() == juce::Image::ARGB;
            forEachPiece (t, picture.getBounds() + at, [&] (juce::Image::BitmapData& dest, juce::Rectangle<int> piece) {
                const int w = piece.getWidth();
                for (int row = piece.getY(); row < piece.getBottom(); ++row)
                {
                    auto* d = dest.getPixelPointer (piece.getX(), row);
                    const auto* s = src.getPixelPointer (piece.getX() - at.x, row - at.y);
                    if (format == juce::Image::ARGB)
                    {
                        // A fully opaque source replaces what it covers: (d × 1) >> 8 is 0.
                        if (opaque && destArgb)
                            std::memcpy (d, s, (size_t) w * 4);
                        else if (destArgb)
                            blendRow<4, true> (d, s, w);
                        else if (dest.pixelStride == 3)
                            blendRow<3, false> (d, s, w);
                        else
                            blendRow<4, false> (d, s, w);
                    }
                    else if (destArgb)
                        opaqueRowIntoArgb (d, s, src.pixelStride, w);
                    else
                        opaqueRowIntoRgb (d, dest.pixelStride, s, src.pixelStride, w);
                }
            });
        }
    } // namespace

    void drawImageAt (juce::Graphics& g, const juce::Image& picture, int x, int y)
    {
        drawPicture (g, picture, x, y, false);
    }

    void drawOpaqueImageAt (juce::Graphics& g, const juce::Image& picture, int x, int y)
    {
        drawPicture (g, picture, x, y, true);
    }

    void drawImageAt (juce::Graphics& g, const juce::Image& picture, int x, int y, BlendTable& table)
    {
        Target t;
        if (!picture.isValid() || picture.getFormat() != juce::Image::ARGB || !findTarget (g, t, true))
        {
            g.drawImageAt (picture, x, y);
            return;
        }
        const auto at = juce::Point<int> (x, y) + t.offset;
        const juce::Image::BitmapData probe (t.image, 0, 0, 1, 1, juce::Image::BitmapData::readOnly);
        const int layout = t.image.getFormat() == juce::Image::ARGB ? 4 : probe.pixelStride == 3 ? 3 : 5;
        const int stride = layout == 3 ? 3 : 4;
        const int w = picture.getWidth(), h = picture.getHeight();
        if (table.source != picture.getPixelData() || table.layout != layout)
        {
            const juce::Image::BitmapData src (picture, juce::Image::BitmapData::readOnly);
            if (src.pixelStride != 4)
            {
                g.drawImageAt (picture, x, y);
                return;
            }
            table.kept = picture;
            table.source = picture.getPixelData();
            table.layout = layout;
            table.multiply.assign ((size_t) (w * h * stride), 256);
            table.add.assign ((size_t) (w * h * stride), 0);
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col)
                {
                    const auto* p = src.getPixelPointer (col, row);
                    const auto k = (size_t) ((row * w + col) * stride);
                    for (int c = 0; c < (layout == 4 ? 4 : 3); ++c)
                    {
                        table.multiply[k + (size_t) c] = (juce::uint16) (256 - p[3]);
                        table.add[k + (size_t) c] = p[c];
                    }
                }
        }
        forEachPiece (t, picture.getBounds() + at, [&] (juce::Image::BitmapData& dest, juce::Rectangle<int> piece) {
            for (int row = piece.getY(); row < piece.getBottom(); ++row)
            {
                const auto k = (size_t) (((row - at.y) * w + (piece.getX() - at.x)) * stride);
                tableRow (dest.getPixelPointer (piece.getX(), row), table.multiply.data() + k, table.add.data() + k, piece.getWidth() * stride);
            }
        });
    }

    void fillRect (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour)
    {
        g.setColour (colour);
        Target t;
        if (colour.isOpaque() || !findTarget (g, t, false))
        {
            // An opaque colour is a plain row fill the framework already does fast.
            g.fillRect (area);
            return;
        }
        if (colour.isTransparent())
            return;
        uint8 c[4];
        bytesOf (colour.getPixelARGB(), c);
        const bool destArgb = t.image.getFormat() == juce::Image::ARGB;
        forEachPiece (t, area + t.offset, [&] (juce::Image::BitmapData& dest, juce::Rectangle<int> piece) {
            for (int row = piece.getY(); row < piece.getBottom(); ++row)
                fillRow (dest.getPixelPointer (piece.getX(), row), dest.pixelStride, destArgb, c, piece.getWidth());
        });
    }

    void fillPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour)
    {
        g.setColour (colour);
        Target t;
        if (colour.isOpaque() || !findTarget (g, t, false))
        {
            g.fillPath (path);
            return;
        }
        if (t.clip == nullptr || path.isEmpty() || colour.isTransparent())
            return;
        // As the renderer fills a path: an edge table over the clip's bounds, cut to the clip's
        // rectangles, then its runs.
        const auto transform = juce::AffineTransform::translation (t.offset);
        const auto clipBounds = t.clip->getBounds();
        if (!path.getBoundsTransformed (transform).getSmallestIntegerContainer().intersects (clipBounds))
            return;
        juce::EdgeTable table (clipBounds, path, transform);
        juce::RectangleList<int> outside (table.getMaximumBounds());
        if (outside.subtract (*t.clip))
            for (const auto& r : outside)
                table.excludeRectangle (r);
        if (table.isEmpty())
            return;
        juce::Image::BitmapData dest (t.image, juce::Image::BitmapData::readWrite);
        if (t.image.getFormat() == juce::Image::ARGB)
        {
            EdgeFiller<juce::PixelARGB> filler {dest, colour.getPixelARGB(), true};
            table.iterate (filler);
        }
        else
        {
            EdgeFiller<juce::PixelRGB> filler {dest, colour.getPixelARGB(), false};
            table.iterate (filler);
        }
    }

    void fillRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> box, float corner, juce::Colour colour)
    {
        juce::Path p;
        p.addRoundedRectangle (box, corner);
        fillPath (g, p, colour);
    }
} // namespace quillotone::pixels
