/*
 * Draws three marks as vector shapes inside a rectangle from the caller: a tick, a cross and a
 * disclosure triangle. The functions are independent of each other, and each leaves its colour set
 * on the graphics context. The tick and the triangle scale with the rectangle, the cross with its
 * size argument.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

// The trigger dialog's small marks, drawn as strokes because Jura has no check, cross or triangle
// glyphs. Message thread.
namespace quillotone::triggermarks
{
    inline void drawTick (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
    {
        // The tick fills the middle half: a 20 px square gives a 10 px tick with a 2.2 px stroke.
        // The 1.2 px minimum keeps small ticks visible.
        const auto b = r.withSizeKeepingCentre (r.getWidth() * 0.5f, r.getHeight() * 0.5f);
        juce::Path tick;
        tick.startNewSubPath (b.getX(), b.getCentreY());
        tick.lineTo (b.getX() + b.getWidth() * 0.38f, b.getBottom() - b.getHeight() * 0.1f);
        tick.lineTo (b.getRight(), b.getY() + b.getHeight() * 0.1f);
        g.setColour (colour);
        g.strokePath (tick, juce::PathStrokeType (std::max (1.2f, r.getHeight() * 0.11f), juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    inline void drawCross (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float size)
    {
        const auto b = r.withSizeKeepingCentre (size, size);
        g.setColour (colour);
        // A size of 10 gives a 1.6 px line; below 7.5 the 1.2 px minimum applies.
        g.drawLine (b.getX(), b.getY(), b.getRight(), b.getBottom(), std::max (1.2f, size * 0.16f));
        g.drawLine (b.getRight(), b.getY(), b.getX(), b.getBottom(), std::max (1.2f, size * 0.16f));
    }

    inline void drawDisclosure (juce::Graphics& g, juce::Rectangle<float> r, bool open, juce::Colour colour)
    {
        juce::Path t;
        // Open points down, closed points right.
        if (open)
            t.addTriangle (r.getX(), r.getY(), r.getRight(), r.getY(), r.getCentreX(), r.getBottom());
        else
            t.addTriangle (r.getX(), r.getY(), r.getRight(), r.getCentreY(), r.getX(), r.getBottom());
        g.setColour (colour);
        g.fillPath (t);
    }

} // namespace quillotone::triggermarks
