#pragma once

#include "model/NoteSequence.h"

#include <functional>
#include <map>

// The note drags of the main road, each recomputed from the values taken at the press on every event
// so that many small events land exactly where one large event would: moving notes (one or a
// group), resizing by the start or end edge, and shaping the length of a note just drawn. The pure
// steps give the new values; the apply steps write them through NoteSequence in one batch per event.
// Message thread.
namespace quillotone::drag
{
    inline constexpr double kMinLength = NoteData::kMinLengthBeats; // 1/64 beat
    inline constexpr double kMinDrawnLength = 0.03125;              // 1/32 beat

    using BeatSnap = std::function<double (double)>;

    // Where a note was at the press.
    struct NoteAtPress
    {
        int noteNumber = 60;
        double start = 0.0;
        double length = 1.0;
        double micro = 0.0;
    };
    using PressSnapshot = std::map<int, NoteAtPress>; // note id -> its values at the press

    // ---- Moving ----

    // The time delta of a body drag: a dead zone of half a grid step, then the pressed note's start lands
    // on the grid (snapBeat); with Alt the pointer's delta as it is.
    double bodyDragTimeDelta (double pointerDelta, double pressedStart, double gridStep, const BeatSnap& snapBeat,
                              bool altHeld);

    // The time delta of a group move: the delta itself is snapped (snapDelta), so notes keep their own
    // offsets from the grid; with Alt unsnapped.
    double groupMoveTimeDelta (double pointerDelta, const BeatSnap& snapDelta, bool altHeld);

    // Places every snapshot note at max (0, start + dt) and note + rows (each clamped to 0..127 on its
    // own), in one batch. The micro-pitch stays.
    void applyMove (NoteSequence& sequence, const PressSnapshot& snapshot, double dt, int rows);

    // Copies of the given notes (a Shift drag): inserted in one batch in list order, sources untouched.
    // Returns source id -> copy id. No undo step: the press recorded the gesture's one step.
    std::map<int, int> insertCopies (NoteSequence& sequence, const NoteSequence::NoteList& notes,
                                     const std::set<int>& ids);

    // The snapshot re-keyed to the copies; entries without a copy go.
    PressSnapshot rekey (const PressSnapshot& snapshot, const std::map<int, int>& copies);

    // ---- Edges ----

    struct Span
    {
        double start = 0.0;
        double length = 1.0;
    };

    // Start edge: the pressed note's new start is clamp (pointerBeat, 0, end - 1/64); every note of the
    // snapshot moves its start by the same delta and keeps its end.
    double startEdgeDelta (const NoteAtPress& pressed, double pointerBeat) noexcept;
    Span startEdgeSpan (const NoteAtPress& atPress, double delta) noexcept;

    // End edge: the pressed note's new length is at least 1/64 (its end on the grid unless Alt); every
    // note of the snapshot changes its length by the same delta.
    double endEdgeDelta (const NoteAtPress& pressed, double pointerBeat, const BeatSnap& snapBeat, bool altHeld);
    double endEdgeLength (const NoteAtPress& atPress, double delta) noexcept;

    void applyStartEdge (NoteSequence& sequence, const PressSnapshot& snapshot, double delta);
    void applyEndEdge (NoteSequence& sequence, const PressSnapshot& snapshot, double delta);

    // ---- The note just drawn ----

    // Its length while a Shift drag of the press that drew it goes on: with Alt the free end, at
    // least 1/32; otherwise the end snapped and the length whole grid steps, at least one step
    // (and at least a quarter beat on finer grids).
    double drawnNoteLength (double start, double pointerBeat, const BeatSnap& snapBeat, const BeatSnap& snapToGrid,
                            double gridStep, bool altHeld);
} // namespace quillotone::drag
