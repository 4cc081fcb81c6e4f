#include "extraction/LineRegisterReads.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // The line's register: the pitches of its other notes from the kBandShare-th lowest to the
        // kBandShare-th highest, so that one stray read does not widen it. Only a line of
        // kLeastOthers other notes or more has one.
        constexpr double kBandShare = 0.1;
        constexpr int kLeastOthers = 8;
        // A note read more than kFarSemitones past that register is looked at. Nearer (6) reaches
        // four times as many notes read right (real leaps past the line's edge); farther (10)
        // leaves out a quarter of the wrong reads.
        constexpr double kFarSemitones = 8.0;
        // The key it moves to lies within kInsideSemitones of the register.
        constexpr double kInsideSemitones = 3.0;
        // The intervals a wrong period reads at: an octave, a twelfth, two octaves, either way.
        constexpr double kIntervals[] = {12.0, 19.0, 24.0, -12.0, -19.0, -24.0};
        // The key's harmonic sum over the note at least kAtLeastTimes the read's. A read an octave
        // or a twelfth under the sounding key gets the key's partials at weights 1/2 or 1/3 of the
        // key's own, so the key sums about two or three times as much; a key read too high sums
        // about half at the key under it unless that key's own partials sound. Higher (1.5) kept
        // about half of the reads it mended; lower moved real leaps whose sum merely comes close.
        constexpr double kAtLeastTimes = 1.0;
        // An octave away, the read and the key share every second partial: a real note whose own
        // partial and odd harmonics are merely weak sums nearly as much at its octave (the real
        // leaps moved sat at 1.04-1.11 times). The octave takes kOctaveAtLeastTimes; the octave
        // reads mended sat at 1.3 and more, a few at 1.2.
        constexpr double kOctaveAtLeastTimes = 1.25;
        // The note's sound: the mean magnitude of at most kWindows windows of 2^kOrder samples
        // (about 85 ms at 48 kHz) spread over it; the sum reads kHarmonics harmonics below
        // kHighestHz between bins, weighted 1/h.
        constexpr int kOrder = 12;
        constexpr int kWindows = 8;
        constexpr int kHarmonics = 8;
        constexpr double kHighestHz = 6000.0;
        // A read more than kStrayFarSemitones past the register of the line's notes within
        // kLineReachSemitones of its median pitch (so that a run of such reads does not widen the
        // register it is measured against) names no key of the line at all: a slapped or driven
        // string's high partial, or a period many times the key's. Of the train melodies' reads
        // that far out none was right; nearer (12) takes real leaps an octave past the line's edge.
        constexpr double kStrayFarSemitones = 12.5;
        constexpr double kLineReachSemitones = 24.0;
        // Such a read takes the key inside the register whose harmonic sum over the note is the
        // largest, where that sum is at least kStrayAtLeastTimes the read's: a real far note's own
        // partials sum several times what any key of the line does (a low tone sums about five
        // times more at its read than at its third partial), while a high partial read as a key
        // sums little beside the key it belongs to. Lower moves real far notes; higher leaves
        // reads at a loud partial (on the train melodies most right keys summed 0.6 times the read or more).
        constexpr double kStrayAtLeastTimes = 0.5;
    } // namespace

    void moveNotesReadFarOutsideTheirLineToTheKeyTheySound (std::vector<ExtractedNote>& notes, const float* samples,
                                                           int64_t count, double sampleRate, double tempoBpm,
                                                           double startBeat)
    {
        if ((int)notes.size() < kLeastOthers + 1 || samples == nullptr || count < 1 || !(sampleRate > 0.0)
            || !(tempoBpm > 0.0))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        std::vector<double> pitches;
        pitches.reserve (notes.size());
        for (const auto& note : notes)
            pitches.push_back (note.midiNote + note.centsOffset / 100.0);
        // Every note's register is read from the line as it came, not from notes this pass moved.
        std::vector<double> sorted = pitches;
        std::sort (sorted.begin(), sorted.end());
        const int n = (int)sorted.size();
        const double median = sorted[(size_t)n / 2];
        std::vector<double> near;
        for (double p : sorted)
            if (std::abs (p - median) <= kLineReachSemitones)
                near.push_back (p);
        auto frames = hannFrames (kOrder, sampleRate);
        auto& [size, spectrum, window, binHz] = frames;
        const int bins = size / 2;
        std::vector<float> mean ((size_t)bins + 1);
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const double pitch = pitches[i];
            // The others' register: the sorted line with this note's own pitch taken out once.
            const int own = (int)(std::lower_bound (sorted.begin(), sorted.end(), pitch) - sorted.begin());
            const int others = n - 1;
            const int lowIndex = (int)(others * kBandShare), highIndex = others - 1 - (int)(others * kBandShare);
            auto other = [&] (int k) { return sorted[(size_t)(k < own ? k : k + 1)]; };
            double low = other (lowIndex), high = other (highIndex);
            // The register of the line's notes near its median, this note's own pitch left out.
            double nearLow = low, nearHigh = high;
            if (const auto at = std::find (near.begin(), near.end(), pitch); (int)near.size() - (at != near.end() ? 1 : 0) >= kLeastOthers)
            {
                const int ownNear = (int)(at - near.begin()), othersNear = (int)near.size() - (at != near.end() ? 1 : 0);
                auto otherNear = [&] (int k) { return near[(size_t)(k < ownNear ? k : k + 1)]; };
                nearLow = otherNear ((int)(othersNear * kBandShare));
                nearHigh = otherNear (othersNear - 1 - (int)(othersNear * kBandShare));
            }
            const bool stray = pitch < nearLow - kStrayFarSemitones || pitch > nearHigh + kStrayFarSemitones;
            if (!stray && pitch >= low - kFarSemitones && pitch <= high + kFarSemitones)
                continue;
            if (stray)
            {
                low = nearLow;
                high = nearHigh;
            }
            auto& note = notes[i];
            const auto a = (int64_t)std::llround (clock.startOf (note) * sampleRate);
            const auto b = a + (int64_t)std::llround (clock.lengthOf (note) * sampleRate);
            if (a < 0 || a >= count || b <= a)
                continue;
            sumMagnitudesOverSpan (frames, samples, count, a, b, kWindows, mean);
            auto sumAt = [&] (double midi) {
                return interpolatedHarmonicSum (mean, binHz, hzOfMidi (midi), kHarmonics, kHighestHz);
            };
            // A low organ key read at its 16-foot rank sums the most at its 4-foot octave, two
            // octaves up: the key is the rank between them.
            auto keyUnderItsOctaveRank = [&] (double moved) {
                const bool twoOctavesUp = std::abs (moved - pitch - 24.0) < 0.5;
                return twoOctavesUp && spectrumSoundsThreeOctaveRanksOfTheKey (mean, binHz, hzOfMidi (pitch + 12.0))
                           ? pitch + 12.0
                           : moved;
            };
            const double read = sumAt (pitch);
            if (!(read > 0.0))
                continue;
            double best = -1.0, bestSum = 0.0, bestInterval = 0.0;
            for (double interval : kIntervals)
            {
                const double moved = pitch + interval;
                if (moved < low - kInsideSemitones || moved > high + kInsideSemitones || moved < 0.0 || moved > 127.0)
                    continue;
                const double sum = sumAt (moved);
                if (sum > bestSum)
                {
                    bestSum = sum;
                    best = moved;
                    bestInterval = interval;
                }
            }
            const double atLeast = std::abs (bestInterval) == 12.0 ? kOctaveAtLeastTimes : kAtLeastTimes;
            if (best >= 0.0 && bestSum >= atLeast * read)
            {
                moveNoteToPitch (note, keyUnderItsOctaveRank (best), pitch);
                continue;
            }
            if (!stray)
                continue;
            double key = -1.0, keySum = 0.0;
            for (int k = std::max (0, (int)std::ceil (nearLow - kInsideSemitones));
                 k <= std::min (127, (int)std::floor (nearHigh + kInsideSemitones)); ++k)
                if (const double sum = sumAt ((double)k); sum > keySum)
                {
                    keySum = sum;
                    key = (double)k;
                }
            if (key >= 0.0 && keySum >= kStrayAtLeastTimes * read)
                moveNoteToPitch (note, keyUnderItsOctaveRank (key), pitch);
        }
    }
} // namespace quillotone::extract
