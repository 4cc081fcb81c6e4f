#include "pianoroll/core/DuplicateNotes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <cmath>
#include <limits>
#include <numeric>

namespace quillotone
{
namespace
{
constexpr std::uint64_t prime = 0x100000001B3ull;
constexpr double slack = 1.0 / 32.0;

double pitchAt (const NoteData& n, double t) { return n.noteNumber + n.microPitch + n.pitchOffsetAt (t); }

// A finite double as an unsigned key in the same order (minus zero as zero).
std::uint64_t orderKeyOf (double d) noexcept
{
    d += 0.0;
    std::uint64_t bits = 0;
    std::memcpy (&bits, &d, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (1ull << 63);
}

// Stable sort by key, 11 bits a pass, skipping the passes where every key has the same digit (the
// high bits of starts within a sketch rarely differ): a comparison sort of ten thousand notes
// costs several times more.
void sortByKey (std::vector<std::pair<std::uint64_t, std::uint32_t>>& items, std::vector<std::pair<std::uint64_t, std::uint32_t>>& spare)
{
    constexpr int bits = 11, passes = 6;
    constexpr size_t buckets = size_t { 1 } << bits;
    std::array<std::array<std::uint32_t, buckets>, passes> counts {};
    for (const auto& it : items)
        for (int p = 0; p < passes; ++p)
            ++counts[(size_t) p][(it.first >> (p * bits)) & (buckets - 1)];
    spare.resize (items.size());
    for (int p = 0; p < passes; ++p)
    {
        auto& c = counts[(size_t) p];
        if (c[(items.front().first >> (p * bits)) & (buckets - 1)] == items.size())
            continue;
        std::uint32_t sum = 0;
        for (auto& n : c)
            sum += std::exchange (n, sum);
        for (const auto& it : items)
            spare[c[(it.first >> (p * bits)) & (buckets - 1)]++] = it;
        items.swap (spare);
    }
}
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
    // The pairs that match do not depend on the selection, only which of two is the duplicate
    // does: a selection change on the same notes decides the kept pairs again without the sweep.
    if (!(pairsValid && pairsVersion == version && pairsNotes == (const void*) notes.data() && pairsCount == notes.size()))
    {
        sweep (notes);
        pairsValid = true;
        pairsVersion = version;
        pairsNotes = notes.data();
        pairsCount = notes.size();
    }
    const auto chosen = [&] (const NoteData& n) { return n.id == primaryId || selected.count (n.id) > 0; };
    auto& mark = scratch.markOf;
    mark.assign (notes.size(), 0);
    constexpr std::uint8_t has = 1, is = 2;
    for (const auto& [i, j] : scratch.matches)
    {
        const auto& a = notes[i];
        const auto& b = notes[j];
        const double si = a.startBeat, sj = b.startBeat;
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
        mark[i] |= iIsDuplicate ? is : has;
    }
    for (size_t i = 0; i < notes.size(); ++i)
    {
        if ((mark[i] & is) != 0)
            duplicateNoteIds.insert (duplicateNoteIds.end(), notes[i].id);
        else if ((mark[i] & has) != 0)
            notesWithDuplicates.insert (notesWithDuplicates.end(), notes[i].id);
    }
    return true;
}

void DuplicateNotes::sweep (const std::vector<NoteData>& notes)
{
    auto& s = scratch;
    s.matches.clear();
    ++sweeps;
    const size_t count = notes.size();

    // Each note's times and pitch reach (its points with their handles, its LFOs at full depth): a
    // pair whose reaches lie more than 0.35 semitone apart cannot match, and two flat notes need no
    // curve. A note without a finite start or length cannot cover or be covered.
    s.notes.resize (count);
    s.byStart.clear();
    for (size_t i = 0; i < count; ++i)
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
        auto& e = s.notes[i];
        e = { n.startBeat, n.startBeat + n.lengthBeats, base + low - lfo, base + high + lfo, (std::uint32_t) i,
              n.pitchPoints.empty() && n.pitchLfos.empty() };
        if (!std::isfinite (e.low) || !std::isfinite (e.high))
            e.low = -1e9, e.high = 1e9, e.flat = false;
        // Sorted as packed (start, index) pairs: sorting the notes themselves would move megabytes
        // of note records.
        if (std::isfinite (n.startBeat) && std::isfinite (n.lengthBeats))
            s.byStart.emplace_back (orderKeyOf (n.startBeat), (std::uint32_t) i);
    }
    if (!s.byStart.empty())
        sortByKey (s.byStart, s.sortSpare); // equal starts keep list order
    const size_t sorted = s.byStart.size();
    // Gathered once in start order (the lanes' storage lends itself for it): everything below reads
    // them in that order, and each entry keeps its note's index.
    s.entries.resize (sorted);
    for (size_t k = 0; k < sorted; ++k)
        s.entries[k] = s.notes[s.byStart[k].second];
    s.notes.swap (s.entries);
    auto& ordered = s.notes;

