/*
 * Turns the pitch candidates of each frame into one pitch track, in fractional MIDI notes with -1
 * for unvoiced. A Viterbi search weighs how well each candidate fits its frame against how far the
 * pitch moves from the frame before, so a lone octave slip costs more than staying on the line.
 * The path is then read backwards from its cheapest end, and a short median evens out the voiced
 * stretches.
 */
#include "extraction/NoteSegmenter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        bool isCancelled (const std::atomic<bool>* cancel)
        {
            return cancel != nullptr && cancel->load (std::memory_order_relaxed);
        }

        // 440 Hz gives 69; the floor keeps the logarithm finite for a frequency of zero or less.
        double midiFromHz (double hz)
        {
            return 12.0 * std::log2 (std::max (hz, 0.001) / 440.0) + 69.0;
        }
    } // namespace

    // The result has one entry per frame. Unusable input and a cancel at any stage both give the
    // all-unvoiced track, never a partial one, so the result alone does not tell them from
    // silence.
    std::vector<double> decodePitchTrack (const PitchEvidence& ev, const std::atomic<bool>* cancel)
    {
        const size_t n = ev.frames.size();
        std::vector<double> unvoicedTrack (n, -1.0);
        if (n == 0 || !(ev.sampleRate > 0.0) || ev.hop < 1 || isCancelled (cancel))
            return unvoicedTrack;

        constexpr int kStates = 5;
        constexpr int kUnvoiced = 4;
        const double h = ev.hop / ev.sampleRate;

        auto observation =
            [&] (const PitchEvidenceFrame& f, std::array<double, kStates>& obs, std::array<double, kStates>& midi)
        {
            const double c = f.clarity;
            for (int k = 0; k < 4; ++k)
            {
                if (k < f.candidateCount)
                {
                    // Costs are negative logs, so adding them multiplies likelihoods. Probability
                    // 0.8 at clarity 0.9 costs about 0.33, while unvoiced costs about 2.3 there;
                    // the 0.0001 keeps a zero from becoming infinite.
                    obs[(size_t)k] = -std::log (f.candidates[k].probability * c + 0.0001);
                    midi[(size_t)k] = midiFromHz (f.candidates[k].frequency);
                }
                else
                {
                    // Marks an empty slot: the search tests for more than 1e8, gives the state
                    // 1e18, and the next frame skips it as a predecessor.
                    obs[(size_t)k] = 1e9;
                    midi[(size_t)k] = -1.0;
                }
            }
            obs[kUnvoiced] = -std::log (1.0 - c + 0.0001);
            midi[kUnvoiced] = -1.0;
        };
        auto transition = [&] (int j, double mj, int k, double mk)
        {
            const bool vj = j != kUnvoiced, vk = k != kUnvoiced;
            if (!vj && !vk)
                return 0.0;
            if (vj != vk)
                return 2.5;
            // At a hop of 5.33 ms a semitone costs 1.5 and the cap is reached at 4 semitones; at
            // twice the hop a semitone costs 0.75, as the pitch had twice the time to move.
            return std::min (std::abs (mk - mj) * 1.5 / (h / 0.00533), 6.0);
        };

        std::vector<std::array<uint8_t, kStates>> back (n);
        std::array<double, kStates> cost{}, next{}, obs{}, midi{}, prevMidi{};
        observation (ev.frames[0], obs, midi);
        cost = obs;
        prevMidi = midi;
        back[0].fill (kUnvoiced);

        for (size_t i = 1; i < n; ++i)
        {
            if (i % 64 == 0 && isCancelled (cancel))
                return unvoicedTrack;
            observation (ev.frames[i], obs, midi);
            for (int k = 0; k < kStates; ++k)
            {
                back[i][(size_t)k] = kUnvoiced;
                if (obs[(size_t)k] > 1e8)
                {
                    next[(size_t)k] = 1e18;
                    continue;
                }
                double best = 0.0;
                int bestJ = -1;
                for (int j = 0; j < kStates; ++j)
                {
                    if (cost[(size_t)j] > 1e17)
                        continue;
                    const double c = cost[(size_t)j] + transition (j, prevMidi[(size_t)j], k, midi[(size_t)k]);
                    if (bestJ < 0 || c < best)
                    {
                        best = c;
                        bestJ = j;
                    }
                }
                if (bestJ < 0)
                    next[(size_t)k] = 1e18 + obs[(size_t)k];
                else
                {
                    next[(size_t)k] = best + obs[(size_t)k];
                    back[i][(size_t)k] = (uint8_t)bestJ;
                }
            }
            // Replaced only once all states are done, since each reads the previous frame's costs.
            // The pitches move along with them: slot k may hold another pitch in every frame.
            cost = next;
            prevMidi = midi;
        }

        int state = kUnvoiced;
        double bestCost = 1e18;
        for (int k = 0; k < kStates; ++k)
            if (cost[(size_t)k] < bestCost)
            {
                bestCost = cost[(size_t)k];
                state = k;
            }

        std::vector<double> raw (n, -1.0);
        for (size_t i = n; i-- > 0;)
        {
            if ((n - 1 - i) % 256 == 255 && isCancelled (cancel))
                return unvoicedTrack;
            const auto& f = ev.frames[i];
            raw[i] =
                (state != kUnvoiced && state < f.candidateCount) ? midiFromHz (f.candidates[state].frequency) : -1.0;
            // Frame 0 has no predecessor, so its back pointers are never followed.
            if (i > 0)
                state = back[i][(size_t)state];
        }

        // Median smoothing over fully voiced windows of about 16 ms.
        int w = std::max (3, (int)std::lround (0.016 / h));
        // An odd width gives the window a true middle: a 4 ms hop gives 4, widened to 5.
        if (w % 2 == 0)
            ++w;
        const size_t half = (size_t)w / 2;
        std::vector<double> track = raw;
        if (2 * half < n)
        {
            std::vector<double> window;
            window.reserve ((size_t)w);
            for (size_t i = half; i + half < n; ++i)
            {
                if ((i - half) % 256 == 255 && isCancelled (cancel))
                    return unvoicedTrack;
                // Copied from raw, as nth_element reorders the window and smoothed values must not
                // feed later ones.
                window.assign (raw.begin() + (std::ptrdiff_t) (i - half),
                               raw.begin() + (std::ptrdiff_t) (i + half + 1));
                // Averaging in a -1 would shift the median at note edges, so frames near a gap
                // keep their raw pitch, as do those at both ends of the track.
                if (std::any_of (window.begin(), window.end(), [] (double p) { return p < 0.0; }))
                    continue;
                std::nth_element (window.begin(), window.begin() + (std::ptrdiff_t)half, window.end());
                track[i] = window[half];
            }
        }
        return track;
    }
} // namespace quillotone::extract
