#pragma once

#include "pianoroll/mouse/RollPointer.h"

// The Brush tool: a stroke across the grid becomes a note per sweep whose pitch curve follows the
// hand, the stroke sounding on the audition channel while it is drawn. With the "Highlight Select" binding the brush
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

    // The pointer as a stroke sample: beat, and the row's note plus the offset from the row's centre.
    BrushSample brushSampleAt (const RollPointer& roll, float x, float y);

    // The release's first half: the stroke's audition note ends (note-off, then a centred wheel).
    void endBrushAudition (RollPointer& roll);

    // The release: the stroke's samples become a note per sweep under the press's undo step, and the
    // selection. Returns the last new id, -1 when the stroke gave no note (fewer than two samples
    // leave the selection as it was).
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
