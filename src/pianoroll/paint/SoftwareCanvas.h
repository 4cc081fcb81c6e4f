#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillotone::softwarecanvas
{

// Three of the framework's drawing calls done straight on the pixels of the image a software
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
// that it can be blended into and copied out a row at a time.
bool copyOpaqueImage (juce::Graphics&, const juce::Image& image, const juce::AffineTransform& placement);

// As copyOpaqueImage of `under` with the premultiplied ARGB `layer` (as large) blended over it as
// blendLayerOver blends it, in one pass: neither image changes.
bool copyOpaqueWithLayer (juce::Graphics&, const juce::Image& under, const juce::Image& layer, const juce::AffineTransform& placement);

// As `g.setFillType (juce::FillType (image, placement)); g.fillPath (path);` for an ARGB image
// placed on whole device pixels (leaving the context's fill as it was).
bool fillPathWithImage (juce::Graphics&, const juce::Path& path, const juce::Image& image, const juce::AffineTransform& placement);

// As `g.fillPath (path, transform)` with the context's colour (not a gradient or an image).
bool fillPath (juce::Graphics&, const juce::Path& path, const juce::AffineTransform& transform = {});

// Off: all always return false (the framework's calls, the reference the tests compare with).
void setEnabled (bool) noexcept;

} // namespace quillotone::softwarecanvas
