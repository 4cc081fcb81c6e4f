#include "extraction/FaintLeadPieces.h"

#include "extraction/NoteClock.h"
#include "extraction/OpeningPieces.h"

#include <algorithm>

namespace quillotone::extract
{
    namespace
    {
        // Only pieces this short: about one analysis window's reach ahead of an onset. Longer
        // pieces hold a sound of their own often enough to keep.
        constexpr double kLongestPieceSec = 0.10;
        // The piece follows the note before by this much at least, or lies kCloseUnderDb under the
        // next note: inside a legato line a short piece is that line's note, however soft, more
        // often than a leak, unless it is barely over the floor.
        constexpr double kRestBeforeSec = 0.04;
        // It touches the note after it: at most this much between its end and that note's start.
        constexpr double kTouchSec = 0.03;
        // The note after it lasts this many times the piece at least: the loud note it leaks from.
        constexpr double kLongerTimes = 1.5;
        // The piece's mean power lies this far (dB) under the next note's first kOpeningSec. Soft
        // short notes played before a loud one lie up to about 19 dB under it; lower (15-18) drops
        // those, higher keeps leaks that a note before, dying away, lifts over the floor.
        constexpr double kUnderDb = 20.0;
        // Soft legato notes lie up to about 27 dB under the note after them; lower drops those.
        constexpr double kCloseUnderDb = 30.0;
        constexpr double kOpeningSec = 0.15;
    } // namespace

    void dropFaintPiecesReadJustAheadOfTheNextNote (std::vector<ExtractedNote>& notes, const float* samples,
                                                    int64_t count, double sampleRate, double tempoBpm,
                                                    double startBeat)
    {
        if (notes.size() < 3 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (size_t k = 0; k < notes.size(); ++k)
        {
            if (!kept.empty() && k + 1 < notes.size())
            {
                const auto& piece = notes[k];
                const auto& next = notes[k + 1];
                const double t0 = clock.startOf (piece), t1 = clock.endOf (piece);
                const double n0 = clock.startOf (next), n1 = clock.endOf (next);
                if (t1 - t0 <= kLongestPieceSec && n0 - t1 <= kTouchSec && n1 - n0 >= kLongerTimes * (t1 - t0))
                {
                    const double under = meanPowerDb (samples, count, sampleRate, n0, std::min (n1, n0 + kOpeningSec))
                                         - meanPowerDb (samples, count, sampleRate, t0, t1);
                    const bool afterARest = t0 - clock.endOf (kept.back()) >= kRestBeforeSec;
                    if (under >= (afterARest ? kUnderDb : kCloseUnderDb))
                        continue;
                }
            }
            kept.push_back (std::move (notes[k]));
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract
