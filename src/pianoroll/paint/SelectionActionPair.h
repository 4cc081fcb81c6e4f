#pragma once

#include "pianoroll/core/HitZones.h"

#include <array>

// The selection's action pair, an LFO and a Chop button, as panel hit zones of the frame that
// painted it. The segment button bar's pass draws no buttons, so a frame records neither and the
// hover and press that read them stay inert until a painter records them. Message thread.
namespace quillotone::selectionactions
{
    inline constexpr int zoneIndex = 40;
    enum Button : int
    {
        lfoButton = 0,
        chopButton = 1,
    };

    void record (HitZones&, Button, juce::Rectangle<float>);
    // The buttons' rectangles as last recorded, by button (empty: not painted).
    std::array<juce::Rectangle<float>, 2> buttonRects (const HitZones&);
    juce::Rectangle<float> buttonRect (const HitZones&, Button);
} // namespace quillotone::selectionactions
