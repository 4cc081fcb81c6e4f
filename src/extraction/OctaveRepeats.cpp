#include "extraction/OctaveRepeats.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/RepeatSpans.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // Windows of 2^kOrder samples (about 85 ms at 48 kHz), centred kHopSec apart.
        constexpr int kOrder = 12;
        constexpr double kHopSec = 0.01;
        // A note counts as the one before's repeat when it starts at most kTouchSec after it ends
        // and is read within half a semitone of it.
        constexpr double kTouchSec = 0.1;
        // Before and after the start, the repeat spans, each at least kLeastFrames frames wide.
        constexpr int kLeastFrames = 3;
        // A partial within kTolerance of its frequency.
        constexpr double kTolerance = 0.02;
        // The read's harmonics 2, 4, 6 and 8 together grow at least kLeastEvenGrowth times over
        // the start while its harmonics 1, 3, 5 and 7 keep fading (to kMostOddGrowth of their level
        // before it at most), and after it the odd ones sum under kOddToEvenAfter of the even ones.
        // A lower growth, or odd harmonics that merely hold, moves repeats of music boxes and bells
        // whose partials off the harmonic series leave the odd ones unmoved by a restrike; a higher
        // share moves a hollow voice's held note under an octave layer swelling in.
        constexpr double kLeastEvenGrowth = 2.2;
        constexpr double kMostOddGrowth = 0.8;
        constexpr double kOddToEvenAfter = 0.8;
        // The bodies the second test compares: the last note's from kBodySkipSec past its start
        // (its attack spread) to kBodyEndSec before its end (clear of the new key's frames), the
        // note's own from kBodySkipAfterSec past its start (its join left out) to kBodyTailSec
        // before its end, or one frame where it is shorter, frames kBodyHopSec apart. The last note
        // must be long enough to give two frames.
        constexpr double kBodySkipSec = 0.05, kBodyEndSec = 0.045, kBodySkipAfterSec = 0.06;
        constexpr double kBodyTailSec = 0.02, kBodyHopSec = 0.02;
        // A repeat starting at most kBodyTouchSec after the last note ends: a pad's or a choir's
        // release keeps the old key sounding through a short rest too.
        constexpr double kBodyTouchSec = 0.25;
        // The note's odd-to-even share, over its body, at most kMostOddShareKept of the one the
        // last note's body sounds at the same read. A restrike keeps its voice's shape, but a bar
        // voice's decaying restrike can keep as little as a sixth of it, no more than that voice's
        // octave steps keep: a higher share moves such restrikes; a lower one leaves a pad's or a
        // bowed voice's octave step whose old key still rings a little into the new one.
        constexpr double kMostOddShareKept = 0.13;

        // The mean magnitudes of a take's 2^kOrder-sample frames over a stretch, and a read's odd and
        // even harmonics' sums in them.
        class HarmonicSums
        {
        public:
            HarmonicSums (const float* samples, int64_t count, double sampleRate)
                : samples (samples), count (count), sampleRate (sampleRate), frames (hannFrames (kOrder, sampleRate)),
                  bins (frames.size / 2), mean ((size_t)bins + 1)
            {
            }

            // The mean over frames centred from `from` to `to` seconds, hopSec apart; false where
            // none fits.
            bool readMean (double from, double to, double hopSec = kHopSec)
            {
                std::fill (mean.begin(), mean.end(), 0.0f);
                int read = 0;
                for (double t = from; t <= to + 1e-9; t += hopSec)
                {
                    const auto a = (int64_t)std::llround (t * sampleRate) - frames.size / 2;
                    if (a < 0 || a + frames.size > count)
                        continue;
                    frames.spectrum.transform (frames.window, samples, count, a);
                    for (int k = 0; k <= bins; ++k)
                        mean[(size_t)k] += frames.spectrum.magnitude (k);
                    ++read;
                }
                for (auto& m : mean)
                    m /= (float)std::max (read, 1);
                return read > 0;
            }

            // The read's harmonics 1, 3, 5 and 7 summed into odd, 2, 4, 6 and 8 into even, in the
            // mean last read.
            void sums (double hz, double& odd, double& even) const
            {
                odd = even = 0.0;
                for (int h = 1; h <= 8; ++h)
                {
                    const double f = h * hz;
                    const double level = f >= frames.binHz * bins
                                             ? 0.0
                                             : strongestBinNear (f, kTolerance, frames.binHz, bins,
                                                                 [&] (int k) { return mean[(size_t)k]; });
                    (h % 2 == 1 ? odd : even) += level;
                }
            }

        private:
            const float* samples;
            int64_t count;
            double sampleRate;
            HannFrames frames;
            int bins;
            std::vector<float> mean;
        };

        // Each note's pitch as read before either pass moves one: a note raised leaves the next
        // one compared with the key it was read at.
        std::vector<double> pitchesAsRead (const std::vector<ExtractedNote>& notes)
        {
            std::vector<double> read (notes.size());
            for (size_t n = 0; n < notes.size(); ++n)
                read[n] = pitchOf (notes[n]);
            return read;
        }
    } // namespace

    void raiseRepeatsWhoseEvenHarmonicsAloneRise (std::vector<ExtractedNote>& notes, const float* samples,
                                                  int64_t count, double sampleRate, double tempoBpm,
                                                  double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        HarmonicSums spectrum (samples, count, sampleRate);
        // Whether a note repeats the one before is asked of the keys first read.
        const auto read = pitchesAsRead (notes);
        const double leastSpan = (kLeastFrames - 1) * kHopSec;
        for (size_t n = 1; n < notes.size(); ++n)
        {
            const auto& last = notes[n - 1];
            auto& note = notes[n];
            const double lastStart = clock.startOf (last), lastEnd = clock.endOf (last);
            const double start = clock.startOf (note), end = clock.endOf (note);
            const double pitch = read[n];
            if (start - lastEnd > kTouchSec || std::abs (pitch - read[n - 1]) >= 0.5 || pitch + 12.0 > 127.0)
                continue;
            RepeatSpans spans;
            if (!repeatSpansOf (lastStart, start, end, leastSpan, spans))
                continue;
            const double hz = hzOfMidi (pitch);
            double oddBefore = 0.0, evenBefore = 0.0, oddAfter = 0.0, evenAfter = 0.0;
            if (!spectrum.readMean (spans.beforeFrom, spans.beforeTo))
                continue;
            spectrum.sums (hz, oddBefore, evenBefore);
            if (!spectrum.readMean (spans.afterFrom, spans.afterTo))
                continue;
            spectrum.sums (hz, oddAfter, evenAfter);
            if (!(oddBefore > 0.0) || !(evenBefore > 0.0) || !(evenAfter > 0.0))
                continue;
            const double evenGrowth = evenAfter / evenBefore, oddGrowth = oddAfter / oddBefore;
            if (evenGrowth >= kLeastEvenGrowth && oddGrowth <= kMostOddGrowth && oddAfter < kOddToEvenAfter * evenAfter)
                moveNoteToPitch (note, pitch + 12.0, pitch);
        }
    }

    void raiseRepeatsWhoseBodyLosesTheOddHarmonics (std::vector<ExtractedNote>& notes, const float* samples,
                                                    int64_t count, double sampleRate, double tempoBpm,
                                                    double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        HarmonicSums spectrum (samples, count, sampleRate);
        const auto read = pitchesAsRead (notes);
        for (size_t n = 1; n < notes.size(); ++n)
        {
            const double lastStart = clock.startOf (notes[n - 1]), lastEnd = clock.endOf (notes[n - 1]);
            auto& note = notes[n];
            const double start = clock.startOf (note), end = clock.endOf (note);
            const double pitch = read[n];
            if (start - lastEnd > kBodyTouchSec || std::abs (pitch - read[n - 1]) >= 0.5 || pitch + 12.0 > 127.0)
                continue;
            const double beforeFrom = lastStart + kBodySkipSec, beforeTo = lastEnd - kBodyEndSec;
            const double afterFrom = start + kBodySkipAfterSec, afterTo = std::max (afterFrom, end - kBodyTailSec);
            if (beforeTo - beforeFrom < kBodyHopSec)
                continue;
            const double hz = hzOfMidi (pitch);
            double oddBefore = 0.0, evenBefore = 0.0, oddAfter = 0.0, evenAfter = 0.0;
            if (!spectrum.readMean (beforeFrom, beforeTo, kBodyHopSec))
                continue;
            spectrum.sums (hz, oddBefore, evenBefore);
            if (!spectrum.readMean (afterFrom, afterTo, kBodyHopSec))
                continue;
            spectrum.sums (hz, oddAfter, evenAfter);
            if (!(oddBefore > 0.0) || !(evenBefore > 0.0) || !(evenAfter > 0.0))
                continue;
            const double shareBefore = oddBefore / evenBefore, shareAfter = oddAfter / evenAfter;
            if (shareAfter <= kMostOddShareKept * shareBefore)
                moveNoteToPitch (note, pitch + 12.0, pitch);
        }
    }
} // namespace quillotone::extract
