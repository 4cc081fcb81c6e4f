/*
 * Spreads the starts of the chords in a selection. The chosen notes are copied, sorted by start
 * and cut into chords wherever a gap exceeds the tolerance; each chord is then ordered by pitch,
 * or left in start order for random, and its notes get offsets from 0 up to the set amount. An
 * offset is added to the note's own start, so unevenness already in a chord remains. The input
 * notes are not changed: the caller applies the returned starts and lengths by id.
 */
#include "transforms/Strum.h"

#include "model/CurveEvaluation.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace quillotone
{

double strumChordTolerance (std::vector<double> starts)
{
    std::sort (starts.begin(), starts.end());
    double tolerance = 0.18;
    if (starts.size() >= 2)
    {
        std::vector<double> gaps;
        gaps.reserve (starts.size() - 1);
        for (size_t i = 1; i < starts.size(); ++i)
            gaps.push_back (starts[i] - starts[i - 1]);
        std::sort (gaps.begin(), gaps.end());
        // The lower median, so a few wide gaps between chords do not raise it. Starts 0, 0.02,
        // 0.04 and 1 have a median gap of 0.02 and a tolerance of 0.07; exactly aligned chords
        // often give 0 and keep 0.18.
        const double median = gaps[(gaps.size() - 1) / 2];
        if (median > 1e-6)
            tolerance = std::min (3.5 * median, 0.18);
    }
    return std::max (0.02, tolerance);
}

std::vector<StrummedNote> strumNotes (const std::vector<NoteData>& notes, const std::set<int>& selection,
                                      const StrumSettings& settings)
{
    std::vector<StrummedNote> out;
    if (selection.empty() || settings.amountBeats < 0.001)
        return out;
    struct Record
    {
        int id, number;
        double start, length;
    };
    std::vector<Record> records;
    for (const auto& n : notes)
        if (selection.count (n.id) != 0)
            records.push_back ({ n.id, n.noteNumber, n.startBeat, n.lengthBeats });
    if (records.size() < 2)
        return out;
    // The chord split compares neighbours, so it needs ascending starts; the stable sort keeps the
    // input order for equal ones.
    std::stable_sort (records.begin(), records.end(), [] (const Record& a, const Record& b) { return a.start < b.start; });
    std::vector<double> starts;
    starts.reserve (records.size());
    for (const auto& r : records)
        starts.push_back (r.start);
    const double tolerance = strumChordTolerance (starts);

    const auto strumChord = [&] (std::vector<Record> chord)
    {
        const size_t m = chord.size();
        if (m < 2)
            return;
        if (settings.direction == 0)
            std::stable_sort (chord.begin(), chord.end(), [] (const Record& a, const Record& b) { return a.number < b.number; });
        else if (settings.direction == 1)
            std::stable_sort (chord.begin(), chord.end(), [] (const Record& a, const Record& b) { return a.number > b.number; });
        // Each chord its own stream, so one chord's order does not depend on the chords before it.
        std::mt19937 rng (settings.seed + (std::uint32_t) (std::int64_t) std::trunc (chord.front().start * 1000.0));
        for (size_t k = 0; k < m; ++k)
        {
            double offset;
            if (settings.direction == 2)
            {
                // Two 32-bit draws make one 53-bit fraction in [0, 1): 21 bits from a, 32 from b.
                // Swapping the draws would change the result for a given seed.
                const std::uint64_t a = rng(), b = rng();
                const double u = (double) ((b << 21) | (a >> 11)) * 0x1.0p-53;
                offset = u * settings.amountBeats;
            }
            else
            {
                // m is at least 2 here, so the division holds. Three notes with an amount of 0.125
                // and no curve move by 0, 0.0625 and 0.125.
                const double t = (double) k / (double) (m - 1);
                const double fraction = settings.curve.empty()
                                            ? t
                                            : std::clamp (evaluatePitchPoints (settings.curve, t) + 1.0, 0.0, 1.0);
                offset = fraction * settings.amountBeats;
            }
            const auto& r = chord[k];
            // Shortening by the offset holds the end in place until the 1/32 floor takes over;
            // from there the end moves later.
            const double length = settings.maintainEnds ? std::max (r.length - offset, 1.0 / 32.0) : r.length;
            out.push_back ({ r.id, r.start + offset, length });
        }
    };

    std::vector<Record> chord { records.front() };
    for (size_t i = 1; i < records.size(); ++i)
    {
        // Measured from the previous note, not the chord's first, so close notes chain: 0, 0.15
        // and 0.3 form one chord at a tolerance of 0.18.
        if (records[i].start - records[i - 1].start > tolerance)
        {
            strumChord (std::move (chord));
            chord.clear();
        }
        chord.push_back (records[i]);
    }
    // The last chord has no gap after it to close it in the loop.
    strumChord (std::move (chord));
    return out;
}

} // namespace quillotone
