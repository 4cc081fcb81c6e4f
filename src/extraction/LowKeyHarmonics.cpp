#include "extraction/LowKeyHarmonics.h"

#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/NoteSpanSpectrum.h"
#include "extraction/ShortLowNotes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        using namespace shortlow;

        // The read's second to fourth harmonics must all lie kReadFaintDb under: a note whose key
        // sounds any of them is read from its own tone. In a note this short, a key a semitone or
        // two over the read spills its harmonics into the read's bins through the window's main
        // lobe, to some 14 dB under: the bar lies above that spill.
        constexpr double kReadFaintDb = -12.0;
        // The key taken must sound its first four harmonics all above kSoundsDb, and its weakest
        // kMarginDb over the read's: lower and more right reads of pads and leads moved with them.
        // The stray partial can outsound the key's fourth harmonic by some 20 dB.
        constexpr double kSoundsDb = -22.0;
        constexpr double kMarginDb = 8.0;
        // Keys up to kHighestStep semitones above the read are tried; the octave is the octave
        // passes' to settle (sustained voices with stops an octave up sound it too).
        constexpr int kHighestStep = 11;
        // A struck note: its first half at least kRiseDb over the kBeforeSec before it, and
        // kFallDb over its second half. Organs, pads and leads hold level and were the ones this
        // harmonic test broke; a slowly dying string falls little more than a decibel over a
        // tenth of a second.
        constexpr double kBeforeSec = 0.015;
        constexpr double kRiseDb = 6.0;
        constexpr double kFallDb = 1.0;

        double meanSquare (const float* x, int64_t from, int64_t to)
        {
            double sum = 0.0;
            for (int64_t i = from; i < to; ++i)
                sum += (double)x[i] * x[i];
            return to > from ? sum / (double)(to - from) : 0.0;
        }
    } // namespace

    void keyStruckLowNotesByTheKeyTheirHarmonicsSound (std::vector<ExtractedNote>& notes, const float* samples,
                                                       int64_t count, double sampleRate, double tempoBpm,
                                                       double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const double riseRatio = std::pow (10.0, kRiseDb / 10.0), fallRatio = std::pow (10.0, kFallDb / 10.0);
        const auto before = (int64_t)std::llround (kBeforeSec * sampleRate);
        const auto attack = (int64_t)std::llround (kAttackSec * sampleRate);
        NoteSpanSpectrum spectrum (kLongestSec, sampleRate, kBinHz);
        for (auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double t1 = t0 + clock.lengthOf (note);
            if (soundingKeyOf (note) > kHighestKey || t1 - t0 < kShortestSec || t1 - t0 > kLongestSec)
                continue;
            const auto a = (int64_t)std::llround ((t0 + kAttackSec) * sampleRate);
            const auto b = std::min (count, (int64_t)std::llround (t1 * sampleRate));
            const int64_t half = (b - a) / 2;
            if (a < 0 || half < 1)
                continue;
            // Cheap level tests first: the spectrum is taken only for struck notes.
            const double first = meanSquare (samples, a, a + half);
            const int64_t onset = std::max ((int64_t)0, a - attack);
            const double earlier = meanSquare (samples, std::max ((int64_t)0, onset - before), onset);
            if (!(first >= fallRatio * meanSquare (samples, a + half, b)) || !(first >= riseRatio * earlier))
                continue;
            if (!spectrum.take (samples, a, (int)(b - a), kLowestHz, kHighestHz))
                continue;
            auto levelAt = [&] (double hz) { return spectrum.levelDb (hz, kTolerance); };
            const double read = pitchOf (note);
            const double readHz = hzOfMidi (read);
            double readWeakest = 0.0;
            for (int h = 2; h <= 4; ++h)
                readWeakest = std::min (readWeakest, levelAt (readHz * h));
            if (!(readWeakest < kReadFaintDb))
                continue;
            int bestStep = 0;
            double best = -1e9;
            for (int step = 1; step <= kHighestStep; ++step)
            {
                const double hz = hzOfMidi (read + step);
                double weakest = 0.0;
                for (int h = 1; h <= 4; ++h)
                    weakest = std::min (weakest, levelAt (hz * h));
                if (weakest > best)
                {
                    best = weakest;
                    bestStep = step;
                }
            }
            if (bestStep == 0 || !(best > kSoundsDb) || !(best - readWeakest >= kMarginDb))
                continue;
            moveNoteToPitch (note, read + bestStep, read);
        }
    }
} // namespace quillotone::extract
