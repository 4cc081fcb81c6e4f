#include "pianoroll/paint/MarkerSprites.h"

#include "pianoroll/paint/PaintPool.h"
#include "pianoroll/paint/SoftwareCanvas.h"

#include <juce_events/juce_events.h>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quillotone
{
namespace
{
std::atomic<bool> spritesEnabled { true };

// Whole device pixel and quarter: 12.3 -> (12, 1), 12.9 -> (13, 0).
std::pair<int, int> quarterSplit (float v) noexcept
{
    const float whole = std::floor (v);
    const float quarters = (v - whole) * 4.0f;
    // lround of a number from 0 to 4, without the library call: in double, adding a half and
    // rounding down is exact.
    int quarter = quarters >= 0.0f && quarters <= 4.0f ? (int) std::floor ((double) quarters + 0.5) : (int) std::lround (quarters);
    int pixel = (int) whole;
    if (quarter >= 4)
    {
        quarter = 0;
        ++pixel;
    }
    return { pixel, quarter };
}

// A mask pixel's coverage laid onto a sprite pixel as the renderer's solid fill lays it on the
// layer: full coverage blends the colour whole, partial coverage scaled by the level.
inline void blendLevel (juce::PixelARGB& p, juce::PixelARGB colour, juce::uint8 level) noexcept
{
    if (level == 0xff)
        p.blend (colour);
    else if (level != 0)
        p.blend (colour, (juce::uint32) level);
}
} // namespace

void strokeRingMarker (juce::Graphics& g, const RingMarker& m)
{
    g.setColour (m.shadow);
    g.drawEllipse (m.box.translated (m.shadowOffset.x, m.shadowOffset.y), m.stroke);
    g.setColour (m.ring);
    g.drawEllipse (m.box, m.stroke);
}

void MarkerSprites::setEnabled (bool on) noexcept { spritesEnabled = on; }

MarkerSprites* MarkerSprites::forThisThread()
{
    if (!spritesEnabled)
        return nullptr;
    // A paint pool's thread keeps a set of its own: the same images, never shared.
    if (PaintPool::onPoolThread())
    {
        static thread_local MarkerSprites own;
        return &own;
    }
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || !mm->isThisTheMessageThread())
        return nullptr;
    static MarkerSprites sprites;
    return &sprites;
}

void MarkerSprites::clear()
{
    flush();
    masks.clear();
    painted.clear();
    std::fill (std::begin (lastMask), std::end (lastMask), 0);
}

namespace
{
// The ink of either mask at a pixel.
struct Ink
{
    juce::Image::BitmapData ring, shadow;
    Ink (const juce::Image& r, const juce::Image& s)
        : ring (r, juce::Image::BitmapData::readOnly), shadow (s, juce::Image::BitmapData::readOnly)
    {
    }
    bool at (int x, int y) const noexcept
    {
        return ring.getLinePointer (y)[x * ring.pixelStride] != 0 || shadow.getLinePointer (y)[x * shadow.pixelStride] != 0;
    }
};
} // namespace

// Blank rows and columns round the rings cost a blend per pixel per marker: they are cut off.
void MarkerSprites::cropToInk (Mask& m)
{
    const int w = m.ring.getWidth(), h = m.ring.getHeight();
    juce::Rectangle<int> inked;
    {
        const Ink ink (m.ring, m.shadow);
        int left = w, top = h, right = -1, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (ink.at (x, y))
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }
        if (right < left)
            return;
        inked = { left, top, right - left + 1, bottom - top + 1 };
    }
    if (inked == m.ring.getBounds())
        return;
    m.ring = m.ring.getClippedImage (inked).createCopy();
    m.shadow = m.shadow.getClippedImage (inked).createCopy();
    m.padX -= inked.getX();
    m.padY -= inked.getY();
}

