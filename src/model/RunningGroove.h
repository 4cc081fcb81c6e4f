#pragma once

#include "model/GrooveMap.h"
#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quillotone
{

// Moves notes onto the running groove's time line (start, length by the end follow, off-beat
// velocities by the accent), or with `remove` takes them off it again; applying then removing
// gives the notes back within the velocity clamp and the 0.001-beat length floor.
void applyRunningGrooveToNotes (std::vector<NoteData>& notes, const GrooveSettings&, bool remove);

// A slider's tooltip: text, then its lowest and highest settings, then a closing line.
juce::String composeRangeTooltip (const juce::String& text, const juce::String& lowest, const juce::String& highest,
                                  const juce::String& tail);

} // namespace quillotone
