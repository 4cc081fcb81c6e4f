#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/keys/RollKeys.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

// The roll's two-line notice in its middle: a dark rounded box with a title and a second line,
// drifting up as it fades. Message thread.
namespace quillotone::toastpaint
{
    struct Layout
    {
        juce::Rectangle<float> box, title, subtitle; // the two lines' boxes, inner width wide
    };
    // Where a toast sits in a roll of a size at interface scale s (the box is centred, raised by
    // the toast's rise; its width follows the longer line within the roll).
    Layout layoutFor (const RollToast&, float rollWidth, float rollHeight, float s);

    void paintToast (juce::Graphics&, const RollToast&, const Layout&, float s);
    // The paint pass: draws the roll's toast while it is visible and not yet transparent.
    void drawStatusToast (juce::Graphics&, const RollFrame&, HitZones&);
} // namespace quillotone::toastpaint
