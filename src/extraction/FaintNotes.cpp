#include "extraction/FaintNotes.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // How far (dB) under the median note's peak a note's own peak may lie and still be played.
        // Lower keeps more of the tails and rings the pitch track holds on to; higher starts to drop
        // the softest played notes of a melody that swells and fades (the softest of those lie about
        // 16 to 18 dB under the median).
        constexpr double kFaintBelowMedianDb = 20.0;
        // Fewer notes than this give no level to judge a note against.
        constexpr size_t kLeastNotes = 4;
    } // namespace

    double loudestTenMillisecondsDb (const float* samples, int64_t count, double sampleRate, double fromSec,
                                     double toSec)
    {
        if (samples == nullptr || count <= 0 || !(sampleRate > 0.0))
            return -120.0;
        const int64_t hop = std::max<int64_t> (1, (int64_t)(sampleRate / 200.0));
        const int64_t firstWindow = std::max<int64_t> (0, (int64_t)std::floor (fromSec * 200.0));
        const int64_t endWindow = std::max<int64_t> (firstWindow + 1, (int64_t)std::floor (toSec * 200.0));
        double best = 0.0;
        bool any = false;
        for (int64_t w = firstWindow; w < endWindow && w * hop < count; ++w)
        {
            const int64_t a = w * hop, b = std::min (count, a + 2 * hop);
            double power = 0.0;
            for (int64_t j = a; j < b; ++j)
                power += (double)samples[j] * samples[j];
            best = std::max (best, power / (double)(b - a));
            any = true;
        }
        return any ? 10.0 * std::log10 (best + 1e-12) : -120.0;
    }

    void dropNotesFarBelowTheMelodysLevel (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                           double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < kLeastNotes || samples == nullptr || count <= 0 || !(sampleRate > 0.0) || !(tempoBpm > 0.0))
            return;
        const double secPerBeat = 60.0 / tempoBpm;
        std::vector<double> peaks;
        peaks.reserve (notes.size());
        for (const auto& note : notes)
        {
            const double from = (note.startBeat - startBeat) * secPerBeat;
            const double to = from + note.lengthBeats * secPerBeat;
            peaks.push_back (loudestTenMillisecondsDb (samples, count, sampleRate, from, to));
        }
        std::vector<double> sorted = peaks;
        const size_t mid = sorted.size() / 2;
        std::nth_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t)mid, sorted.end());
        double median = sorted[mid];
        if (sorted.size() % 2 == 0)
            median = 0.5 * (median + *std::max_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t)mid));
        const double floorDb = median - kFaintBelowMedianDb;

        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (size_t k = 0; k < notes.size(); ++k)
            if (peaks[k] >= floorDb)
                kept.push_back (std::move (notes[k]));
        notes = std::move (kept);
    }
} // namespace quillotone::extract
