#include "extraction/DrumModes.h"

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
        // The note's spectrum is the mean of windows of 2^kOrder samples (about 85 ms at 48 kHz),
        // half a window apart over the note, at most kMostWindows.
        constexpr int kOrder = 12;
        constexpr int kMostWindows = 8;
        // Against the strongest partial: the read's own partial sounds under kSilentShare (a tone
        // whose fundamental is merely weak sounds it more), its octave reaches kOctaveShare, the
        // partial at five halves of it stays under kFiveHalvesShare while the one at seven halves
        // reaches kSevenHalvesShare and its fourth harmonic (the lowest mode's octave)
        // kFourthShare. Lower shares for the partials that must sound move notes that a neighbour
        // lends a partial; a higher kFiveHalvesShare moves tones an octave under the read.
        constexpr double kSilentShare = 0.05;
        constexpr double kOctaveShare = 0.5;
        constexpr double kFiveHalvesShare = 0.25;
        constexpr double kSevenHalvesShare = 0.3;
        constexpr double kFourthShare = 0.3;
    } // namespace

    void raiseDrumNotesReadUnderTheirLowestMode (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                 double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        const int bins = size / 2;
        std::vector<float> mean ((size_t)bins + 1);
        auto partial = [&] (double hz)
        { return strongestBinNear (hz, kPartialTolerance, binHz, bins, [&] (int k) { return mean[(size_t)k]; }); };
        for (auto& note : notes)
        {
            const auto a = (int64_t)std::llround (clock.startOf (note) * sampleRate);
            const auto length = (int64_t)std::llround (clock.lengthOf (note) * sampleRate);
            const double pitch = note.midiNote + note.centsOffset / 100.0;
            const double hz = hzOfMidi (pitch);
            if (a < 0 || a >= count || length < 1 || pitch + 12.0 > 127.0 ||
                4.0 * hz * (1.0 + kPartialTolerance) >= kPartialsToHz)
                continue;
            const int windows = (int)std::clamp<int64_t> ((length - size) / (size / 2) + 1, 1, kMostWindows);
            std::fill (mean.begin(), mean.end(), 0.0f);
            for (int w = 0; w < windows; ++w)
            {
                spectrum.transform (window, samples, count, a + (int64_t)w * (size / 2));
                for (int k = 0; k <= bins; ++k)
                    mean[(size_t)k] += spectrum.magnitude (k) / (float)windows;
            }
            const float strongest = strongestPartial (binHz, bins, [&] (int k) { return mean[(size_t)k]; });
            if (!(strongest > 0.0f))
                continue;
            if (partial (hz) <= (float)kSilentShare * strongest &&
                partial (2.0 * hz) >= (float)kOctaveShare * strongest &&
                partial (2.5 * hz) <= (float)kFiveHalvesShare * strongest &&
                partial (3.5 * hz) >= (float)kSevenHalvesShare * strongest &&
                partial (4.0 * hz) >= (float)kFourthShare * strongest)
                moveNoteToPitch (note, pitch + 12.0, pitch);
        }
    }
} // namespace quillotone::extract
