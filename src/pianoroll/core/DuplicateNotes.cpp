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

    // Sorted as packed (start, index) pairs: comparing through the notes themselves would walk
    // megabytes of note records for every comparison.
    std::vector<std::pair<double, size_t>> byStart (notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
        byStart[i] = { notes[i].startBeat, i };
    std::sort (byStart.begin(), byStart.end()); // equal starts keep list order through the index
    std::vector<size_t> order (notes.size());
    for (size_t k = 0; k < byStart.size(); ++k)
        order[k] = byStart[k].second;
    std::vector<double> starts (order.size());
    double longest = 0.0;
    for (size_t k = 0; k < order.size(); ++k)
    {
        starts[k] = notes[order[k]].startBeat;
        longest = std::max (longest, notes[order[k]].lengthBeats);
    }
    const auto chosen = [&] (const NoteData& n) { return n.id == primaryId || selected.count (n.id) > 0; };

    // Each note's pitch reach (its points with their handles, its LFOs at full depth): a pair whose
    // reaches lie more than 0.35 semitone apart cannot match, and two flat notes need no curve.
    struct Reach
    {
        double low, high;
        bool flat;
    };
    std::vector<Reach> reach (notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        const double base = n.noteNumber + n.microPitch;
        double low = 0.0, high = 0.0;
        for (const auto& p : n.pitchPoints)
            for (double y : { p.value, p.value + p.handleInY, p.value + p.handleOutY })
            {
                low = std::min (low, y);
                high = std::max (high, y);
            }
        double lfo = 0.0;
        for (const auto& l : n.pitchLfos)
        {
            lfo += std::abs (l.depth) + std::abs (l.startValue) + std::abs (l.endValue);
            for (const auto& g : l.generatedPoints)
                lfo = std::max (lfo, std::abs (g.value));
        }
        const bool flat = n.pitchPoints.empty() && n.pitchLfos.empty();
        reach[i] = { base + low - lfo, base + high + lfo, flat };
        if (!std::isfinite (reach[i].low) || !std::isfinite (reach[i].high))
            reach[i] = { -1e9, 1e9, false };
    }
    // Candidates come from lists in start order: flat notes by their rounded pitch (a flat note
    // matches only within 0.35 semitone, so only neighbouring rows can hold its twin) and every
    // curved note in one list. Which candidate is met first does not change the outcome.
    struct Lane
    {
        std::vector<double> starts, ends, lows, highs;
        std::vector<size_t> notes;
    };
    constexpr int rows = 131; // rounded pitches -1 .. 129
    std::vector<Lane> flatLanes ((size_t) rows);
    Lane curved;
    const auto rowOf = [] (double pitch) { return std::clamp ((int) std::lround (pitch) + 1, 0, rows - 1); };
    for (size_t k = 0; k < order.size(); ++k)
    {
        const size_t j = order[k];
        const auto& n = notes[j];
        auto& lane = reach[j].flat ? flatLanes[(size_t) rowOf (n.noteNumber + n.microPitch)] : curved;
        lane.starts.push_back (n.startBeat);
        lane.ends.push_back (n.startBeat + n.lengthBeats);
        lane.lows.push_back (reach[j].low);
        lane.highs.push_back (reach[j].high);
        lane.notes.push_back (j);
    }

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& a = notes[i];
        const double si = a.startBeat, li = a.lengthBeats, ei = si + li;
        bool hasDuplicate = false, isDuplicate = false;
        // True when the scan of i may stop (i became a duplicate).
        const auto visit = [&] (const Lane& lane) {
            const auto from = std::lower_bound (lane.starts.begin(), lane.starts.end(), ei - slack - longest) - lane.starts.begin();
            for (auto k = (size_t) from; k < lane.starts.size() && lane.starts[k] <= si + slack; ++k)
            {
                if (lane.ends[k] < ei - slack || reach[i].low > lane.highs[k] + 0.35 || lane.lows[k] > reach[i].high + 0.35)
                    continue;
                const size_t j = lane.notes[k];
                if (j == i)
                    continue;
                const auto& b = notes[j];
                const double sj = b.startBeat, ej = sj + b.lengthBeats;
                bool same = true;
                if (reach[i].flat && reach[j].flat)
                    same = std::abs ((a.noteNumber + a.microPitch) - (b.noteNumber + b.microPitch)) <= 0.35;
                else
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
                    isDuplicate = true;
                    return true;
                }
                hasDuplicate = true;
            }
            return false;
        };
        const int fromRow = rowOf (reach[i].low - 0.35), toRow = rowOf (reach[i].high + 0.35);
        bool stop = visit (curved);
        for (int r = fromRow; r <= toRow && !stop; ++r)
            stop = visit (flatLanes[(size_t) r]);
        if (isDuplicate)
            duplicateNoteIds.insert (a.id);
        else if (hasDuplicate)
            notesWithDuplicates.insert (a.id);
    }
    return true;
}

} // namespace quillotone
