/*
 * Answers a scope window's questions about the roll's notes: pitch, focus, loudness and recent
 * note starts. Each function is a linear pass over the list it is given and keeps no state, so its
 * result depends on the arguments alone.
 */
#include "pianoroll/scope/ScopeFeeds.h"

#include <algorithm>
#include <cmath>

namespace quillotone::scope
{
    namespace
    {
        // The pointer leads into the caller's list and holds only while that list is unchanged.
        const NoteData* findNote (const NoteSequence::NoteList& notes, int id)
        {
            const auto it = std::find_if (notes.begin(), notes.end(), [id] (const NoteData& n) { return n.id == id; });
            return it != notes.end() ? &*it : nullptr;
        }
    } // namespace

    float noteFrequency (const NoteSequence::NoteList& notes, int noteId, double playheadBeat)
    {
        const auto* n = findNote (notes, noteId);
        if (n == nullptr)
            return 0.0f;
        // The offset is in semitones: note 69 with an offset of 12 gives 880 Hz.
        const double pitch = n->noteNumber + n->pitchOffsetAt (playheadBeat);
        return (float) (440.0 * std::pow (2.0, (pitch - 69.0) / 12.0));
    }

    std::pair<int, int> focusedNote (const NoteSequence::NoteList& notes, const RollSelection& selection)
    {
        // A primary id whose note is gone falls through to the selection instead of ending the
        // search.
        if (selection.primaryNoteId >= 0)
            if (const auto* n = findNote (notes, selection.primaryNoteId))
                return {n->id, n->noteNumber};
        if (!selection.noteIds.empty())
            if (const auto* n = findNote (notes, *selection.noteIds.begin()))
                return {n->id, n->noteNumber};
        return {-1, -1};
    }

    float playLevel (const NoteSequence::NoteList& notes, bool playing, double playheadBeat)
    {
        if (!playing)
            return 0.5f;
        bool sounding = false;
        double largest = 0.0;
        for (const auto& n : notes)
        {
            // The end is exclusive, so of two notes back to back only the later one sounds at
            // their shared beat.
            if (n.ghosted || !(n.startBeat <= playheadBeat && playheadBeat < n.startBeat + n.lengthBeats))
                continue;
            const double value = n.pressureAt (playheadBeat) * n.velocity / 127.0;
            largest = sounding ? std::max (largest, value) : value;
            sounding = true;
        }
        // The flag tells a note sounding at level 0, which returns 0, from a rest, which returns
        // 0.5.
        return sounding ? (float) std::clamp (largest, 0.0, 1.0) : 0.5f;
    }

    std::vector<OscilloscopeWindow::GrooveHit> grooveHits (const NoteSequence::NoteList& notes, double from, double to)
    {
        std::vector<OscilloscopeWindow::GrooveHit> hits;
        for (const auto& n : notes)
        {
            const double s = n.startBeat;
            // Open at from and closed at to: with consecutive ranges 1 to 1.5 and 1.5 to 2, a
            // start at 1.5 is reported once, in the first.
            if (n.ghosted || !(from < s && s <= to))
                continue;
            // The first value is the position within the beat, so a start at 2.75 gives 0.75;
            // floor keeps it from going negative for starts before 0.
            hits.push_back ({(float) (s - std::floor (s)), std::clamp ((float) n.velocity / 127.0f, 0.0f, 1.0f), s, s + n.lengthBeats});
        }
        return hits;
    }
} // namespace quillotone::scope
