#include "pianoroll/core/DuplicateNotes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quillotone
{
namespace
{
constexpr std::uint64_t prime = 0x100000001B3ull;
constexpr double slack = 1.0 / 32.0;

double pitchAt (const NoteData& n, double t) { return n.noteNumber + n.microPitch + n.pitchOffsetAt (t); }
} // namespace

std::uint64_t duplicateScanKeyOf (std::uint64_t version, const std::set<int>& selected, int primaryId) noexcept
{
    std::uint64_t h = version * prime;
    for (int id : selected)
        h = (h ^ (std::uint64_t) (std::int64_t) (id + 7)) * prime;
    return h ^ ((std::uint64_t) (std::int64_t) (primaryId + 3) << 40);
}

bool DuplicateNotes::find (const std::vector<NoteData>& notes, std::uint64_t version, const std::set<int>& selected, int primaryId)
{
    const auto key = duplicateScanKeyOf (version, selected, primaryId);
    if (key == scanKey)
        return false;
    scanKey = key;
    duplicateNoteIds.clear();
    notesWithDuplicates.clear();
    if (onScan)
        onScan();
    if (notes.size() < 2)
        return true;

    std::vector<size_t> order (notes.size());
    std::iota (order.begin(), order.end(), size_t { 0 });
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return notes[a].startBeat < notes[b].startBeat; });
    std::vector<double> starts (order.size());
    double longest = 0.0;
    for (size_t k = 0; k < order.size(); ++k)
    {
        starts[k] = notes[order[k]].startBeat;
        longest = std::max (longest, notes[order[k]].lengthBeats);
    }
    const auto chosen = [&] (const NoteData& n) { return n.id == primaryId || selected.count (n.id) > 0; };

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& a = notes[i];
        const double si = a.startBeat, li = a.lengthBeats, ei = si + li;
        const auto from = std::lower_bound (starts.begin(), starts.end(), ei - slack - longest) - starts.begin();
        bool hasDuplicate = false, isDuplicate = false;
        for (auto k = (size_t) from; k < order.size() && starts[k] <= si + slack; ++k)
        {
            const size_t j = order[k];
            if (j == i)
                continue;
            const auto& b = notes[j];
            const double sj = b.startBeat, ej = sj + b.lengthBeats;
            if (ej < ei - slack)
                continue;
            bool same = true;
            for (int step = 0; step <= 6 && same; ++step)
            {
                const double t = si + step * li / 6.0;
                same = std::abs (pitchAt (a, t) - pitchAt (b, std::clamp (t, sj, ej))) <= 0.35;
            }
            if (!same)
                continue;
            const bool ci = chosen (a), cj = chosen (b);
            bool iIsDuplicate;
            if (ci != cj)
                iIsDuplicate = cj;
            else if (sj != si)
                iIsDuplicate = sj > si;
            else if (b.noteNumber != a.noteNumber)
                iIsDuplicate = b.noteNumber > a.noteNumber;
            else if (b.lengthBeats != a.lengthBeats)
                iIsDuplicate = a.lengthBeats > b.lengthBeats;
            else
                iIsDuplicate = j > i;
            if (iIsDuplicate)
            {
                duplicateNoteIds.insert (a.id);
                isDuplicate = true;
                break;
            }
            hasDuplicate = true;
        }
        if (hasDuplicate && !isDuplicate)
            notesWithDuplicates.insert (a.id);
    }
    return true;
}

} // namespace quillotone
