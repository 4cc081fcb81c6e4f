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
        // The folder the dragged files are written to: one per process, removed when the program
        // exits (not when a drag ends: the program it was dropped on may read the file later).
        juce::File folder();

        // Moves a written export file into `folder()`; the moved file (empty when it could not move).
        juce::File keepForDrag (const juce::File& written);

        // Drag entries: the export button's pending drag-out, the export modal's drag area.
        bool buttonDrag (RollPointer&, const PointerEvent&);
        bool modalDrag (RollPointer&, const PointerEvent&);
    } // namespace exportdrag
} // namespace quillotone
