#include "pianoroll/paint/LayerBlend.h"

#include "pianoroll/paint/SoftwareCanvas.h"

namespace quillotone
{
namespace
{
// Premultiplied pixels onto four-byte ones, a row at a time, four pixels at once where the
// machine can: the renderer's own blend (a clear pixel leaves the one under it, an opaque one
// replaces it).
void blendRowsArgb (juce::Image::BitmapData& dst, const juce::Image::BitmapData& src)
{
    for (int y = 0; y < dst.height; ++y)
        softwarecanvas::blendPremultipliedRow (reinterpret_cast<juce::PixelARGB*> (dst.getLinePointer (y)),
                                               reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (y)), dst.width);
}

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
        blendRowsArgb (dst, src);
    else
        drawnByTheFramework();
}

} // namespace quillotone
