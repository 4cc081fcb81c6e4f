/*
 * Turns pointer positions into new note starts, lengths and rows, and writes them to the sequence.
 * The delta functions work from the one pressed note, and the apply functions then add that delta
 * to the press values of every snapshot note, so repeated events do not accumulate. For a copy
 * drag, the map from insertCopies goes to rekey, whose snapshot makes later moves act on the
 * copies.
 */
#include "pianoroll/mouse/drags/NoteDrags.h"

#include <algorithm>
#include <cmath>

namespace quillotone::drag
{
    double bodyDragTimeDelta (double pointerDelta, double pressedStart, double gridStep, const BeatSnap& snapBeat,
                              bool altHeld)
    {
        if (altHeld)
            return pointerDelta;
        // With a 0.25 grid, a delta of 0.1 gives 0. A delta of 0.2 from start 1.1 reaches 1.3,
        // which a nearest-step snap takes to 1.25, so the result is 0.15.
        if (std::abs (pointerDelta) < gridStep * 0.5)
            return 0.0; // a wobble of the hand does not move the note
        return snapBeat ? snapBeat (pressedStart + pointerDelta) - pressedStart : pointerDelta;
    }

    double groupMoveTimeDelta (double pointerDelta, const BeatSnap& snapDelta, bool altHeld)
    {
        // The test for an empty snapDelta comes first because calling an empty std::function
        // throws.
        return altHeld || !snapDelta ? pointerDelta : snapDelta (pointerDelta);
    }

    void applyMove (NoteSequence& sequence, const PressSnapshot& snapshot, double dt, int rows)
    {
        sequence.beginBatch();
        for (const auto& [id, at] : snapshot)
            sequence.moveNote (id, std::clamp (at.noteNumber + rows, 0, 127), std::max (0.0, at.start + dt));
        sequence.endBatch();
    }

    std::map<int, int> insertCopies (NoteSequence& sequence, const NoteSequence::NoteList& notes, const std::set<int>& ids)
    {
        std::map<int, int> copies;
        sequence.beginBatch();
        // An id with no note in the list gets no map entry, so rekey later drops it.
        for (const auto& note : notes)
            if (ids.count (note.id) != 0)
                copies[note.id] = sequence.insertNote (note);
        sequence.endBatch();
        return copies;
    }

    PressSnapshot rekey (const PressSnapshot& snapshot, const std::map<int, int>& copies)
    {
        PressSnapshot out;
        for (const auto& [id, at] : snapshot)
            if (const auto it = copies.find (id); it != copies.end())
                out[it->second] = at;
        return out;
    }

    double startEdgeDelta (const NoteAtPress& pressed, double pointerBeat) noexcept
    {
        // The inner max keeps the upper bound from falling below 0, as std::clamp needs ordered
        // bounds. A note at 2 with length 1 and the pointer at 5 stops at 2.984375, a delta of
        // 0.984375.
        const double newStart = std::clamp (pointerBeat, 0.0, std::max (0.0, pressed.start + pressed.length - kMinLength));
        return newStart - pressed.start;
    }

    Span startEdgeSpan (const NoteAtPress& atPress, double delta) noexcept
    {
        const double start = std::max (0.0, atPress.start + delta);
        // The length is measured from the clamped start, so a note stopped at beat 0 still keeps
        // its end: start 0.5, length 1 and delta -1 give start 0, length 1.5.
        return {start, std::max (kMinLength, atPress.start + atPress.length - start)};
    }

    double endEdgeDelta (const NoteAtPress& pressed, double pointerBeat, const BeatSnap& snapBeat, bool altHeld)
    {
        // The end position is snapped, not the length. Start 2.1 with the end snapped to 3.5 gives
        // length 1.4, off the grid by design of the start.
        double r = pointerBeat - pressed.start;
        if (!altHeld && snapBeat)
            r = snapBeat (pressed.start + r) - pressed.start;
        return std::max (kMinLength, r) - pressed.length;
    }

    double endEdgeLength (const NoteAtPress& atPress, double delta) noexcept
    {
        return std::max (kMinLength, atPress.length + delta);
    }

    void applyStartEdge (NoteSequence& sequence, const PressSnapshot& snapshot, double delta)
    {
        sequence.beginBatch();
        for (const auto& [id, at] : snapshot)
        {
            const auto span = startEdgeSpan (at, delta);
            sequence.resizeNote (id, span.start, span.length);
        }
        sequence.endBatch();
    }

    void applyEndEdge (NoteSequence& sequence, const PressSnapshot& snapshot, double delta)
    {
        sequence.beginBatch();
        for (const auto& [id, at] : snapshot)
            sequence.setNoteLength (id, endEdgeLength (at, delta));
        sequence.endBatch();
    }

    double drawnNoteLength (double start, double pointerBeat, const BeatSnap& snapBeat, const BeatSnap& snapToGrid,
                            double gridStep, bool altHeld)
    {
        if (altHeld || !snapToGrid)
            return std::max (kMinDrawnLength, pointerBeat - start);
        // The end is snapped first, then the resulting length is rounded again, so a start off the
        // grid still gets a length in whole steps.
        const double end = snapBeat ? snapBeat (pointerBeat) : pointerBeat;
        // A coarse grid rounds the quarter beat to nothing: one step is the floor there.
        const double shortest = std::max (snapToGrid (0.25), gridStep);
        return std::max (kMinDrawnLength, snapToGrid (std::max (shortest, end - start)));
    }
} // namespace quillotone::drag
