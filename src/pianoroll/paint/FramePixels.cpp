#include "pianoroll/paint/FramePixels.h"

#include <cmath>
#include <cstring>

namespace quillotone::framepixels
{
namespace
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;

// The renderer keeps its current state (target image, transform) in a protected stack; a derived
// name reaches it.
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
} // namespace

bool holdsPicture (juce::Graphics& g, const juce::Image& picture, float scale, juce::Rectangle<int> rect)
{
    if (!picture.isValid() || picture.getFormat() != juce::Image::ARGB || !(scale > 0.0f) || rect.isEmpty()
        || !picture.getBounds().contains (rect))
        return false;
    auto* s = StateAccess::of (g);
    if (s == nullptr || !s->image.isValid() || s->image.getFormat() != juce::Image::ARGB)
        return false;
    const auto t = s->transform.getTransformWith (juce::AffineTransform::scale (1.0f / scale));
    constexpr float tolerance = 1.0e-4f;
    if (std::abs (t.mat00 - 1.0f) > tolerance || std::abs (t.mat11 - 1.0f) > tolerance || t.mat01 != 0.0f || t.mat10 != 0.0f)
        return false;
    const float tx = std::round (t.getTranslationX()), ty = std::round (t.getTranslationY());
    if (std::abs (tx - t.getTranslationX()) > 1.0e-3f || std::abs (ty - t.getTranslationY()) > 1.0e-3f)
        return false;
    const auto onFrame = rect.translated ((int) tx, (int) ty);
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

} // namespace quillotone::framepixels
