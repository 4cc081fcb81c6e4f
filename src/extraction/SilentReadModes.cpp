#include "extraction/SilentReadModes.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // The note's sound: the mean magnitude of at most kWindows windows of 2^kOrder samples
        // (about 85 ms at 48 kHz, 12 Hz a bin) spread over it; notes shorter than kShortestSec hold
        // too little of their own sound beside the next note's.
        constexpr int kOrder = 12;
        constexpr int kWindows = 8;
        constexpr double kShortestSec = 0.06;
        // The strongest partial is looked for from kLowHz to kHighHz: a high bar's upper modes lie
        // far above its fundamental.
        constexpr double kLowHz = 30.0, kHighHz = 8000.0;
        // The read does not sound: its own partial under kSilentShare of the strongest (a bar's read
        // off its modes sat near a five-hundredth of it; a tone's fundamental, however weak, and a
        // tubular bell's strike note's partials a tenth or more), and its third harmonic under
        // kSilentThirdShare (a bell's strike note sounds its third strongly; a bar's modes leave
        // it silent). Partials are read within kReadTolerance of their frequency.
        constexpr double kSilentShare = 0.01;
        constexpr double kSilentThirdShare = 0.25;
        constexpr double kReadTolerance = 0.015;
        // The bar's fundamental: the strongest peak kLeastRatio to kMostRatio times under the read
        // (a minor third to a tritone: wider takes a bell's hum a sixth under its strike note), at
        // kFundamentalShare of the strongest partial or more (lower takes a neighbour's ring).
        constexpr double kLeastRatio = 1.2, kMostRatio = 1.45;
        constexpr double kFundamentalShare = 0.1;
    } // namespace

    void moveReadsWithoutAPartialOfTheirOwnToTheBarUnderThem (std::vector<ExtractedNote>& notes, const float* samples,
                                                              int64_t count, double sampleRate, double tempoBpm,
                                                              double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto frames = hannFrames (kOrder, sampleRate);
        auto& [size, spectrum, window, binHz] = frames;
        const int bins = size / 2;
        std::vector<float> mean ((size_t)bins + 1);
        const int lo = std::max (1, (int)std::ceil (kLowHz / binHz)), hi = std::min (bins - 1, (int)(kHighHz / binHz));
        for (auto& note : notes)
        {
            if (clock.lengthOf (note) < kShortestSec)
                continue;
            const double read = note.midiNote + note.centsOffset / 100.0;
            const double hz = hzOfMidi (read);
            if (hz * 3.0 * (1.0 + kReadTolerance) >= bins * binHz || hz / kMostRatio < kLowHz)
                continue;
            const auto a = (int64_t)std::llround (clock.startOf (note) * sampleRate);
            const auto b = a + (int64_t)std::llround (clock.lengthOf (note) * sampleRate);
            if (a < 0 || a >= count || b <= a)
                continue;
            sumMagnitudesOverSpan (frames, samples, count, a, b, kWindows, mean);
            float top = 0.0f;
            for (int k = lo; k <= hi; ++k)
                top = std::max (top, mean[(size_t)k]);
            if (!(top > 0.0f))
                continue;
            auto partial = [&] (double at) {
                return strongestBinNear (at, kReadTolerance, binHz, bins, [&] (int k) { return mean[(size_t)k]; });
            };
            if (!(partial (hz) < kSilentShare * top) || !(partial (3.0 * hz) < kSilentThirdShare * top))
                continue;
            int peak = -1;
            for (int k = std::max (lo, (int)std::ceil (hz / kMostRatio / binHz)); k <= (int)(hz / kLeastRatio / binHz); ++k)
            {
                const float m = mean[(size_t)k];
                if (m >= kFundamentalShare * top && m > mean[(size_t)k - 1] && m >= mean[(size_t)k + 1]
                    && (peak < 0 || m > mean[(size_t)peak]))
                    peak = k;
            }
            if (peak < 0)
                continue;
            // Between bins by a parabola through the log magnitudes.
            const double l = std::log (mean[(size_t)peak - 1] + 1e-20), c = std::log (mean[(size_t)peak] + 1e-20),
                         r = std::log (mean[(size_t)peak + 1] + 1e-20), bend = l - 2.0 * c + r;
            const double at = (peak + (bend < 0.0 ? 0.5 * (l - r) / bend : 0.0)) * binHz;
            moveNoteToPitch (note, midiOfHz (at), read);
        }
    }
} // namespace quillotone::extract
