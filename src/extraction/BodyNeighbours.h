#pragma once

// What a note's body sounds a step or two either side of its read: one Hann window about the
// note's middle, each key's harmonics read between bins. Shared by the keying passes that move a
// note to a neighbouring key its body sounds louder than its own.

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteSegmenter.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    struct BodyNeighbourWindow
    {
        int order = 12;               // 2^order samples about the note's middle
        int reach = 2;                // keys this many semitones or fewer from the read are tried
        double touchSec = 0.03;       // a note this close before or after is a neighbour
        bool fromKey = false;         // steps are taken from the read's nearest key, else from the read
        int harmonics = 8;            // the sum: bin-interpolated magnitudes of this many harmonics,
        double highestHz = 6000.0;    // below this, weighted 1/h
    };

    struct BodyNeighbour
    {
        double from = 0.0;    // the pitch the steps are taken from (the read, or its key)
        int step = 0;         // the loudest neighbour, 0 when none was tried
        double own = 0.0;     // the sum at `from`
        double loudest = 0.0; // the sum at from + step
    };

    // For each note that wanted (t0, t1, key) lets through, in seconds from sample 0 and its key as
    // heard, reads its body and calls take (note, neighbour). The key of a note touching it (ending
    // within touchSec before its start, or starting within touchSec after its end) is never tried:
    // that key in its body is the note before's ring or the next note's swell. Neighbours are
    // judged as read, not as moved. notes are in beats at tempoBpm, startBeat being sample 0.
    template <typename Wanted, typename Take>
    void readBodyNeighbours (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                             double sampleRate, double tempoBpm, double startBeat,
                             const BodyNeighbourWindow& settings, Wanted&& wanted, Take&& take)
    {
        if (notes.empty() || samples == nullptr || count < 1 || !(sampleRate > 0.0) || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        auto [size, spectrum, window, binHz] = hannFrames (settings.order, sampleRate);
        std::vector<float> body ((size_t)size / 2 + 1);
        auto sumAt = [&] (double pitch)
        { return interpolatedHarmonicSum (body, binHz, hzOfMidi (pitch), settings.harmonics, settings.highestHz); };
        std::vector<double> starts (notes.size()), ends (notes.size());
        std::vector<int> keys (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
        {
            starts[n] = (notes[n].startBeat - startBeat) * secondsPerBeat;
            ends[n] = starts[n] + notes[n].lengthBeats * secondsPerBeat;
            keys[n] = soundingKeyOf (notes[n]);
        }
        for (size_t n = 0; n < notes.size(); ++n)
        {
            auto& note = notes[n];
            const double t0 = starts[n], t1 = ends[n];
            if (!wanted (t0, t1, keys[n]))
                continue;
            const int before = n > 0 && t0 - ends[n - 1] <= settings.touchSec ? keys[n - 1] - keys[n] : 1000;
            const int after = n + 1 < notes.size() && starts[n + 1] - t1 <= settings.touchSec ? keys[n + 1] - keys[n] : 1000;
            const auto centre = (int64_t)std::llround (0.5 * (t0 + t1) * sampleRate);
            spectrum.magnitudesOf (window, samples, count, centre - size / 2, body);
            BodyNeighbour neighbour;
            neighbour.from = settings.fromKey ? (double)keys[n] : note.midiNote + note.centsOffset / 100.0;
            neighbour.own = sumAt (neighbour.from);
            for (int step = -settings.reach; step <= settings.reach; ++step)
                if (step != 0 && step != before && step != after)
                    if (const double v = sumAt (neighbour.from + step); v > neighbour.loudest)
                    {
                        neighbour.loudest = v;
                        neighbour.step = step;
                    }
            take (note, neighbour);
        }
    }
} // namespace quillotone::extract
