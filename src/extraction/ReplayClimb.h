#pragma once

// How far a key and the high band climb into a note's start: a key played again climbs at once in its
// own partials and brings a fresh attack's noise, where a beat or a swell of a held note swings
// the partials with little above them. The joins of notes of one key ask it before they join.

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // Both climbs are read from the quietest of the frames 50 to 25 ms before the note's start
    // to the loudest up to 100 ms after it, in 2^11-sample frames every 5 ms; the own key's power is that of the bins at and beside each of its first 8 partials, the band's
    // that of 3 to 10 kHz. A logistic fit on the train melodies' beat joins weighs them about
    // alike (kReplayBandWeight per dB of band to a dB of the key).
    constexpr int kReplayOrder = 11;
    constexpr int kReplayPartials = 8;
    constexpr double kReplayHopSec = 0.005;
    constexpr double kReplayQuietFromSec = 0.05, kReplayQuietToSec = 0.025, kReplayLoudToSec = 0.1;
    constexpr double kReplayBandLowHz = 3000.0, kReplayBandHighHz = 10000.0;
    constexpr double kReplayBandWeight = 0.86;
    // The band further under the loudest frame's whole power than this is window leakage and
    // rounding, which swings with any dip of a voice with nothing up there; and a band that
    // climbs less than kReplayLeastBandDb brought no attack (a beat of layers cancelling
    // swings the key alone, by as much as an attack).
    constexpr double kReplayHeardUnderDb = 60.0;
    constexpr double kReplayLeastBandDb = 3.0;

    // How far the key and the high band climb into a note starting at atSec (dB): the key's
    // climb plus kReplayBandWeight times the band's, or 0 where the band climbs less than
    // kReplayLeastBandDb. midiNote is the note's key.
    inline double replayClimbDb (const float* samples, int64_t count, double sampleRate, int midiNote, double atSec)
    {
        auto frames = hannFrames (kReplayOrder, sampleRate);
        const double f0 = hzOfMidi ((double)midiNote);
        const int bandLo = (int)(kReplayBandLowHz / frames.binHz);
        const int bandHi = std::min (frames.size / 2, (int)(kReplayBandHighHz / frames.binHz));
        const int first = -(int)std::lround (kReplayQuietFromSec / kReplayHopSec);
        const int quietLast = -(int)std::lround (kReplayQuietToSec / kReplayHopSec);
        const int last = (int)std::lround (kReplayLoudToSec / kReplayHopSec);
        std::vector<double> keyDb, bandDb;
        double loudestWholeDb = -300.0;
        for (int i = first; i <= last; ++i)
        {
            const double t = atSec + i * kReplayHopSec;
            frames.spectrum.transform (frames.window, samples, count,
                                       std::llround (t * sampleRate) - frames.size / 2);
            double key = 0.0;
            for (int h = 1; h <= kReplayPartials; ++h)
            {
                const int centre = (int)std::lround (h * f0 / frames.binHz);
                if (centre + 1 >= frames.size / 2)
                    break;
                for (int k = std::max (1, centre - 1); k <= centre + 1; ++k)
                    key += (double)frames.spectrum.magnitude (k) * frames.spectrum.magnitude (k);
            }
            double band = 0.0, whole = 0.0;
            for (int k = 1; k < frames.size / 2; ++k)
            {
                const double power = (double)frames.spectrum.magnitude (k) * frames.spectrum.magnitude (k);
                whole += power;
                if (k >= bandLo && k < bandHi)
                    band += power;
            }
            keyDb.push_back (10.0 * std::log10 (key + 1e-24));
            bandDb.push_back (10.0 * std::log10 (band + 1e-24));
            loudestWholeDb = std::max (loudestWholeDb, 10.0 * std::log10 (whole + 1e-24));
        }
        const double bandFloorDb = loudestWholeDb - kReplayHeardUnderDb;
        double keyQuiet = 1e300, keyLoud = -1e300, bandQuiet = 1e300, bandLoud = -1e300;
        for (size_t j = 0; j < keyDb.size(); ++j)
        {
            const double band = std::max (bandDb[j], bandFloorDb);
            keyLoud = std::max (keyLoud, keyDb[j]);
            bandLoud = std::max (bandLoud, band);
            if ((int)j + first <= quietLast)
            {
                keyQuiet = std::min (keyQuiet, keyDb[j]);
                bandQuiet = std::min (bandQuiet, band);
            }
        }
        if (bandLoud - bandQuiet < kReplayLeastBandDb)
            return 0.0;
        return (keyLoud - keyQuiet) + kReplayBandWeight * (bandLoud - bandQuiet);
    }
} // namespace quillotone::extract
