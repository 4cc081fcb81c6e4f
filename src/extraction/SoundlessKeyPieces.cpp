#include "extraction/SoundlessKeyPieces.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Frames of 2^kOrder samples (about 43 ms at 48 kHz): short enough to sit inside a short
        // piece, while their bins part keys a tone apart, and a semitone apart in the upper
        // registers. Longer frames would blur the piece with the notes about it.
        constexpr int kOrder = 11;
        // A piece this long at most is looked at. Longer takes in real short keys of a slow
        // passage; shorter leaves more wavers in pieces.
        constexpr double kLongestPieceSec = 0.15;
        // Pieces within this of each other touch; a wider gap is a key let go.
        constexpr double kTouchSec = 0.03;
        // The held key must carry on this long after the piece. Shorter takes in a run's turns
        // back to a key (a real neighbour note); longer leaves wavers before shorter held keys.
        constexpr double kCarriesOnSec = 0.3;
        // The partials weighed per key, and the share of a partial's frequency it is looked for
        // within (and kept clear of the other key's partials by twice that).
        constexpr int kPartials = 8;
        constexpr double kShare = 0.03;
        // The piece's own partials rise under e^kFreshRiseLog times over the piece before. Higher
        // joins real soft keys that swell in; lower leaves more wavers in pieces.
        constexpr double kFreshRiseLog = 0.1;
        // Keeps a silent frame's ratio finite.
        constexpr double kMagnitudeFloor = 1e-9;

        // The summed peak magnitudes of the partials of `midi` that lie clear of every partial of
        // `other`, in the last transform of f.
        double clearPartials (const HannFrames& f, double midi, double other)
        {
            const double f0 = hzOfMidi (midi), g0 = hzOfMidi (other);
            double sum = 0.0;
            for (int h = 1; h <= kPartials; ++h)
            {
                const double hz = h * f0;
                const double r = hz / g0;
                if (std::round (r) >= 1.0 && std::abs (r - std::round (r)) * g0 < 2.0 * kShare * hz)
                    continue;
                const int lo = std::max (1, (int)std::floor (hz * (1.0 - kShare) / f.binHz));
                const int hi = std::min (f.size / 2, (int)std::ceil (hz * (1.0 + kShare) / f.binHz));
                double most = 0.0;
                for (int k = lo; k <= hi; ++k)
                    most = std::max (most, (double)f.spectrum.magnitude (k));
                sum += most;
            }
            return sum;
        }
    } // namespace

    void joinOtherKeyPiecesThatBringNoPartialsOfTheirOwn (std::vector<ExtractedNote>& notes, const float* samples,
                                                          int64_t count, double sampleRate, double tempoBpm,
                                                          double startBeat)
    {
        if (notes.size() < 3 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);

        HannFrames frames = hannFrames (kOrder, sampleRate);
        // Both keys' clear partials in the frame centred at t seconds.
        auto partialsAt = [&] (double t, double held, double other)
        {
            frames.spectrum.transform (frames.window, samples, count,
                                       (int64_t)std::llround (t * sampleRate) - frames.size / 2);
            return std::pair<double, double> {clearPartials (frames, held, other), clearPartials (frames, other, held)};
        };

        std::vector<bool> joins (notes.size(), false);
        for (size_t k = 1; k + 1 < notes.size(); ++k)
        {
            const auto& before = notes[k - 1];
            const auto& piece = notes[k];
            const auto& after = notes[k + 1];
            const double t0 = clock.startOf (piece), t1 = clock.endOf (piece);
            if (t1 - t0 > kLongestPieceSec || t0 - clock.endOf (before) > kTouchSec || clock.startOf (after) - t1 > kTouchSec
                || clock.endOf (after) - clock.startOf (after) < kCarriesOnSec || soundingKeyOf (piece) == soundingKeyOf (before)
                || soundingKeyOf (after) != soundingKeyOf (before))
                continue;
            const double held = pitchOf (before), other = pitchOf (piece);
            const auto [heldThere, ownThere] = partialsAt (0.5 * (t0 + t1), held, other);
            if (!(heldThere > ownThere))
                continue;
            const auto ownBefore = partialsAt (0.5 * (clock.startOf (before) + clock.endOf (before)), held, other).second;
            if (std::log ((ownThere + kMagnitudeFloor) / (ownBefore + kMagnitudeFloor)) < kFreshRiseLog)
                joins[k] = true;
        }

        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (size_t k = 0; k < notes.size(); ++k)
        {
            if (joins[k] && !kept.empty())
            {
                // The piece and the held key's piece after it run the held note on.
                auto& last = kept.back();
                const auto& after = notes[k + 1];
                last = retimeExtractedNote (last, last.startBeat,
                                            std::max (last.startBeat + last.lengthBeats, after.startBeat + after.lengthBeats));
                ++k;
                continue;
            }
            kept.push_back (std::move (notes[k]));
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract
