#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillotone::softwarecanvas
{

// The framework's drawing calls below done straight on the pixels of the image a software
// renderer context paints into, with the renderer's own clip and transform: the same pixel
// operations in the same order, so the result is the framework's to the bit, without the per-call
// work (a new edge table for every blit, a modulo per pixel for every image fill) that dominates
// tens of thousands of small draws. Each returns false, having drawn nothing, when the context is
// not a software renderer over an ARGB image or the placement needs resampling; the caller then
// makes the framework's call. Any thread, on a context that thread owns.

// As `g.drawImageTransformed (image, placement, false)` with an opaque colour set, for a
// premultiplied ARGB image placed on whole device pixels.
bool blitImage (juce::Graphics&, const juce::Image& image, const juce::AffineTransform& placement);

// As `g.drawImageTransformed (image, placement, false)` with an opaque colour set, for an RGB image
// holding the colours of the ARGB `image` (alpha left out) placed on whole device pixels: each
// pixel's colour is copied with full alpha. The notes' composite is kept with four-byte pixels so
// that it can be blended into and copied out a row at a time (copyOpaqueImage below takes a
// three-byte RGB image).
bool copyColoursOpaque (juce::Graphics&, const juce::Image& image, const juce::AffineTransform& placement);

// As copyColoursOpaque of `under` with the premultiplied ARGB `layer` (as large) blended over it as
// blendLayerOver blends it, in one pass: neither image changes.
bool copyOpaqueWithLayer (juce::Graphics&, const juce::Image& under, const juce::Image& layer, const juce::AffineTransform& placement);

// As `g.setFillType (juce::FillType (image, placement)); g.fillPath (path);` for an ARGB image
// placed on whole device pixels (leaving the context's fill as it was).
bool fillPathWithImage (juce::Graphics&, const juce::Path& path, const juce::Image& image, const juce::AffineTransform& placement);

// As `g.fillPath (path, transform)` with the context's colour (not a gradient or an image).
bool fillPath (juce::Graphics&, const juce::Path& path, const juce::AffineTransform& transform = {});

// As `g.drawImageTransformed (image, placement, false)` at full opacity for an opaque RGB image
// placed on whole device pixels, onto an ARGB or RGB target: each pixel of the clip inside it is
// replaced by the image's (the renderer's own result), with no edge table of the image's whole
// size made first. A cached background blitted under a small clip then costs that clip only.
bool copyOpaqueImage (juce::Graphics&, const juce::Image& image, const juce::AffineTransform& placement);

// A shape's soft shadow in `colour`, `offset` logical px right of and below it: the shape's own
// coverage moved by the offset in device pixels, a part of a pixel shared between the two whole
// pixels either side (so a half-pixel offset lightly blurs it). Straight on the pixels when they can
// be reached, else as a mask image through the framework's image blit: the same pixels either way.
// A context that is no software renderer, or turned or stretched, gets the framework's fill of the
// shape moved by the offset instead.
void fillShadow (juce::Graphics&, const juce::Path& path, juce::Colour colour, float offset);

// fillShadow, then (when `wash` is not transparent) the path filled with `wash`, then
// fillPathWithImage, in one walk over the path's coverage: the same pixels as the three one after
// the other. False, having drawn nothing, where fillPathWithImage would be, or when the clip is
// not one rectangle or the context is turned or stretched.
bool fillPathWithImageOverShadow (juce::Graphics&, const juce::Path& path, const juce::Image& image, const juce::AffineTransform& placement,
                                  juce::Colour shadow, float offset, juce::Colour wash);

// A row of premultiplied pixels blended whole onto another as the renderer blends them at full
// strength (a clear pixel leaves the one under it, an opaque one replaces it), four at a time where
// the machine can. Not turned off by setEnabled: it is the renderer's arithmetic, not a shortcut.
void blendPremultipliedRow (juce::PixelARGB* d, const juce::PixelARGB* s, int count) noexcept;
// blendPremultipliedRow over `rows` rows of `width` pixels, the rows `destStride` and
// `sourceStride` bytes apart.
void blendPremultipliedRows (juce::uint8* dest, int destStride, const juce::uint8* source, int sourceStride, int width, int rows) noexcept;

// Where blitImage would blend `image`, without blending it: the context's target image (valid while
// the context's state stands), the device pixel the image's corner lands on, the device pixels it
// covers there and the clip's rectangles (which never overlap) to cut them by. False where
// blitImage would return false; true with no target when no pixel of it shows. With `cut`, as if
// the clip had first been reduced to that rectangle (user space) as reduceClipRegion reduces it.
struct BlitReach
{
    const juce::Image* target = nullptr;
    juce::Point<int> at;
    juce::Rectangle<int> area;
    const juce::RectangleList<int>* clip = nullptr;
};
bool reachBlit (juce::Graphics&, const juce::Image& image, const juce::AffineTransform& placement, BlitReach&,
                const juce::Rectangle<int>* cut = nullptr);

// Off: those that return a flag always return false and fillShadow goes through the framework (the
// framework's calls, the reference the tests compare with).
void setEnabled (bool) noexcept;
bool isEnabled() noexcept;

} // namespace quillotone::softwarecanvas
