#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The arrow a view drag shows for its direction (sideways when it moved more horizontally than
// vertically, else up and down), kept while the pointer rests after it: a move of more than 3 pixels
// from where it was set hands the pointer back to the hover cursors. Where it was set is kept with
// the roll component itself. Message thread.
namespace quillotone::dircursor
{
    juce::MouseCursor cursorFor (bool horizontal);
    // Shows the arrow at `pointer` (roll coordinates) and keeps the roll's loop awake through `wake`.
    void show (juce::Component& roll, bool horizontal, juce::Point<int> pointer, const std::function<void()>& wake);
    // The roll's mouse move: true while the arrow stays; a larger move clears it.
    bool keepsAt (juce::Component& roll, juce::Point<int> pointer);
    bool isShown (const juce::Component& roll);
    // The cursor shown at once, not at the pointer's next move.
    void setCursorNow (juce::Component& roll, const juce::MouseCursor& cursor);
    // What the drags call after setCursorNow: nothing to do on this platform.
    inline void afterCursorChange() {}
} // namespace quillotone::dircursor
