#include "extraction/HalfwayReads.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/LineTuning.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
        // One transform of 2^kOrder samples (about 2.7 s at 48 kHz): the note's span, Hann-windowed
        // and padded with silence, so that its partials' peaks are read to a cent or two. Spans
        // over kLongestSamples (about 1.4 s) are read about their middle.
        constexpr int kOrder = 17;
        constexpr int64_t kLongestSamples = 1 << 16;
        // Only a read at least kHalfwayRead of a semitone from the line's tuning is looked at: it
        // names neither key about it. Chosen on the train melodies: 0.3 moved a few notes read
        // right onto a neighbour whose partials filled their short span; 0.45 left reads at 40-45
        // cents past their key on the wrong side.
        constexpr double kHalfwayRead = 0.4;
        // Each partial's peak is looked for within kReach semitones of the read's; one at the edge
        // of the reach rises on towards something further and names no pitch.
        constexpr double kReach = 0.75;
        // The fundamental's and the second partial's pitches agree within kPartialsAgree semitones
        // (a vibrato's or a glide's strongest lines lie apart at the two partials; looser moved
        // notes whose peaks were a blend's) ...
        constexpr double kPartialsAgree = 0.12;
        // ... on a pitch within kNearTuning of the line's tuning: a note sounding between keys
        // (a voice whose samples are tuned off the line's) stays where it is read. Looser moved
        // notes read right onto a layer's pitch.
        constexpr double kNearTuning = 0.15;
        // A pitch at the key of a note ending less than kRingSec before this one starts is that
        // note's ring in this one's span (a struck key sounds on under a short note after it): the
        // read stays. Longer keeps more notes half-way whose neighbour merely shares a key.
        constexpr double kRingSec = 0.1;
        // Notes shorter than this hold too little of their own sound to read.
        constexpr double kShortestSec = 0.04;
    } // namespace

    void moveHalfwayReadsToThePitchTheirLowPartialsAgreeOn (std::vector<ExtractedNote>& notes, const float* samples,
                                                           int64_t count, double sampleRate, double tempoBpm,
                                                           double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const double tuning = lineTuning (notes).value_or (0.0);
        auto offTheTuning = [tuning] (double midi) { return offTuning (tuning, midi); };
        const int size = 1 << kOrder;
        const double binHz = sampleRate / size;
        std::unique_ptr<HalfSizeSpectrum> spectrum;
        std::vector<float> window, mag;
        for (size_t k = 0; k < notes.size(); ++k)
        {
            auto& note = notes[k];
            const double read = pitchOf (note);
            const double t0 = clock.startOf (note);
            const double t1 = t0 + clock.lengthOf (note);
            if (t1 - t0 < kShortestSec || offTheTuning (read) < kHalfwayRead)
                continue;
            auto from = std::max<int64_t> (0, (int64_t)std::llround (t0 * sampleRate));
            auto to = std::min<int64_t> (count, (int64_t)std::llround (t1 * sampleRate));
            if (to - from > kLongestSamples)
            {
                from += (to - from - kLongestSamples) / 2;
                to = from + kLongestSamples;
            }
            const auto length = (int)(to - from);
            if (length < (int)(kShortestSec * sampleRate))
                continue;
            if (spectrum == nullptr)
            {
                spectrum = std::make_unique<HalfSizeSpectrum> (kOrder);
                window.assign ((size_t)size, 0.0f);
                mag.assign ((size_t)size / 2 + 1, 0.0f);
            }
            std::fill (window.begin(), window.end(), 0.0f);
            for (int i = 0; i < length; ++i)
                window[(size_t)i] = (float)(0.5 - 0.5 * std::cos (kTwoPi * (i + 0.5) / length));
            spectrum->magnitudesOf (window, samples, count, from, mag);
            const double first = partialPeakPitch (mag, binHz, read, 1, kReach);
            const double second = partialPeakPitch (mag, binHz, read, 2, kReach);
            if (first < 0.0 || second < 0.0 || std::abs (first - second) > kPartialsAgree)
                continue;
            const double moved = 0.5 * (first + second);
            if (offTheTuning (moved) > kNearTuning)
                continue;
            const int key = (int)std::lround (moved);
            if (key < 0 || key > 127)
                continue;
            if (k > 0)
            {
                const auto& before = notes[k - 1];
                const double beforeEnd = clock.endOf (before);
                if (soundingKeyOf (before) == key && beforeEnd > t0 - kRingSec)
                    continue;
            }
            setNotePitch (note, moved, read);
        }
    }
} // namespace quillotone::extract
