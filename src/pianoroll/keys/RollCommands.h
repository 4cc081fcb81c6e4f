#pragma once

#include "pianoroll/keys/NoteKeys.h"

namespace quillotone
{

// The roll's commands whose dialogs or tools other parts of the program bring (Ramp, Strum, Chop,
// Unison, Tune, Join, LFO, Equation, Quantize, Groove, Visualizer, Free Transform, Adjust Timing
// and their repeats). Keys and menus run them by name; one that nobody has installed shows
// "<name>: not available yet" for 4000 ms. Every run is logged in RollKeys::commandLog.
void runRollCommand (KeyTarget&, const juce::String& name);

constexpr int notAvailableMs = 4000;

} // namespace quillotone
