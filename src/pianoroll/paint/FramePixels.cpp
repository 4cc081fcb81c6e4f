#include "pianoroll/paint/FramePixels.h"
#include "pianoroll/paint/RendererState.h"

#include "pianoroll/paint/PaintPool.h"
#include "pianoroll/paint/SoftwareCanvas.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include <cmath>
#include <cstring>

namespace quillotone::framepixels
{
namespace
{
using rendererstate::SavedState;
using rendererstate::Regions;
using rendererstate::StateAccess;

// Where an image laid by a scale of 1 / `scale` lands on the context's pixels: its corner there,
// when the context only moves it by whole device pixels.
bool wholePixelCorner (const SavedState& s, float scale, juce::Point<int>& at)
{
    const auto t = s.transform.getTransformWith (juce::AffineTransform::scale (1.0f / scale));
    constexpr float tolerance = 1.0e-4f;
    if (std::abs (t.mat00 - 1.0f) > tolerance || std::abs (t.mat11 - 1.0f) > tolerance || t.mat01 != 0.0f || t.mat10 != 0.0f)
        return false;
    const float tx = std::round (t.getTranslationX()), ty = std::round (t.getTranslationY());
    if (std::abs (tx - t.getTranslationX()) > 1.0e-3f || std::abs (ty - t.getTranslationY()) > 1.0e-3f)
        return false;
    at = { (int) tx, (int) ty };
    return true;
}
} // namespace

bool holdsPicture (juce::Graphics& g, const juce::Image& picture, float scale, juce::Rectangle<int> rect)
{
    if (!picture.isValid() || picture.getFormat() != juce::Image::ARGB || !(scale > 0.0f) || rect.isEmpty()
        || !picture.getBounds().contains (rect))
        return false;
    auto* s = StateAccess::of (g);
    if (s == nullptr || !s->image.isValid() || s->image.getFormat() != juce::Image::ARGB)
        return false;
    juce::Point<int> at;
    if (!wholePixelCorner (*s, scale, at))
        return false;
    const auto onFrame = rect.translated (at.x, at.y);
    if (!s->image.getBounds().contains (onFrame))
        return false;
    const juce::Image::BitmapData frame (s->image, onFrame.getX(), onFrame.getY(), onFrame.getWidth(), onFrame.getHeight(),
                                         juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData mine (picture, rect.getX(), rect.getY(), rect.getWidth(), rect.getHeight());
    if (frame.pixelStride != 4 || mine.pixelStride != 4)
        return false;
    for (int y = 0; y < rect.getHeight(); ++y)
        if (std::memcmp (frame.getLinePointer (y), mine.getLinePointer (y), (size_t) rect.getWidth() * 4) != 0)
            return false;
    return true;
}

bool copyOpaqueWithLayer (juce::Graphics& g, const juce::Image& under, const juce::Image& layer, float scale, PaintPool& pool)
{
    if (!under.isValid() || under.getFormat() != juce::Image::ARGB || !layer.isValid() || layer.getFormat() != juce::Image::ARGB
        || layer.getBounds() != under.getBounds() || !(scale > 0.0f))
        return false;
    auto* s = StateAccess::of (g);
    if (s == nullptr || !s->image.isValid() || s->image.getFormat() != juce::Image::ARGB || s->fillType.colour.getAlpha() != 0xff)
        return false;
    if (s->clip == nullptr)
        return true; // nothing of it is left to draw
    juce::Point<int> at;
    if (!wholePixelCorner (*s, scale, at))
        return false;
    const auto* rects = dynamic_cast<const Regions::RectangleListRegion*> (s->clip.get());
    if (rects == nullptr)
        return false;
    const auto area = under.getBounds().translated (at.x, at.y).getIntersection (s->image.getBounds());
    std::vector<juce::Rectangle<int>> parts;
    for (const auto& r : rects->clip)
        if (const auto in = r.getIntersection (area); !in.isEmpty())
            parts.push_back (in);
    if (parts.empty())
        return true;
    const juce::Image::BitmapData dest (s->image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData src (under, juce::Image::BitmapData::readOnly), over (layer, juce::Image::BitmapData::readOnly);
    if (dest.pixelStride != 4 || src.pixelStride != 4 || over.pixelStride != 4)
        return false;
    static_assert (juce::PixelARGB::indexA == 3, "alpha is expected in the top byte of each pixel");
    // A few bands of rows, each writing only its own rows of the frame: a few threads already take
    // all the memory's speed for such a copy, more only contend for it (4 against 28 bands: the
    // same frame for about 5% less of the pool's time).
    const int top = area.getY(), rows = area.getHeight();
    const int bands = std::max (1, std::min ({ rows, pool.threadCount(), 4 }));
    std::atomic<int> next { 0 };
    const auto copyBand = [&] (int band) {
        const int y0 = top + (int) ((long long) rows * band / bands), y1 = top + (int) ((long long) rows * (band + 1) / bands);
        for (const auto& r : parts)
            for (int y = std::max (y0, r.getY()); y < std::min (y1, r.getBottom()); ++y)
            {
                auto* d = reinterpret_cast<juce::PixelARGB*> (dest.getPixelPointer (r.getX(), y));
                // An ARGB image's rows hold whole 32-bit words on 4-byte boundaries.
                auto* words = reinterpret_cast<juce::uint32*> (dest.getPixelPointer (r.getX(), y));
                const auto* p = reinterpret_cast<const juce::uint32*> (src.getPixelPointer (r.getX() - at.x, y - at.y));
                for (int x = 0; x < r.getWidth(); ++x)
                    words[x] = p[x] | 0xff000000u;
                softwarecanvas::blendPremultipliedRow (d, reinterpret_cast<const juce::PixelARGB*> (over.getPixelPointer (r.getX() - at.x, y - at.y)),
                                                       r.getWidth());
            }
    };
    // The caller copies a band only while no thread has joined, and no more than its share.
    const int share = pool.callerShare (bands);
    pool.runBeside (
        [&] (int worker) {
            for (int took = 0;; ++took)
            {
                if (worker == 0 && (took >= share || pool.joinedSoFar() > 0))
                    return;
                const int band = next++;
                if (band >= bands)
                    return;
                copyBand (band);
            }
        },
        {}, [&] { return next.load() >= bands; });
    return true;
}

} // namespace quillotone::framepixels
