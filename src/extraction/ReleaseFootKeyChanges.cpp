#include "extraction/ReleaseFootKeyChanges.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/KeyChanges.h"
#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"
#include "extraction/StruckVoice.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Only a key change whose notes touch or are parted by at most kMostGapSec is looked at: a
        // longer gap is a rest, its attack placed by the level.
        constexpr double kMostGapSec = 0.15;
        constexpr double kTouchSec = 0.001;
        // The level is read as the mean square over kLevelSec, every kHopSec, and smoothed over
        // kSmoothFrames frames either side.
        constexpr double kLevelSec = 0.010;
        constexpr double kHopSec = 0.005;
        constexpr int kSmoothFrames = 1;
        // The release's foot is the lowest smoothed level within kFootFrames frames of the placed
        // start; its top the first frame back from there where the level stops falling, looked for
        // at most kReachFrames back.
        constexpr int kFootFrames = 4;
        constexpr int kReachFrames = 24;
        // The release must fall at least this much (dB) from top to foot: a shallower dip is a
        // crossfade, the new key already sounding under the old one.
        constexpr double kLeastFallDb = 6.0;
        // ... at least this fast (dB a second, top to foot): a slower fall is a long release over
        // which a soft new key already swells (a choir's). Higher leaves more of a silent key's
        // slower releases late.
        constexpr double kLeastFallDbPerSec = 120.0;
        // ... and its top lie at least this far before the placed start: a shorter fall leaves the
        // start close enough to the key-down already.
        constexpr double kLeastFallSec = 0.03;
        // A deeper fall than this (dB) reaches silence: a rest, whose end the level placed.
        constexpr double kMostFallDb = 36.0;
        // A start where the level steps up by this much (dB, from kStepFrames frames before to as
        // many after) is an attack the frames placed.
        constexpr double kAttackDb = 3.0;
        constexpr int kStepFrames = 2;
        // How far the start moves back. A silent key's delay is longer, but the same fall ends a
        // short rest too, where the foot is the key-down: more fixes more late starts and puts
        // more starts after a rest early.
        constexpr double kMoveSec = 0.020;
        // Both notes' sound must be near pure: at least this share of the power between kLowHz and
        // kHighHz within kPeakBins bins of its strongest bin, on a frame kBodySec into the new note
        // (or at its middle) and at the old note's middle. Lower lets voices rich in harmonics in,
        // whose new keys sound from their key-down.
        constexpr int kPurityOrder = 12;
        constexpr double kLeastPureShare = 0.85;
        constexpr double kLowHz = 80.0, kHighHz = 8000.0;
        constexpr int kPeakBins = 3;
        constexpr double kBodySec = 0.06;
        // A voice whose new keys are silent under the old key's release shows it at many of its key
        // changes: at least this share of them must be found at such a foot. Lower lets in voices
        // that show it at a few, by chance (a choir's soft entries, a flute's short rests).
        constexpr double kLeastVoiceShare = 0.25;
        // The start never reaches into the first this much of the note before.
        constexpr double kLeastHeadSec = 0.06;

        constexpr int kFirstFrame = -(kFootFrames + kReachFrames + kSmoothFrames + 1);
        constexpr int kLastFrame = kFootFrames + kSmoothFrames;
        constexpr int kFrames = kLastFrame - kFirstFrame + 1;
    } // namespace

    void startPureKeyChangesFoundAtAReleaseFootEarlier (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat, double minNoteSec)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const int64_t span = std::max<int64_t> (1, (int64_t)std::llround (kLevelSec * sampleRate));
        // The level (dB) over span samples centred on t.
        auto levelDb = [&] (double t)
        {
            const int64_t from = (int64_t)std::llround (t * sampleRate) - span / 2;
            const int64_t a = std::max<int64_t> (from, 0), b = std::min (from + span, count);
            double sum = 0.0;
            for (int64_t i = a; i < b; ++i)
                sum += (double)samples[i] * samples[i];
            return 10.0 * std::log10 (sum / (double)span + 1e-12);
        };
        std::array<double, kFrames> level{}, smooth{};
        auto at = [] (int k) { return (size_t)(k - kFirstFrame); };
        auto [size, spectrum, window, binHz] = hannFrames (kPurityOrder, sampleRate);
        std::vector<double> power ((size_t)size / 2 + 1);
        auto pureShare = [&] (double t)
        {
            spectrum.transform (window, samples, count, (int64_t)std::llround (t * sampleRate) - size / 2);
            const int lo = std::max (1, (int)(kLowHz / binHz));
            const int hi = std::min (size / 2, (int)(kHighHz / binHz));
            if (hi <= lo)
                return 0.0;
            double total = 0.0;
            int peak = lo;
            for (int k = lo; k < hi; ++k)
            {
                const double m = spectrum.magnitude (k);
                power[(size_t)k] = m * m;
                total += power[(size_t)k];
                if (power[(size_t)k] > power[(size_t)peak])
                    peak = k;
            }
            double near = 0.0;
            for (int k = std::max (lo, peak - kPeakBins); k <= std::min (hi - 1, peak + kPeakBins); ++k)
                near += power[(size_t)k];
            return total > 0.0 ? near / total : 0.0;
        };
        // Asked only of a key change that passed every other test.
        int rings = -1;
        const auto voiceRings = [&]
        {
            if (rings < 0)
                rings = voiceRingsLikeAStruckOne (notes, samples, count, sampleRate, tempoBpm, startBeat) ? 1 : 0;
            return rings == 1;
        };
        // The key changes found at such a foot, with where each starts; what share of all the
        // voice's key changes they are decides whether any moves.
        std::vector<std::pair<size_t, double>> found;
        int changes = 0;
        forEachKeyChange (
            notes, clock, -kTouchSec, kMostGapSec,
            [&] (size_t n, const ExtractedNote& last, const ExtractedNote& note, double lastStart, double lastEnd,
                 double change)
            {
                ++changes;
                const double moved = change - kMoveSec;
                if (moved < lastStart + std::max (kLeastHeadSec, minNoteSec))
                    return;
                for (int k = kFirstFrame; k <= kLastFrame; ++k)
                    level[at (k)] = levelDb (change + k * kHopSec);
                if (level[at (kStepFrames)] - level[at (-kStepFrames)] >= kAttackDb)
                    return;
                for (int k = kFirstFrame; k <= kLastFrame; ++k)
                {
                    double sum = 0.0;
                    for (int j = k - kSmoothFrames; j <= k + kSmoothFrames; ++j)
                        sum += level[at (std::clamp (j, kFirstFrame, kLastFrame))];
                    smooth[at (k)] = sum / (2 * kSmoothFrames + 1);
                }
                int foot = -kFootFrames;
                for (int k = -kFootFrames + 1; k <= kFootFrames; ++k)
                    if (smooth[at (k)] < smooth[at (foot)])
                        foot = k;
                int top = foot;
                while (top - 1 >= kFirstFrame && foot - (top - 1) <= kReachFrames &&
                       smooth[at (top - 1)] > smooth[at (top)])
                    --top;
                const double fall = smooth[at (top)] - smooth[at (foot)];
                if (fall < kLeastFallDb || fall > kMostFallDb || -top * kHopSec < kLeastFallSec - 1e-9 ||
                    fall < kLeastFallDbPerSec * (foot - top) * kHopSec)
                    return;
                found.emplace_back (n, moved);
            });
        if (found.empty() || (double)found.size() < kLeastVoiceShare * changes)
            return;
        for (const auto& [n, moved] : found)
        {
            auto& last = notes[n - 1];
            auto& note = notes[n];
            const double lastStart = clock.startOf (last), lastEnd = clock.endOf (last);
            const double change = clock.startOf (note), end = clock.endOf (note);
            const double body = std::min (change + kBodySec, 0.5 * (change + end));
            if (pureShare (body) < kLeastPureShare || pureShare (0.5 * (lastStart + lastEnd)) < kLeastPureShare)
                continue;
            // A struck voice's ring falls on alone to the next strike, whose attack the frames placed.
            if (voiceRings())
                continue;
            startNoteAtEndingTheOneBefore (note, last, clock.beatAt (moved));
        }
    }
} // namespace quillotone::extract
