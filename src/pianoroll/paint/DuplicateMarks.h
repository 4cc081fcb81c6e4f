#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{

// Outline colours of stacked notes: the note found to be the duplicate, and the note it lies on.
inline constexpr juce::uint32 duplicateMarkColour = 0xFFEF4444u;
inline constexpr juce::uint32 hasDuplicateMarkColour = 0xFFFBBF24u;

// The duplicate gets its shape outlined; the note that has a duplicate a ring 2 px outside its shape,
// so a pair stacked exactly shows both.
void drawDuplicateMark (juce::Graphics&, const juce::Path& shape, bool isDuplicate);

} // namespace quillotone