// The largest blank rectangle round the rings' centre: a big ring (a high physical scale) is
// blitted as the four pieces around it, so the blank inside is not blended pixel by pixel.
juce::Rectangle<int> MarkerSprites::clearHole (const Mask& m)
{
    const int w = m.ring.getWidth(), h = m.ring.getHeight(), cx = w / 2, cy = h / 2;
    const Ink ink (m.ring, m.shadow);
    if (ink.at (cx, cy))
        return {};
    // Per row, the blank run through the centre column, [left, right).
    std::vector<std::pair<int, int>> runs ((size_t) h, { 0, 0 });
    for (int y = 0; y < h; ++y)
    {
        if (ink.at (cx, y))
            continue;
        int l = cx, r = cx + 1;
        while (l > 0 && !ink.at (l - 1, y))
            --l;
        while (r < w && !ink.at (r, y))
            ++r;
        runs[(size_t) y] = { l, r };
    }
    juce::Rectangle<int> best;
    for (int y0 = cy; y0 >= 0 && runs[(size_t) y0].second > runs[(size_t) y0].first; --y0)
    {
        int l = 0, r = w;
        for (int y = y0; y < h && runs[(size_t) y].second > runs[(size_t) y].first; ++y)
        {
            l = std::max (l, runs[(size_t) y].first);
            r = std::min (r, runs[(size_t) y].second);
            if (y >= cy && (r - l) * (y + 1 - y0) > best.getWidth() * best.getHeight())
                best = { l, y0, r - l, y + 1 - y0 };
        }
    }
    // Four blits instead of one pay off only when the hole is a good part of the sprite.
    return best.getWidth() * best.getHeight() * 4 >= w * h && best.getWidth() * best.getHeight() >= 100 ? best : juce::Rectangle<int>();
}

MarkerSprites::Mask& MarkerSprites::maskFor (const MaskKey& key)
{
    // Markers of one note come in runs of one size and colour, at every quarter-pixel offset: the
    // last mask of the key's offset first.
    int& last = lastMask[(key.quarterX & 3) * 4 + (key.quarterY & 3)];
    if (last < (int) masks.size() && masks[(size_t) last].key == key)
        return masks[(size_t) last];
    for (size_t i = 0; i < masks.size(); ++i)
        if (masks[i].key == key)
        {
            last = (int) i;
            return masks[i];
        }
    if ((int) masks.size() >= maxMasks)
    {
        flush(); // the noted blits read the images that go
        masks.clear(); // a new scale or size everywhere: the old set goes
    }

    Mask m;
    m.key = key;
    const float half = key.stroke * 0.5f;
    m.padX = (int) std::ceil (half + std::max (0.0f, -key.shadowX)) + 1;
    m.padY = (int) std::ceil (half + std::max (0.0f, -key.shadowY)) + 1;
    const int w = m.padX + (int) std::ceil (0.75f + key.width + half + std::max (0.0f, key.shadowX)) + 1;
    const int h = m.padY + (int) std::ceil (0.75f + key.height + half + std::max (0.0f, key.shadowY)) + 1;
    m.ring = juce::Image (juce::Image::SingleChannel, w, h, true);
    m.shadow = juce::Image (juce::Image::SingleChannel, w, h, true);
    const juce::Rectangle<float> box ((float) m.padX + (float) key.quarterX * 0.25f, (float) m.padY + (float) key.quarterY * 0.25f,
                                      key.width, key.height);
    {
        juce::Graphics rg (m.ring);
        rg.setColour (juce::Colours::white);
        rg.drawEllipse (box, key.stroke);
    }
    {
        juce::Graphics sg (m.shadow);
        sg.setColour (juce::Colours::white);
        sg.drawEllipse (box.translated (key.shadowX, key.shadowY), key.stroke);
    }
    cropToInk (m);
    m.hole = clearHole (m);
    masks.reserve ((size_t) maxMasks);
    masks.push_back (std::move (m));
    last = (int) masks.size() - 1;
    return masks.back();
}

