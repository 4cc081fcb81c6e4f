#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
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

    // The IMAGE panel over the roll: the two scales move together while locked; the slider a
    // press took (0 opacity, 1 position X, 2 position Y, 3 scale W, 4 scale H; -1 none) keeps
    // following the drag. The rectangles are written by the panel's paint (empty while no picture
    // shows) and read by the presses.
    bool aspectLocked = true;
    int draggedSlider = -1;
    struct PanelRects
    {
        juce::Rectangle<float> panel, lock, clear;
        std::array<juce::Rectangle<float>, 5> sliders{};
        void clearAll() noexcept { *this = {}; }
    };
    mutable PanelRects panelRects;

    // Lets the picture and its frames go; the panel's rectangles empty with it.
    void release()
    {
        image = {};
        loaded = false;
        frames.clear();
        frameDelaysMs.clear();
        frameIndex = 0;
        elapsedMs = animationStartMs = 0.0;
        lastTickMs = -1.0;
        draggedSlider = -1;
        panelRects.clearAll();
    }

    bool isAnimated() const noexcept { return frames.size() >= 2 && frameDelaysMs.size() == frames.size(); }
    bool isShown() const noexcept { return loaded && image.isValid(); }
};

} // namespace quillotone
