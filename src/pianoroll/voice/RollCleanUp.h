#pragma once

#include "processor/midi/RecordedNoteDrain.h"

class PianoRollEditor;

// The recorded-note clean-up as the roll runs it on a note it has just made: a note drawn with the
// pointer, a printed sung take, the notes the classic engine heard. Message thread.
namespace quillotone
{
    // The note through the one clean-up (processor/midi/RecordedNoteCleanup), with the user's record
    // settings and the roll's pitch grid; no undo step of its own. Returns the LFOs it captured.
    int cleanUpRecordedNote (PianoRollEditor&, int noteId, bool sungTake, bool allowLfoCapture);

    // For its lifetime, the roll's clean-ups run these routines instead of the program's (tests
    // count through them). One at a time, on the message thread.
    class ScopedRollCleanupRoutines
    {
    public:
        explicit ScopedRollCleanupRoutines (TakeCleanup routines);
        ~ScopedRollCleanupRoutines();
        ScopedRollCleanupRoutines (const ScopedRollCleanupRoutines&) = delete;
        ScopedRollCleanupRoutines& operator= (const ScopedRollCleanupRoutines&) = delete;

    private:
        TakeCleanup routines;
        const TakeCleanup* previous = nullptr;
    };
} // namespace quillotone
