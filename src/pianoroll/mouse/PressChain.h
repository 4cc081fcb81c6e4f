#pragma once

#include "pianoroll/mouse/Chain.h"
#include "pianoroll/mouse/RollPointer.h"

// The roll's press handler: the prelude every press runs, then the regions in priority order, the
// first taker winning. An open modal shadows everything behind it, panels over the grid shadow the
// grid, and the tools see only presses nothing above took. Rows whose feature another part of the
// program brings are in place and take nothing. The number of the row that took the last press is
// kept in the gestures (0 a prelude step, -1 none). Message thread.
namespace quillotone::presses
{
    using Row = chain::Row<RollPointer, PointerEvent>;

    std::span<const Row> rows();

    // The whole press: prelude, then the rows. Returns the taker.
    chain::Taker run (RollPointer& roll, const PointerEvent& e);

    // The scrub audition at x: the notes under its beat sound; with the Stamp tool the stamp's ghost
    // moves there and the chord it would place sounds instead. The press and the drag share it.
    void scrubAt (RollPointer& roll, float x, float y);

    // Hold to Erase while hovering: shows the eraser and, in hover mode, erases along the pointer.
    // True when the hover was taken.
    bool hoverErase (RollPointer& roll, const PointerEvent& e);

    // Hold to Erase: the press that starts a stroke.
    bool startEraseStroke (RollPointer& roll, const PointerEvent& e);
} // namespace quillotone::presses
