/*
 * Outlines a note by its role in a stacked pair, along its own path or as a ring around its
 * bounds.
 */
#include "pianoroll/paint/DuplicateMarks.h"

namespace quillotone
{

void drawDuplicateMark (juce::Graphics& g, const juce::Path& shape, bool isDuplicate)
{
    if (isDuplicate)
    {
        g.setColour (juce::Colour (duplicateMarkColour));
        g.strokePath (shape, juce::PathStrokeType (2.0f));
        return;
    }
    g.setColour (juce::Colour (hasDuplicateMarkColour));
    // The ring's inner edge is 1.75 px out, clear of the duplicate's stroke, which reaches 1 px.
    g.drawRoundedRectangle (shape.getBounds().expanded (2.5f), 3.0f, 1.5f);
}

} // namespace quillotone
