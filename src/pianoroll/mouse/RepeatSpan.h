#pragma once

#include "pianoroll/mouse/RollPointer.h"

// The repeat span over the selected notes (Select tool, or the Pencil while its box selection is
// live): one repeat period from a start handle to an end handle, and a duplicate button. Dragging a
// handle sets the period (a gap or an overlap between copies); a click on the button adds one copy a
// period after the span, a drag from it to the right or the left adds several after or before it.
// All copies of one gesture are one undo step and one model batch. The span follows the selection
// and moves onto the farthest copies. Message thread.
namespace quillotone::repeat
{
    inline constexpr int kMaxCopies = 64;

    // Parts: 0 none, 1 start handle, 2 end handle, 3 duplicate button.
    int hitTest (const RepeatSpanState& s, float x, float y) noexcept;

    // Whether the span is shown and takes presses now.
    bool visible (RollPointer& roll);

    // Follows the selection (the paint calls it before drawing the span): new notes reset the period
    // to their snapped range; a period the user set moves with its notes.
    void sync (RollPointer& roll);
    // The span's strip on screen (its brackets, guides and handle): empty without a span.
    juce::Rectangle<float> spanArea (RollPointer& roll);
    // Follows the selection and repaints the old and the new strip when the span moved.
    void refreshRepeatSpan (RollPointer& roll);
    // The period from a content range: snapped outward to the grid with time snapping on.
    void initFromContent (RollPointer& roll, double contentStart, double contentEnd);

    // The hover over a part: the pointing hand and the part's hint; true when over one.
    bool hover (RollPointer& roll, const PointerEvent& e);
    // A left press on a part starts its drag; true when taken.
    bool press (RollPointer& roll, const PointerEvent& e);
    // A handle drag sets the period; a button drag counts the copies. False without a span drag.
    bool drag (RollPointer& roll, const PointerEvent& e);

    // How many whole periods fit before the content, 0..64.
    int maxCopiesBefore (const RepeatSpanState& s) noexcept;
    // count > 0 copies after the span, < 0 before it (as many as fit); one undo step, one batch.
    void makeCopies (RollPointer& roll, int count);

    // "2", "1.5": a period length for the hint, three decimals at most.
    juce::String formatBeats (double beats);
} // namespace quillotone::repeat
