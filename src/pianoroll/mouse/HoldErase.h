#pragma once

#include "model/NoteSequence.h"

#include <functional>

// Hold to Erase: while the erase key is held, every unghosted note the pointer passes over is
// deleted. This file holds the stroke sampling and the per-sample erase over the model; the roll
// passes in its geometry and what it does with an erased note (selection, current note, repaint).
// One undo step covers a stroke (in hover mode, a whole hold). Message thread.
namespace quillotone::erase
{
    // The roll's geometry as the erase needs it.
    struct Geometry
    {
        std::function<int (float x, float y)> findUnghostedNoteAt; // -1 when none
        // The same hit test among some of the notes (in the roll's order); unset, the one above.
        std::function<int (const NoteSequence::NoteList& among, float x, float y)> findUnghostedNoteAmong;
        std::function<float (double beat)> beatToX;
        std::function<float (double pitch)> pitchToY; // the top of the row of a (fractional) pitch
        float pixelsPerBeat = 1.0f;
        float rowHeight = 1.0f;
    };

    // Stroke and hold state kept by the roll.
    struct State
    {
        bool holdActive = false;   // the key handler started a hold
        bool strokeActive = false; // a press started a stroke; the release clears it
        bool strokeUndo = false;   // an undo step was recorded for the current stroke
        bool holdUndo = false;     // an undo step was recorded during the current hold (hover mode)
        bool strokeErased = false; // the current stroke erased something
        float lastX = 0.0f, lastY = 0.0f;
        bool lastValid = false;
    };

    // Notes drawn narrower than this are found within kShortNoteReach of their ends on their row.
    inline constexpr float kShortNoteWidth = 8.0f;
    inline constexpr float kShortNoteReach = 4.0f;
    inline constexpr float kSampleSpacing = 3.0f;
    inline constexpr int kMaxSamples = 400;

    // The note a sample at (x, y) erases: the regular hit, else a short note within reach; -1 none.
    int findErasableNote (const NoteSequence::NoteList& notes, const Geometry& geometry, float x, float y);

    using OnErased = std::function<void (int noteId)>;

    // Erases the note at (x, y) if any: records an undo step first when undoRecorded is still false
    // (and sets it), removes the note and calls onErased, which resyncs `notes`. True when one went.
    bool eraseNoteAt (NoteSequence& sequence, const NoteSequence::NoteList& notes, const Geometry& geometry,
                      float x, float y, bool& undoRecorded, const OnErased& onErased);

    // Erases along the segment from the last stroke point to (x, y) (ceil (distance / 3) samples, 1..400),
    // or at (x, y) alone without a valid last point; (x, y) becomes the last point. True when any went.
    // Only the unghosted notes whose span reaches the segment's width are tested, so a stroke costs
    // what lies under it rather than the whole roll.
    bool eraseStrokeTo (State& state, NoteSequence& sequence, const NoteSequence::NoteList& notes,
                        const Geometry& geometry, float x, float y, bool& undoRecorded, const OnErased& onErased);

    // The sample points eraseStrokeTo visits, for the stroke from (x0, y0) to (x1, y1).
    int sampleCount (float x0, float y0, float x1, float y1) noexcept;

    // The release of a stroke: the stroke flags go; in hover mode the hold remembers that this stroke
    // recorded its undo step, so the rest of the hold adds to it.
    void endStroke (State& state, bool hoverMode) noexcept;

    // The undo flag a new stroke starts with.
    inline bool strokeStartsWithUndo (const State& state, bool hoverMode) noexcept
    {
        return hoverMode && state.holdUndo;
    }
} // namespace quillotone::erase
