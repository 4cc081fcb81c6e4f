/*
 * Derives a list's scroll range from its current heights and paints the track and thumb. Drawing
 * also updates the bar's state, so the offset limit and the rectangles are only as fresh as the
 * last paint.
 */
#include "ui/ListScrollBar.h"

#include <algorithm>

namespace quillotone
{

void drawListScrollBar (juce::Graphics& g, ListScrollBar& bar, juce::Colour accent, float x, float y, float h, float content,
                        float k)
{
    bar.maxOffset = std::max (content - h, 0.0f);
    bar.offset = std::min (bar.offset, bar.maxOffset);
    // Leaving here also guarantees that content is above zero for the divisions below.
    if (bar.maxOffset <= 0.0f)
    {
        bar.track = bar.thumb = {};
        return;
    }
    const float w = 8.0f * k;
    // The thumb takes the visible share of the track, with a minimum so that a very long list
    // keeps one: at h 200 and k 1, content 800 gives 50, while content 4000 would give 10 and gets
    // 28.
    const float thumbH = std::max (h / content * h, 28.0f * k);
    // The offset is spread over the track left free by the thumb: with a 50 high thumb in 200,
    // offset 300 of 600 puts it 75 below y.
    const float thumbY = y + bar.offset / bar.maxOffset * (h - thumbH);
    bar.track = { x, y, w, h };
    bar.thumb = { x, thumbY, w, thumbH };

    g.setColour (juce::Colour (0x28000000u));
    g.fillRoundedRectangle (bar.track, 4.0f * k);
    const auto thumbColour = bar.dragged ? accent : (bar.hovered ? accent.withAlpha (0.85f) : juce::Colour (0xFF475569u));
    g.setColour (thumbColour);
    g.fillRoundedRectangle ({ x + 1.0f, thumbY + 1.0f, std::max (w - 2.0f, 0.0f), std::max (thumbH - 2.0f, 0.0f) }, 4.0f * k - 1.0f);
    if (bar.dragged || bar.hovered)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x38));
        g.fillRoundedRectangle ({ x + 1.0f, thumbY + 1.0f, std::max (w - 2.0f, 0.0f), 2.0f }, 1.0f);
    }
}

} // namespace quillotone
