#pragma once

#include <juce_core/juce_core.h>


// Dragging the sketch out to another program as a MIDI file: from the export button (more than
// 4 px from the press) or from the export modal's drag area (more than 5 px), at most once per
// gesture. Message thread.
namespace quillotone
{
    class RollPointer;
    struct PointerEvent;

    namespace exportdrag
    {
        // The dragged file is the export's temporary file as written: it stays in the temporary
        // folder after the drag and after the program exits, since the program it was dropped on
        // may read it much later; a later export's week-old clean-up removes it.

        // Drag entries: the export button's pending drag-out, the export modal's drag area.
        bool buttonDrag (RollPointer&, const PointerEvent&);
        bool modalDrag (RollPointer&, const PointerEvent&);
    } // namespace exportdrag
} // namespace quillotone
