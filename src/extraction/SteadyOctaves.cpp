#include "extraction/SteadyOctaves.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // One window of 2^kOrder samples (about 85 ms at 48 kHz) from kSettledSec into the note,
        // where an attack's low honk has passed; a note must reach at least half that window past it.
        constexpr int kOrder = 12;
        constexpr double kSettledSec = 0.15;
        // The read is an attack's octave when, settled, its own partial and its third and fifth
        // harmonics each sound under kGoneShare of the strongest partial while its octave reaches
        // kOctaveShare of it: a tone at the read sounds its own partial or its odd harmonics. A
        // higher kGoneShare moves tones whose fundamental is merely weak (a bassoon's, a low
        // string's); a lower one leaves attacks whose low partial still rings faintly.
        constexpr double kGoneShare = 0.08;
        constexpr double kOctaveShare = 0.5;
    } // namespace

    void raiseNotesReadUnderTheirSteadyTone (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                             double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.empty() || samples == nullptr || count < 1 || !(sampleRate > 0.0) || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        auto partial = [&] (double hz) {
            return strongestBinNear (hz, kPartialTolerance, binHz, size / 2,
                                     [&] (int k) { return spectrum.magnitude (k); });
        };
        const auto settled = (int64_t)std::llround (kSettledSec * sampleRate);
        for (auto& note : notes)
        {
            const auto a = (int64_t)std::llround ((note.startBeat - startBeat) * secondsPerBeat * sampleRate);
            const auto length = (int64_t)std::llround (note.lengthBeats * secondsPerBeat * sampleRate);
            const double pitch = note.midiNote + note.centsOffset / 100.0;
            if (length <= settled + size / 2 || a < 0 || a + settled >= count || pitch + 12.0 > 127.0)
                continue;
            spectrum.transform (window, samples, count, a + settled);
            const float strongest = strongestPartial (binHz, size / 2, [&] (int k) { return spectrum.magnitude (k); });
            if (!(strongest > 0.0f))
                continue;
            const double hz = hzOfMidi (pitch);
            const float gone = (float)kGoneShare * strongest;
            if (partial (hz) < gone && partial (3.0 * hz) < gone && partial (5.0 * hz) < gone &&
                partial (2.0 * hz) >= (float)kOctaveShare * strongest)
                moveNoteToPitch (note, pitch + 12.0, pitch);
        }
    }
} // namespace quillotone::extract
