#include "extraction/WarbleKeyChanges.h"

#include "extraction/HiddenSlowAttacks.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/OpeningPieces.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace quillotone::extract
{
    namespace
    {
        constexpr double kPi = 3.14159265358979323846;
        // The level is read over this window.
        constexpr double kWindowSec = 0.01;
        // Only a note opening at most this long after the last note's end as placed: one after a
        // longer rest was not read out of the last key's tone.
        constexpr double kMostAfterLastSec = 0.08;
        // The trough is sought from this long after the note's start (its own opening dip aside) to
        // this long after it, and at least kTroughBeforeEndSec before its end.
        constexpr double kTroughFromSec = 0.03;
        constexpr double kTroughToSec = 0.2;
        constexpr double kTroughBeforeEndSec = 0.05;
        // The note's opening (this long) and its climb out of the trough (read over kClimbReadSec)
        // both lie at least this far (dB) over the trough: a key's stop and a new key's climb, not
        // the warble's own shallow dips (shallower, 9 dB, moved starts that were right).
        constexpr double kOpeningSec = 0.02;
        constexpr double kClimbReadSec = 0.2;
        constexpr double kLeastDepthDb = 12.0;
        // The start moves on by this much at least: less is the frames' own blur about a key change.
        constexpr double kLeastMoveSec = 0.04;
        // The keys' fundamentals are sought this far (semitones) either side of their key, for a
        // voice tuned off the keys.
        constexpr double kKeySpreadSemitones = 0.3;

        // Power (dB) of the fundamental of key over [fromSec, toSec) under a Hann window, the
        // strongest of the key and kKeySpreadSemitones either side.
        double keyPowerDb (const float* samples, int64_t count, double sampleRate, double fromSec, double toSec,
                           int key)
        {
            const auto a = std::clamp ((int64_t)std::llround (fromSec * sampleRate), (int64_t)0, count);
            const auto b = std::clamp ((int64_t)std::llround (toSec * sampleRate), a, count);
            const int64_t n = b - a;
            if (n < 16)
                return -200.0;
            double best = -200.0;
            for (const double detune : {-kKeySpreadSemitones, 0.0, kKeySpreadSemitones})
            {
                const double hz = hzOfMidi ((double)key + detune);
                std::complex<double> sum{};
                for (int64_t i = 0; i < n; ++i)
                {
                    const double w = 0.5 - 0.5 * std::cos (2.0 * kPi * (double)i / (double)(n - 1));
                    sum += (double)samples[a + i] * w * std::polar (1.0, -2.0 * kPi * hz * (double)i / sampleRate);
                }
                best = std::max (best, 20.0 * std::log10 (std::abs (sum) + 1e-12));
            }
            return best;
        }
    } // namespace

    void startKeyChangesReadInTheLastKeysWarbleAtTheirClimb (std::vector<ExtractedNote>& notes, const float* samples,
                                                             int64_t count, double sampleRate, double tempoBpm,
                                                             double startBeat)
    {
        if (!canReadTake (samples, count, sampleRate, tempoBpm) || notes.size() < 2)
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto levelAt = [&] (double t) { return meanPowerDb (samples, count, sampleRate, t, t + kWindowSec); };
        const auto climb = slowFirstClimb (notes, samples, count, sampleRate, tempoBpm, startBeat);
        if (climb.empty())
            return;

        for (size_t k = 1; k < notes.size(); ++k)
        {
            auto& note = notes[k];
            auto& last = notes[k - 1];
            const int key = soundingKeyOf (note), lastKey = soundingKeyOf (last);
            if (key == lastKey)
                continue;
            const double start = clock.startOf (note), end = clock.endOf (note);
            if (start - clock.endOf (last) > kMostAfterLastSec)
                continue;
            double troughSec = -1.0, trough = 1e9;
            const double troughTo = std::min (end - kTroughBeforeEndSec, start + kTroughToSec);
            for (double t = start + kTroughFromSec; t < troughTo; t += climbStepSec)
                if (const double level = levelAt (t); level < trough)
                {
                    trough = level;
                    troughSec = t;
                }
            if (troughSec < 0.0 || troughTo - (start + kTroughFromSec) < 2.0 * climbStepSec)
                continue;
            double climbed = -200.0;
            for (double t = troughSec; t < std::min (end, troughSec + kClimbReadSec); t += climbStepSec)
                climbed = std::max (climbed, levelAt (t));
            const double opening = meanPowerDb (samples, count, sampleRate, start, start + kOpeningSec);
            if (opening - trough < kLeastDepthDb || climbed - trough < kLeastDepthDb)
                continue;
            const double onset = troughSec - climbTimeTo (climb, climbed - trough);
            if (onset - start < kLeastMoveSec)
                continue;
            if (keyPowerDb (samples, count, sampleRate, start, onset, lastKey) <
                keyPowerDb (samples, count, sampleRate, start, onset, key))
                continue;
            const double beat = clock.beatAt (onset);
            note = retimeExtractedNote (note, beat, note.startBeat + note.lengthBeats);
            last = retimeExtractedNote (last, last.startBeat, beat);
        }
    }
} // namespace quillotone::extract
