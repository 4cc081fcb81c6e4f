#pragma once

#include "pianoroll/mouse/HoverChain.h"

// The hover rows of the roll's bars: the quick-action bar with its gear and flip pair (which stay
// out 150 ms after the pointer leaves them), the tool strip and curve-lane buttons, the top band's
// controls, the time selection, the trigger cues, the loop flag and the ruler. Message thread.
namespace quillotone::hoverbars
{
    inline constexpr double revealLingerMs = 150.0;

    bool timeSelectionEdges (hoverchain::Target&, const hoverchain::Event&);
    bool quickBar (hoverchain::Target&, const hoverchain::Event&);
    bool toolStripAndTopBand (hoverchain::Target&, const hoverchain::Event&);
    bool timeSelection (hoverchain::Target&, const hoverchain::Event&);
    bool triggerCues (hoverchain::Target&, const hoverchain::Event&);
    bool loopFlag (hoverchain::Target&, const hoverchain::Event&);
    bool rulerBand (hoverchain::Target&, const hoverchain::Event&);
} // namespace quillotone::hoverbars
