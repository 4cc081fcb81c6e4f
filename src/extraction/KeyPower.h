#pragma once

// A key's own sound over time: the power of the bins at and beside each of its first partials, in
// Hann frames centred where asked. The passes that ask whether a note's key climbed at its start
// (a played key) or merely sounds on (a release or a neighbour's ring) read it the same way.

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillotone::extract
{
    class KeyPowerFrames
    {
    public:
        KeyPowerFrames (const float* samples, int64_t count, double sampleRate, int order, int partials, int binsBeside)
            : samples (samples), count (count), sampleRate (sampleRate), frames (hannFrames (order, sampleRate)),
              partials (partials), binsBeside (binsBeside)
        {
        }

        // The key's power (dB) in the frame centred on t seconds from sample 0.
        double dbAt (double pitch, double t)
        {
            frames.spectrum.transform (frames.window, samples, count, std::llround (t * sampleRate) - frames.size / 2);
            const double f0 = hzOfMidi (pitch);
            double power = 0.0;
            for (int h = 1; h <= partials; ++h)
            {
                const int centre = (int)std::lround (h * f0 / frames.binHz);
                if (centre + binsBeside >= frames.size / 2)
                    break;
                for (int k = std::max (1, centre - binsBeside); k <= centre + binsBeside; ++k)
                {
                    const double m = frames.spectrum.magnitude (k);
                    power += m * m;
                }
            }
            return 10.0 * std::log10 (power + 1e-24);
        }

        // How far the key climbs at t0 (dB): its loudest frame from t0 to afterSec after, over its
        // quietest from beforeSec before t0 to beforeEndSec after, frames every hopSec.
        double riseDb (double pitch, double t0, double beforeSec, double beforeEndSec, double afterSec, double hopSec)
        {
            double quietest = 1e300, loudest = -1e300;
            for (double t = t0 - beforeSec; t <= t0 + beforeEndSec + 1e-9; t += hopSec)
                quietest = std::min (quietest, dbAt (pitch, t));
            for (double t = t0; t <= t0 + afterSec + 1e-9; t += hopSec)
                loudest = std::max (loudest, dbAt (pitch, t));
            return loudest - quietest;
        }

    private:
        const float* samples;
        int64_t count;
        double sampleRate;
        HannFrames frames;
        int partials, binsBeside;
    };
} // namespace quillotone::extract
