#include "extraction/LowKeyFalls.h"

#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/WavePeriods.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // Each window's period is read by its difference from itself a period later over
        // kWindowSec: long enough for a few periods of a low key, short enough that two fit in a
        // run note. The first window starts kAttackSec in, past the pluck's click.
        constexpr double kWindowSec = 0.02;
        constexpr double kAttackSec = 0.005;
        // Periods tried: those of pitches within kSpan semitones of the read key.
        constexpr double kSpan = 1.6;
        // Above middle C a string's fall is short beside the windows the keys are read from.
        constexpr int kHighestKey = 60;
        // Longer notes are read mostly from their settled body already; shorter ones hold too
        // little for two windows.
        constexpr double kLongestSec = 0.3;
        constexpr double kShortestSec = 0.05;
        // The fall from the first window to the last: a smaller fall is as often a wobble or a
        // chorus's beating as a string settling.
        constexpr double kFall = 0.5;
        // The last window must read the key below to within kSettled: wider took in notes still
        // falling, or ringing into a rest, as often as it mended.
        constexpr double kSettled = 0.2;
        // The first window must read sharper than the note by kSharp: a note holding two keys,
        // the lower one after, reads its first key right at its start and falls as far.
        constexpr double kSharp = 0.3;
        // The last window's difference at its period over its energy and its shifted copy's (0 a
        // pure repeat, 1 none): above this the period is noise's or two keys' at once.
        constexpr double kMostAperiodic = 0.35;
        // A note ending this close before the start is the note before (its ring), likewise one
        // starting this close after the end (its swell).
        constexpr double kTouchSec = 0.03;

    } // namespace

    void keyLowNotesByTheKeyTheirAttackFallsTo (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const int w = (int)std::lround (kWindowSec * sampleRate);
        auto startOf = [&] (size_t n) { return clock.startOf (notes[n]); };
        auto endOf = [&] (size_t n) { return startOf (n) + clock.lengthOf (notes[n]); };
        std::vector<int> keys (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
            keys[n] = soundingKeyOf (notes[n]);
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const int key = keys[n], target = key - 1;
            const double t0 = startOf (n), t1 = endOf (n);
            if (key > kHighestKey || target < 1 || t1 - t0 < kShortestSec || t1 - t0 > kLongestSec)
                continue;
            if (n > 0 && t0 - endOf (n - 1) <= kTouchSec && keys[n - 1] == target)
                continue;
            if (n + 1 < notes.size() && startOf (n + 1) - t1 <= kTouchSec && keys[n + 1] == target)
                continue;
            const auto a = (int64_t)std::llround ((t0 + kAttackSec) * sampleRate);
            const int longest = longestPeriodLag (sampleRate, key, kSpan);
            const auto b = (int64_t)std::llround (t1 * sampleRate) - w - longest;
            const WavePeriod late = periodAt (samples, count, sampleRate, b, w, key, kSpan);
            if (!late.found || !(std::abs (late.midi - target) <= kSettled) || late.aperiodicity > kMostAperiodic)
                continue;
            const WavePeriod early =
                periodAt (samples, count, sampleRate, a, w, key, kSpan);
            const double read = pitchOf (notes[n]);
            if (!early.found || !(early.midi >= read + kSharp) || !(early.midi - late.midi >= kFall))
                continue;
            moveNoteToPitch (notes[n], read - 1.0, read);
        }
    }
} // namespace quillotone::extract
