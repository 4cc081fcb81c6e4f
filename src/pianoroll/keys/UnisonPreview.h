#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillotone
{
struct KeyTarget;

// The Detuned Unison preview: the stacked voices of one note are real notes of the sketch while the
// tool is open, replaced whenever the voice count or the spread changes. Message thread.

// Opens the preview on a note (its voices start at "quickDetuneVoices", the spread at 0).
bool openUnisonPreview (KeyTarget&, int noteId);
// Replaces the preview voices by ones built from the current count and spread, selected.
void rebuildUnisonPreview (KeyTarget&);
// Enter keeps, Esc cancels, Up and Down change the voice count within 2..9 and rebuild.
bool handleUnisonPreviewKey (KeyTarget&, const juce::KeyPress&);
// Keeps the voices as ordinary notes, selected, and stores the count and spread for the next use.
void applyUnisonPreview (KeyTarget&);
// Removes the voices and brings the source note back.
void clearUnisonPreview (KeyTarget&);

// One button of the unison overlay at the running x of a row, which then advances by width + gap.
struct UnisonButtonRow
{
    float x = 0.0f, y = 0.0f, height = 18.0f, gap = 4.0f;
};
juce::Rectangle<float> drawUnisonButton (UnisonButtonRow&, juce::Graphics&, float width, const juce::String& text,
                                         bool active, juce::Colour colour);

} // namespace quillotone
