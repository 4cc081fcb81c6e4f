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

    // The pointer over the bar: the hovered button, and the gear of an action with settings slid
    // out beside it, kept while the pointer is on the gear and left to slide back 150 ms after it
    // left both (the painter ends it). True when something to repaint changed.
    bool hover (QuickBarState&, juce::Point<float> p, double nowMs);
} // namespace quillotone::quickbar
