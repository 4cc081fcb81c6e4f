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
    } // namespace

    void raiseRepeatsWhoseEvenHarmonicsAloneRise (std::vector<ExtractedNote>& notes, const float* samples,
                                                  int64_t count, double sampleRate, double tempoBpm,
                                                  double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const int bins = size / 2;
        std::vector<float> mean ((size_t)bins + 1);
        // The mean magnitudes over frames centred from `from` to `to` seconds; false where none fits.
        auto readMean = [&] (double from, double to)
        {
            std::fill (mean.begin(), mean.end(), 0.0f);
            int frames = 0;
            for (double t = from; t <= to + 1e-9; t += kHopSec)
            {
                const auto a = (int64_t)std::llround (t * sampleRate) - size / 2;
                if (a < 0 || a + size > count)
                    continue;
                spectrum.transform (window, samples, count, a);
                for (int k = 0; k <= bins; ++k)
                    mean[(size_t)k] += spectrum.magnitude (k);
                ++frames;
            }
            for (auto& m : mean)
                m /= (float)std::max (frames, 1);
            return frames > 0;
        };
        // The read's odd and even harmonics' sums in the mean just read.
        auto sums = [&] (double hz, double& odd, double& even)
        {
            odd = even = 0.0;
            for (int h = 1; h <= 8; ++h)
            {
                const double f = h * hz;
                const double level = f >= binHz * bins ? 0.0
                                                       : strongestBinNear (f, kTolerance, binHz, bins,
                                                                           [&] (int k) { return mean[(size_t)k]; });
                (h % 2 == 1 ? odd : even) += level;
            }
        };
        // Whether a note repeats the one before is asked of the keys first read: a note raised
        // here leaves the next one compared with the key it was read at.
        std::vector<double> read (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
            read[n] = pitchOf (notes[n]);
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
            if (!readMean (spans.beforeFrom, spans.beforeTo))
                continue;
            sums (hz, oddBefore, evenBefore);
            if (!readMean (spans.afterFrom, spans.afterTo))
                continue;
            sums (hz, oddAfter, evenAfter);
            if (!(oddBefore > 0.0) || !(evenBefore > 0.0) || !(evenAfter > 0.0))
                continue;
            const double evenGrowth = evenAfter / evenBefore, oddGrowth = oddAfter / oddBefore;
            if (evenGrowth >= kLeastEvenGrowth && oddGrowth <= kMostOddGrowth && oddAfter < kOddToEvenAfter * evenAfter)
                moveNoteToPitch (note, pitch + 12.0, pitch);
        }
    }
} // namespace quillotone::extract
