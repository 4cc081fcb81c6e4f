#pragma once

#include "editor/voice/CurvePoints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The voice panel's small response-curve editor: points joined by bendable segments over 0..1 in
// and out. A drag moves a point (interior ones also sideways, snapped to eighths unless FREE), a
// drag on a segment's mid handle bends it, a double click adds a point (at most 12), a right click
// deletes an interior point or straightens a segment. Every change goes to the owner's point list
// and, as 33 samples, to onCurveChanged. Message thread only.

namespace quillotone
{
class CurvePad : public juce::Component
{
public:
    CurvePad();

    std::function<void (const std::array<float, 33>&)> onCurveChanged;
    bool snapEnabled = true;

    // The owner's copy of the points, kept equal to the pad's: an empty list receives the pad's
    // points, a filled one gives the pad its points (and they are published).
    void setCurveStorage (CurvePoints* storage);
    const CurvePoints& getPoints() const noexcept { return points; }
    float evaluate (float x) const noexcept { return evaluateCurvePoints (points, x); }

    // Pad pixels of a curve value, and back (clamped to 0..1).
    juce::Point<float> toPixel (float x, float y) const noexcept;
    juce::Point<float> toValue (juce::Point<float> pixel) const noexcept;
    juce::Rectangle<float> snapButtonBounds() const noexcept;
    juce::Point<float> handlePixel (int segment) const noexcept;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    void publish();
    void movePoint (int index, juce::Point<float> pixel);
    int pointNear (juce::Point<float> pixel, float radius) const;
    int handleNear (juce::Point<float> pixel, float radius) const;

    CurvePoints points = defaultCurvePoints();
    CurvePoints* curveStorage = nullptr;
    int draggedPoint = -1, bendSegment = -1;
    float bendStartValue = 0.0f, bendStartY = 0.0f;
};
} // namespace quillotone