    // Candidates come from lanes in start order, by rounded pitch: flat notes by their pitch (a flat
    // note matches only within 0.35 semitone, so only neighbouring rows can hold its twin), curved
    // ones by the low end of their reach, so a note looks down only as far as the widest curved
    // reach. Curves wider than four semitones share one lane every note looks at. Which candidate
    // is met first does not change the outcome.
    constexpr int rows = 131; // rounded pitches -1 .. 129
    constexpr double wide = 4.0;
    constexpr std::uint16_t curvedLanes = rows, wideLane = 2 * rows;
    constexpr int lanes = 2 * rows + 1;
    // Any rounding serves that is the same for placing and looking, as long as it keeps the order.
    const auto rowOf = [] (double pitch) { return (int) std::floor (std::clamp (pitch, -1.0, (double) rows - 2.0) + 1.5); };
    s.laneOf.resize (sorted);
    s.laneBegin.assign ((size_t) lanes + 1, 0u);
    double widestCurve = 0.0;
    for (size_t k = 0; k < sorted; ++k)
    {
        const auto& e = ordered[k];
        const double span = e.high - e.low;
        if (e.flat)
            s.laneOf[k] = (std::uint16_t) rowOf (e.low);
        else if (span > wide)
            s.laneOf[k] = wideLane;
        else
        {
            s.laneOf[k] = (std::uint16_t) (curvedLanes + rowOf (e.low));
            widestCurve = std::max (widestCurve, span);
        }
        ++s.laneBegin[(size_t) s.laneOf[k] + 1];
    }
    for (int l = 0; l < lanes; ++l)
        s.laneBegin[(size_t) l + 1] += s.laneBegin[(size_t) l];
    s.laneAdded.assign (s.laneBegin.begin(), s.laneBegin.end() - 1);
    s.entries.resize (sorted);
    for (size_t k = 0; k < sorted; ++k)
        s.entries[s.laneAdded[s.laneOf[k]]++] = ordered[k];
    s.laneAdded.assign (s.laneBegin.begin(), s.laneBegin.end() - 1);
    s.active.resize ((size_t) lanes);
    for (auto& a : s.active)
        a.clear();
    // The lowest end of the notes from each place in start order on: a lane entry ending more than
    // the slack before it can cover none of them.
    s.laterEnd.resize (sorted);
    double lowestEnd = std::numeric_limits<double>::infinity();
    for (size_t k = sorted; k-- > 0;)
    {
        lowestEnd = std::min (lowestEnd, ordered[k].end);
        s.laterEnd[k] = lowestEnd;
    }

