#pragma once

// What a struck voice's strokes share: the peaks that rose with each stroke, placed in semitones
// over a pitch of its own, pile up at the places of the voice's modes over its key. The passes
// that key a drum's or a bar's strokes by that pattern measure the peaks, pile them and fill the
// pattern alike.

#include "extraction/FrameFft.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quillotone::extract
{
    struct RisenPeak
    {
        double midi, amplitude;
    };

    // The strongest peaks that rose at a stroke: the window of 2^order samples from its start
    // against the window just before it (an earlier stroke's ring left out), its local peaks from
    // lowestHz to highestShare of the Nyquist frequency, the `kept` strongest, each centre from a
    // parabola through its log magnitudes.
    class RisenPeaks
    {
    public:
        RisenPeaks (int order, double sampleRate, double lowestHz, double highestShare, int kept);

        // The strongest first, for the stroke starting at sample `start`.
        std::vector<RisenPeak> at (const float* samples, int64_t count, int64_t start);

    private:
        int size, kept, lo, hi;
        double binHz;
        FrameFft fft;
        std::vector<float> window, buffer, after;
    };

    // Whether `semitones` over a key lies within `apart` of one of its first `harmonics` harmonics.
    bool nearAHarmonic (double semitones, int harmonics, double apart);

    // (semitones over the key, weight), the strongest first.
    using ModePattern = std::vector<std::pair<double, double>>;

    // The strokes' peaks, each weighted by its share of its stroke's strongest, piled in steps of
    // `step` from `lowest` to `highest` semitones over the pitch each stroke is placed against.
    class ModePlacePile
    {
    public:
        ModePlacePile (double lowest, double highest, double step);

        void add (const std::vector<RisenPeak>& peaks, double placedAgainst);

        // The pile summed over `spread` steps either side; its `most` strongest places `apart` or
        // more from each other (and from the pitch placed against, where apartFromZero), each
        // weighted by its sum over the number of strokes.
        ModePattern strongest (int spread, int most, double apart, bool apartFromZero, size_t strokes) const;

    private:
        double lowest, step;
        std::vector<double> pile;
    };

    // How well a stroke's peaks fill the pattern placed over pitch: the strongest peak within
    // fillSemitones of each place, by the place's weight.
    double patternFilled (const ModePattern& pattern, const std::vector<RisenPeak>& peaks, double pitch,
                          double fillSemitones);
} // namespace quillotone::extract
