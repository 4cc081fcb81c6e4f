#include "extraction/LowKeyPeriods.h"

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
        // kWindowSec: a few periods of a low key, and two windows still fit a short run note. The
        // middle window sits half-way between kAttackSec in and the late window, which ends a
        // longest period before the note does, clear of the next note's attack.
        constexpr double kWindowSec = 0.02;
        constexpr double kAttackSec = 0.005;
        // Periods tried: those of pitches within kSpan semitones of the read key; wider reaches
        // the fourths and fifths a low voice's partials also repeat at.
        constexpr double kSpan = 1.6;
        // Above middle C the windows hold many periods of any partial and the read is seldom a
        // step off.
        constexpr int kHighestKey = 60;
        // Shorter notes hold too little for two windows; longer ones are read from a long settled
        // body already, and their late window reaches into the release.
        constexpr double kShortestSec = 0.05;
        constexpr double kLongestSec = 0.6;
        // The difference at the period over the windows' energy (0 a pure repeat, 1 none). The
        // late window must repeat this cleanly: looser took in notes still falling or two keys
        // sounding at once. The middle one, nearer the attack, may repeat less cleanly.
        constexpr double kLateAperiodic = 0.05;
        constexpr double kMiddleAperiodic = 0.1;
        // Both windows' pitches must lie this close to one key: a period between two keys is a
        // detuned chorus's or a glide's, not a key.
        constexpr double kOnKey = 0.15;
        // The voice's own notes must show their clean period naming the key read this often, over
        // at least kFewestClean notes: a voice whose period sits off its key (some strings') reads
        // its keys right while its period disagrees, and must not be moved by it.
        constexpr double kAgreeing = 0.8;
        constexpr int kFewestClean = 5;

    } // namespace

    void keyLowNotesByThePeriodTheirSettledWaveRepeats (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const int w = (int)std::lround (kWindowSec * sampleRate);
        // The key each low note's settled period names (0 where it does not repeat cleanly), and
        // the pitch it names it at.
        std::vector<int> named (notes.size(), 0);
        std::vector<double> namedMidi (notes.size(), 0.0);
        int clean = 0, agreeing = 0;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const int key = soundingKeyOf (notes[n]);
            const double t0 = clock.startOf (notes[n]);
            const double t1 = t0 + clock.lengthOf (notes[n]);
            if (key > kHighestKey || key - kSpan < 1.0 || t1 - t0 < kShortestSec || t1 - t0 > kLongestSec)
                continue;
            const auto a = (int64_t)std::llround ((t0 + kAttackSec) * sampleRate);
            const int longest = longestPeriodLag (sampleRate, key, kSpan);
            const auto b = (int64_t)std::llround (t1 * sampleRate) - w - longest;
            const WavePeriod late = periodAt (samples, count, sampleRate, b, w, key, kSpan);
            if (!late.found || late.aperiodicity > kLateAperiodic)
                continue;
            const int k = (int)std::lround (late.midi);
            if (std::abs (late.midi - k) > kOnKey)
                continue;
            const WavePeriod middle =
                periodAt (samples, count, sampleRate, (a + b) / 2, w, key, kSpan);
            if (!middle.found || middle.aperiodicity > kMiddleAperiodic || std::abs (middle.midi - k) > kOnKey)
                continue;
            named[n] = k;
            namedMidi[n] = late.midi;
            ++clean;
            if (k == key)
                ++agreeing;
        }
        if (clean < kFewestClean || agreeing < kAgreeing * clean)
            return;
        for (size_t n = 0; n < notes.size(); ++n)
            if (named[n] > 0 && named[n] <= kHighestKey && named[n] != soundingKeyOf (notes[n]))
            {
                auto& note = notes[n];
                const double read = pitchOf (note);
                // A read past half-way keeps its written key and moves by its cents alone.
                if (!moveNoteToPitch (note, namedMidi[n], read))
                {
                    for (auto& point : note.pitchCurve)
                        point.cents += (namedMidi[n] - read) * 100.0;
                    note.centsOffset = (namedMidi[n] - note.midiNote) * 100.0;
                }
            }
    }
} // namespace quillotone::extract
