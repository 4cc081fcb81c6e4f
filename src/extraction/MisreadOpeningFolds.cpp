#include "extraction/MisreadOpeningFolds.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/KeyMixes.h"
#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    using namespace keymixes;

    namespace
    {
        // Pieces shorter than this are judged: a longer one holds enough of its key for the read.
        constexpr double kFoldPieceLongestSec = 0.15;
        // The next note starts at most this long after the piece ends: the piece runs into it.
        constexpr double kFoldPieceGapSec = 0.03;
        // The next note lasts at least this long: a slow voice's key held on. A run's notes are
        // as short as the piece, and there a piece read off its key is as often a run note.
        constexpr double kFoldNextShortestSec = 0.12;
        // The note before's own sound: its frames centred from kFoldBeforeFromHops to
        // kFoldBeforeToHops hops before the piece's start, none earlier than kOpeningFromSec into it.
        constexpr int kFoldBeforeFromHops = 13;
        constexpr int kFoldBeforeToHops = 4;
        // The piece's frames: centred from kFoldFitEdgeSec after its start to kFoldFitEdgeSec
        // before its end (at least one).
        constexpr double kFoldFitEdgeSec = 0.03;
        // The next key's mix must leave under this share of the residual the piece's own key's
        // mix leaves. At 0.9 as many run notes as openings were folded; at 0.6 half the openings
        // were left.
        constexpr double kFoldMostResidualShare = 0.75;
        // The attacks, read on frames of about kAttackFrameSec kAttackApartSec either side of a
        // moment: the next note's start must strike under kFoldMostAttackShare of the piece's,
        // since a misread opening is one key-down and a true short note is followed by another.
        // At 1 more run notes were folded for no more openings.
        constexpr double kAttackFrameSec = 0.043;
        constexpr double kAttackApartSec = 0.02;
        constexpr double kFoldMostAttackShare = 0.8;
        // Magnitudes are weighed as log (1 + kAttackScale * magnitude), so that a faint band's
        // rise counts with a loud one's, and noise far below the voice does not.
        constexpr double kAttackScale = 100.0;
        constexpr double kFoldLeastParting = 1e-6;

        // How much the band rises from just before sec to just after it.
        class Attacks
        {
        public:
            Attacks (const float* s, int64_t n, double rate)
                : frames (hannFrames (std::clamp ((int)std::lround (std::log2 (kAttackFrameSec * rate)), 8, 14), rate)),
                  samples (s), count (n), sampleRate (rate),
                  bins (std::min (frames.size / 2, (int)(kHighestHz / frames.binHz)))
            {
            }

            double at (double sec)
            {
                take (sec - kAttackApartSec, before);
                take (sec + kAttackApartSec, after);
                double rise = 0.0;
                for (int k = 0; k < bins; ++k)
                    rise += std::max (0.0, after[(size_t)k] - before[(size_t)k]);
                return rise;
            }

        private:
            void take (double sec, std::vector<double>& out)
            {
                frames.spectrum.transform (frames.window, samples, count,
                                           (int64_t)std::llround (sec * sampleRate) - frames.size / 2);
                out.resize ((size_t)bins);
                for (int k = 0; k < bins; ++k)
                    out[(size_t)k] = std::log1p (kAttackScale * frames.spectrum.magnitude (k));
            }

            HannFrames frames;
            const float* samples;
            int64_t count;
            double sampleRate;
            int bins;
            std::vector<double> before, after;
        };
    } // namespace

    void foldMisreadOpeningsIntoTheirKeys (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                           double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 3 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        Frames frames (samples, count, sampleRate);
        KeySounds sounds (notes, clock, frames);
        Attacks attacks (samples, count, sampleRate);

        Spectrum frame, before, sound;
        std::vector<Spectrum> fitted;
        // The piece's frames' residual fitted as a mix of the note before's sound and sound.
        auto residualWith = [&] { return mixResidualOf (fitted, before, sound, kFoldLeastParting); };

        std::vector<size_t> folds;
        for (size_t n = 1; n + 1 < notes.size(); ++n)
        {
            const double t0 = clock.startOf (notes[n]), t1 = clock.endOf (notes[n]);
            const double next0 = clock.startOf (notes[n + 1]);
            const int key = soundingKeyOf (notes[n]), nextKey = soundingKeyOf (notes[n + 1]);
            if (t1 - t0 >= kFoldPieceLongestSec || next0 - t1 > kFoldPieceGapSec || key == nextKey
                || clock.endOf (notes[n + 1]) - next0 < kFoldNextShortestSec)
                continue;
            if (!sounds.soundOf (key, n, t0, t1, 1, sound))
                continue;
            const double b0 = clock.startOf (notes[n - 1]);
            soundJustBefore (frames, t0, b0, kFoldBeforeFromHops, kFoldBeforeToHops, frame, before);
            const int fitCount =
                std::max (0, (int)std::floor ((t1 - t0 - 2.0 * kFoldFitEdgeSec) / kHopSec + 1e-6)) + 1;
            fitted.resize ((size_t)fitCount);
            for (int i = 0; i < fitCount; ++i)
                frames.take (t0 + kFoldFitEdgeSec + i * kHopSec, fitted[(size_t)i]);

            const double atRead = residualWith();
            if (!sounds.soundOf (nextKey, n + 1, t0, t1, 1, sound))
                continue;
            if (residualWith() >= atRead * kFoldMostResidualShare)
                continue;
            if (attacks.at (next0) < kFoldMostAttackShare * attacks.at (t0))
                folds.push_back (n);
        }
        // Decided on the notes as they stood; each fold's next note starts where its piece did.
        for (auto it = folds.rbegin(); it != folds.rend(); ++it)
        {
            const size_t n = *it;
            auto& next = notes[n + 1];
            next = retimeExtractedNote (next, notes[n].startBeat, next.startBeat + next.lengthBeats);
            notes.erase (notes.begin() + (std::ptrdiff_t)n);
        }
    }
} // namespace quillotone::extract
