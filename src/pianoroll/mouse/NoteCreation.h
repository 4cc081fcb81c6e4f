#pragma once

#include "model/NoteSequence.h"

#include <functional>

// Drawing a note with a press on empty grid: whether the place is already covered by a note, and the
// creation itself as one undo step (recorded before the note goes in, so one Undo removes it).
// Message thread.
namespace quillotone::create
{
    inline constexpr double kShortestDrawnLength = 0.03125; // 1/32 beat

    // True when an unghosted note's exact pitch lies within half a pitch step of pitch (0.5 semitone
    // on a 12-step grid, 6 / divisions otherwise, less 1e-6), its span contains the beat, and it has no
    // pitch curve or its curve there stays within 1 semitone.
    bool isCoveredByNote (const NoteSequence::NoteList& notes, double pitch, double beat, int divisions = 12);

    struct NewNote
    {
        double beat = 0.0;     // already snapped (or not, with Alt) and at least 0
        double pitch = 60.0;   // the row pitch; on an equal-division grid it may be fractional
        bool edo = false;      // equal division other than 12: the micro-pitch carries pitch - note number
        bool altHeld = false;  // exactly 1/32 beat long
        double lastUsedLength = 1.0;
    };

    // The length a drawn note gets.
    double drawnLength (bool altHeld, double lastUsedLength) noexcept;

    // The roll's steps applied to a new note after it is added, in this order: MPE defaults, drawing
    // defaults, row colour, scale lock. Any may be empty.
    struct Finishers
    {
        std::function<void (int id)> mpeDefaults, noteDefaults, scaleLock;
        std::function<void (int id, int noteNumber)> rowColour;
    };

    // Pushes one undo step, adds the note (note number = pitch rounded, 0..127), sets the micro-pitch on
    // an equal-division grid and runs the finishers. Returns the new id.
    int createNote (NoteSequence& sequence, const NewNote& request, const Finishers& finishers = {});
} // namespace quillotone::create
