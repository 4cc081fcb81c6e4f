#pragma once

#include "pianoroll/mouse/Chain.h"
#include "pianoroll/mouse/RollPointer.h"

// The roll's drag handler: one ordered chain over the armed gesture records; the first entry whose
// gesture is armed handles the event, a few do some work and let the chain go on. Entry numbers
// follow the roll's drag order (scrub 3 ... pitch point 110). Message thread.
namespace quillotone::drags
{
    using Entry = chain::Row<RollPointer, PointerEvent>;

    std::span<const Entry> entries();

    // Runs the chain for one drag event; returns the entry that took it (number -1: none) and records
    // it in the gestures for tests and diagnostics.
    chain::Taker run (RollPointer& roll, const PointerEvent& e);

    // Before a release: a note move, resize, drawn length or pitch-point drag follows the pointer to
    // the release's own position when the last drag event did not bring it there. The window system
    // may report the release without a motion event at its position (a busy program reads the pointer
    // after the button went up), and the gesture must still end where the hand let go. True when it ran.
    bool followToRelease (RollPointer& roll, const PointerEvent& release);

    // One erase sample run of the Hold to Erase stroke, from its last point to (x, y).
    void eraseAlong (RollPointer& roll, float x, float y);

    // Within 60 px of an edge of the note area the view moves by (depth / 60)^2 x 0.35 beats and
    // x 0.3 rows per event, toward that edge. Returns the (beats, rows) moved.
    std::pair<double, double> autoScrollStep (juce::Rectangle<float> area, float x, float y, bool horizontalOnly) noexcept;
    void autoScrollNearEdges (RollPointer& roll, float x, float y, bool horizontalOnly);
} // namespace quillotone::drags
