#include "pianoroll/paint/DrawOrder.h"

#include <algorithm>

namespace quillotone
{

void sortForNotePainter (std::vector<const NoteData*>& notes)
{
    std::stable_sort (notes.begin(), notes.end(), [] (const NoteData* a, const NoteData* b) {
        if (a->startBeat != b->startBeat)
            return a->startBeat < b->startBeat;
        if (a->noteNumber != b->noteNumber)
            return a->noteNumber < b->noteNumber;
        return a->lengthBeats > b->lengthBeats;
    });
}

void sortForSnapshot (std::vector<const NoteData*>& notes)
{
    std::stable_sort (notes.begin(), notes.end(), [] (const NoteData* a, const NoteData* b) {
        if (a->startBeat != b->startBeat)
            return a->startBeat < b->startBeat;
        return a->noteNumber < b->noteNumber;
    });
}

void moveSoloedNotesLast (std::vector<const NoteData*>& from, std::vector<const NoteData*>& to)
{
    auto firstSolo = std::stable_partition (from.begin(), from.end(), [] (const NoteData* n) { return !n->solo; });
    to.insert (to.end(), firstSolo, from.end());
    from.erase (firstSolo, from.end());
}

NoteData withTwoPitchPoints (NoteData&& note)
{
    if (note.pitchPoints.size() < 2)
    {
        const double v = note.pitchPoints.empty() ? 0.0 : note.pitchPoints.front().value;
        PitchPoint first, last;
        first.time = 0.0;
        first.value = v;
        last.time = 1.0;
        last.value = v;
        last.autoEndPoint = true;
        note.pitchPoints = { first, last };
    }
    return std::move (note);
}

} // namespace quillotone
