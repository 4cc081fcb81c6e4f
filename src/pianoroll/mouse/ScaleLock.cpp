/*
 * Moves notes and pitch points onto the notes of a scale. The search in snapNoteToScale is the
 * base: the value functions turn its result into an offset from the note, and the apply functions
 * write it through NoteSequence. Those that loop over several items wrap the writes in one
 * beginBatch and endBatch pair. With the lock off nothing is written.
 */
#include "pianoroll/mouse/ScaleLock.h"

#include <algorithm>
#include <cmath>

namespace quillotone::scale
{
    int snapNoteToScale (const Lock& lock, int noteNumber) noexcept
    {
        // The clamp applies even with the lock off, so 130 comes back as 127.
        const int n = std::clamp (noteNumber, 0, 127);
        if (!lock.active || (lock.mask & 0x0FFFu) == 0)
            return n;
        // Distance 0 tests the note itself, and at equal distance the lower note wins: in C major,
        // 61 becomes 60, not 62. Steps of 0 to 11 reach every degree, short of the range's ends.
        for (int d = 0; d < 12; ++d)
        {
            if (n - d >= 0 && lock.contains (n - d))
                return n - d;
            if (n + d <= 127 && lock.contains (n + d))
                return n + d;
        }
        return n;
    }

    double snapPitchOffsetToScale (const Lock& lock, int noteNumber, double offset) noexcept
    {
        if (!lock.active)
            return offset;
        const int target = static_cast<int> (std::lround (noteNumber + offset));
        // Note 60 with offset 1.2 rounds to 61, which C major snaps to 60, so the result is 0.
        return snapNoteToScale (lock, std::clamp (target, 0, 127)) - noteNumber;
    }

    double snapSegmentValue (const Lock& lock, int noteNumber, double value, bool snappedTwelveTone) noexcept
    {
        if (!lock.active || !snappedTwelveTone)
            return value;
        return snapNoteToScale (lock, noteNumber + static_cast<int> (std::lround (value))) - noteNumber;
    }

    void applyToNote (NoteSequence& sequence, const Lock& lock, int id)
    {
        if (!lock.active)
            return;
        if (const auto n = sequence.findNote (id))
        {
            const int snapped = snapNoteToScale (lock, n->noteNumber);
            if (snapped != n->noteNumber)
                sequence.moveNote (id, snapped, n->startBeat);
        }
    }

    void applyToNotes (NoteSequence& sequence, const Lock& lock, const std::set<int>& ids)
    {
        if (!lock.active)
            return;
        sequence.beginBatch();
        for (const int id : ids)
            applyToNote (sequence, lock, id);
        sequence.endBatch();
    }

    void applyToSelection (NoteSequence& sequence, const Lock& lock, const std::set<std::pair<int, int>>& points,
                           const std::set<std::pair<int, int>>& segments)
    {
        if (!lock.active)
            return;
        // Segment i joins points i and i + 1. The set merges points shared by neighbouring
        // segments, so each is handled once.
        auto all = points;
        for (const auto& [id, index] : segments)
        {
            all.insert ({id, index});
            all.insert ({id, index + 1});
        }
        sequence.beginBatch();
        for (const auto& [id, index] : all)
            applyToPressedPoint (sequence, lock, id, index, false);
        sequence.endBatch();
    }

    void applyToPressedPoint (NoteSequence& sequence, const Lock& lock, int noteId, int pointIndex, bool lfoAnchor)
    {
        if (!lock.active || lfoAnchor)
            return;
        const auto n = sequence.findNote (noteId);
        if (!n || pointIndex < 0 || pointIndex >= (int) n->pitchPoints.size())
            return;
        const auto& p = n->pitchPoints[(size_t) pointIndex];
        // The point sits at note number + micro + value; the scale note is a whole semitone.
        const double base = n->noteNumber + n->microPitch;
        // For note 60, micro-pitch 0.3 and value 0.9 the base is 60.3 and the sum 61.2. That
        // rounds to 61, C major gives 60, and the value becomes -0.3.
        const double snapped = snapNoteToScale (lock, static_cast<int> (std::lround (base + p.value))) - base;
        if (std::abs (snapped - p.value) > 1e-9)
            sequence.setPitchPointValue (noteId, pointIndex, snapped);
    }
} // namespace quillotone::scale