    // One sweep in start order: each lane keeps the entries that have started and not yet ended
    // too early for what follows, so a note meets only the notes around it.
    for (size_t k = 0; k < sorted; ++k)
    {
        const auto& me = ordered[k];
        const size_t i = me.note;
        const double si = me.start, ei = me.end, over = s.laterEnd[k] - slack;
        // Every note of the lane that i matches, which of the two is the duplicate decided later.
        const auto visit = [&] (std::uint16_t laneIndex) {
            auto& act = s.active[laneIndex];
            auto& added = s.laneAdded[laneIndex];
            const auto laneEnd = s.laneBegin[(size_t) laneIndex + 1];
            while (added < laneEnd && s.entries[added].start <= si + slack)
                act.push_back (added++);
            for (size_t q = 0; q < act.size();)
            {
                const auto& e = s.entries[act[q]];
                if (e.end < over)
                {
                    act[q] = act.back();
                    act.pop_back();
                    continue;
                }
                ++q;
                if (e.end < ei - slack || me.low > e.high + 0.35 || e.low > me.high + 0.35 || e.note == i)
                    continue;
                const size_t j = e.note;
                const auto& a = notes[i];
                const auto& b = notes[j];
                const double sj = e.start, ej = e.end;
                bool same = true;
                if (me.flat && e.flat)
                    same = std::abs (me.low - e.low) <= 0.35;
                else
                    for (int step = 0; step <= 6 && same; ++step)
                    {
                        const double t = si + step * a.lengthBeats / 6.0;
                        same = std::abs (pitchAt (a, t) - pitchAt (b, std::clamp (t, sj, ej))) <= 0.35;
                    }
                if (!same)
                    continue;
                s.matches.emplace_back ((std::uint32_t) i, (std::uint32_t) j);
            }
        };
        visit (wideLane);
        for (int r = rowOf (me.low - 0.35), top = rowOf (me.high + 0.35); r <= top; ++r)
            visit ((std::uint16_t) r);
        for (int r = rowOf (me.low - 0.35 - widestCurve), top = rowOf (me.high + 0.35); r <= top; ++r)
            visit ((std::uint16_t) (curvedLanes + r));
    }
}

std::vector<int> duplicateVictims (const std::vector<NoteData>& notes, const std::set<int>& overlapping, const std::set<int>& scope)
{
    std::set<int> marked;
    const auto samePitch = [] (const NoteData& a, const NoteData& b)
    {
        for (int k = 0; k <= 6; ++k)
        {
            const double t = a.startBeat + k * a.lengthBeats / 6.0;
            const double tb = std::clamp (t, b.startBeat, b.startBeat + b.lengthBeats);
            if (std::abs (pitchAt (a, t) - pitchAt (b, tb)) > 0.35)
                return false;
        }
        return true;
    };
    // Only notes starting within 1/32 beat of A can match: they are looked up by start, and the
    // first in list order among the matches is taken.
    std::vector<std::pair<double, size_t>> byStart;
    byStart.reserve (notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
        byStart.emplace_back (notes[i].startBeat, i);
    std::sort (byStart.begin(), byStart.end());
    for (size_t ai = 0; ai < notes.size(); ++ai)
    {
        const auto& a = notes[ai];
        if (overlapping.count (a.id) == 0 || marked.count (a.id) != 0 || (!scope.empty() && scope.count (a.id) == 0))
            continue;
        auto it = std::lower_bound (byStart.begin(), byStart.end(), std::make_pair (a.startBeat - 2.0 * slack, size_t { 0 })); // wide: the exact test follows
        size_t first = notes.size();
        for (; it != byStart.end() && it->first <= a.startBeat + 2.0 * slack; ++it)
        {
            const auto& b = notes[it->second];
            if (it->second == ai || it->second >= first || marked.count (b.id) != 0)
                continue;
            if (std::abs (b.startBeat - a.startBeat) > slack || std::abs (b.lengthBeats - a.lengthBeats) > slack || !samePitch (a, b))
                continue;
            first = it->second;
        }
        if (first < notes.size())
        {
            const auto& b = notes[first];
            marked.insert (b.ghosted && !a.ghosted ? b.id : a.id);
        }
    }
    return { marked.begin(), marked.end() };
}

} // namespace quillotone
