#include "extraction/RisenKeyStarts.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/KeyChanges.h"
#include "extraction/LevelSteps.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // A note touching the one before or parted from it by at most kMostGapSec, where the
        // tracker lost the period in the crossfade; a longer gap is a rest.
        constexpr double kLeastGapSec = 0.0;
        constexpr double kMostGapSec = 0.15;
        // The walk back reaches kReachSec, never into the note before's first kLeastHeadSec.
        constexpr double kReachSec = 0.2;
        constexpr double kLeastHeadSec = 0.06;
        // At the placed start the new key's sum stands at most kMostUnderOldDb under the old
        // key's: a key the frames caught as it rose out from under the old one lies further
        // below, and its start is right. Higher moves starts placed right at a key's rise.
        constexpr float kMostUnderOldDb = 8.0f;
        // ... and rises by at most kMostRiseAfterDb over the kAfterSec after it: a key still to
        // make most of its climb there was taken up where it began. Higher moves starts a slow
        // swell's frames placed right.
        constexpr float kMostRiseAfterDb = 12.0f;
        constexpr double kAfterSec = 0.1;
        // The climb is walked back over the sum smoothed across kSmoothFrames frames either side
        // (a chorus's beats dent a climb without ending it), and must make at least kLeastClimb
        // (log, about 4 dB): less is the sum's own wobble.
        constexpr int kSmoothFrames = 2;
        constexpr float kLeastClimb = 0.45f;
        // The note starts where the smoothed sum has made this share of its climb (log).
        constexpr float kClimbShare = 0.5f;
        // A shorter move is the window's own smear around a start placed right. A climb whose
        // half lies more than kMostMoveSec back began under the old note's own sound (its release
        // swelling a partial the keys share), not at a key-down the crossfade hid; as many starts
        // placed right moved that far as late ones were mended.
        constexpr double kLeastMoveSec = 0.02;
        constexpr double kMostMoveSec = 0.065;
        // A start where the level steps up by kAttackDb (over kAttackSpanSec either side) is an
        // attack the frames placed, and stays.
        constexpr double kAttackDb = 3.0;
        constexpr double kAttackSpanSec = 0.01;
    } // namespace

    void startKeyChangesWhereARisenKeyWasTakenUpLate (std::vector<ExtractedNote>& notes, const float* samples,
                                                      int64_t count, double sampleRate, double tempoBpm,
                                                      double startBeat, double minNoteSec)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kKeyClimbOrder, sampleRate);
        const int reach = (int)std::floor (kReachSec / kKeyClimbHopSec + 1e-9);
        const int ahead = (int)std::lround (kAfterSec / kKeyClimbHopSec) - 1;
        const int S = kSmoothFrames;
        const float toLog = (float)(std::log (10.0) / 20.0);
        // sums[k + ahead]: the new key's sum (dB) k hops before the placed start (k from -ahead).
        std::vector<float> sums ((size_t)(ahead + reach + S + 1)), smooth ((size_t)(reach + 1));
        int newLo[16], newHi[16], oldLo[16], oldHi[16];
        forEachKeyChange (
            notes, clock, kLeastGapSec, kMostGapSec,
            [&] (size_t, ExtractedNote& last, ExtractedNote& note, double lastStart, double lastEnd, double change)
            {
                const long key = soundingKeyOf (note);
                const long lastKey = soundingKeyOf (last);
                const double earliest = lastStart + std::max (kLeastHeadSec, minNoteSec);
                int frames = 0;
                while (frames < reach && change - (frames + 1) * kKeyClimbHopSec > earliest)
                    ++frames;
                if (frames * kKeyClimbHopSec < kLeastMoveSec)
                    return;
                if (levelStepDbAt (samples, count, sampleRate, change, kAttackSpanSec) >= kAttackDb)
                    return;
                const int newSpans =
                    innerHarmonicBinSpans (hzOfMidi ((double)key), binHz, size, kKeyClimbShape, false, newLo, newHi);
                const int oldSpans =
                    innerHarmonicBinSpans (hzOfMidi ((double)lastKey), binHz, size, kKeyClimbShape, false, oldLo,
                                           oldHi);
                if (newSpans == 0 || oldSpans == 0)
                    return;
                auto sumAt = [&] (int k, const int* lo, const int* hi, int spans)
                {
                    const double t = change - k * kKeyClimbHopSec;
                    spectrum.transform (window, samples, count, (int64_t)std::llround (t * sampleRate) - size / 2);
                    return 20.0f *
                           std::log10 (spanSum (lo, hi, spans, [&] (int b) { return spectrum.magnitude (b); }) + 1e-9f);
                };
                auto fresh = [&] (int k) -> float& { return sums[(size_t)(k + ahead)]; };
                fresh (0) = sumAt (0, newLo, newHi, newSpans);
                if (fresh (0) < sumAt (0, oldLo, oldHi, oldSpans) - kMostUnderOldDb)
                    return;
                bool risesOn = false;
                for (int k = -1; k >= -ahead && !risesOn; --k)
                    risesOn = (fresh (k) = sumAt (k, newLo, newHi, newSpans)) - fresh (0) > kMostRiseAfterDb;
                if (risesOn)
                    return;
                for (int k = 1; k <= frames + S; ++k)
                    fresh (k) = sumAt (k, newLo, newHi, newSpans);
                // The smoothed log sum k hops back, over the frames measured (after the change too).
                auto smoothAt = [&] (int k)
                {
                    const int a = std::max (-S, k - S), b = std::min (frames + S, k + S);
                    float sum = 0.0f;
                    for (int j = a; j <= b; ++j)
                        sum += fresh (j) * toLog;
                    return sum / (float)(b - a + 1);
                };
                smooth[0] = smoothAt (0);
                int foot = 0;
                while (foot < frames)
                {
                    smooth[(size_t)foot + 1] = smoothAt (foot + 1);
                    if (!(smooth[(size_t)foot + 1] < smooth[(size_t)foot]))
                        break;
                    ++foot;
                }
                const float atChange = fresh (0) * toLog;
                if (!(atChange - smooth[(size_t)foot] >= kLeastClimb))
                    return;
                const float part = smooth[(size_t)foot] + kClimbShare * (atChange - smooth[(size_t)foot]);
                int from = foot;
                while (from > 0 && smooth[(size_t)from] < part)
                    --from;
                if (from * kKeyClimbHopSec < kLeastMoveSec - 1e-9 || from * kKeyClimbHopSec > kMostMoveSec + 1e-9)
                    return;
                const double moved = clock.beatAt (change - from * kKeyClimbHopSec);
                startNoteAtEndingTheOneBefore (note, last, moved);
            });
    }
} // namespace quillotone::extract