const MarkerSprites::Coloured& MarkerSprites::spriteFor (Mask& mask, juce::Colour shadow, juce::Colour ring)
{
    const std::uint32_t shadowArgb = shadow.getARGB(), ringArgb = ring.getARGB();
    for (int i = 0; i < mask.used; ++i)
    {
        const auto& c = mask.colours[i];
        if (c.shadowArgb == shadowArgb && c.ringArgb == ringArgb)
        {
            ++reused;
            return c;
        }
    }
    // A new colour pair: a free place, else the oldest one's (its image is reused, not reallocated).
    int index = mask.used;
    if (mask.used < coloursPerMask)
        ++mask.used;
    else
    {
        index = mask.next;
        mask.next = (mask.next + 1) % coloursPerMask;
    }
    auto& slot = mask.colours[index];
    const int w = mask.ring.getWidth(), h = mask.ring.getHeight();
    if (slot.image.isValid())
        flush(); // noted blits may read the pixels about to be coloured again
    else
    {
        slot.image = juce::Image (juce::Image::ARGB, w, h, false);
        slot.pixels = pixelsOf (slot.image);
        slot.pieces.clear();
        if (!mask.hole.isEmpty())
        {
            // Above, left of, right of and below the hole; views of the one image.
            const auto hole = mask.hole;
            for (const auto& r : { juce::Rectangle<int> (0, 0, w, hole.getY()), juce::Rectangle<int> (0, hole.getY(), hole.getX(), hole.getHeight()),
                                   juce::Rectangle<int> (hole.getRight(), hole.getY(), w - hole.getRight(), hole.getHeight()),
                                   juce::Rectangle<int> (0, hole.getBottom(), w, h - hole.getBottom()) })
                if (!r.isEmpty())
                    slot.pieces.push_back ({ r.getPosition(), slot.image.getClippedImage (r) });
        }
    }
    slot.shadowArgb = shadowArgb;
    slot.ringArgb = ringArgb;
    ++coloured;

    // The shadow ring, then the ring over it, onto nothing: drawn over the layer this is the two
    // strokes one after the other.
    const auto shadowPixel = shadow.getPixelARGB(), ringPixel = ring.getPixelARGB();
    const juce::Image::BitmapData out (slot.image, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData ringBits (mask.ring, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData shadowBits (mask.shadow, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < h; ++y)
    {
        const auto* r = ringBits.getLinePointer (y);
        const auto* s = shadowBits.getLinePointer (y);
        auto* o = out.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            juce::PixelARGB p (0, 0, 0, 0);
            blendLevel (p, shadowPixel, s[x * shadowBits.pixelStride]);
            blendLevel (p, ringPixel, r[x * ringBits.pixelStride]);
            *reinterpret_cast<juce::PixelARGB*> (o + x * out.pixelStride) = p;
        }
    }
    findInk (slot.image, slot.ink);
    return slot;
}

bool MarkerSprites::draw (juce::Graphics& g, const RingMarker& marker, PendingClip* clip)
{
    // The layer paints under a uniform scale (the physical scale, 1 to 4) at whole-pixel offsets: a
    // context whose offset is a fraction of a pixel still gets the marker in place, resampled.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const float deviceW = marker.box.getWidth() * scale, deviceH = marker.box.getHeight() * scale;
    const float reach = marker.stroke * scale + std::max (std::abs (marker.shadowOffset.x), std::abs (marker.shadowOffset.y)) * scale + 4.0f;
    if (!(scale >= 0.25f && scale <= 8.0f) || marker.stroke <= 0.0f || !(deviceW > 0.0f && deviceH > 0.0f)
        || std::max (deviceW, deviceH) + reach > (float) maxSpritePixels)
    {
        flush(); // the caller strokes it over what was noted before
        applyClip (clip);
        return false;
    }

    const auto [px, qx] = quarterSplit (marker.box.getX() * scale);
    const auto [py, qy] = quarterSplit (marker.box.getY() * scale);
    const MaskKey key { scale, deviceW, deviceH, marker.stroke * scale, marker.shadowOffset.x * scale, marker.shadowOffset.y * scale,
                        qx, qy };
    auto& mask = maskFor (key);
    const auto& coloured = spriteFor (mask, marker.shadow, marker.ring);
    const auto& sprite = coloured.image;

    // Back from device pixels to the context's user space, so that the whole transform is a whole
    // pixel translation (the renderer's plain blit). The 1/64 px keeps the translation from
    // rounding down to the pixel before.
    const float inverse = 1.0f / scale;
    const float ox = (float) (px - mask.padX) + 1.0f / 64.0f, oy = (float) (py - mask.padY) + 1.0f / 64.0f;
    g.setColour (juce::Colours::black); // opaque: the sprite carries its own alpha
    const auto place = [&] (const juce::Image& image, juce::Point<int> at) {
        const juce::AffineTransform placement (inverse, 0.0f, (ox + (float) at.x) * inverse, 0.0f, inverse, (oy + (float) at.y) * inverse);
        // The ink where it lies now (the set's images stay put while blits are noted).
        auto pixels = coloured.pixels;
        pixels.ink = &coloured.ink;
        blit (g, image, pixels, at, placement, clip);
    };
    const auto& pieces = coloured.pieces;
    if (pieces.empty())
        place (sprite, {});
    else
        for (const auto& piece : pieces)
            place (piece.image, piece.at);
    return true;
}

MarkerSprites::Pixels MarkerSprites::pixelsOf (const juce::Image& image)
{
    const juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
    if (bits.pixelStride != 4)
        return {};
    return { bits.data, bits.lineStride };
}

void MarkerSprites::findInk (const juce::Image& image, SpriteInk& ink)
{
    const juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
    const int w = image.getWidth(), h = image.getHeight();
    ink.spans.assign ((size_t) h * 2, 0);
    ink.firstGroup.assign ((size_t) h, 0);
    ink.blank.clear();
    ink.lanes.clear();
    // The lanes take sixteen bytes a pixel: only for sprites of the sizes a layer is full of (up to
    // about 2x), so that a set at a high scale in many colours stays small.
    const bool withLanes = w * h <= maxLanePixels;
    for (int y = 0; y < h; ++y)
    {
        const auto* row = reinterpret_cast<const juce::uint32*> (bits.getLinePointer (y));
        ink.firstGroup[(size_t) y] = (std::int32_t) ink.lanes.size();
        int first = 0, last = w;
        while (first < w && row[first] == 0)
            ++first;
        while (last > first && row[last - 1] == 0)
            --last;
        if (last == first)
            continue; // a blank row lays nothing
        // Whole groups of four, within the row: the blend takes four pixels at a time.
        const int count = std::min (w, (last - first + 3) / 4 * 4);
        first = std::min (first, w - count);
        ink.spans[(size_t) y * 2] = (std::int16_t) first;
        ink.spans[(size_t) y * 2 + 1] = (std::int16_t) count;
        for (int g = 0; withLanes && g + 4 <= count; g += 4)
        {
            std::array<std::uint16_t, 32> lane {};
            bool none = true;
            for (int k = 0; k < 4; ++k)
            {
                const auto* p = reinterpret_cast<const juce::uint8*> (row + first + g + k);
                none = none && row[first + g + k] == 0;
                for (int c = 0; c < 4; ++c)
                {
                    lane[(size_t) (k * 4 + c)] = p[c];
                    lane[(size_t) (16 + k * 4 + c)] = (std::uint16_t) (256 - p[juce::PixelARGB::indexA]);
                }
            }
            ink.lanes.push_back (lane);
            ink.blank.push_back (none ? 1 : 0);
        }
    }
}

namespace
{
// A row of a sprite's whole groups blended as blendRow blends them (each channel becomes
// min (255, source + (under x (256 - source alpha)) >> 8)), its source taken ready in 16-bit lanes.
void blendGroups (juce::uint8* d, const std::array<std::uint16_t, 32>* lanes, const std::uint8_t* blank, int groups) noexcept
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (int g = 0; g < groups; ++g, d += 16)
    {
        if (blank[g] != 0)
            continue;
        const auto* l = reinterpret_cast<const __m128i*> (lanes[g].data());
        const __m128i dst = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (d));
        const __m128i lo = _mm_add_epi16 (_mm_loadu_si128 (l), _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (dst, zero), _mm_loadu_si128 (l + 2)), 8));
        const __m128i hi = _mm_add_epi16 (_mm_loadu_si128 (l + 1), _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (dst, zero), _mm_loadu_si128 (l + 3)), 8));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (d), _mm_packus_epi16 (lo, hi));
    }
