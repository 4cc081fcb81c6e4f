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
        return std::clamp (static_cast<int> (std::ceil (distance / kSampleSpacing)), 1, kMaxSamples);
    }

    bool eraseStrokeTo (State& state, NoteSequence& sequence, const NoteSequence::NoteList& notes,
                        const Geometry& geometry, float x, float y, bool& undoRecorded, const OnErased& onErased)
    {
        bool erased = false;
        if (state.lastValid)
        {
            const int n = sampleCount (state.lastX, state.lastY, x, y);
            for (int k = 1; k <= n; ++k)
            {
                const float f = static_cast<float> (k) / static_cast<float> (n);
                erased |= eraseNoteAt (sequence, notes, geometry, state.lastX + f * (x - state.lastX),
                                       state.lastY + f * (y - state.lastY), undoRecorded, onErased);
            }
        }
        else
        {
            erased = eraseNoteAt (sequence, notes, geometry, x, y, undoRecorded, onErased);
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
        if (hoverMode && state.strokeUndo)
            state.holdUndo = true;
        state.strokeUndo = false;
        state.strokeErased = false;
    }
} // namespace quillotone::erase
