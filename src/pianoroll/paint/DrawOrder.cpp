#include "pianoroll/paint/DrawOrder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace quillotone
{

void sortForNotePainter (std::vector<const NoteData*>& notes)
{
    // The keys are read once, in the order given, and sorted beside the notes (a tie keeps the
    // given order, as a stable sort keeps it): sorting the pointers themselves would read each
    // note's fields from all over the list at every comparison.
    struct Key
    {
        double start, length;
        int number;
        std::uint32_t at;
    };
    static thread_local std::vector<Key> keys;
    static thread_local std::vector<const NoteData*> sorted;
    keys.resize (notes.size());
    bool numbers = true;
    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        const auto* n = notes[i];
        keys[i] = { n->startBeat, n->lengthBeats, n->noteNumber, (std::uint32_t) i };
        numbers = numbers && !std::isnan (n->startBeat) && !std::isnan (n->lengthBeats);
    }
    const auto before = [] (const NoteData* a, const NoteData* b) {
        if (a->startBeat != b->startBeat)
            return a->startBeat < b->startBeat;
        if (a->noteNumber != b->noteNumber)
            return a->noteNumber < b->noteNumber;
        return a->lengthBeats > b->lengthBeats;
    };
    if (!numbers || notes.size() > (std::size_t) UINT32_MAX)
    {
        // Times that are not numbers order nothing: the stable sort's own answer, as it was.
        std::stable_sort (notes.begin(), notes.end(), before);
        return;
    }
    std::sort (keys.begin(), keys.end(), [] (const Key& a, const Key& b) {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.number != b.number)
            return a.number < b.number;
        if (a.length != b.length)
            return a.length > b.length;
        return a.at < b.at;
    });
    sorted.resize (notes.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        sorted[i] = notes[keys[i].at];
    std::copy (sorted.begin(), sorted.end(), notes.begin());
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
