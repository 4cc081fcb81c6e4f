#pragma once

#include "model/NoteSequence.h"

#include <cstdint>
#include <set>
#include <utility>

// Scale lock for the pointer gestures: while it is on, edited notes and pitch points land on the
// notes of the roll's scale. Pure steps over the scale, and the apply steps that write through
// NoteSequence (no undo step of their own: the gesture recorded it). Message thread.
namespace quillotone::scale
{
    struct Lock
    {
        bool active = false;             // scale lock on and snapping to the scale
        int root = 0;                    // 0 = C
        std::uint16_t mask = 0x0AB5;     // bit n: the degree n semitones above the root (major)

        bool contains (int noteNumber) const noexcept
        {
            const int degree = ((noteNumber - root) % 12 + 12) % 12;
            return ((mask >> degree) & 1u) != 0;
        }
    };

    // The nearest in-scale note (searching down first, then up, one step further each time),
    // clamped to 0..127; the note itself while the lock is off or the scale is empty.
    int snapNoteToScale (const Lock& lock, int noteNumber) noexcept;

    // The offset that puts noteNumber + offset on the nearest scale note (0..127); unchanged when off.
    double snapPitchOffsetToScale (const Lock& lock, int noteNumber, double offset) noexcept;

    // A dragged segment point's value: on the 12-tone grid, for a snapped drag, onto the nearest scale
    // note (note + the rounded value, snapped, less the note); else the value as it is.
    double snapSegmentValue (const Lock& lock, int noteNumber, double value, bool snappedTwelveTone) noexcept;

    // The note's row into the scale; its micro-pitch and curve stay.
    void applyToNote (NoteSequence& sequence, const Lock& lock, int id);
    void applyToNotes (NoteSequence& sequence, const Lock& lock, const std::set<int>& ids);

    // The selected pitch points (and both points of each selected segment) onto scale notes.
    void applyToSelection (NoteSequence& sequence, const Lock& lock, const std::set<std::pair<int, int>>& points,
                           const std::set<std::pair<int, int>>& segments);

    // After a point drag: the pressed point of the note onto a scale note (an LFO anchor is left alone).
    void applyToPressedPoint (NoteSequence& sequence, const Lock& lock, int noteId, int pointIndex, bool lfoAnchor);
} // namespace quillotone::scale
