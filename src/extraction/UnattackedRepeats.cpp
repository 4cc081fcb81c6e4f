#include "extraction/UnattackedRepeats.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/OpeningReplays.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // Frames of 2^kOrder samples (about 43 ms at 48 kHz: fine enough bins to part a low key's
        // partials), kHopSec apart.
        constexpr int kOrder = 11;
        constexpr double kHopSec = 0.005;
        // A later note this close to the last one of its key (seconds from its end) is looked at;
        // further apart, the gap itself is the release of a key played again.
        constexpr double kLongestGapSec = 0.25;
        // The key's partial bins: within this share of a partial's spacing of a whole multiple of
        // the key, from this share of the key up.
        constexpr double kPartialShare = 0.08;
        constexpr double kLowestShare = 0.8;
        // The rise about a start: the largest frame-to-frame rise over kOnsetFrom frames before the
        // frame centred on it to kOnsetTo after.
        constexpr int kOnsetFrom = 4, kOnsetTo = 8;
        // The held note's own rise: the median over up to kBodyPairs frame pairs from kBodyFrom
        // frames after its start to kBodyTo before its end (its attack and release left out).
        constexpr int kBodyFrom = 8, kBodyTo = 4, kBodyPairs = 8;
        // Rises are of log magnitudes; the floor keeps a silent note's median from dividing.
        constexpr double kMagnitudeFloor = 1e-6;
        constexpr double kRiseFloor = 1e-3;
        // A start whose log rise ratio stays under this opens without an attack. Higher joins more
        // soft re-attacks of a voice's keys played again; lower leaves more held notes in pieces.
        constexpr double kUnattackedLogRatio = 0.4;
        // ... in a melody whose steps to other keys rise, in their median, over this: a voice that
        // strikes its notes. Lower takes in slow voices whose repeats swell in as gently as a held
        // note swells on; higher leaves sharper voices' held notes in pieces.
        constexpr double kStruckVoiceLogRatio = 1.2;
        // Steps weighed for the melody's median, spread evenly over it (a bound on the cost).
        constexpr size_t kMostSteps = 9;
        // In a voice whose keys swell in, the key's partials rise no more at a repeat than at a
        // held note's dip. A later piece held on this long (seconds) is a held note's body...
        // Lower takes in the short repeats such a voice plays; higher leaves more held notes cut.
        constexpr double kHeldBodySec = 0.8;
        // ... where the whole spectrum, too, rises no more about its start than inside the note
        // before (the log of their ratio under this): a key played again brings new sound in over
        // the last one's release, a breath, a bow's or a sample's opening. Higher joins more of
        // those repeats; lower leaves more pads and choirs whose dips beat in their partials.
        constexpr double kNoNewSoundLogRatio = 0.2;
        // The whole spectrum: bins from this up to the top one, over a floor about a quiet
        // recording's noise that keeps empty bins from counting.
        constexpr double kWholeLowestHz = 50.0;
        constexpr double kWholeMagnitudeFloor = 1e-4;
        // ... and whose opening is not nearer the earlier note's opening than its last moments
        // (band levels over up to kReplaySpanSec, dB, by more than this): a sample or a voice
        // played again starts over, where a dip leaves the note sounding on as it was. Lower
        // keeps more held notes cut; higher joins more long repeats of slow voices.
        constexpr double kReplayMarginDb = 0.5;
        constexpr double kReplaySpanSec = 0.15, kShortestReplaySpanSec = 0.04;

        struct Rises
        {
            HannFrames frames;
            const float* samples;
            int64_t count;
            double sampleRate;
            int64_t hop;
            std::vector<float> a, b;
            std::vector<int> bins;

            Rises (const float* s, int64_t n, double rate)
                : frames (hannFrames (kOrder, rate)), samples (s), count (n), sampleRate (rate),
                  hop (std::max<int64_t> (1, std::llround (kHopSec * rate))),
                  a ((size_t)(frames.size / 2 + 1)), b ((size_t)(frames.size / 2 + 1))
            {
            }

            // The first sample of the frame centred at t seconds.
            int64_t frameAt (double t) const { return std::llround (t * sampleRate) - frames.size / 2; }

            double floor = kMagnitudeFloor;

            void useKey (double midi)
            {
                floor = kMagnitudeFloor;
                bins.clear();
                const double k0 = hzOfMidi (midi) / frames.binHz;
                if (!(k0 > 0.0))
                    return;
                for (int k = std::max (1, (int)std::ceil (kLowestShare * k0)); k <= frames.size / 2; ++k)
                {
                    const double r = k / k0;
                    if (std::abs (r - std::round (r)) < kPartialShare)
                        bins.push_back (k);
                }
            }

            // Every bin from kWholeLowestHz up.
            void useWholeSpectrum()
            {
                floor = kWholeMagnitudeFloor;
                bins.clear();
                for (int k = std::max (1, (int)std::ceil (kWholeLowestHz / frames.binHz)); k <= frames.size / 2; ++k)
                    bins.push_back (k);
            }

            void logMagnitudes (int64_t from, std::vector<float>& out)
            {
                frames.spectrum.transform (frames.window, samples, count, from);
                for (int k : bins)
                    out[(size_t)k] = std::log (frames.spectrum.magnitude (k) + (float)floor);
            }

            // The summed rise of the key's bins from frame a to frame b.
            double rise() const
            {
                double sum = 0.0;
                for (int k : bins)
                    sum += std::max (0.0f, b[(size_t)k] - a[(size_t)k]);
                return sum;
            }

            // ... from the frame at `from` to the one a hop later.
            double riseAt (int64_t from)
            {
                logMagnitudes (from, a);
                logMagnitudes (from + hop, b);
                return rise();
            }

            // How far the rise about the start at t2 (seconds) stands over the held note from t0 to
            // t1 before it: the log of their ratio. Both at the key `midi`.
            double logRatio (double midi, double t0, double t1, double t2)
            {
                useKey (midi);
                return binsLogRatio (t0, t1, t2);
            }

            // ... over the whole spectrum.
            double wholeLogRatio (double t0, double t1, double t2)
            {
                useWholeSpectrum();
                return binsLogRatio (t0, t1, t2);
            }

            double binsLogRatio (double t0, double t1, double t2)
            {
                if (bins.empty())
                    return 1e9;
                // Consecutive frames about the start: each spectrum serves two pairs.
                const int64_t first = frameAt (t2) - kOnsetFrom * hop;
                logMagnitudes (first, a);
                double most = 0.0;
                for (int j = 0; j < kOnsetFrom + kOnsetTo; ++j)
                {
                    logMagnitudes (first + (j + 1) * hop, b);
                    most = std::max (most, rise());
                    std::swap (a, b);
                }
                const int64_t bodyFirst = frameAt (t0) + kBodyFrom * hop;
                const int64_t span = std::max<int64_t> (1, (frameAt (t1) - kBodyTo * hop - bodyFirst) / hop);
                const int64_t pairs = std::min<int64_t> (span, kBodyPairs);
                std::vector<double> body;
                body.reserve ((size_t)pairs);
                for (int64_t p = 0; p < pairs; ++p)
                    body.push_back (riseAt (bodyFirst + (pairs == 1 ? 0 : (span - 1) * p / (pairs - 1)) * hop));
                return std::log (std::max (most, 1e-12) / (medianOf (std::move (body)) + kRiseFloor));
            }
        };
    } // namespace

    void joinRepeatsThatOpenWithoutTheVoicesAttack (std::vector<ExtractedNote>& notes, const float* samples,
                                                    int64_t count, double sampleRate, double tempoBpm,
                                                    double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto follows = [&] (size_t k) { return clock.startOf (notes[k]) - clock.endOf (notes[k - 1]) < kLongestGapSec; };

        Rises rises (samples, count, sampleRate);
        auto ratioAt = [&] (size_t k)
        {
            return rises.logRatio (pitchOf (notes[k]), clock.startOf (notes[k - 1]), clock.endOf (notes[k - 1]),
                                   clock.startOf (notes[k]));
        };
        std::vector<size_t> unattacked;
        for (size_t k = 1; k < notes.size(); ++k)
            if (follows (k) && soundingKeyOf (notes[k]) == soundingKeyOf (notes[k - 1]) &&
                ratioAt (k) < kUnattackedLogRatio)
                unattacked.push_back (k);
        if (unattacked.empty())
            return;

        std::vector<size_t> steps;
        for (size_t k = 1; k < notes.size(); ++k)
            if (follows (k) && soundingKeyOf (notes[k]) != soundingKeyOf (notes[k - 1]))
                steps.push_back (k);
        std::vector<double> stepRatios;
        const size_t weighed = std::min (steps.size(), kMostSteps);
        for (size_t s = 0; s < weighed; ++s)
            stepRatios.push_back (ratioAt (steps[weighed == 1 ? 0 : (steps.size() - 1) * s / (weighed - 1)]));
        const bool struckVoice = !stepRatios.empty() && medianOf (std::move (stepRatios)) > kStruckVoiceLogRatio;
        if (!struckVoice)
        {
            // Only long bodies that open without new sound anywhere in the spectrum and without
            // replaying the note's opening.
            auto replays = [&] (size_t k)
            {
                const double a0 = clock.startOf (notes[k - 1]), a1 = clock.endOf (notes[k - 1]);
                const double b0 = clock.startOf (notes[k]);
                const double span = std::clamp (a1 - a0, kShortestReplaySpanSec, kReplaySpanSec);
                const double fromOpening = openingUnlikenessDb (samples, count, sampleRate, a0, b0, span);
                const double fromLast = openingUnlikenessDb (samples, count, sampleRate, a1 - span, b0, span);
                return !(fromOpening >= 0.0 && fromLast >= 0.0) || fromLast - fromOpening > kReplayMarginDb;
            };
            std::erase_if (unattacked,
                           [&] (size_t k)
                           {
                               return !(clock.lengthOf (notes[k]) > kHeldBodySec) ||
                                      !(rises.wholeLogRatio (clock.startOf (notes[k - 1]), clock.endOf (notes[k - 1]),
                                                             clock.startOf (notes[k])) < kNoNewSoundLogRatio) ||
                                      replays (k);
                           });
            if (unattacked.empty())
                return;
        }

        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        size_t next = 0;
        for (size_t k = 0; k < notes.size(); ++k)
        {
            if (next < unattacked.size() && unattacked[next] == k && !kept.empty())
            {
                ++next;
                auto& last = kept.back();
                const double end = std::max (last.startBeat + last.lengthBeats, notes[k].startBeat + notes[k].lengthBeats);
                last = retimeExtractedNote (last, last.startBeat, end);
                continue;
            }
            kept.push_back (std::move (notes[k]));
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract
