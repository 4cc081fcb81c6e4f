#include "pianoroll/paint/MarkerSprites.h"

#include <juce_events/juce_events.h>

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
    int quarter = (int) std::lround ((v - whole) * 4.0f);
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
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || !mm->isThisTheMessageThread())
        return nullptr;
    static MarkerSprites sprites;
    return &sprites;
}

void MarkerSprites::clear()
{
    masks.clear();
    lastMask = 0;
}

MarkerSprites::Mask& MarkerSprites::maskFor (const MaskKey& key)
{
    // Markers of one note come in runs of one size and colour: the last mask first.
    if (lastMask < (int) masks.size() && masks[(size_t) lastMask].key == key)
        return masks[(size_t) lastMask];
    for (size_t i = 0; i < masks.size(); ++i)
        if (masks[i].key == key)
        {
            lastMask = (int) i;
            return masks[i];
        }
    if ((int) masks.size() >= maxMasks)
        masks.clear(); // a new scale or size everywhere: the old set goes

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
    masks.reserve ((size_t) maxMasks);
    masks.push_back (std::move (m));
    lastMask = (int) masks.size() - 1;
    return masks.back();
}

const juce::Image& MarkerSprites::spriteFor (Mask& mask, juce::Colour shadow, juce::Colour ring)
{
    const std::uint32_t shadowArgb = shadow.getARGB(), ringArgb = ring.getARGB();
    for (int i = 0; i < mask.used; ++i)
    {
        const auto& c = mask.colours[i];
        if (c.shadowArgb == shadowArgb && c.ringArgb == ringArgb)
        {
            ++reused;
            return c.image;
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
    if (!slot.image.isValid())
        slot.image = juce::Image (juce::Image::ARGB, w, h, false);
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
    return slot.image;
}

bool MarkerSprites::draw (juce::Graphics& g, const RingMarker& marker)
{
    // The layer paints under a uniform scale of 1 to 4 (the physical scale) and whole-pixel offsets.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (!(scale >= 0.25f && scale <= 8.0f) || marker.stroke <= 0.0f)
        return false;
    const float deviceW = marker.box.getWidth() * scale, deviceH = marker.box.getHeight() * scale;
    const float reach = marker.stroke * scale + std::max (std::abs (marker.shadowOffset.x), std::abs (marker.shadowOffset.y)) * scale + 4.0f;
    if (!(deviceW > 0.0f && deviceH > 0.0f) || std::max (deviceW, deviceH) + reach > (float) maxSpritePixels)
        return false;

    const auto [px, qx] = quarterSplit (marker.box.getX() * scale);
    const auto [py, qy] = quarterSplit (marker.box.getY() * scale);
    const MaskKey key { scale, deviceW, deviceH, marker.stroke * scale, marker.shadowOffset.x * scale, marker.shadowOffset.y * scale,
                        qx, qy };
    auto& mask = maskFor (key);
    const auto& sprite = spriteFor (mask, marker.shadow, marker.ring);

    // Back from device pixels to the context's user space, so that the whole transform is a whole
    // pixel translation (the renderer's plain blit). The 1/64 px keeps the translation from
    // rounding down to the pixel before.
    const float inverse = 1.0f / scale;
    const float ox = (float) (px - mask.padX) + 1.0f / 64.0f, oy = (float) (py - mask.padY) + 1.0f / 64.0f;
    g.setColour (juce::Colours::black); // opaque: the sprite carries its own alpha
    g.drawImageTransformed (sprite, juce::AffineTransform (inverse, 0.0f, ox * inverse, 0.0f, inverse, oy * inverse), false);
    return true;
}

} // namespace quillotone
