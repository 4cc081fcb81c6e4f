#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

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

    // An animated picture (a GIF of two frames or more): its frames and their times; image shows
    // the current one. Empty for a still picture.
    std::vector<juce::Image> frames;
    std::vector<int> frameDelaysMs;
    int frameIndex = 0;
    double elapsedMs = 0.0, animationStartMs = 0.0;
    double lastTickMs = -1.0; // the last animation step; below 0 until the first step after a load

    bool isAnimated() const noexcept { return frames.size() >= 2 && frameDelaysMs.size() == frames.size(); }
    bool isShown() const noexcept { return loaded && image.isValid(); }
};

} // namespace quillotone
