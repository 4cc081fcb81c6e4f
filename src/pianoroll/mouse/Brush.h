#pragma once

#include "pianoroll/mouse/RollPointer.h"

// The Brush tool: a stroke across the grid becomes one note whose pitch curve follows the hand, with
// the stroke's start sounding on the audition channel. With the "Highlight Select" binding the brush
// selects instead (a box in the empty grid, a toggle on a note). A press on a curve's point or
// handle is left to the curve presses. Message thread.
namespace quillotone::press
{
    // A press in the brush panel (its rectangle as painted; nothing while it is empty): the simplify
    // slider, the snap toggle, the colour buttons and chips, the header that moves the panel.
    bool brushPanelPress (RollPointer& roll, const PointerEvent& e);

    // The release of the panel's drags: the slider's value is saved, both drag flags cleared.
    void endBrushPanelDrags (RollPointer& roll);

    // Brush press (after the brush panel): false when it belongs to the curve presses.
    bool brush (RollPointer& roll, const PointerEvent& e);

    // The release: the stroke's samples become one note under the press's undo step. Returns its id,
    // -1 when the stroke was too short to give a note.
    int commitBrushStroke (RollPointer& roll);
} // namespace quillotone::press

namespace quillotone::drags
{
    // The simplify slider follows the pointer (saved at the release).
    bool brushSlider (RollPointer& roll, const PointerEvent& e);
    // The panel follows the pointer by its header.
    bool brushPanelMove (RollPointer& roll, const PointerEvent& e);

    bool brushStrokeTest (RollPointer& roll, const PointerEvent& e);
    bool brushStroke (RollPointer& roll, const PointerEvent& e);
} // namespace quillotone::drags
