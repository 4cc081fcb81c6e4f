#pragma once

#include "pianoroll/mouse/RollPointer.h"

#include <vector>

// The release of a pointer gesture: it finds the gesture the press armed, in a fixed priority order,
// finishes it (commits, selects, sets the next note's length), silences the previews and clears the
// records; then the exit step keeps stack groups in step with an edited note. Message thread.
namespace quillotone::release
{
    struct Outcome
    {
        bool click = false;     // the pointer never went 4 px away and ended at most 3 px from the press
        const char* ended = ""; // the step that ended the release, for tests and diagnostics
        bool exit = true;       // the exit step runs after it (false: the step returned at once)
    };

    // The release's steps in their order, by name.
    std::vector<const char*> stepNames();

    Outcome run (RollPointer& roll, const PointerEvent& e);

    // The entry point the export button opens: the export modal on its MIDI tab.
    inline constexpr const char* exportEntryPoint = "Sketch Export";

    // Whether the hover must run again after the release so the cursor and hint are fresh: the right
    // button was part of the gesture, or a stroke, drawn note, point, note, edge, bend or view drag was
    // running, or the cursor shown is one of the drag cursors.
    bool cursorNeedsRefresh (const MouseGestures& g, bool rightButton, const juce::MouseCursor& shown);

    // The link merge drop: notes carried from another instance land in this model through the
    // roll's mergeLinkedNotes (one undo step, new ids, out of any stack group: their group numbers
    // are the other instance's, and here they would join unrelated local groups). Nothing happens
    // outside the note area or with nothing carried; the carried list empties either way. Returns
    // the number inserted.
    int dropCarriedNotes (RollPointer& roll, NoteSequence::NoteList& carried, const PointerEvent& e);

    // The exit step: a current note of a stack group whose model moved on since the last exit is
    // rebased on its first point and its group synchronised; then the group audition stops.
    void exitStep (RollPointer& roll, std::uint64_t& versionAtLastExit);
} // namespace quillotone::release
