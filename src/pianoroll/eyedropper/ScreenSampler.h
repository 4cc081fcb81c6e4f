#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace quillotone
{
// Reads one pixel of the whole screen, at physical pixel coordinates (the desktop's scaling
// already applied). The eyedropper makes one as it opens and drops it as it closes. Message thread.
class ScreenSampler
{
public:
    virtual ~ScreenSampler() = default;
    // The opaque colour of the pixel; false when there is no screen to read or the point lies
    // outside it.
    virtual bool sample (juce::Point<int> physical, juce::Colour& out) = 0;
};

// The X11 sampler: one connection to $DISPLAY for its life, the root window read one pixel at a
// time. Without a display (no DISPLAY, a Wayland-only desktop) every sample is false.
std::unique_ptr<ScreenSampler> makeX11ScreenSampler();
} // namespace quillotone
