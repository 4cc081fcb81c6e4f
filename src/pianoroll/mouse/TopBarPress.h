#pragma once

#include "pianoroll/mouse/RollPointer.h"

// The top bar's presses: the tool buttons (each sets its tool and cursor, nothing else), the bar's
// other elements (playback bar, mode buttons, help and menu buttons as their painter recorded
// them; an empty part takes the press and does nothing), the right double-click erase stroke and
// the marker band under the ruler. Rows of the press chain call these. Message thread.
namespace quillotone::topbarpress
{
    // The tool strip as the top-bar region excludes it, both edges inside: 7 buttons of 36 x 24 (x the
    // interface scale) with 5 px gaps, 6 px from the right end, centred in the bar.
    bool onToolStrip (const RollPointer&, const PointerEvent&);
    // The tool button under the press (edges included), -1 for none.
    int toolButtonAt (const RollPointer&, const PointerEvent&);

    bool topBarRegion (RollPointer&, const PointerEvent&);
    bool topBarPress (RollPointer&, const PointerEvent&);
    bool toolButtonPress (RollPointer&, const PointerEvent&);
} // namespace quillotone::topbarpress

#include "pianoroll/menus/MenuEntries.h"

namespace quillotone
{
    struct RollContext;
    struct RollState;
}

namespace quillotone::topbarpress
{
    // The snapping menu: 1 Time Snapping, 2 Pitch Snapping, each "(On)" or "(Off)"; a choice toggles it.
    menus::MenuEntries buildSnappingMenu (const RollState&);
    void handleSnappingMenuResult (RollContext&, int id);
} // namespace quillotone::topbarpress
