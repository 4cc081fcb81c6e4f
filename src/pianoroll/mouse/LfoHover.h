#pragma once

#include "pianoroll/mouse/HoverChain.h"

// The LFO overlay under a resting pointer: the brackets that add an LFO, the smart copy badge, the
// edited LFO's points, handles, locks, chips, bounds and speed panel, and the speed handles and
// depth lines of the shown LFOs, each with its cursor and hover line. Message thread.
namespace quillotone::lfohover
{
    // True when a handle answered the move; false lets the walk go on (an edited LFO leaves its
    // envelope line behind for the status bar).
    bool hover (hoverchain::Target&, const hoverchain::Event&);
} // namespace quillotone::lfohover
