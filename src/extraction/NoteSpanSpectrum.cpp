/*
 * Windows one note's samples, transforms them zero-padded, and reads levels relative to the
 * strongest bin in a band. take() overwrites the shared buffer and top that levelDb() reads, so
 * levels describe the latest span and need a take() that returned true.
 */
#include "extraction/NoteSpanSpectrum.h"

#include "extraction/HalfSizeSpectrum.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    NoteSpanSpectrum::NoteSpanSpectrum (double longestSec, double rate, double mostBinHz) : sampleRate (rate)
    {
        // Both limits must hold: 0.5 s at 48 kHz with 2 Hz bins needs 24000 samples, so order
        // stops at 15 (32768 samples, 1.46 Hz).
        while ((1 << order) < (int)std::ceil (longestSec * sampleRate) || sampleRate / (1 << order) > mostBinHz)
            ++order;
    }

    bool NoteSpanSpectrum::take (const float* samples, int64_t from, int span, double lowestHz, double highestHz)
    {
        if (!fft)
        {
            fft = std::make_unique<FrameFft> (order);
            buffer.resize ((size_t)fft->getSize() * 2);
        }
        const int n = size();
        span = std::min (span, n);
        // The window is kept between calls and rebuilt only when the clamped span's length
        // changes.
        if ((int)window.size() != span)
        {
            window.resize ((size_t)span);
            for (int i = 0; i < span; ++i)
                window[(size_t)i] = (float)(0.5 - 0.5 * std::cos (2.0 * M_PI * i / std::max (1, span - 1)));
        }
        for (int i = 0; i < span; ++i)
            buffer[(size_t)i] = samples[from + i] * window[(size_t)i];
        // The transform reads only the first size() samples.
        std::fill (buffer.begin() + span, buffer.begin() + n, 0.0f);
        fft->performPositiveMagnitudesTransform (buffer.data());
        const double binHz = sampleRate / n;
        top = 0.0f;
        for (int k = (int)(lowestHz / binHz); k < std::min (n / 2, (int)(highestHz / binHz)); ++k)
            top = std::max (top, buffer[(size_t)k]);
        return top > 0.0f;
    }

    double NoteSpanSpectrum::levelDb (double hz, double tolerance) const
    {
        const float peak = strongestBinNear (hz, tolerance, sampleRate / size(), size() / 2,
                                             [&] (int k) { return buffer[(size_t)k]; });
        // The small term keeps an empty bin finite, at -180 dB; a peak outside the band can read
        // above 0.
        return 20.0 * std::log10 (peak / top + 1e-9);
    }
} // namespace quillotone::extract
