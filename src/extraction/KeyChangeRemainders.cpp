#include "extraction/KeyChangeRemainders.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/KeyChanges.h"
#include "extraction/LevelSteps.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"
#include "extraction/StruckVoice.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Only a key change whose notes touch or are parted by at most kMostGapSec is looked at: a
        // longer gap is a rest, its attack placed by the level.
        constexpr double kMostGapSec = 0.15;
        constexpr double kTouchSec = 0.001;
        // A new key's harmonic lying within kClearShare of its frequency, or kClearBins bins, of
        // one of the old key's is left out of its sum. Wider leaves fewer harmonics to read.
        constexpr double kClearShare = 0.02;
        constexpr double kClearBins = 1.5;
        // A start where the level steps up by this much (dB, kAttackSpanSec after over as long
        // before) is an attack the frames placed.
        constexpr double kAttackDb = 3.0;
        constexpr double kAttackSpanSec = 0.01;
        // A key taken up late has made most of its climb at the placed start: its sum grows by at
        // most this much (log) over the next kGrowSec. A start placed at an attack still sees the
        // window fill; higher moves more of those.
        constexpr float kMostGrowLog = 0.8f;
        constexpr double kGrowSec = 0.03;
        // The old key's share of the new key's sum is its ratio over kBodyFrames frames spread
        // over the old note's body (kBodyInsetSec in from either end), times kLeakMargin: the old
        // key's vibrato swings it further into the new key's bins near the change than it shows on
        // average. Higher takes more of the new key's own climb out with it.
        constexpr int kBodyFrames = 6;
        constexpr double kBodyInsetSec = 0.06;
        constexpr float kLeakMargin = 1.25f;
        // What remains at the placed start must carry this share of the new key's sum: where the
        // old key fills more of it the remainder is mostly the leak's error.
        constexpr float kLeastOwnShare = 0.5f;
        // The remainder, smoothed over kSmoothFrames frames either side, is walked back while it
        // falls; its foot must lie under kFloorShare of its value at the placed start, and the
        // note starts at the last frame before the foot that still stands at that share. Lower
        // reaches further into the leak's error.
        constexpr int kSmoothFrames = 2;
        constexpr float kFloorShare = 0.2f;
        // How far back from the placed start the floor is looked for; where none lies that close
        // the key was sounding already. Longer reaches a well-placed attack's window's lead.
        constexpr double kReachSec = 0.08;
        // A start moved by less than this stays: the window's lead over an attack placed right
        // reads up to about this much before it.
        constexpr double kLeastMoveSec = 0.020;
        // In a voice that rings like a struck one a move must reach this far: the old key's ring
        // runs on under the new one, and a short move mostly cuts the old note's end before its
        // key-up. Lower moves more of a held voice's and a bell's starts alike.
        constexpr double kLeastRingingMoveSec = 0.025;
        // The start never reaches into the first this much of the note before.
        constexpr double kLeastHeadSec = 0.06;
    } // namespace

    void startKeyChangesWhereTheNewKeysRemainderClimbs (std::vector<ExtractedNote>& notes, const float* samples,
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
        // remainder[k + S]: the new key's sum less the old key's share, k hops before the placed start.
        std::vector<float> remainder ((size_t)(reach + 2 * S + 1));
        int newLo[kKeyClimbShape.harmonics], newHi[kKeyClimbShape.harmonics];
        int oldLo[kKeyClimbShape.harmonics], oldHi[kKeyClimbShape.harmonics];
        // Asked only of a move short enough for it to matter.
        int rings = -1;
        const auto voiceRings = [&]
        {
            if (rings < 0)
                rings = voiceRingsLikeAStruckOne (notes, samples, count, sampleRate, tempoBpm, startBeat) ? 1 : 0;
            return rings == 1;
        };
        forEachKeyChange (
            notes, clock, -kTouchSec, kMostGapSec,
            [&] (size_t, ExtractedNote& last, ExtractedNote& note, double lastStart, double lastEnd, double change)
            {
                const double earliest = lastStart + std::max (kLeastHeadSec, minNoteSec);
                if (change - kLeastMoveSec <= earliest)
                    return;
                if (levelStepDbAt (samples, count, sampleRate, change, kAttackSpanSec) >= kAttackDb)
                    return;
                const double fNew = hzOfMidi (pitchOf (note)), fOld = hzOfMidi (pitchOf (last));
                // Only the new key's harmonics clear of the old key's: a shared partial (a fifth's
                // third harmonic on the new key's second) is the old key's own, no fixed share of it.
                const int newSpans = innerHarmonicBinSpansClearOf (fNew, fOld, binHz, size, kKeyClimbShape, kClearShare,
                                                                   kClearBins, newLo, newHi);
                const int oldSpans = innerHarmonicBinSpans (fOld, binHz, size, kKeyClimbShape, true, oldLo, oldHi);
                if (newSpans == 0 || oldSpans == 0)
                    return;
                float newAt = 0.0f, oldAt = 0.0f;
                auto sumsAt = [&] (double t)
                {
                    spectrum.transform (window, samples, count, (int64_t)std::llround (t * sampleRate) - size / 2);
                    auto magnitudeOf = [&] (int b) { return spectrum.magnitude (b); };
                    newAt = spanSum (newLo, newHi, newSpans, magnitudeOf);
                    oldAt = spanSum (oldLo, oldHi, oldSpans, magnitudeOf);
                };
                sumsAt (change + kGrowSec);
                const float grown = newAt;
                sumsAt (change);
                const float newAtChange = newAt, oldAtChange = oldAt;
                if (!(std::log ((grown + 1e-9f) / (newAtChange + 1e-9f)) <= kMostGrowLog))
                    return;
                // The old key's own mix of the two keys' bins, over its settled body.
                double bodyNew = 0.0, bodyOld = 0.0;
                const double bodyFrom = lastStart + kBodyInsetSec, bodyTo = lastEnd - kBodyInsetSec;
                for (int b = 0; b < kBodyFrames; ++b)
                {
                    sumsAt (bodyTo > bodyFrom ? bodyFrom + (bodyTo - bodyFrom) * b / (kBodyFrames - 1)
                                              : 0.5 * (lastStart + lastEnd));
                    bodyNew += newAt;
                    bodyOld += oldAt;
                    if (!(bodyTo > bodyFrom))
                        break;
                }
                const float leak = kLeakMargin * (float)(bodyNew / std::max (bodyOld, 1e-9));
                // Measured one frame at a time as the walk back needs it.
                int measured = -S - 1;
                auto measureTo = [&] (int k)
                {
                    while (measured < k)
                    {
                        ++measured;
                        if (measured == 0)
                        {
                            newAt = newAtChange;
                            oldAt = oldAtChange;
                        }
                        else
                            sumsAt (change - measured * hop);
                        remainder[(size_t)(measured + S)] = newAt - leak * oldAt;
                    }
                };
                auto smoothAt = [&] (int k)
                {
                    measureTo (k + S);
                    float sum = 0.0f;
                    for (int j = k - S; j <= k + S; ++j)
                        sum += remainder[(size_t)(j + S)];
                    return sum / (float)(2 * S + 1);
                };
                const float atStart = smoothAt (0);
                if (!(atStart > kLeastOwnShare * newAtChange))
                    return;
                // Walked back while the remainder keeps falling: its foot must lie near the floor, or
                // the old key's leak was not all taken out (a ringing voice's partials, a third key).
                int foot = 0;
                while (foot < reach && change - (foot + 1) * hop > earliest && smoothAt (foot + 1) < smoothAt (foot))
                    ++foot;
                if (!(smoothAt (foot) < kFloorShare * atStart))
                    return;
                int at = foot;
                while (at > 0 && smoothAt (at) < kFloorShare * atStart)
                    --at;
                if (at * hop < kLeastMoveSec - 1e-9 || (at * hop < kLeastRingingMoveSec - 1e-9 && voiceRings()))
                    return;
                const double moved = clock.beatAt (change - at * hop);
                startNoteAtEndingTheOneBefore (note, last, moved);
            });
    }
} // namespace quillotone::extract
