#pragma once

#include "pianoroll/menus/RollMenus.h"

#include <set>
#include <utility>

// The pitch-point menu of a right press on a pitch point (its held press opens it from the editor's
// tick): delete the point or the selected points, set and tune their pitch, adjust their timing,
// copy and paste a pitch, smooth the curve through them (or remove that smoothing), and an LFO over
// a run of them. What it acts on is captured when it opens; the roll may change while it is shown.
// Message thread.
namespace quillotone::menus
{
    // The menu as opened: the ids its items got (0 for an item not shown) and what they act on.
    struct PitchPointMenu
    {
        int noteId = -1, pointIndex = -1;
        std::set<std::pair<int, int>> selection; // the selected points when it opened
        bool group = false;                      // the clicked point is one of a selection it acts on
        bool clickedHasHandles = false;
        int lfoNoteId = -1, lfoFirst = -1, lfoLast = -1;
        int deleteId = 1, deleteSelectionId = 0, setPitchId = 0, adjustTimingId = 0, copyId = 0, pasteId = 0, tuneId = 0,
            smoothId = 0, addLfoId = 0;
        MenuEntries entries;
    };

    PitchPointMenu buildPitchPointMenu (MenuTarget&, int noteId, int pointIndex);
    void handlePitchPointMenuResult (MenuTarget&, const PitchPointMenu&, int id);
    // Builds and shows through the presenter; the choice runs on the roll as it is then.
    void showPitchPointMenu (MenuTarget&, int noteId, int pointIndex);
} // namespace quillotone::menus
