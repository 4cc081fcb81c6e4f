#pragma once

#include "pianoroll/mouse/RollPointer.h"

// The release of a pointer gesture: it finds the gesture the press armed, in a fixed priority order,
// finishes it (commits, selects, sets the next note's length), silences the previews and clears the
// records; then the exit step keeps stack groups in step with an edited note. Message thread.
namespace quillotone::release
{
    struct Outcome
    {
        bool click = false;     // the pointer never went 4 px away and ended at most 3 px from the press
        const char* ended = ""; // the gesture the release ended, for tests and diagnostics
    };

    Outcome run (RollPointer& roll, const PointerEvent& e);

    // The exit step: a current note of a stack group whose model moved on since the last exit is
    // rebased on its first point and its group synchronised; then the group audition stops.
    void exitStep (RollPointer& roll, std::uint64_t& versionAtLastExit);
} // namespace quillotone::release
