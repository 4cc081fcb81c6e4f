#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PianoRollEditor;

// The "ADJUST TIMING" panel over the roll: painted last while the panel is open, modal for the
// mouse (a press outside cancels the edit), dragged by its title strip. The paint lays out and
// records every control's rectangle in the session, and places the field on its own; the presses
// read those rectangles back. Message thread.
namespace quillotone::adjusttiming
{
void drawAdjustTimingPanel (juce::Graphics&, const RollFrame&, HitZones&);

// A press while the panel is open; false only when it is closed.
bool panelMouseDown (PianoRollEditor&, juce::Point<float>);
// While the title strip is held: the panel follows the pointer (true when it took the event).
bool panelMouseDrag (PianoRollEditor&, juce::Point<float>);
bool panelMouseUp (PianoRollEditor&);
// The cursor over the panel and its hover looks; true while the panel is open.
bool panelMouseMove (PianoRollEditor&, juce::Point<float>);
} // namespace quillotone::adjusttiming
