#pragma once

// One note's span under a Hann window, zero-padded to a fine bin spacing, and its partials'
// levels against the strongest bin of a band: for the passes that tell a note's key by which of
// its harmonics sound. The transform is set up at the first span taken, so a pass that finds no
// candidate builds none.

#include "extraction/FrameFft.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quillotone::extract
{
    class NoteSpanSpectrum
    {
    public:
        // Spans of up to longestSec at sampleRate, in bins at most mostBinHz apart.
        NoteSpanSpectrum (double longestSec, double sampleRate, double mostBinHz);

        // The samples from..from + span (span at most size()), their band lowestHz..highestHz's
        // strongest bin taken as the top; false where the band holds no power.
        bool take (const float* samples, int64_t from, int span, double lowestHz, double highestHz);

        // The strongest bin within tolerance (a share of hz) of hz, in dB under the top.
        double levelDb (double hz, double tolerance) const;

        int size() const noexcept { return 1 << order; }

        // The last span's magnitude at bin k (0..size() / 2), and the bins' spacing.
        float magnitudeAt (int k) const { return buffer[(size_t)k]; }
        double binHz() const noexcept { return sampleRate / size(); }

    private:
        double sampleRate;
        int order = 1;
        std::unique_ptr<FrameFft> fft;
        std::vector<float> buffer, window;
        float top = 0.0f;
    };
} // namespace quillotone::extract
