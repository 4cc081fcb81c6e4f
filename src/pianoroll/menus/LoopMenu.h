#pragma once

#include "pianoroll/menus/MenuEntries.h"

#include <juce_core/juce_core.h>

// The ruler's loop menu as data: what it offers for the loop's state, the time selection and the
// free trigger note. Message thread.
namespace quillotone::loopmenu
{
    enum ItemId
    {
        selectionLoop = 1,
        barLoop = 2,
        barToEnd = 3,
        switchLoop = 4,
        clearMarkers = 5,
        makeTrigger = 6
    };

    struct Input
    {
        bool selectionCounts = false;
        double selectionStart = 0.0, selectionEnd = 0.0;
        int barIndex = 0;
        bool ghosted = true, noMarkers = true;
        bool hasProcessor = false;
        int cueCount = 0;
        int freeNote = -1;
        juce::String freeNoteName;
    };

    menus::MenuEntries build (const Input&);
} // namespace quillotone::loopmenu
