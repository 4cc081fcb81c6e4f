#include "extraction/PartialsDipTogether.h"

#include "extraction/AttackReplay.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // 2^11-sample Hann frames every 5 ms (at 48 kHz): long enough to part a low voice's partials.
        constexpr int kOrder = 11;
        constexpr double kHopSec = 0.005;
        constexpr int kMostPartials = 10;
        constexpr double kHighestPartialHz = 10000.0;
        // A partial's level is the strongest bin within this of its place: vibrato moves it there.
        constexpr double kPartialReachSemitones = 0.6;
        // Partials further under the note's strongest than this are noise and leakage.
        constexpr double kWeakPartialDb = 30.0;
        // Each partial's fall into a frame: from its highest over the kFallFrames before; its rise
        // out of it: to its highest over the kRiseFrames after (a release's last 50 ms, an
        // attack's first 80 ms).
        constexpr int kFallFrames = 10, kRiseFrames = 16;
        // "Together": the fall and rise that all but this share of the partials reach (a quantile,
        // so that one partial held up by a formant or a neighbour does not hide the dip).
        constexpr double kTogetherQuantile = 0.2;
        // A frame's dip is the lesser of that fall and rise. A cut asks kLeastDipDb of it, and as
        // much over what the note's own frames reach (their kUsualQuantile) from kNearSec to
        // kAroundSec either side. Chosen on the train melodies: lower cuts the swells of chorused
        // pads and choirs and the tremolos of leads and whistles.
        constexpr double kLeastDipDb = 7.0;
        constexpr double kUsualQuantile = 0.9;
        constexpr double kNearSec = 0.06, kAroundSec = 0.4;
        constexpr int kLeastUsualFrames = 6; // the fewest frames the usual dip is taken over
        // The high band, over 2^10-sample frames (a burst of a few tens of ms stands out of them):
        // from kBandLowHz to kBandHighHz, it climbs kLeastBandRiseDb within kBandRiseFrames over its
        // lowest from kBandDipFrom frames before to kBandDipTo after the dip. Chosen on the train
        // melodies: lower takes a whistle's breath swinging with its tremolo.
        constexpr int kBandOrder = 10;
        constexpr double kBandLowHz = 4000.0, kBandHighHz = 12000.0;
        constexpr int kBandRiseFrames = 20, kBandDipFrom = 10, kBandDipTo = 3;
        constexpr double kLeastBandRiseDb = 14.0;
        // ... and is heard: further under the frame's whole level the band is window leakage and
        // rounding, which jumps with any dip of a voice with nothing up there (a loop's seam).
        constexpr double kHeardUnderDb = 70.0;
        constexpr double kEarliestSec = 0.2;  // after the note's start: its own attack is no dip
        constexpr double kLeastPartSec = 0.1; // either side of a cut
        // Dips closer than this are one key-up; the deeper is taken.
        constexpr double kLeastApartSec = 0.2;

        // The q-quantile of v (linear between its ranks), v reordered.
        double quantile (std::vector<double>& v, double q)
        {
            std::sort (v.begin(), v.end());
            const double at = q * (double)(v.size() - 1);
            const auto below = (size_t)std::floor (at);
            const auto above = std::min (v.size() - 1, below + 1);
            return v[below] + (at - (double)below) * (v[above] - v[below]);
        }
    } // namespace

    void splitNotesWherePartialsDipTogether (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        auto [bandSize, bandSpectrum, bandWindow, bandBinHz] = hannFrames (kBandOrder, sampleRate);
        const int bandLo = std::max (1, (int)std::ceil (kBandLowHz / bandBinHz));
        const int bandHi = std::min (bandSize / 2, (int)(kBandHighHz / bandBinHz));
        const auto [hop, hopSec] = frameHopOf (kHopSec, sampleRate);
        const double leastPart = std::max (minNoteSec, kLeastPartSec);
        const int near = (int)std::lround (kNearSec / hopSec), around = (int)std::lround (kAroundSec / hopSec);

        std::vector<double> levels, dips, falls, rises, usual;
        std::vector<ExtractedNote> out;
        out.reserve (notes.size());
        std::vector<size_t> parts;
        for (const auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double t1 = clock.endOf (note);
            const double f0 = hzOfMidi ((double)note.midiNote + note.centsOffset / 100.0);
            if (t1 - t0 < kEarliestSec + leastPart || !(f0 > 0.0))
            {
                out.push_back (note);
                continue;
            }
            int partials = 0;
            int lo[kMostPartials]{}, hi[kMostPartials]{};
            for (int k = 1; k <= kMostPartials && k * f0 <= std::min (kHighestPartialHz, sampleRate / 2.0); ++k)
            {
                lo[partials] =
                    std::max (1, (int)std::floor (k * f0 * std::pow (2.0, -kPartialReachSemitones / 12.0) / binHz));
                hi[partials] = std::min (
                    size / 2, (int)std::ceil (k * f0 * std::pow (2.0, kPartialReachSemitones / 12.0) / binHz));
                if (hi[partials] >= lo[partials])
                    ++partials;
            }
            if (partials == 0)
            {
                out.push_back (note);
                continue;
            }
            // Frame i is centred on t0 + i hops; levels[i * kMostPartials + q] is partial q's.
            const int frames = (int)std::floor ((t1 - t0) / hopSec) + 1;
            const int64_t startSample = std::llround (t0 * sampleRate);
            levels.assign ((size_t)frames * kMostPartials, 0.0);
            double strong[kMostPartials];
            std::fill (strong, strong + kMostPartials, -1e300);
            for (int i = 0; i < frames; ++i)
            {
                spectrum.transform (window, samples, count, startSample + (int64_t)i * hop - size / 2);
                for (int q = 0; q < partials; ++q)
                {
                    float m = 0.0f;
                    for (int k = lo[q]; k <= hi[q]; ++k)
                        m = std::max (m, spectrum.magnitude (k));
                    const double db = 20.0 * std::log10 ((double)m + 1e-12);
                    levels[(size_t)i * kMostPartials + (size_t)q] = db;
                    strong[q] = std::max (strong[q], db);
                }
            }
            const double strongest = *std::max_element (strong, strong + partials);
            auto level = [&] (int i, int q) { return levels[(size_t)i * kMostPartials + (size_t)q]; };

            // Each frame's dip: the lesser of the fall and rise the partials in use reach together.
            dips.assign ((size_t)frames, std::nan (""));
            for (int i = kFallFrames; i + kRiseFrames <= frames; ++i)
            {
                falls.clear();
                rises.clear();
                for (int q = 0; q < partials; ++q)
                {
                    if (strong[q] < strongest - kWeakPartialDb)
                        continue;
                    double before = -1e300, after = -1e300;
                    for (int k = i - kFallFrames; k < i; ++k)
                        before = std::max (before, level (k, q));
                    for (int k = i; k < i + kRiseFrames; ++k)
                        after = std::max (after, level (k, q));
                    falls.push_back (before - level (i, q));
                    rises.push_back (after - level (i, q));
                }
                dips[(size_t)i] = std::min (quantile (falls, kTogetherQuantile), quantile (rises, kTogetherQuantile));
            }
            // The high band's level at frame i and the frame's whole level, read only where a dip asks.
            auto bandAt = [&] (int i)
            {
                bandSpectrum.transform (bandWindow, samples, count, startSample + (int64_t)i * hop - bandSize / 2);
                double power = 0.0, whole = 0.0;
                for (int k = 1; k <= bandSize / 2; ++k)
                {
                    const double p = std::norm (bandSpectrum.bin (k));
                    whole += p;
                    if (k >= bandLo && k <= bandHi)
                        power += p;
                }
                return std::pair (10.0 * std::log10 (power + 1e-20), 10.0 * std::log10 (whole + 1e-20));
            };

            struct Dip
            {
                int frame;
                double over;
            };
            std::vector<Dip> chosen;
            const int from = (int)std::ceil (kEarliestSec / hopSec);
            const int to = std::min (frames - 1, (int)std::floor ((t1 - t0 - leastPart) / hopSec));
            for (int i = from; i <= to; ++i)
            {
                const double dip = dips[(size_t)i];
                if (std::isnan (dip) || dip < kLeastDipDb)
                    continue;
                usual.clear();
                for (int k = std::max (0, i - around); k <= std::min (frames - 1, i + around); ++k)
                    if (std::abs (k - i) > near && !std::isnan (dips[(size_t)k]))
                        usual.push_back (dips[(size_t)k]);
                if ((int)usual.size() < kLeastUsualFrames)
                    continue;
                const double over = dip - std::max (0.0, quantile (usual, kUsualQuantile));
                if (over < kLeastDipDb)
                    continue;
                double bandDip = 1e300, bandTop = -1e300, topLevel = 0.0;
                for (int k = i - kBandDipFrom; k < i + kBandDipTo; ++k)
                    bandDip = std::min (bandDip, bandAt (k).first);
                for (int k = i; k < i + kBandRiseFrames; ++k)
                {
                    const auto [band, whole] = bandAt (k);
                    if (band > bandTop)
                    {
                        bandTop = band;
                        topLevel = whole;
                    }
                }
                if (bandTop - bandDip < kLeastBandRiseDb || bandTop < topLevel - kHeardUnderDb)
                    continue;
                if (!chosen.empty() && (i - chosen.back().frame) * hopSec < kLeastApartSec)
                {
                    if (over > chosen.back().over)
                        chosen.back() = {i, over};
                }
                else
                    chosen.push_back ({i, over});
            }
            std::vector<std::pair<double, double>> cuts;
            double partStart = t0;
            for (const auto& dip : chosen)
            {
                const double t = t0 + dip.frame * hopSec;
                if (t - partStart < leastPart || t1 - t < leastPart)
                    continue;
                cuts.emplace_back (t, t);
                partStart = t;
            }
            if (cuts.empty())
            {
                out.push_back (note);
                continue;
            }
            // The same key played again: its parts keep the key the whole was read at.
            appendNoteCutAt (out, parts, note, cuts, clock.secondsPerBeat, startBeat);
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
