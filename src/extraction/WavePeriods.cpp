/*
 * Slides a copy of a short window along the samples and takes the lag where the two differ least,
 * relative to their energy, as the wave's period. Both functions share one upper lag, so a caller
 * can tell beforehand how many samples past the window are needed.
 */
#include "extraction/WavePeriods.h"

#include "extraction/MidiPitch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    int longestPeriodLag (double sampleRate, int key, double span)
    {
        // The extra lag gives a dip at the lowest pitch a right-hand neighbour for the parabola.
        return (int)std::ceil (sampleRate / hzOfMidi (key - span)) + 1;
    }

    WavePeriod periodAt (const float* samples, int64_t count, double sampleRate, int64_t from, int w, int key,
                         double span)
    {
        const int lo = (int)std::floor (sampleRate / hzOfMidi (key + span)) - 1;
        const int hi = longestPeriodLag (sampleRate, key, span);
        WavePeriod p;
        // The last sample read is b[w] at tau = hi, from + w + hi, hence the + 1.
        if (from < 0 || lo < 2 || from + w + hi + 1 > count)
            return p;
        const float* a = samples + from;
        double own = 0.0;
        for (int i = 0; i < w; ++i)
            own += (double)a[i] * a[i];
        std::vector<double> d ((size_t)(hi - lo + 1));
        // The difference from the copy tau later is own + shifted - 2 cross; the copy's energy
        // slides along with tau, so only the cross product is summed anew.
        double shifted = 0.0;
        for (int i = 0; i < w; ++i)
            shifted += (double)a[lo + i] * a[lo + i];
        for (int tau = lo; tau <= hi; ++tau)
        {
            const float* b = a + tau;
            double cross = 0.0;
            for (int i = 0; i < w; ++i)
                cross += (double)a[i] * b[i];
            d[(size_t)(tau - lo)] = std::max (0.0, own + shifted - 2.0 * cross) / (own + shifted + 1e-12);
            shifted += (double)b[w] * b[w] - (double)b[0] * b[0];
        }
        // The end lags serve only as neighbours; on a tie the shorter lag stays.
        size_t best = 1;
        for (size_t i = 2; i + 1 < d.size(); ++i)
            if (d[i] < d[best])
                best = i;
        const double bend = d[best - 1] - 2.0 * d[best] + d[best + 1];
        // Differences 0.3, 0.1, 0.2 give bend 0.3 and offset 0.17, towards the lower side.
        const double offset = bend > 0.0 ? 0.5 * (d[best - 1] - d[best + 1]) / bend : 0.0;
        const double tau = lo + (double)best + offset;
        if (!(tau > 0.0))
            return p;
        p.midi = midiOfHz (sampleRate / tau);
        p.aperiodicity = d[best];
        p.found = std::isfinite (p.midi);
        return p;
    }
} // namespace quillotone::extract
