#include "extraction/KeyFootStarts.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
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
        // How far after the placed start the key's rise is looked for: the frames take a key up
        // at most about a window's length before it sounds.
        constexpr double kReachSec = 0.15;
        // The rise is where the sum first comes within kNearTopDb of its top over the reach; the
        // foot is found walking back from there over the sum smoothed across kSmoothFrames frames
        // either side, as long as it keeps falling (a chorus's beats dent a floor without ending it).
        constexpr double kNearTopDb = 6.0;
        constexpr int kSmoothFrames = 2;
        // The top must stand this far (dB) over the foot: a key rising from nothing. Lower moves
        // more early starts, and more starts of slow voices whose key-down lies at a gentle foot
        // (on the train melodies 14 dB mended 89 early starts and broke 20, 16 dB 74 and 10).
        constexpr double kLeastClimbDb = 16.0;
        // A foot fewer than this many hops after the placed start is the start's own window
        // reaching ahead: the start stays.
        constexpr int kLeastFootHops = 2;
        // The note starts this many hops past the foot: the window's leading edge reads the rise
        // about a half-window's first part before the key-down, so the foot itself lies early;
        // later placings moved more of the starts already right out past the late edge.
        constexpr int kPastFootHops = 2;
        // A start where the level steps up by this much (dB, kAttackSpanSec after over as long
        // before) is at an attack the level placed; it stays (a struck bar's window reaches its
        // own ring's build-up).
        constexpr double kAttackDb = 3.0;
        constexpr double kAttackSpanSec = 0.01;
    } // namespace

    void startNotesPlacedAheadOfTheirKeyWhereItRises (std::vector<ExtractedNote>& notes, const float* samples,
                                                      int64_t count, double sampleRate, double tempoBpm,
                                                      double startBeat, double minNoteSec)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kKeyClimbOrder, sampleRate);
        const int reach = (int)std::floor (kReachSec / kKeyClimbHopSec + 1e-9);
        const int S = kSmoothFrames;
        const float climbLog = (float)(kLeastClimbDb / 20.0 * std::log (10.0));
        const float nearLog = (float)(kNearTopDb / 20.0 * std::log (10.0));
        // logs[k + S]: the note's log sum k hops after the placed start (k from -S).
        std::vector<float> logs ((size_t)(reach + 2 * S + 1));
        int lo[kKeyClimbShape.harmonics], hi[kKeyClimbShape.harmonics];
        for (size_t n = 0; n < notes.size(); ++n)
        {
            auto& note = notes[n];
            const double start = clock.startOf (note), end = clock.endOf (note);
            // The rise must leave the note its shortest length after it.
            const int frames = std::min (reach, (int)std::floor ((end - start - minNoteSec) / kKeyClimbHopSec + 1e-9));
            if (frames < kLeastFootHops + kPastFootHops + 1)
                continue;
            if (levelStepDbAt (samples, count, sampleRate, start, kAttackSpanSec) >= kAttackDb)
                continue;
            // Only bins lying within the tolerance of a harmonic, so that the old key's partials do
            // not lift the floor under the rise.
            const int spans = innerHarmonicBinSpans (hzOfMidi (note.midiNote + note.centsOffset / 100.0), binHz, size,
                                                     kKeyClimbShape, false, lo, hi);
            if (spans == 0)
                continue;
            for (int k = -S; k <= frames + S; ++k)
            {
                const double t = start + k * kKeyClimbHopSec;
                spectrum.transform (window, samples, count, (int64_t)std::llround (t * sampleRate) - size / 2);
                logs[(size_t)(k + S)] =
                    std::log (spanSum (lo, hi, spans, [&] (int b) { return spectrum.magnitude (b); }) + 1e-9f);
            }
            auto smoothAt = [&] (int k)
            {
                float sum = 0.0f;
                for (int j = k - S; j <= k + S; ++j)
                    sum += logs[(size_t)(std::clamp (j, -S, frames + S) + S)];
                return sum / (float)(2 * S + 1);
            };
            float top = logs[(size_t)S];
            for (int k = 1; k <= frames; ++k)
                top = std::max (top, logs[(size_t)(k + S)]);
            int rise = 0;
            while (rise < frames && logs[(size_t)(rise + S)] < top - nearLog)
                ++rise;
            int foot = rise;
            float footLog = smoothAt (foot);
            while (foot >= kLeastFootHops)
            {
                const float before = smoothAt (foot - 1);
                if (!(before < footLog))
                    break;
                --foot;
                footLog = before;
            }
            if (foot < kLeastFootHops || !(top - footLog >= climbLog))
                continue;
            // The note before keeps its end: run on to the new start, it ended after its key-up
            // on the train melodies more often than not.
            const double moved = clock.beatAt (start + (foot + kPastFootHops) * kKeyClimbHopSec);
            note = retimeExtractedNote (note, moved, note.startBeat + note.lengthBeats);
        }
    }
} // namespace quillotone::extract
