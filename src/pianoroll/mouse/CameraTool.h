#pragma once

#include "pianoroll/mouse/RollPointer.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <utility>

// The Camera tool's path over the note area: keyframes at a beat and a height in rows above the
// note area's centre line, with Bezier handles in beats and rows. A click adds a keyframe and drags
// it, a press on one drags it (Alt pulls new handles out of it), a press on a handle end breaks the
// pair and drags that side, a right press deletes the keyframe. The drags themselves are
// drags/CameraDrags; the painter reads the same geometry. Message thread.
namespace quillotone::camerapath
{
    // Pixels a keyframe and a handle end answer within.
    constexpr float keyframeReach = 8.0f;
    constexpr float handleReach = 10.0f;

    struct Geometry
    {
        float centreY = 0.0f, rowHeight = 1.0f, pixelsPerBeat = 1.0f;
        std::function<float (double)> beatToX;

        juce::Point<float> keyframe (const PitchPoint& p) const
        {
            return {beatToX (p.time), centreY - rowHeight * (float) p.value};
        }
        juce::Point<float> handleEnd (const PitchPoint& p, bool out) const
        {
            const auto k = keyframe (p);
            const double hx = out ? p.handleOutX : p.handleInX, hy = out ? p.handleOutY : p.handleInY;
            return {k.x + (float) hx * pixelsPerBeat, k.y - (float) hy * rowHeight};
        }
    };

    Geometry geometryOf (const RollPointer& roll);

    // The keyframe within reach of (x, y), nearest first; -1 none.
    int keyframeAt (const std::vector<PitchPoint>& path, const Geometry& g, float x, float y);
    // The handle end within reach: (keyframe, outgoing side), (-1, false) none. Only keyframes
    // with handles have ends to grab.
    std::pair<int, bool> handleAt (const std::vector<PitchPoint>& path, const Geometry& g, float x, float y);

    // The Camera tool's press (left: grab or add, right: delete); true when it took the press.
    bool press (RollPointer& roll, const PointerEvent& e);
    // The resting pointer: with the Camera or Point tool the keyframe within reach becomes the
    // hovered one (drawn large); the roll repaints when it changes.
    void hover (RollPointer& roll, float x, float y);
    // The release of a camera drag; true when one was running.
    bool release (RollPointer& roll);
} // namespace quillotone::camerapath
