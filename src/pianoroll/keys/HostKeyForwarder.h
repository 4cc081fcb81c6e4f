#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillotone
{

// Space handed to a host: when the roll's native window sits inside another top-level window (a
// plug-in editor in a host's window), that window gets a synthetic Space press and release, as if
// the user had typed it there. In the standalone the roll's window is its own top level and nothing
// is sent. True when the key was sent.
bool postSpaceToTopLevelWindow (juce::Component& roll);

} // namespace quillotone
