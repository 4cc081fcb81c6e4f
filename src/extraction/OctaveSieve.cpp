#include "extraction/OctaveSieve.h"

#include "extraction/FrameFft.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // The mean spectrum: windows of 2^kSieveOrder samples (about 85 ms at 48 kHz, a low note's
        // partials apart), at most kSieveWindows of them spread over the stretch.
        constexpr int kSieveOrder = 12;
        constexpr int kSieveWindows = 8;
        // Its strongest kSievePeaks spectral peaks within kSieveRangeDb of the strongest, from
        // kSieveLowHz to kSieveHighHz, stand for the tone.
        constexpr int kSievePeaks = 12;
        constexpr double kSieveRangeDb = 30.0;
        constexpr double kSieveLowHz = 30.0, kSieveHighHz = 8000.0;
        // A peak is harmonic h (up to kSieveHarmonics) of a candidate within this share of its
        // frequency: ranks of pipes tuned a few cents apart still count.
        constexpr int kSieveHarmonics = 16;
        constexpr double kSieveTolerance = 0.025;
        // The highest candidate whose harmonics explain at least kSieveNearBest of what the best
        // explains is the note. Lower keeps more octave reads whose odd harmonics are faint;
        // higher moves tones down onto a neighbour's ring or a weak stop under them.
        constexpr double kSieveNearBest = 0.9;
        // The best must explain this share of the peaks, or the spectrum names no octave.
        constexpr double kSieveLeastShare = 0.8;
        // A lower candidate that must be a tone of its own sounds its own partial within
        // kOwnPartialTolerance of it and its third harmonic at kThirdShare of that or more. A stop
        // under the key (a rank of its own, nearly pure, often tuned a little off the octave) and
        // a pad's or a choir's sub-octave layer sound their own partial with a third 8 dB or more
        // under it; a reed's weak fundamental in its high register sounds its third about as
        // strongly. Lower takes such layers for the note; higher leaves more reeds an octave up.
        constexpr double kOwnPartialTolerance = 0.01;
        constexpr double kThirdShare = 0.5;
        // A note shorter than two windows is not sieved on its own, nor moved to an octave under
        // kLowestHalfHz (a low bass note's thump sounds there).
        constexpr double kLeastSievedSec = 0.17;
        constexpr double kLowestHalfHz = 60.0;

        using Peaks = std::vector<std::pair<double, double>>; // (amplitude, hz)

        // The strongest kSievePeaks peaks of a magnitude spectrum within kSieveRangeDb of its
        // strongest, each placed between bins by a parabola through the log magnitudes.
        Peaks strongestPeaks (const std::vector<double>& magnitude, double binHz)
        {
            const int lo = std::max (2, (int)std::ceil (kSieveLowHz / binHz));
            const int hi = std::min ((int)magnitude.size() - 2, (int)(kSieveHighHz / binHz));
            double top = 0.0;
            for (int k = lo; k <= hi; ++k)
                top = std::max (top, magnitude[(size_t)k]);
            Peaks peaks;
            if (!(top > 0.0))
                return peaks;
            const double floor = top * std::pow (10.0, -kSieveRangeDb / 20.0);
            for (int k = lo; k <= hi; ++k)
            {
                const double c = magnitude[(size_t)k], l = magnitude[(size_t)k - 1], r = magnitude[(size_t)k + 1];
                if (c > l && c >= r && c >= floor)
                {
                    const double x = std::log (l + 1e-20), y = std::log (c + 1e-20), z = std::log (r + 1e-20);
                    const double bend = x - 2.0 * y + z;
                    peaks.push_back ({c, ((double)k + (bend < 0.0 ? 0.5 * (x - z) / bend : 0.0)) * binHz});
                }
            }
            std::sort (peaks.begin(), peaks.end(), [] (const auto& m, const auto& n) { return m.first > n.first; });
            if (peaks.size() > (size_t)kSievePeaks)
                peaks.resize ((size_t)kSievePeaks);
            return peaks;
        }

        // The harmonic of f0 that hz is, or 0.
        double harmonicOf (double hz, double f0)
        {
            const double n = std::round (hz / f0);
            return n >= 1.0 && n <= kSieveHarmonics && std::abs (hz - n * f0) <= kSieveTolerance * n * f0 ? n : 0.0;
        }

        double explainedBy (const Peaks& peaks, double f0)
        {
            double e = 0.0;
            for (const auto& [amplitude, hz] : peaks)
                if (harmonicOf (hz, f0) > 0.0)
                    e += amplitude;
            return e;
        }

        bool soundsItsOwnPartial (const Peaks& peaks, double f0)
        {
            return std::any_of (peaks.begin(), peaks.end(), [&] (const auto& p) { return harmonicOf (p.second, f0) == 1.0; });
        }

        bool soundsAsAToneOfItsOwn (const Peaks& peaks, double f0)
        {
            double own = 0.0, third = 0.0;
            for (const auto& [amplitude, hz] : peaks)
            {
                if (std::abs (hz - f0) <= kOwnPartialTolerance * f0)
                    own = std::max (own, amplitude);
                if (harmonicOf (hz, f0) == 3.0)
                    third = std::max (third, amplitude);
            }
            return own > 0.0 && third >= kThirdShare * own;
        }
    } // namespace

    SievedOctave octaveBySieve (const float* samples, int64_t count, double sampleRate, double fromSec, double toSec,
                                const std::vector<double>& candidatesHz, bool lowerMustBeATone)
    {
        SievedOctave answer;
        const int size = 1 << kSieveOrder;
        const auto from = (int64_t)std::llround (fromSec * sampleRate);
        const auto to = (int64_t)std::llround (toSec * sampleRate) - size;
        if (candidatesHz.size() < 2 || samples == nullptr || from < 0 || to < from || to + size > count)
            return answer;
        FrameFft fft (kSieveOrder);
        std::vector<float> buffer ((size_t)size * 2), window ((size_t)size);
        for (int i = 0; i < size; ++i)
            window[(size_t)i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float)i / (float)size);
        std::vector<double> mean ((size_t)size / 2 + 1, 0.0), one ((size_t)size / 2 + 1);
        const double binHz = sampleRate / size;
        Peaks last;
        const int windows = (int)std::clamp<int64_t> ((to - from) / (size / 2) + 1, 1, kSieveWindows);
        for (int w = 0; w < windows; ++w)
        {
            const int64_t at = windows == 1 ? from : from + (to - from) * w / (windows - 1);
            for (int i = 0; i < size; ++i)
                buffer[(size_t)i] = samples[at + i] * window[(size_t)i];
            std::fill (buffer.begin() + size, buffer.end(), 0.0f);
            fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
            for (size_t k = 0; k < mean.size(); ++k)
            {
                one[k] = buffer[k];
                mean[k] += buffer[k];
            }
            if (w == windows - 1)
                last = strongestPeaks (one, binHz);
        }
        const double highest = *std::max_element (candidatesHz.begin(), candidatesHz.end());
        // The last window alone is asked only which candidate it favours, however little of it
        // the candidates explain.
        auto named = [&] (const Peaks& peaks, bool explainingMost) {
            double total = 0.0, best = 0.0;
            for (const auto& p : peaks)
                total += p.first;
            std::vector<double> scores;
            for (double c : candidatesHz)
            {
                scores.push_back (explainedBy (peaks, c));
                best = std::max (best, scores.back());
            }
            if (explainingMost && (!(total > 0.0) || best < kSieveLeastShare * total))
                return -1;
            int chosen = -1;
            for (size_t i = 0; i < candidatesHz.size(); ++i)
            {
                const double c = candidatesHz[i];
                if (scores[i] < kSieveNearBest * best || (chosen >= 0 && c < candidatesHz[(size_t)chosen]))
                    continue;
                if (soundsItsOwnPartial (peaks, c) && (!lowerMustBeATone || c >= highest || soundsAsAToneOfItsOwn (peaks, c)))
                    chosen = (int)i;
            }
            return chosen;
        };
        answer.chosen = named (strongestPeaks (mean, binHz), true);
        if (answer.chosen >= 0)
            answer.atTheEnd = named (last, false);
        return answer;
    }

    void lowerNotesReadAnOctaveOverTheirTone (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                              double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        for (auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double t1 = t0 + clock.lengthOf (note);
            if (t1 - t0 < kLeastSievedSec)
                continue;
            const double read = pitchOf (note);
            const std::vector<double> candidatesHz{hzOfMidi (read), hzOfMidi (read - 12.0)};
            if (candidatesHz[1] < kLowestHalfHz)
                continue;
            const auto sieved = octaveBySieve (samples, count, sampleRate, t0, t1, candidatesHz, true);
            if (sieved.chosen == 1 && sieved.atTheEnd != 0)
                moveNoteToPitch (note, read - 12.0, read);
        }
    }
} // namespace quillotone::extract
