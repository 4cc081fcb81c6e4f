#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The quick-action bar at the right edge of the note area: the rectangles its painter records for
// the presses (all empty while the bar is collapsed, covered or not shown), the hover state the
// hover handling writes and the two slide-out animations the painter advances from the roll's
// clock. Owned by the roll's panels; message thread only.
namespace quillotone
{
    // A value eased towards its target over a fixed time, advanced by whoever paints it.
    struct QuickBarSlide
    {
        float value = 0.0f, startValue = 0.0f, target = 0.0f;
        double startMs = 0.0;
    };

    struct QuickBarState
    {
        static constexpr int actionCount = 8;
        enum Action { ramp, lfo, strum, join, chop, detune, arpeggiate, quantize };

        // Recorded by the painter.
        std::array<juce::Rectangle<float>, actionCount> actions;
        juce::Rectangle<float> flipMain, flipSide, gear, collapse;

        // Written by the hover handling (these are their start values).
        int hoveredButton = -1;       // the action button under the pointer
        float emphasis = 0.5f;        // 1 while the pointer is over an action button
        bool collapseHovered = false;
        bool gearShown = false, gearLeaving = false;
        double gearLeavingSinceMs = 0.0;
        int gearIndex = -1;           // the action whose gear is out
        bool gearMouseInside = false;
        bool flipHovered = false, flipFlash = false;
        double flipPressedMs = 0.0;
        int lastFlipKind = 0;         // 0 reverse in time, 1 mirror pitch
        QuickBarSlide gearSlide, flipSlide;

        void clearRects() noexcept
        {
            for (auto& r : actions)
                r = {};
            flipMain = flipSide = gear = {};
        }
        // The union of what a press could hit (empty when nothing is recorded).
        juce::Rectangle<float> bounds() const noexcept
        {
            juce::Rectangle<float> u;
            const auto add = [&u] (juce::Rectangle<float> r) { if (!r.isEmpty()) u = u.isEmpty() ? r : u.getUnion (r); };
            for (const auto& r : actions)
                add (r);
            add (flipMain);
            add (flipSide);
            add (gear);
            add (collapse);
            return u;
        }
    };

    // Every action but Arpeggiate has a settings gear.
    constexpr bool hasQuickActionSettings (int index) noexcept { return index >= 0 && index <= 7 && index != 6; }
} // namespace quillotone
