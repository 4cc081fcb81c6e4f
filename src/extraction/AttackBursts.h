#pragma once

// How far a piece's start climbs in the high band: a key struck, plucked or blown again opens with
// a burst of noise over the sound before it (a pick, a chiff, a mallet), even where its tone is too
// soft under the last note's release to lift the level much. A release read again, or a swell of
// it, brings no such burst: its high band only dies away. The passes that drop a piece as the
// release of the note before ask it before they drop.

#include "extraction/HalfSizeSpectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillotone::extract
{
    // Frames of 2^kBurstOrder samples (about 11 ms at 48 kHz: a burst of a few ms stands out of
    // them) every kBurstHopSec; the band is the power over kBurstBandLowHz. The climb is the
    // loudest frame from kBurstLeadSec before the start to kBurstLoudToSec after it over the
    // quietest from kBurstQuietFromSec before it to kBurstLeadSec before it: the sound the piece
    // grew out of, up to the frame that first hears its start.
    constexpr int kBurstOrder = 9;
    constexpr double kBurstHopSec = 0.005;
    constexpr double kBurstBandLowHz = 3000.0;
    constexpr double kBurstQuietFromSec = 0.06, kBurstLeadSec = 0.005, kBurstLoudToSec = 0.075;
    // The band further under the loudest frame's whole power than this is the window's leakage
    // and the rounding of the samples, which jump with any change of a voice with nothing up there.
    constexpr double kBurstHeardUnderDb = 60.0;

    // How far the high band climbs into a piece starting at atSec seconds from sample 0 (dB).
    inline double attackBurstClimbDb (const float* samples, int64_t count, double sampleRate, double atSec)
    {
        auto frames = hannFrames (kBurstOrder, sampleRate);
        const int bandLo = std::max (1, (int)std::ceil (kBurstBandLowHz / frames.binHz));
        const int first = -(int)std::lround (kBurstQuietFromSec / kBurstHopSec);
        const int lead = -(int)std::lround (kBurstLeadSec / kBurstHopSec);
        const int last = (int)std::lround (kBurstLoudToSec / kBurstHopSec);
        constexpr int kMostFrames = 64;
        double bandDb[kMostFrames];
        const int frameCount = std::min (kMostFrames, last - first + 1);
        double loudestWholeDb = -300.0;
        for (int j = 0; j < frameCount; ++j)
        {
            const double t = atSec + (first + j) * kBurstHopSec;
            frames.spectrum.transform (frames.window, samples, count, std::llround (t * sampleRate) - frames.size / 2);
            double band = 0.0, whole = 0.0;
            for (int k = 1; k <= frames.size / 2; ++k)
            {
                const double m = frames.spectrum.magnitude (k);
                whole += m * m;
                if (k >= bandLo)
                    band += m * m;
            }
            bandDb[j] = 10.0 * std::log10 (band + 1e-24);
            loudestWholeDb = std::max (loudestWholeDb, 10.0 * std::log10 (whole + 1e-24));
        }
        const double floorDb = loudestWholeDb - kBurstHeardUnderDb;
        double quiet = 1e300, loud = -1e300;
        for (int j = 0; j < frameCount; ++j)
        {
            const double band = std::max (bandDb[j], floorDb);
            if (first + j <= lead)
                quiet = std::min (quiet, band);
            if (first + j >= lead)
                loud = std::max (loud, band);
        }
        return loud - quiet;
    }
} // namespace quillotone::extract
