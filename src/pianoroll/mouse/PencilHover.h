#pragma once

#include "pianoroll/mouse/HoverChain.h"

// The Pencil over the notes with no button held: the pitch point it would grab, a curved note's
// grip, the Bezier handles of the current note, the start and end edges (with the rule for two
// notes that meet within 3 px), curve segments, notes and the empty grid, each with its cursor and
// status line. Message thread.
namespace quillotone::pencilhover
{
    // Always answers (the Pencil's branch is the last of the walk).
    bool hover (hoverchain::Target&, const hoverchain::Event&);
} // namespace quillotone::pencilhover
