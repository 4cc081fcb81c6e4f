#include "extraction/SwellingKeyChanges.h"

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
        // Only a key change whose notes touch or are parted by at most kMostGapSec is looked at: a
        // longer gap is a rest, its attack placed by the level.
        constexpr double kMostGapSec = 0.1;
        constexpr double kTouchSec = 0.001;
        // A new key's harmonic within kClearShare of its frequency, or kClearBins bins, of one of
        // the old key's is left out of its sum, and the old key's likewise. Wider leaves fewer to read.
        constexpr double kClearShare = 0.03;
        constexpr double kClearBins = 1.5;
        // Fewer clear harmonics than this (an octave's, a fifth's high key) read the old key's too.
        constexpr int kLeastClearSpans = 2;
        // A start where the level steps up by this much (dB, kAttackSpanSec after over as long
        // before) is an attack the frames placed.
        constexpr double kAttackDb = 3.0;
        constexpr double kAttackSpanSec = 0.01;
        // Placed partway up a swell: the new key's sum still grows by at least kLeastGrowDb over
        // the kGrowSec after the placed start. Lower walks back more starts placed where the key
        // had made its climb, which the passes before have read already.
        constexpr double kGrowSec = 0.04;
        constexpr double kLeastGrowDb = 6.0;
        // ... yet by at most kMostLaterGrowDb over the kGrowSec after that: a start placed ahead of
        // a quick attack still has the whole attack to come, where a swell nears its top. Higher
        // moves more starts that lie before their key-down already.
        constexpr double kMostLaterGrowDb = 6.0;
        // ... and the sum already climbs by at least kLeastLeadInDb over the kLeadInFrames hops
        // before the placed start: the start sits on the swell, not on the floor before an attack.
        // Lower moves more starts placed ahead of their key.
        constexpr double kLeastLeadInDb = 3.0;
        constexpr int kLeadInFrames = 4;
        // The old key's sum must not rise over the same span by more than this (dB): a swell of
        // both keys' bins together is the bow or the level, not a change of key.
        constexpr double kMostOldRiseDb = 0.0;
        // How far back from the placed start the swell is walked: a slow bow's first part.
        // Longer reaches well-placed starts whose window read the attack early, and moves them.
        constexpr double kReachSec = 0.09;
        constexpr int kSmoothFrames = 2;
        // The climb from the foot to kGrowSec past the placed start must make this much (dB): less
        // is the old key's vibrato swinging through the new key's bins.
        constexpr double kLeastClimbDb = 12.0;
        // ... and at most this much: a key climbing further rose out of near silence, an attack
        // the frames placed; a legato swell rises from the old key's leak into its bins. Higher
        // moves more well-placed attacks early.
        constexpr double kMostClimbDb = 30.0;
        // The note starts where the smoothed sum has made this share of its climb (dB): the key-down
        // lies near the foot of a slow swell. Higher stays nearer the placed start.
        constexpr double kClimbShare = 0.25;
        // A start moved by less than kLeastMoveSec stays; one the walk would move by more than
        // kMostMoveSec stays too: a swell taken up partway lies that close to its key-down, and a
        // longer walk follows an earlier sound's climb (a pad's slow bloom) past a start placed right.
        constexpr double kLeastMoveSec = 0.02;
        constexpr double kMostMoveSec = 0.045;
        // The start never reaches into the first this much of the note before.
        constexpr double kLeastHeadSec = 0.06;

        double dbOf (float magnitudeSum)
        {
            return 20.0 * std::log10 ((double)magnitudeSum + 1e-9);
        }
    } // namespace

    void startKeyChangesPlacedPartwayUpTheirSwell (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm,
                                                   double startBeat, double minNoteSec)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kKeyClimbOrder, sampleRate);
        const double hop = kKeyClimbHopSec;
        const int reach = (int)std::floor (kReachSec / hop + 1e-9);
        const int S = kSmoothFrames;
        // logs[k + S]: the new key's sum (dB) k hops before the placed start.
        std::vector<double> logs ((size_t)(reach + 2 * S + 1));
        int newLo[kKeyClimbShape.harmonics], newHi[kKeyClimbShape.harmonics];
        int oldLo[kKeyClimbShape.harmonics], oldHi[kKeyClimbShape.harmonics];
        // The spans of f0's harmonics clear of other's, written over lo and hi; their count.
        auto clearSpans = [&] (double f0, double other, int* lo, int* hi)
        {
            return innerHarmonicBinSpansClearOf (f0, other, binHz, size, kKeyClimbShape, kClearShare, kClearBins, lo, hi);
        };
        forEachKeyChange (
            notes, clock, -kTouchSec, kMostGapSec,
            [&] (size_t, ExtractedNote& last, ExtractedNote& note, double lastStart, double lastEnd, double change)
            {
                if (clock.endOf (note) - change < kGrowSec)
                    return;
                const double earliest = lastStart + std::max (kLeastHeadSec, minNoteSec);
                if (change - kLeastMoveSec <= earliest)
                    return;
                if (levelStepDbAt (samples, count, sampleRate, change, kAttackSpanSec) >= kAttackDb)
                    return;
                const double fNew = hzOfMidi (pitchOf (note)), fOld = hzOfMidi (pitchOf (last));
                const int newSpans = clearSpans (fNew, fOld, newLo, newHi);
                if (newSpans < kLeastClearSpans)
                    return;
                const int oldSpans = clearSpans (fOld, fNew, oldLo, oldHi);
                double newDb = 0.0, oldDb = 0.0;
                auto sumsAt = [&] (double t)
                {
                    spectrum.transform (window, samples, count, (int64_t)std::llround (t * sampleRate) - size / 2);
                    auto magnitudeOf = [&] (int b) { return spectrum.magnitude (b); };
                    newDb = dbOf (spanSum (newLo, newHi, newSpans, magnitudeOf));
                    oldDb = oldSpans > 0 ? dbOf (spanSum (oldLo, oldHi, oldSpans, magnitudeOf)) : 0.0;
                };
                sumsAt (change + kGrowSec);
                const double top = newDb, oldTop = oldDb;
                sumsAt (change);
                if (!(top - newDb >= kLeastGrowDb) || (oldSpans > 0 && oldTop - oldDb > kMostOldRiseDb))
                    return;
                const double atChange = newDb;
                sumsAt (change + 2 * kGrowSec);
                if (newDb - top > kMostLaterGrowDb)
                    return;
                int frames = 0; // hops back from the change, after earliest
                while (frames < reach && change - (frames + 1) * hop > earliest)
                    ++frames;
                int measured = 0;
                logs[(size_t)S] = atChange;
                auto measureTo = [&] (int k)
                {
                    while (measured < std::min (k, frames + S))
                    {
                        ++measured;
                        sumsAt (change - measured * hop);
                        logs[(size_t)(measured + S)] = newDb;
                    }
                };
                // Frames after the placed start are read once, for the smoothing's reach there.
                for (int j = 1; j <= S; ++j)
                {
                    sumsAt (change + j * hop);
                    logs[(size_t)(S - j)] = newDb;
                }
                auto smoothAt = [&] (int k)
                {
                    measureTo (k + S);
                    const int a = k - S, b = std::min (frames + S, k + S);
                    double sum = 0.0;
                    for (int j = a; j <= b; ++j)
                        sum += logs[(size_t)(j + S)];
                    return sum / (double)(b - a + 1);
                };
                if (frames < kLeadInFrames || !(atChange - smoothAt (kLeadInFrames) >= kLeastLeadInDb))
                    return;
                int foot = 0;
                while (foot < frames && smoothAt (foot + 1) < smoothAt (foot))
                    ++foot;
                // A climb still falling back at the reach began before it: not this swell's.
                if (foot == frames)
                    return;
                const double footDb = smoothAt (foot);
                if (!(top - footDb >= kLeastClimbDb) || top - footDb > kMostClimbDb)
                    return;
                const double part = footDb + kClimbShare * (top - footDb);
                int at = foot;
                while (at > 0 && smoothAt (at) < part)
                    --at;
                if (at * hop < kLeastMoveSec - 1e-9 || at * hop > kMostMoveSec + 1e-9)
                    return;
                const double moved = clock.beatAt (change - at * hop);
                startNoteAtEndingTheOneBefore (note, last, moved);
            });
    }
} // namespace quillotone::extract
