#pragma once

namespace quillotone
{
    class RollPointer;
    struct PointerEvent;
}

// Drags that draw or sound while the pointer moves: the note a Pencil press has just drawn (Shift
// sets its length, otherwise it is placed under the pointer, Ctrl leaving the free pitch on its
// curve), the slide, pan and pressure points drawn on notes (dragged, or erased with the right
// button), and the glissando over the piano keys. Message thread.
namespace quillotone::drags
{
    bool shapeNewNote (RollPointer&, const PointerEvent&);

    // layer: the curve layer of the lane drawn on the notes (1 pan, 2 pressure, 3 slide).
    bool dragNotePoint (RollPointer&, const PointerEvent&, int layer);
    bool eraseNotePoints (RollPointer&, const PointerEvent&, int layer);

    bool pianoKeyGlissando (RollPointer&, const PointerEvent&);
} // namespace quillotone::drags
