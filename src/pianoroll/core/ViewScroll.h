#pragma once

#include "pianoroll/core/RollContext.h"

namespace quillotone
{

// Moves of the roll's view that menus, keys and drags ask for. None of them moves a view that
// follows the playing transport. Each takes whether the roll plays now.
bool isFollowingPlayback (const RollState&, bool playing) noexcept;
void centreViewOn (RollContext&, bool playing, double beat, double pitch);
void centreViewOnBeat (RollContext&, bool playing, double beat);
void scrollByBeats (RollContext&, bool playing, float dx);
// The end of horizontal scrolling: the canvas, or 4 beats past the last unghosted note.
float getScrollableEndBeat (RollContext&);
// Edge scrolling during a drag: 60 px bands inside the note area, faster deeper in. The caller
// repaints.
void autoScrollWhileDragging (RollView&, float x, float y, bool horizontalOnly);
// Below the top bar and left of the right strip.
juce::Rectangle<int> getGridArea (const RollView&, float uiScale);

} // namespace quillotone