#else
    for (int g = 0; g < groups; ++g, d += 16)
        for (int c = 0; c < 16 && blank[g] == 0; ++c)
            d[c] = (juce::uint8) std::min (255, lanes[g][(size_t) c] + ((d[c] * lanes[g][(size_t) (16 + c)]) >> 8));
#endif
}
} // namespace

bool MarkerSprites::blit (juce::Graphics& g, const juce::Image& image, Pixels pixels, juce::Point<int> corner,
                          const juce::AffineTransform& placement, PendingClip* clip)
{
    softwarecanvas::BlitReach reach;
    if (!batching || pixels.data == nullptr || !softwarecanvas::reachBlit (g, image, placement, reach, clip != nullptr ? clip->cut() : nullptr))
    {
        flush();
        applyClip (clip);
        if (!softwarecanvas::blitImage (g, image, placement))
            g.drawImageTransformed (image, placement, false);
        return true;
    }
    if (reach.target == nullptr)
        return true; // no pixel of it shows
    if (reach.target->getPixelData() != batchTarget.getPixelData())
    {
        flush();
        batchTarget = *reach.target;
        const juce::Image::BitmapData dest (batchTarget, juce::Image::BitmapData::readOnly);
        // A band of rows is about a quarter of a megabyte of the target: it stays in the cache
        // while every blit meeting it is laid.
        bandRows = std::max (8, (256 * 1024) / std::max (1, std::abs (dest.lineStride)));
        bands.resize ((size_t) (batchTarget.getHeight() / bandRows + 1));
    }
    const auto* origin = pixels.data + (std::ptrdiff_t) corner.y * pixels.lineStride + (std::ptrdiff_t) corner.x * 4;
    for (const auto& r : *reach.clip)
    {
        const auto in = r.getIntersection (reach.area);
        if (in.isEmpty())
            continue;
        const auto* source = origin + (std::ptrdiff_t) (in.getY() - reach.at.y) * pixels.lineStride + (std::ptrdiff_t) (in.getX() - reach.at.x) * 4;
        for (int y = in.getY(); y < in.getBottom();)
        {
            const int band = y / bandRows, end = std::min (in.getBottom(), (band + 1) * bandRows);
            bands[(size_t) band].push_back ({ source + (std::ptrdiff_t) (y - in.getY()) * pixels.lineStride, pixels.lineStride,
                                              { in.getX(), y, in.getWidth(), end - y }, pixels.ink, y - reach.at.y + corner.y,
                                              in.getX() - reach.at.x + corner.x });
            y = end;
        }
        ++noted;
    }
    return true;
}

