#pragma once

#include "pianoroll/mouse/RollPointer.h"

#include <functional>
#include <vector>

// Placing the notes of a move drag on each event, from the values taken at the press: in time by the
// given delta (each note stops at beat 0 on its own), in pitch by whole rows on the 12-tone grid (each
// note clamped to 0..127 on its own, so a chord pushed past the edge is squeezed) or by whole steps on
// an equal-division grid (the group stops whole, keeping its intervals); then scale lock, and the CC
// points under the notes following them in time. Message thread.
namespace quillotone::drags
{
    // The step delta of an equal-division move, clamped so every note's pitch stays within 0..127.
    int clampGroupSteps (const drag::PressSnapshot& snapshot, int steps, double stepSemitones) noexcept;

    // (note number, micro-pitch) of note + micro moved by steps of stepSemitones; the micro-pitch is the
    // rest from the nearest note number.
    std::pair<int, double> transposeBySteps (int noteNumber, double micro, int steps, double stepSemitones) noexcept;

    // A single dragged note's pitch from its values at the press and the pointer's pitch delta p:
    // snapped, whole rows (a fraction carried from an earlier free drag is taken back out) or the
    // division's grid; free (Ctrl, or pitch snapping off), whole rows plus the rest as micro-pitch,
    // the note number stepping when the micro-pitch passes half a semitone.
    struct BodyPitch
    {
        int noteNumber = 60;
        double micro = 0.0;
        double fraction = 0.0; // the free rest, carried for the next snapped drag
    };
    BodyPitch bodyPitch (const drag::NoteAtPress& at, double p, bool snapped, double carried, bool edo,
                         const std::function<double (double)>& snapToDivision);

    // The row of a note among tuned rows (their notes, lowest first): past either end one row per
    // note, and a note between two rows counts as the row below it.
    int tunedRowIndex (const std::vector<int>& rows, int noteNumber) noexcept;

    // A note moved by whole tuned rows: its row plus the delta, back to a note through the rows, then
    // onto the scale (an empty row list: note + delta).
    int noteAfterTunedRows (RollPointer& roll, const std::vector<int>& rows, int noteNumber, int rowDelta);

    // True when this event moves a single note by a free fraction of a row.
    bool movesPitchFreely (RollPointer& roll, const PointerEvent& e);

    // The whole placement of one event; rows is the 12-tone row delta under the pointer.
    void placeMovedNotes (RollPointer& roll, const PointerEvent& e, double dt, int rows);
} // namespace quillotone::drags
