#pragma once

namespace quillotone
{
    class RollPointer;
    struct PointerEvent;
}

// The roll's double click, after both presses went through the press chain: the first target in a
// fixed order acts (the Scan Audio section strip, the selected LFO's depth envelope, the ruler's time
// selection, then on the grid an LFO, a segment straightened with Alt, a pitch point deleted, a
// pitch point added to the current or selected note). Each edit of the notes is one undo step; a
// point added by a double click is not deleted by another within 500 ms. Message thread.
namespace quillotone::doubleclick
{
    constexpr unsigned addDeleteGuardMs = 500;

    // Returns the step that acted (for tests and logs): 0 none, else the step's number.
    int run (RollPointer&, const PointerEvent&);
} // namespace quillotone::doubleclick