void MarkerSprites::flush()
{
    if (noted > 0)
    {
        const juce::Image::BitmapData dest (batchTarget, juce::Image::BitmapData::readWrite);
        jassert (dest.pixelStride == 4);
        for (auto& band : bands)
        {
            for (const auto& n : band)
            {
                auto* d = dest.data + (std::ptrdiff_t) n.rect.getY() * dest.lineStride + (std::ptrdiff_t) n.rect.getX() * 4;
                if (n.ink == nullptr)
                {
                    softwarecanvas::blendPremultipliedRows (d, dest.lineStride, n.source, n.sourceStride, n.rect.getWidth(), n.rect.getHeight());
                    continue;
                }
                // Each row only where the sprite has ink, within the rectangle; a row laid whole
                // takes its groups ready made.
                const auto& ink = *n.ink;
                const int left = n.column, right = n.column + n.rect.getWidth();
                for (int j = 0; j < n.rect.getHeight(); ++j)
                {
                    const auto row = (size_t) (n.row + j);
                    const int first = ink.spans[row * 2], count = ink.spans[row * 2 + 1];
                    const int from = std::max (left, first), to = std::min (right, first + count);
                    if (from >= to)
                        continue;
                    auto* out = d + (std::ptrdiff_t) j * dest.lineStride + (std::ptrdiff_t) (from - left) * 4;
                    const auto* in = n.source + (std::ptrdiff_t) j * n.sourceStride + (std::ptrdiff_t) (from - left) * 4;
                    int done = 0;
                    if (!ink.lanes.empty() && from == first && to == first + count)
                    {
                        const int groups = count / 4;
                        const auto g0 = (size_t) ink.firstGroup[row];
                        blendGroups (out, ink.lanes.data() + g0, ink.blank.data() + g0, groups);
                        done = groups * 4;
                    }
                    if (done < to - from)
                        softwarecanvas::blendPremultipliedRow (reinterpret_cast<juce::PixelARGB*> (out + done * 4),
                                                               reinterpret_cast<const juce::PixelARGB*> (in + done * 4), to - from - done);
                }
            }
            band.clear();
        }
        noted = 0;
    }
    if (!batching)
        batchTarget = {};
}

