#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{
class PaintPool;
}

namespace quillotone::framepixels
{

// Whether the device pixels a software renderer context paints into hold, under `rect` (device
// pixels of `picture`, laid on the frame by a scale of 1 / `scale` at the context's origin, on
// whole device pixels), exactly the pixels of `picture` there: a pass that would paint over them
// can then copy what it painted over the same pixels before. False when the context is no
// software renderer over an ARGB image, is turned or stretched otherwise, or the rectangle leaves
// its image. Message thread, on the context's own thread.
bool holdsPicture (juce::Graphics&, const juce::Image& picture, float scale, juce::Rectangle<int> rect);

// As softwarecanvas::copyOpaqueWithLayer of `under` with `layer` blended over it (both laid by a
// scale of 1 / `scale` on whole device pixels), the rows shared out among the pool's threads, the
// caller taking its share only while none has joined (see PaintPool::runBeside): the same pixels.
// False, having drawn nothing, where the context's pixels, transform or clip are not ones this
// reads.
bool copyOpaqueWithLayer (juce::Graphics&, const juce::Image& under, const juce::Image& layer, float scale, PaintPool&);

} // namespace quillotone::framepixels
