#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/core/RollOverlayState.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

// The roll's own tooltip bubble for the controls it draws: a title, a wrapped body and an optional
// amber hint, shown 500 ms after its texts change, above and right-aligned to its control.
// Message thread.
namespace quillotone::headertip
{
    constexpr double delayMs = 500.0;

    // Fills the tip for a control; new texts wait the delay again, the same texts only move the anchor.
    void show (HeaderTip&, const juce::String& title, const juce::String& body, const juce::String& hint,
               juce::Rectangle<float> anchor, double nowMs, juce::Rectangle<float> placement = {});

    // The bubble's rectangle in a component of that size (empty while nothing shows).
    juce::Rectangle<float> bubbleBounds (const HeaderTip&, float componentWidth, float componentHeight, float uiScale);

    void drawHeaderTip (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::headertip
