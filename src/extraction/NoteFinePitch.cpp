#include "extraction/NoteFinePitch.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
        // Windows of 2^kOrder samples (about 85 ms at 48 kHz, bins about 12 Hz apart): the
        // spectrum just after the note's start less the one just before it, what its attack added.
        constexpr int kOrder = 12;
        // Pitches within kReach semitones of the read, kGridStep apart, are tried. A best at the
        // edge of the reach rises on towards something further: it names no pitch.
        constexpr double kReach = 1.5;
        constexpr double kGridStep = 0.05;
        // The harmonic sum: the bin-interpolated magnitude at each of the first kHarmonics
        // harmonics below kHighestHz, weighted 1/h.
        constexpr int kHarmonics = 6;
        constexpr double kHighestHz = 6000.0;
        // Only notes whose fundamental lies this high: lower, a semitone spans a bin or less and
        // the sums cannot tell neighbouring pitches apart.
        constexpr double kLowestHz = 150.0;
        // Only a note read at least kOffTuning of a semitone off the line's tuning is looked at,
        // and it moves only to a pitch within kOnTuning of it. Looser moves notes read right
        // whose neighbour's ring or a bar's mode pulls the sum (a guitar's notes a semitone on);
        // stricter leaves the notes a cut left between two keys.
        constexpr double kOffTuning = 0.2;
        constexpr double kOnTuning = 0.3;
        // ... at least this far ...
        constexpr double kLeastMove = 0.3;
        // ... where the new pitch's sum is this many times the read's, and its fundamental louder
        // than the read's: a bar's strong upper mode near a whole multiple of a neighbouring
        // pitch lifts that pitch's sum, not its fundamental. Lower moves notes pulled by the ring
        // before them; higher leaves more cut notes off their keys.
        constexpr double kClearlyBetter = 1.5;
        // Notes shorter than this hold too little of their own sound to read.
        constexpr double kShortestSec = 0.04;

        double magnitudeAtBin (const std::vector<float>& mag, double bin)
        {
            const int k = (int)std::floor (bin);
            if (k < 0 || k + 1 >= (int)mag.size())
                return 0.0;
            const double f = bin - k;
            return (1.0 - f) * mag[(size_t)k] + f * mag[(size_t)k + 1];
        }

        double sumAt (const std::vector<float>& mag, double binHz, double hz)
        {
            double sum = 0.0;
            for (int h = 1; h <= kHarmonics && hz * h <= kHighestHz; ++h)
                sum += magnitudeAtBin (mag, hz * h / binHz) / h;
            return sum;
        }
    } // namespace

    void settleNotePitchesOnTheirRisenPartials (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                                double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.empty() || samples == nullptr || count < 1 || !(sampleRate > 0.0) || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        // The line's tuning: the circular mean of its notes' fractions of a semitone, each note
        // weighted by its length.
        double sx = 0.0, sy = 0.0;
        for (const auto& note : notes)
        {
            sx += note.lengthBeats * std::cos (kTwoPi * note.centsOffset / 100.0);
            sy += note.lengthBeats * std::sin (kTwoPi * note.centsOffset / 100.0);
        }
        const double tuning = std::atan2 (sy, sx) / kTwoPi;
        auto offTuning = [tuning] (double midi)
        {
            const double d = midi - tuning;
            return std::abs (d - std::round (d));
        };
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        std::vector<float> before ((size_t)size / 2 + 1), risen ((size_t)size / 2 + 1);
        for (auto& note : notes)
        {
            const double t0 = (note.startBeat - startBeat) * secondsPerBeat;
            const double t1 = (note.startBeat + note.lengthBeats - startBeat) * secondsPerBeat;
            const double read = note.midiNote + note.centsOffset / 100.0;
            if (t1 - t0 < kShortestSec || hzOfMidi (read - kReach) < kLowestHz || offTuning (read) < kOffTuning)
                continue;
            const auto at = (int64_t)std::llround (t0 * sampleRate);
            spectrum.transform (window, samples, count, at - size);
            for (int k = 0; k <= size / 2; ++k)
                before[(size_t)k] = spectrum.magnitude (k);
            spectrum.transform (window, samples, count, at);
            for (int k = 0; k <= size / 2; ++k)
                risen[(size_t)k] = std::max (0.0f, spectrum.magnitude (k) - before[(size_t)k]);
            const double own = sumAt (risen, binHz, hzOfMidi (read));
            double best = own, bestPitch = read;
            const int steps = (int)std::lround (kReach / kGridStep);
            for (int s = -steps; s <= steps; ++s)
                if (const double v = sumAt (risen, binHz, hzOfMidi (read + s * kGridStep)); v > best)
                {
                    best = v;
                    bestPitch = read + s * kGridStep;
                }
            const double move = std::abs (bestPitch - read);
            if (move < kLeastMove || move > kReach - 0.5 * kGridStep || offTuning (bestPitch) > kOnTuning
                || !(best > kClearlyBetter * own)
                || !(magnitudeAtBin (risen, hzOfMidi (bestPitch) / binHz) > magnitudeAtBin (risen, hzOfMidi (read) / binHz)))
                continue;
            const int key = (int)std::lround (bestPitch);
            if (key < 0 || key > 127)
                continue;
            for (auto& point : note.pitchCurve)
                point.cents += (note.midiNote - key + bestPitch - read) * 100.0;
            note.midiNote = key;
            note.centsOffset = (bestPitch - key) * 100.0;
        }
    }
} // namespace quillotone::extract
