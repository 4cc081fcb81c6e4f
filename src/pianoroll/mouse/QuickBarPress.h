#pragma once

#include "pianoroll/mouse/RollPointer.h"

// Presses on the quick-action bar: the chevron folds the column, the gear opens its action's
// settings, an action button runs its action and the split flip button mirrors or reverses the
// selection. Each reads the rectangles the bar's painter last recorded. Message thread.
namespace quillotone::quickbar
{
    // The names the bar's actions and their settings run under (index 0..7).
    juce::String actionName (int index);
    juce::String settingsName (int index);

    // True when the press landed on one of the bar's rectangles (and was taken).
    bool press (RollPointer&, const PointerEvent&);
} // namespace quillotone::quickbar
