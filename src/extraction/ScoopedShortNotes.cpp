#include "extraction/ScoopedShortNotes.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/LineTuning.h"
#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
        // One transform of 2^kOrder samples (about 1.4 s at 48 kHz), the span Hann-windowed and
        // padded with silence, so that a short span's partial peaks are placed to a cent or two.
        // A longer span is read over its first kOrder samples.
        constexpr int kOrder = 16;
        // A span of fewer samples holds no pitch to read.
        constexpr int kFewestSamples = 256;
        // Each of the first kPartials partials is looked for within kReach semitones of the read's;
        // a peak at the edge of the reach names no pitch. The reach spans a bend's depth.
        constexpr int kPartials = 3;
        constexpr double kReach = 0.9;
        // Notes at most kLongestShortSec long are the ones a bend can leave under their key; at
        // least kShortestSec, or they hold too little of their own sound.
        constexpr double kLongestShortSec = 0.15;
        constexpr double kShortestSec = 0.03;
        // Held notes, at least kShortestHeldSec long, show the voice's bend: their settled pitch is
        // read from kSettledFromSec in, past the bend.
        constexpr double kShortestHeldSec = 0.3;
        constexpr double kSettledFromSec = 0.15;
        // Openings are read over the nearest of these spans to the short note's length.
        constexpr std::array<double, 6> kOpeningSpans{0.05, 0.07, 0.09, 0.11, 0.13, 0.15};
        // At least kFewestHeld held notes' openings, whose median lies under their settled pitch,
        // with at least kAlikeShare of them at least half as far under: a voice's bend, not one
        // note's scoop or a vibrato's phase. How deep the bend must be follows from the two limits
        // below: a read under half-way moves only where the bend carries it to within kNearTuning
        // of the key above, so by more than a quarter of a semitone. Chosen on
        // the train melodies: no share from 0.5 to 0.8 moved a note wrongly there; a voice opening
        // sharp (a sung voice's onset) moved right notes off, so only a bend up counts.
        constexpr size_t kFewestHeld = 4;
        constexpr double kAlikeShare = 0.7;
        // Only a short note read at least kOffTuningRead of a semitone off the line's tuning is
        // looked at, and moved only where the bend made up lands within kNearTuning of a tuned key.
        // Looser (0.35) moved trumpet notes whose own bend fell short of the held notes'.
        constexpr double kOffTuningRead = 0.2;
        constexpr double kNearTuning = 0.25;

        // The pitch the first partials' peaks in mag agree on, each weighted by its peak, about
        // the read midi; empty where none is clear.
        std::optional<double> partialsPitch (const std::vector<float>& mag, double binHz, double midi)
        {
            double sum = 0.0, weight = 0.0;
            for (int harmonic = 1; harmonic <= kPartials; ++harmonic)
            {
                float peak = 0.0f;
                const double pitch = partialPeakPitch (mag, binHz, midi, harmonic, kReach, &peak);
                if (pitch < 0.0)
                    continue;
                sum += peak * pitch;
                weight += peak;
            }
            if (!(weight > 0.0))
                return std::nullopt;
            return sum / weight;
        }

        struct SpanReader
        {
            const float* samples;
            int64_t count;
            double sampleRate;
            HalfSizeSpectrum spectrum{kOrder};
            std::vector<float> window = std::vector<float> ((size_t)1 << kOrder, 0.0f);
            std::vector<float> mag = std::vector<float> (((size_t)1 << kOrder) / 2 + 1, 0.0f);

            // The pitch the partials of [t0, t1) seconds agree on about midi.
            std::optional<double> pitchOver (double t0, double t1, double midi)
            {
                const auto from = std::max<int64_t> (0, (int64_t)(t0 * sampleRate));
                const auto to = std::min<int64_t> (count, (int64_t)(t1 * sampleRate));
                if (to - from < kFewestSamples)
                    return std::nullopt;
                const auto length = (int)std::min<int64_t> (to - from, (int64_t)1 << kOrder);
                std::fill (window.begin(), window.end(), 0.0f);
                for (int i = 0; i < length; ++i)
                    window[(size_t)i] = (float)(0.5 - 0.5 * std::cos (kTwoPi * i / std::max (1, length - 1)));
                spectrum.magnitudesOf (window, samples, count, from, mag);
                return partialsPitch (mag, sampleRate / (double)(1 << kOrder), midi);
            }
        };
    } // namespace

    void keyShortNotesByTheBendTheirVoiceOpensWith (std::vector<ExtractedNote>& notes, const float* samples,
                                                    int64_t count, double sampleRate, double tempoBpm,
                                                    double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const auto tuning = lineTuning (notes);
        if (!tuning)
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto spanOf = [] (double length)
        {
            size_t best = 0;
            for (size_t s = 1; s < kOpeningSpans.size(); ++s)
                if (std::abs (kOpeningSpans[s] - length) < std::abs (kOpeningSpans[best] - length))
                    best = s;
            return best;
        };
        std::vector<size_t> shorts;
        for (size_t k = 0; k < notes.size(); ++k)
        {
            const double length = clock.lengthOf (notes[k]);
            if (length >= kShortestSec && length <= kLongestShortSec
                && offTuning (*tuning, pitchOf (notes[k])) >= kOffTuningRead)
                shorts.push_back (k);
        }
        if (shorts.empty())
            return;
        SpanReader reader{samples, count, sampleRate};
        // The held notes' settled pitches, read once; then each opening span's median shortfall,
        // read only for the spans a short note asks for. Decided on the notes as read, so one move
        // does not change another's test.
        struct Held
        {
            size_t index;
            double settled;
        };
        std::vector<Held> held;
        for (size_t k = 0; k < notes.size(); ++k)
        {
            const double t0 = clock.startOf (notes[k]), length = clock.lengthOf (notes[k]);
            if (length < kShortestHeldSec)
                continue;
            if (const auto settled = reader.pitchOver (t0 + kSettledFromSec, t0 + length, pitchOf (notes[k])))
                held.push_back ({k, *settled});
        }
        std::array<std::optional<std::optional<double>>, kOpeningSpans.size()> bendOfSpan;
        auto bendOver = [&] (size_t span) -> std::optional<double>
        {
            if (!bendOfSpan[span])
            {
                std::vector<double> shortfalls;
                for (const auto& h : held)
                {
                    const double t0 = clock.startOf (notes[h.index]);
                    if (const auto opening = reader.pitchOver (t0, t0 + kOpeningSpans[span], pitchOf (notes[h.index])))
                        shortfalls.push_back (*opening - h.settled);
                }
                std::optional<double> bend;
                if (shortfalls.size() >= kFewestHeld)
                {
                    const double median = medianOf (shortfalls);
                    const auto alike = std::count_if (shortfalls.begin(), shortfalls.end(), [median] (double s)
                                                      { return s * median >= 0.5 * median * median; });
                    if (median < 0.0 && (double)alike >= kAlikeShare * (double)shortfalls.size())
                        bend = median;
                }
                bendOfSpan[span].emplace (bend);
            }
            return *bendOfSpan[span];
        };
        std::vector<std::pair<size_t, double>> moves;
        for (const auto k : shorts)
        {
            const auto bend = bendOver (spanOf (clock.lengthOf (notes[k])));
            if (!bend)
                continue;
            const double read = pitchOf (notes[k]);
            const double madeUp = read - *bend;
            if (offTuning (*tuning, madeUp) > kNearTuning)
                continue;
            // Only a read the bend carried past half-way to the next tuned key moves: the made-up
            // read names another of the line's keys than the read does.
            const double tuned = std::round (madeUp - *tuning) + *tuning;
            if (std::round (madeUp - *tuning) == std::round (read - *tuning) || tuned < 0.0 || tuned > 127.0)
                continue;
            moves.emplace_back (k, tuned);
        }
        for (const auto& [k, tuned] : moves)
            setNotePitch (notes[k], tuned, pitchOf (notes[k]));
    }
} // namespace quillotone::extract
