#include "ui/StandardCursors.h"

namespace
{
    // An open hand, white with a dark outline, 16 px square.
    juce::Image drawOpenHand()
    {
        juce::Image image (juce::Image::ARGB, 16, 16, true);
        juce::Graphics g (image);
        juce::Path hand;
        hand.addRoundedRectangle (3.5f, 7.0f, 10.0f, 7.5f, 3.0f);
        for (int i = 0; i < 4; ++i)
            hand.addRoundedRectangle (3.5f + 2.5f * (float) i, 2.0f + (i == 0 || i == 3 ? 1.5f : 0.0f), 2.5f, 8.0f, 1.2f);
        hand.addRoundedRectangle (1.0f, 7.5f, 4.0f, 2.5f, 1.2f);
        g.setColour (juce::Colours::black);
        g.strokePath (hand, juce::PathStrokeType (1.5f));
        g.setColour (juce::Colours::white);
        g.fillPath (hand);
        return image;
    }

    // The arrow with a small plus at its lower right, 20 px square.
    juce::Image drawCopyingArrow()
    {
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        juce::Path arrow;
        arrow.startNewSubPath (1.0f, 1.0f);
        arrow.lineTo (1.0f, 14.0f);
        arrow.lineTo (4.5f, 10.5f);
        arrow.lineTo (7.0f, 16.0f);
        arrow.lineTo (9.0f, 15.0f);
        arrow.lineTo (6.5f, 9.5f);
        arrow.lineTo (11.0f, 9.5f);
        arrow.closeSubPath();
        g.setColour (juce::Colours::white);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
        g.setColour (juce::Colours::black);
        g.fillPath (arrow);
        g.setColour (juce::Colours::white);
        g.fillRect (11, 11, 9, 9);
        g.setColour (juce::Colours::black);
        g.fillRect (12, 15, 7, 1);
        g.fillRect (15, 12, 1, 7);
        return image;
    }

    // Made on first use and never destroyed: a cursor's X resource must not be freed at exit,
    // after the framework has closed its display.
    const juce::MouseCursor& drawn (juce::MouseCursor::StandardCursorType type)
    {
        if (type == juce::MouseCursor::CopyingCursor)
        {
            static const auto* copying = new juce::MouseCursor (drawCopyingArrow(), 1, 1);
            return *copying;
        }
        static const auto* hand = new juce::MouseCursor (drawOpenHand(), 8, 7);
        return *hand;
    }
} // namespace

juce::MouseCursor standardCursor (juce::MouseCursor::StandardCursorType type)
{
    if (type == juce::MouseCursor::DraggingHandCursor || type == juce::MouseCursor::CopyingCursor)
        return drawn (type);
    return juce::MouseCursor (type);
}
