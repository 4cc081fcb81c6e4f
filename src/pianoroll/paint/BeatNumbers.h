#pragma once

#include "pianoroll/core/RollView.h"

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{

// The ruler's label arithmetic, in beats: bpb beats per bar, beat unit u = 4 / denominator,
// pre-start beats P = bpb × (start bar − 1).
struct RulerCounting
{
    double beatsPerBar = 4.0, beatUnit = 1.0, preStart = 0.0;
    int numerator = 4;

    static RulerCounting of (const RollView& v, double startBar) noexcept
    {
        return { v.beatsPerBar(), 4.0 / std::max (1, v.denominator), v.beatsPerBar() * (startBar - 1.0), std::max (1, v.numerator) };
    }
    // "bar.beat" of a beat of the sketch, counted from the start bar.
    juce::String barAndBeat (double beat) const;
    // The number of the bar that starts at this beat.
    int barNumber (double barStartBeat) const noexcept;
};

// As `g.drawText (text, box, centred, false)` with the context's font, to the pixel: the text's
// line is laid out once per text, font and width and only placed by the framework's own
// justification each time. The ruler's labels move every frame of a scroll, so the framework's
// arrangement cache, keyed by place as well, would lay each one out again. Message thread.
void drawRulerLabel (juce::Graphics&, const juce::String& text, juce::Rectangle<int> box);

// Beat numbers fade in between 14 and 24 × scale pixels per beat: 0 below, 1 from 24 × scale.
float beatNumberFade (float pixelsPerBeat, float uiScale) noexcept;
// Bars are numbered every step bars (1, 2, 4 ...) so that labels of labelWidth keep 8 × scale apart.
int barLabelStep (float barWidth, float labelWidth, float uiScale) noexcept;

} // namespace quillotone
