/*
 * Deletes notes under the pointer, one at a time through eraseNoteAt or along a drag through
 * eraseStrokeTo. Both look up the note with findErasableNote and record at most one undo step
 * through the caller's undoRecorded flag. State carries the last point from one stroke call to the
 * next, and endStroke passes the undo flag on to the hold in hover mode.
 */
#include "pianoroll/mouse/HoldErase.h"

#include <algorithm>
#include <cmath>

namespace quillotone::erase
{
    int findErasableNote (const NoteSequence::NoteList& notes, const Geometry& geometry, float x, float y)
    {
        if (geometry.findUnghostedNoteAt)
        {
            const int id = geometry.findUnghostedNoteAt (x, y);
            if (id >= 0)
                return id;
        }

        // The regular hit test can miss a note drawn a few pixels wide; reach for it along its row.
        for (const auto& note : notes)
        {
            if (note.ghosted)
                continue;
            // At 20 px per beat a quarter-beat note is 5 px wide, so it is found from 4 px before
            // its left edge to 9 px after it.
            const float width = geometry.pixelsPerBeat * static_cast<float> (note.lengthBeats);
            if (width >= kShortNoteWidth)
                continue;
            const float left = geometry.beatToX (note.startBeat);
            if (x < left - kShortNoteReach || x > left + width + kShortNoteReach)
                continue;
            const float top = geometry.pitchToY (note.exactPitch());
            if (y >= top && y <= top + geometry.rowHeight)
                return note.id;
        }
        return -1;
    }

    bool eraseNoteAt (NoteSequence& sequence, const NoteSequence::NoteList& notes, const Geometry& geometry,
                      float x, float y, bool& undoRecorded, const OnErased& onErased)
    {
        const int id = findErasableNote (notes, geometry, x, y);
        if (id < 0)
            return false;
        // Reached only once a note is found, so a miss leaves no empty undo step; the snapshot
        // precedes the removal, so it still holds the note.
        if (!undoRecorded)
        {
            sequence.pushUndoState();
            undoRecorded = true;
        }
        sequence.removeNote (id);
        if (onErased)
            onErased (id);
        return true;
    }

    int sampleCount (float x0, float y0, float x1, float y1) noexcept
    {
        const double distance = std::hypot (double (x1 - x0), double (y1 - y0));
        // 10 px gives 4 samples, and no movement still gives 1. A 2000 px jump would need 667 but
        // is held to 400, which spaces them 5 px apart.
        return std::clamp (static_cast<int> (std::ceil (distance / kSampleSpacing)), 1, kMaxSamples);
    }

    bool eraseStrokeTo (State& state, NoteSequence& sequence, const NoteSequence::NoteList& notes,
                        const Geometry& geometry, float x, float y, bool& undoRecorded, const OnErased& onErased)
    {
        const float x0 = state.lastValid ? state.lastX : x, y0 = state.lastValid ? state.lastY : y;
        // The notes that can be hit somewhere on the segment: a hit lies within the note's span
        // (short notes within their reach).
        const float lo = std::min (x0, x) - kShortNoteReach, hi = std::max (x0, x) + kShortNoteReach;
        // A copy of its own, so the samples below do not depend on `notes`, which onErased may
        // resync in the middle of the stroke.
        NoteSequence::NoteList among;
        for (const auto& note : notes)
        {
            if (note.ghosted)
                continue;
            const float left = geometry.beatToX (note.startBeat);
            if (left <= hi && left + geometry.pixelsPerBeat * static_cast<float> (note.lengthBeats) >= lo)
                among.push_back (note);
        }
        Geometry narrowed = geometry;
        // Captures the list by reference, so a note erased by one sample is gone from the hit test
        // of the next.
        if (geometry.findUnghostedNoteAmong)
            narrowed.findUnghostedNoteAt = [&among, &geometry] (float px, float py) { return geometry.findUnghostedNoteAmong (among, px, py); };

        bool erased = false;
        const auto at = [&] (float px, float py)
        {
            const int id = findErasableNote (among, narrowed, px, py);
            if (id < 0)
                return;
            if (!undoRecorded)
            {
                sequence.pushUndoState();
                undoRecorded = true;
            }
            sequence.removeNote (id);
            // Without this a later sample could find the same id again and report it as erased
            // twice.
            std::erase_if (among, [id] (const NoteData& n) { return n.id == id; });
            if (onErased)
                onErased (id);
            erased = true;
        };
        if (state.lastValid)
        {
            const int n = sampleCount (x0, y0, x, y);
            // Starts at 1 because the previous call already sampled the segment's start; k = n
            // lands on the pointer itself.
            for (int k = 1; k <= n; ++k)
            {
                const float f = static_cast<float> (k) / static_cast<float> (n);
                at (x0 + f * (x - x0), y0 + f * (y - y0));
            }
        }
        else
        {
            at (x, y);
        }
        state.lastX = x;
        state.lastY = y;
        state.lastValid = true;
        state.strokeErased |= erased;
        return erased;
    }

    void endStroke (State& state, bool hoverMode) noexcept
    {
        state.strokeActive = false;
        // Must read strokeUndo before it is cleared below; strokeStartsWithUndo then gives the
        // hold's next stroke a flag that is already set.
        if (hoverMode && state.strokeUndo)
            state.holdUndo = true;
        state.strokeUndo = false;
        state.strokeErased = false;
    }
} // namespace quillotone::erase