bool MarkerSprites::drawPainted (juce::Graphics& g, juce::Rectangle<float> box, float reach, std::uint64_t look,
                                 const std::function<void (juce::Graphics&, juce::Rectangle<float>)>& paint, PendingClip* clip)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const float deviceW = box.getWidth() * scale, deviceH = box.getHeight() * scale, deviceReach = reach * scale;
    if (!(scale >= 0.25f && scale <= 8.0f) || !(box.getWidth() > 0.0f && box.getHeight() > 0.0f)
        || std::max (deviceW, deviceH) + 2.0f * deviceReach + 4.0f > (float) maxSpritePixels)
    {
        flush(); // the caller paints it over what was noted before
        applyClip (clip);
        return false;
    }
    const auto [px, qx] = quarterSplit (box.getX() * scale);
    const auto [py, qy] = quarterSplit (box.getY() * scale);
    const PaintedKey key { scale, deviceW, deviceH, deviceReach, qx, qy, look };

    std::uint64_t hash = look * 0x9E3779B97F4A7C15ull;
    for (const float f : { scale, deviceW, deviceH, deviceReach })
        hash = (hash ^ (std::uint64_t) juce::roundToInt (f * 4096.0f)) * 0x100000001B3ull;
    hash = (hash ^ (std::uint64_t) (qx * 4 + qy)) * 0x100000001B3ull;

    auto it = painted.find (hash);
    if (it == painted.end() || !(it->second.key == key))
    {
        flush(); // noted blits may read the image about to go
        if (it == painted.end() && (int) painted.size() >= maxPainted)
            painted.clear(); // bounded: a new scale or many colours start the set again
        Painted entry;
        entry.key = key;
        entry.pad = (int) std::ceil (deviceReach) + 1;
        const int w = (int) std::ceil (deviceW + 0.75f) + 2 * entry.pad, h = (int) std::ceil (deviceH + 0.75f) + 2 * entry.pad;
        entry.image = juce::Image (juce::Image::ARGB, w, h, true);
        {
            // The sprite's pixels as the layer's device pixels, the box at its quarter-pixel offset.
            juce::Graphics sg (entry.image);
            sg.addTransform (juce::AffineTransform::scale (scale).translated ((float) entry.pad + (float) qx * 0.25f,
                                                                               (float) entry.pad + (float) qy * 0.25f));
            paint (sg, { 0.0f, 0.0f, box.getWidth(), box.getHeight() });
        }
        entry.pixels = pixelsOf (entry.image);
        findInk (entry.image, entry.ink);
        it = painted.insert_or_assign (hash, std::move (entry)).first;
        ++coloured;
    }
    else
        ++reused;

    const auto& entry = it->second;
    const float inverse = 1.0f / scale;
    const float ox = (float) (px - entry.pad) + 1.0f / 64.0f, oy = (float) (py - entry.pad) + 1.0f / 64.0f;
    g.setColour (juce::Colours::black);
    const juce::AffineTransform placement (inverse, 0.0f, ox * inverse, 0.0f, inverse, oy * inverse);
    auto pixels = entry.pixels;
    pixels.ink = &entry.ink;
    blit (g, entry.image, pixels, {}, placement, clip);
    return true;
}

} // namespace quillotone
