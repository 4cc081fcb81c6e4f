#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace quillotone
{

// A shading band along one edge of a ribbon: from the edge to a line inset from it by
// min(factor x thickness, limit), in one colour.
struct RibbonBand
{
    bool topSide = true;
    float limit = 0.0f, factor = 0.0f;
    juce::Colour colour;
};

// The edges of a ribbon that is one span a column: at each x (ascending) its top and bottom, in
// the painter's units. `outline` is their closed polyline.
struct RibbonEdges
{
    const float* x = nullptr;
    const float* top = nullptr;
    const float* bottom = nullptr;
    std::size_t count = 0;
};

// The body fill and its shading bands of a ribbon in one fill: the colour of every device pixel
// the ribbon covers (the body's fill, then each band over it in order, the bands' inner lines
// anti-aliased down each pixel column) is worked out into a scratch image, and the outline is
// filled once with that image. The ribbon's outer edge is the renderer's own; a band's inner line
// differs from a separate fill of it by its slope's share of one pixel. False when the ribbon is
// too big for the scratch image or the device scale is not a whole number (then nothing is
// drawn). Any thread: the image is the thread's.
// With `underlay`, its shadow and wash are laid under the body first (as fillShadow and a fill of
// the wash would lay them), in the same walk over the ribbon's pixels where the context allows;
// false again means nothing is drawn.
struct RibbonUnderlay
{
    juce::Colour shadow;
    float offset = 0.0f;
    juce::Colour wash; // transparent: none
};
bool fillRibbonInOne (juce::Graphics&, const juce::Path& outline, const RibbonEdges&, const juce::FillType& body,
                      const RibbonBand* bands, int bandCount, const RibbonUnderlay* underlay = nullptr);

// A thin ribbon's shadow, wash, body and bands in one pass down each device column, with no edge
// table: each pixel's share of the ribbon is worked out straight from the two edges (the area
// between them over the pixel), the shadow is that share moved by its offset (a part of a pixel
// shared between the whole pixels either side, as fillShadow shares it), and the three are
// composited into one premultiplied pixel laid over the target as the renderer lays an image. Its
// outer edges are close to the renderer's, not the same to the bit. Where the pixels cannot be
// reached (the canvas is off, the clip is not one rectangle) the same pixels are laid as an image
// through the framework. False, having drawn nothing, when the context is no software renderer or
// is turned, stretched or placed off whole device pixels. Any thread.
bool fillThinRibbon (juce::Graphics&, const RibbonEdges&, const juce::FillType& body, const RibbonBand* bands, int bandCount,
                     const RibbonUnderlay& underlay);

// A rectangle of one colour laid over a flat body (its tint, a shading line or band), cut to the
// body's shape.
struct FlatLayer
{
    juce::Rectangle<float> area;
    juce::Colour colour;
};

// A flat body's fill and the rectangles over it (in draw order) in one fill of `shape` (the
// body's rounded rectangle): every device pixel's colour is the body's fill with each rectangle
// over it by the share of the pixel it covers, as the renderer would cover it; only pixels on the
// shape's anti-aliased rim differ from separate fills, by the rim's share. False as for
// fillRibbonInOne (then nothing is drawn). Any thread.
bool fillFlatBodyInOne (juce::Graphics&, const juce::Path& shape, const juce::FillType& body, const FlatLayer* layers,
                        int layerCount);

} // namespace quillotone
