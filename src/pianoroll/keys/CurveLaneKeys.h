#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillotone
{
struct KeyTarget;

// Alt+1..4 choose the curve a press on the notes edits, in the order of the lane buttons at the
// grid's right edge: Pitch, Pan (X), Slide (Y), Pressure (Z). True when the key was one of them.
bool curveLaneKey (KeyTarget&, const juce::KeyPress&);

} // namespace quillotone
