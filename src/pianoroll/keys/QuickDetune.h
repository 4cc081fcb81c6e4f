#pragma once

#include "pianoroll/mouse/RollPointer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillotone
{
struct KeyTarget;

// The Detuned Unison tool's pointer side, over the preview of UnisonPreview: a pull on the top- or
// bottom-middle handle of one note's box sets the spread; once released the tool is armed, with a
// depth rail above the note, voice buttons and APPLY / CANCEL. Message thread.

// What the start needs to know of the roll beyond the key target.
struct QuickDetuneStart
{
    bool toolWindowOpen = false;   // the LFO Generator or the Unison dialog
    double selectionPitchSpan = 0; // highest minus lowest pitch of the selection, curves included
};

// The hint lines the tool shows.
juce::String quickDetuneStartHint();
juce::String quickDetuneArmedHint();

// A press on a handle of the selection box: starts pulling (true) on handle 1 or 5 of a single
// note that stays within 1.001 semitones; anything else is refused (false, nothing changed).
bool startQuickDetune (KeyTarget&, int handle, const QuickDetuneStart&);
// A press while the tool runs: its buttons, panel and rail take it (true); anywhere else the voices
// are kept and the press goes on to the roll (false).
bool quickDetuneMouseDown (KeyTarget&, const PointerEvent&);
// The first pull (spread in half-semitone steps, Ctrl free, 0..12) or a rail point's drag. True
// while the tool runs.
bool quickDetuneMouseDrag (KeyTarget&, const PointerEvent&);
// The end of a press: the first pull arms the tool, or cancels it below 0.01 semitones of spread.
// False when the tool is not running.
bool quickDetuneMouseUp (KeyTarget&);
// Hover over the armed tool: the rail point under the pointer and the pointing hand over the rail,
// its points and the panel. True while over one of them.
bool quickDetuneMouseMove (KeyTarget&, juce::Point<float>);

// The rail point within reach of p (8 px), the first in index order or, with `last`, the last; -1 none.
int quickDetunePointAt (const KeyTarget&, juce::Point<float> p, bool last);

} // namespace quillotone
