#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{

// The picture drawn under the notes, locked to beats and pitches: its size follows the view's
// zoom relative to the zoom when it was placed. Owned by the roll.
struct ReferenceImage
{
    juce::Image image;
    bool loaded = false;
    float opacity = 1.0f;
    double anchorBeat = 0.0;
    double anchorPitch = 60.0;
    float scaleX = 1.0f, scaleY = 1.0f;
    float zoomXAtPlacement = 2.0f, zoomYAtPlacement = 5.12f;

    bool isShown() const noexcept { return loaded && image.isValid(); }
};

} // namespace quillotone
