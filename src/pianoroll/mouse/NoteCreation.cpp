/*
 * Turns a press on empty grid into a stored note: the length is chosen, the note is added behind
 * one undo step and inside one batch, and the optional finishers then adjust it by its id.
 */
#include "pianoroll/mouse/NoteCreation.h"
#include "pianoroll/paint/NoteHitTests.h"

#include <algorithm>
#include <cmath>

namespace quillotone::create
{
    bool isCoveredByNote (const NoteSequence::NoteList& notes, double pitch, double beat, int divisions)
    {
        return notehits::isCoveredByNote (notes, pitch, beat, divisions);
    }

    double drawnLength (bool altHeld, double lastUsedLength) noexcept
    {
        return altHeld ? kShortestDrawnLength : std::max (kShortestDrawnLength, lastUsedLength);
    }

    int createNote (NoteSequence& sequence, const NewNote& request, const Finishers& finishers)
    {
        // Pitch 60.5 rounds to 61, so on an equal-division grid the micro-pitch below becomes
        // -0.5.
        const int noteNumber = std::clamp (static_cast<int> (std::lround (request.pitch)), 0, 127);
        sequence.pushUndoState();
        // One publish: the player never sees the note before its defaults are on it.
        sequence.beginBatch();
        const int id = sequence.addNote (noteNumber, std::max (0.0, request.beat), drawnLength (request.altHeld, request.lastUsedLength));
        if (request.edo)
            sequence.setMicroPitch (id, request.pitch - noteNumber);
        // An empty std::function throws when called, hence the test before each finisher. Scale
        // lock runs last, on the otherwise finished note.
        if (finishers.mpeDefaults)
            finishers.mpeDefaults (id);
        if (finishers.noteDefaults)
            finishers.noteDefaults (id);
        if (finishers.rowColour)
            finishers.rowColour (id, noteNumber);
        if (finishers.scaleLock)
            finishers.scaleLock (id);
        sequence.endBatch();
        return id;
    }
} // namespace quillotone::create
