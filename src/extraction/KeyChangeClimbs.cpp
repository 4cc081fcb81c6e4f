#include "extraction/KeyChangeClimbs.h"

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
        // Only a note parted from the one before by a gap of kLeastGapSec to kMostGapSec is looked
        // at: the tracker lost the period where the two keys' sounds crossed, so the new key was
        // taken up late. Notes that touch were cut where the period changed, which the key-change
        // passes before placed; moving those too cut more notes' ends short than it mended starts.
        // A longer gap is a rest, its attack placed by the level.
        constexpr double kLeastGapSec = 0.005;
        constexpr double kMostGapSec = 0.1;
        // A slow pad's crossfade can hide the period for up to kMostCrossfadeSec, but there the
        // old key's release carries the sound through the gap: a gap longer than kMostGapSec is
        // taken only where its quietest kQuietSpanSec lies less than kCrossfadeDb under the
        // loudest of the kAfterSpans spans from the placed start; a rest falls further. Higher
        // takes more rests.
        constexpr double kMostCrossfadeSec = 0.15;
        constexpr double kCrossfadeDb = 20.0;
        constexpr double kQuietSpanSec = 0.01;
        constexpr int kAfterSpans = 5;
        // How far back from the placed start the climb is followed: the slowest swells' first
        // half. Longer reaches the old note's own attack.
        constexpr double kReachSec = 0.2;
        // The climb is walked back over the sum smoothed across kSmoothFrames frames either side:
        // a chorus's beats and the bow's tremor dent a climb without ending it.
        constexpr int kSmoothFrames = 2;
        // The sum at the placed start must stand this far (log, about 2.7x) over the climb's
        // foot: a key that was sounding already, or whose attack was placed where the frames saw
        // it, hardly climbs over the reach. Lower moves more starts of notes that were placed well.
        constexpr float kLeastClimb = 1.0f;
        // The note starts where the smoothed sum has made this share of its climb (log).
        constexpr float kClimbShare = 0.5f;
        // A start moved by less than this stays: a start the frames placed at an attack reads its
        // window's early half a little before it.
        constexpr double kLeastMoveSec = 0.02;
        // The climb never reaches into the first this much of the note before.
        constexpr double kLeastHeadSec = 0.06;
        // A start where the level steps up by this much (dB, kAttackSpanSec after over as long
        // before) is an attack the frames placed: the window reaching ahead over it makes the sum
        // climb before the attack, and half that climb in log lies before the key-down.
        constexpr double kAttackDb = 3.0;
        constexpr double kAttackSpanSec = 0.01;
        // Whether the quietest span of the gap from gapFrom to placed (seconds) lies less than
        // kCrossfadeDb under the loudest of the spans from placed on.
        bool soundCarriesThrough (const float* x, int64_t count, double sampleRate, double gapFrom, double placed)
        {
            const auto span = std::max<int64_t> (1, (int64_t)std::llround (kQuietSpanSec * sampleRate));
            auto power = [&] (int64_t from)
            {
                double sum = 0.0;
                for (int64_t j = std::max<int64_t> (0, from); j < std::min (count, from + span); ++j)
                    sum += (double)x[j] * x[j];
                return sum;
            };
            const auto a = (int64_t)std::llround (gapFrom * sampleRate), b = (int64_t)std::llround (placed * sampleRate);
            double quietest = -1.0;
            for (int64_t at = a; at + span <= b; at += span / 2)
            {
                const double p = power (at);
                quietest = quietest < 0.0 ? p : std::min (quietest, p);
            }
            if (quietest < 0.0)
                return true;
            double after = 0.0;
            for (int k = 0; k < kAfterSpans; ++k)
                after = std::max (after, power (b + k * span));
            return 10.0 * std::log10 ((quietest + 1e-20) / (after + 1e-20)) > -kCrossfadeDb;
        }
    } // namespace

    void startKeyChangesWhereTheNewKeysClimbBegan (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm, double startBeat,
                                                   double minNoteSec)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kKeyClimbOrder, sampleRate);
        const int reach = (int)std::floor (kReachSec / kKeyClimbHopSec + 1e-9);
        const int S = kSmoothFrames;
        // logs[k + S]: the new key's log sum k hops before the placed start (k from -S).
        std::vector<float> logs ((size_t)(reach + 2 * S + 1)), smooth ((size_t)(reach + 1));
        int lo[kKeyClimbShape.harmonics], hi[kKeyClimbShape.harmonics];
        forEachKeyChange (
            notes, clock, kLeastGapSec, kMostCrossfadeSec,
            [&] (size_t, ExtractedNote& last, ExtractedNote& note, double lastStart, double lastEnd, double change)
            {
                const double end = clock.endOf (note);
                if (change - lastEnd > kMostGapSec &&
                    !soundCarriesThrough (samples, count, sampleRate, lastEnd, change))
                    return;
                const double earliest = lastStart + std::max (kLeastHeadSec, minNoteSec);
                int frames = 0; // moments back from the change, after earliest
                while (frames < reach && change - (frames + 1) * kKeyClimbHopSec > earliest)
                    ++frames;
                if (frames * kKeyClimbHopSec < kLeastMoveSec || end - change < S * kKeyClimbHopSec)
                    return;
                if (levelStepDbAt (samples, count, sampleRate, change, kAttackSpanSec) >= kAttackDb)
                    return;
                // Only the bins inside each harmonic's tolerance: a low key's span widened to whole bins
                // takes in a partial of the key a tone away, and the old key fading there flattens the
                // new one's climb until nothing seems to have climbed.
                const int spans = innerHarmonicBinSpans (hzOfMidi (note.midiNote + note.centsOffset / 100.0), binHz,
                                                         size, kKeyClimbShape, true, lo, hi);
                if (spans == 0)
                    return;
                auto logAt = [&] (int k)
                {
                    const double t = change - k * kKeyClimbHopSec;
                    spectrum.transform (window, samples, count, (int64_t)std::llround (t * sampleRate) - size / 2);
                    return std::log (spanSum (lo, hi, spans, [&] (int b) { return spectrum.magnitude (b); }) + 1e-9f);
                };
                auto smoothAt = [&] (int k)
                {
                    const int a = std::max (-S, k - S), b = std::min (frames + S, k + S);
                    float sum = 0.0f;
                    for (int j = a; j <= b; ++j)
                        sum += logs[(size_t)(j + S)];
                    return sum / (float)(b - a + 1);
                };
                // The climb is walked back one frame at a time, each measured when first needed.
                int measured = -S - 1;
                auto measureTo = [&] (int k)
                {
                    while (measured < std::min (k + S, frames + S))
                    {
                        ++measured;
                        logs[(size_t)(measured + S)] = logAt (measured);
                    }
                };
                measureTo (1);
                smooth[0] = smoothAt (0);
                int foot = 0;
                while (foot < frames)
                {
                    measureTo (foot + 1);
                    smooth[(size_t)foot + 1] = smoothAt (foot + 1);
                    if (!(smooth[(size_t)foot + 1] < smooth[(size_t)foot]))
                        break;
                    ++foot;
                }
                const float atChange = logs[(size_t)S];
                if (!(atChange - smooth[(size_t)foot] >= kLeastClimb))
                    return;
                const float part = smooth[(size_t)foot] + kClimbShare * (atChange - smooth[(size_t)foot]);
                int at = foot;
                while (at > 0 && smooth[(size_t)at] < part)
                    --at;
                if (at * kKeyClimbHopSec < kLeastMoveSec - 1e-9)
                    return;
                const double moved = clock.beatAt (change - at * kKeyClimbHopSec);
                startNoteAtEndingTheOneBefore (note, last, moved);
            });
    }
} // namespace quillotone::extract
