#include "extraction/NoteRestrikes.h"

#include "extraction/AttackReplay.h"
#include "extraction/KeyFrames.h"
#include "extraction/MidiPitch.h"
#include "extraction/FrameFft.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/WindowedFrames.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace quillotone::extract
{
    namespace
    {
        // The departure frames: windows of 2^kOrder samples (at 48 kHz about 21 ms, short enough
        // that a stroke stands out of the frames around it), kHopSec apart, over kLowHz to kHighHz.
        constexpr int kOrder = 10;
        constexpr double kHopSec = 0.005;
        constexpr double kLowHz = 60.0, kHighHz = 6000.0;
        // A stroke: the departure (0 where the spectrum runs on as predicted, about 1.4 for noise)
        // reaches kLeastDeparture and kOverOwn times the note's median, at a peak over kPeakFrames
        // either side. Lower finds softer restrikes; higher keeps a wavering voice (a choir, whose
        // detuned voices beat) whole. Chosen with every later pass in place: 0.3 scored above 0.4
        // on the train melodies.
        constexpr double kLeastDeparture = 0.3;
        // A new sound adds partials of their own phase: the spectrum departs from the prediction
        // by at most about as much as noise does (the square root of 2). Further, the partials
        // ran against the prediction (a fast vibrato of a high voice, a tremolo at the frame
        // rate): no stroke.
        constexpr double kMostDeparture = 1.6;
        constexpr double kOverOwn = 3.0;
        constexpr int kPeakFrames = 4;
        // The fewest frames before a stroke its median is taken over.
        constexpr int kLeastOwnFrames = 8;
        // ... and kOverBefore times the most it reaches from kAroundFromFrames to kAroundToFrames
        // before it, kOverAfter times the most after it, with the magnitude over the frames at it
        // rising by kLeastRise of the whole.
        constexpr double kOverBefore = 2.0, kOverAfter = 1.2;
        constexpr int kAroundFromFrames = 8, kAroundToFrames = 30;
        constexpr double kLeastRise = 0.15;
        // A stroke in a quick run lands on the ring of the last one, which departs as far and came
        // 40-150 ms before: the guards above take it for a wavering voice. It still stands out
        // in the level: the frames before it had died under kRunDecayed of the loudest earlier in
        // the note (a second bump of one attack comes while its level still stands), and it rose
        // kRunRise times over them, with kRunLeastRise of the whole newly risen, departing
        // kRunOverOwn times the note's own and no further than kRunMostDeparture (a breathy or
        // bowed voice departs further).
        constexpr double kRunDecayed = 0.8;
        constexpr double kRunRise = 1.8;
        constexpr double kRunLeastRise = 0.3;
        constexpr double kRunOverOwn = 1.5;
        constexpr double kRunMostDeparture = 1.0;
        // The frames before the stroke its rise is measured over, and how far back the loudest
        // earlier frame is looked for.
        constexpr int kRunBeforeFrames = 5, kRunEarlierFrames = 30;
        // Strokes this near the note's start are its own attack (seconds).
        constexpr double kEdgeSec = 0.06;
        // Neither part of a cut note is shorter than this (nor than the shortest note asked for).
        constexpr double kLeastPartSec = 0.06;
        // Frames this far under the note's loudest (dB) are its tail, where the departure reads noise.
        constexpr double kQuietDb = 30.0;
        // The new note's pitch: windows of 2^kPitchOrder samples (about 12 Hz a bin) either side of
        // the cut, the partials that rose sieved over the semitones within kReach of the note's;
        // the old pitch stays unless another has over kOtherShare more harmonic support there.
        constexpr int kPitchOrder = 12;
        constexpr int kReach = 7;
        constexpr double kOtherShare = 1.2;

        using windowedframes::hannWindow;

        // |re + i im|, worked in double so that it rounds as the library's modulus does, without
        // its care for overflow that float spectra of audio never reach.
        inline float modulus (float re, float im) noexcept
        {
            return (float)std::sqrt ((double)re * (double)re + (double)im * (double)im);
        }

        // The window starting at sample from, zero outside the samples, transformed in place: the
        // first size / 2 + 1 bins as interleaved complex values.
        void transform (FrameFft& fft, const std::vector<float>& window, const float* samples, int64_t count,
                        int64_t from, std::vector<float>& buffer)
        {
            windowedframes::fillWindowed (window, samples, count, from, buffer);
            fft.performRealOnlyForwardTransform (buffer.data());
        }

        std::vector<float> magnitudesOf (const std::vector<float>& buffer, size_t bins)
        {
            std::vector<float> m (bins);
            for (size_t k = 0; k < bins; ++k)
                m[k] = std::hypot (buffer[2 * k], buffer[2 * k + 1]);
            return m;
        }

        // Whether the departure peak at frame i is a stroke landing on the last one's ring.
        bool strokeOverADecayingRing (const std::vector<double>& departure, const std::vector<double>& level,
                                      const std::vector<double>& rise, int i, double own)
        {
            const int frames = (int)departure.size();
            if (departure[(size_t)i] > kRunMostDeparture || departure[(size_t)i] < kRunOverOwn * own)
                return false;
            double up = 0.0, peak = 0.0;
            for (int j = std::max (2, i - 3); j <= i + 1 && j < frames; ++j)
                up = std::max (up, rise[(size_t)j]);
            for (int j = i - 1; j <= i + 3 && j < frames; ++j)
                peak = std::max (peak, level[(size_t)j]);
            if (up < kRunLeastRise || i - kRunBeforeFrames - 1 < 2)
                return false;
            double low = peak, earlier = 0.0;
            for (int j = i - kRunBeforeFrames - 1; j < i - 1; ++j)
                low = std::min (low, level[(size_t)j]);
            for (int j = std::max (2, i - kRunEarlierFrames - 1); j < i - kRunBeforeFrames - 1; ++j)
                earlier = std::max (earlier, level[(size_t)j]);
            return low > 0.0 && peak >= kRunRise * low && low <= kRunDecayed * earlier;
        }
    } // namespace

    void splitNotesAtRestrikes (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                double sampleRate, double tempoBpm, double startBeat, double minNoteSec)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const int size = 1 << kOrder, pitchSize = 1 << kPitchOrder;
        HalfSizeSpectrum frameSpectrum (kOrder);
        FrameFft pitchFft (kPitchOrder);
        const auto window = hannWindow (size), pitchWindow = hannWindow (pitchSize);
        const double binHz = sampleRate / size;
        const int lo = std::max (1, (int)std::ceil (kLowHz / binHz)), hi = std::min (size / 2, (int)(kHighHz / binHz));
        if (hi <= lo)
            return;
        const int64_t hop = frameHopOf (kHopSec, sampleRate).samples;
        const double leastPart = std::max (minNoteSec, kLeastPartSec);
        std::vector<float> pitchBuffer ((size_t)pitchSize * 2);
        std::vector<std::complex<float>> previous ((size_t)(hi - lo + 1)), older ((size_t)(hi - lo + 1));
        std::vector<float> previousMagnitude ((size_t)(hi - lo + 1)), olderMagnitude ((size_t)(hi - lo + 1));
        std::vector<double> departure, level, sorted, rise;
        std::vector<ExtractedNote> out;
        out.reserve (notes.size());
        // Where in out the parts of the notes cut lie.
        std::vector<size_t> cutParts;
        for (const auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double t1 = clock.endOf (note);
            if (t1 - t0 < 2.0 * leastPart || t1 - t0 < kEdgeSec + leastPart)
            {
                out.push_back (note);
                continue;
            }
            // Frame i is centred at t0 + (i - 2) * hop; the first two only seed the prediction.
            const auto first = (int64_t)std::llround (t0 * sampleRate) - 2 * hop;
            const auto last = (int64_t)std::llround (t1 * sampleRate);
            departure.clear();
            level.clear();
            rise.clear();
            for (int64_t centre = first, i = 0; centre <= last; centre += hop, ++i)
            {
                frameSpectrum.transform (window, samples, count, centre - size / 2);
                double miss = 0.0, sum = 0.0, up = 0.0;
                for (int k = lo; k <= hi; ++k)
                {
                    const auto b = (size_t)(k - lo);
                    const std::complex<float> x = frameSpectrum.bin (k);
                    const float magnitude = modulus (x.real(), x.imag());
                    if (i >= 2)
                    {
                        // The last frame's magnitude at its phase run on by the last step:
                        // p1 (p1 / |p1|) (conj p2 / |p2|), without the angles. Spelled out: the
                        // library's complex product guards against infinities at several times
                        // the cost, and every value here is finite.
                        const float scale = previousMagnitude[b] * olderMagnitude[b];
                        float pr = 0.0f, pi = 0.0f;
                        if (scale > 0.0f)
                        {
                            const float ar = previous[b].real(), ai = previous[b].imag();
                            const float sr = ar * ar - ai * ai, si = 2.0f * ar * ai;
                            const float orr = older[b].real(), oi = older[b].imag();
                            pr = (sr * orr + si * oi) / scale;
                            pi = (si * orr - sr * oi) / scale;
                        }
                        miss += modulus (x.real() - pr, x.imag() - pi);
                    }
                    sum += magnitude;
                    if (i >= 1)
                        up += std::max (0.0f, magnitude - previousMagnitude[b]);
                    older[b] = previous[b];
                    olderMagnitude[b] = previousMagnitude[b];
                    previous[b] = x;
                    previousMagnitude[b] = magnitude;
                }
                departure.push_back (i >= 2 && sum > 0.0 ? miss / sum : 0.0);
                level.push_back (sum);
                rise.push_back (sum > 0.0 ? up / sum : 0.0);
            }
            const int frames = (int)departure.size();
            if (frames < 4)
            {
                out.push_back (note);
                continue;
            }
            sorted.assign (departure.begin() + 2, departure.end());
            std::nth_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t)(sorted.size() / 2), sorted.end());
            const double wholeNote = sorted[sorted.size() / 2];
            const double loudest = *std::max_element (level.begin() + 2, level.end());
            const double quiet = loudest * std::pow (10.0, -kQuietDb / 20.0);
            auto timeOf = [&] (int i) { return t0 + (double)(i - 2) * (double)hop / sampleRate; };

            std::vector<double> cuts;
            for (int i = 2; i < frames; ++i)
            {
                const double t = timeOf (i);
                if (t < t0 + kEdgeSec || t > t1 - leastPart || departure[(size_t)i] < kLeastDeparture ||
                    departure[(size_t)i] > kMostDeparture || level[(size_t)i] < quiet)
                    continue;
                // What the note departs by of its own: the median over the whole note, or over
                // the part before this frame where that is lower (two notes ringing together
                // after a stroke beat, and may fill most of the note).
                double own = wholeNote;
                if (i - 2 >= kLeastOwnFrames)
                {
                    sorted.assign (departure.begin() + 2, departure.begin() + i);
                    std::nth_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t)(sorted.size() / 2), sorted.end());
                    own = std::min (own, sorted[sorted.size() / 2]);
                }
                bool peak = true;
                for (int j = std::max (2, i - kPeakFrames); j <= std::min (frames - 1, i + kPeakFrames) && peak; ++j)
                    peak = j == i || departure[(size_t)j] < departure[(size_t)i] || (departure[(size_t)j] == departure[(size_t)i] && j > i);
                if (!peak)
                    continue;
                if (!strokeOverADecayingRing (departure, level, rise, i, own))
                {
                    if (departure[(size_t)i] < kOverOwn * own)
                        continue;
                    // A stroke stands alone: the note's own attack, a vibrato's or a tremolo's swings
                    // depart about as far in the frames around it.
                    double before = 0.0, after = 0.0, up = 0.0;
                    for (int j = std::max (2, i - kAroundToFrames); j <= i - kAroundFromFrames; ++j)
                        before = std::max (before, departure[(size_t)j]);
                    for (int j = i + kAroundFromFrames; j <= std::min (frames - 1, i + kAroundToFrames); ++j)
                        after = std::max (after, departure[(size_t)j]);
                    for (int j = std::max (2, i - 3); j <= i + 1 && j < frames; ++j)
                        up = std::max (up, rise[(size_t)j]);
                    if (departure[(size_t)i] < kOverBefore * before || departure[(size_t)i] < kOverAfter * after
                        || up < kLeastRise)
                        continue;
                }
                // The stroke begins where the departure first rose halfway to this peak.
                int start = i;
                const double half = 0.5 * (departure[(size_t)i] + own);
                while (start > 2 && departure[(size_t)start - 1] >= half)
                    --start;
                const double cut = timeOf (start);
                if (cut - (cuts.empty() ? t0 : cuts.back()) >= leastPart && t1 - cut >= leastPart)
                    cuts.push_back (cut);
            }
            if (cuts.empty())
            {
                out.push_back (note);
                continue;
            }
            ExtractedNote rest = note;
            for (const double cut : cuts)
            {
                auto [before, after] = splitExtractedNote (rest, clock.beatAt (cut));
                cutParts.push_back (out.size());
                out.push_back (std::move (before));
                // The partials that rose at the stroke name the new note.
                const auto at = (int64_t)std::llround (cut * sampleRate);
                transform (pitchFft, pitchWindow, samples, count, at - pitchSize, pitchBuffer);
                const auto old = magnitudesOf (pitchBuffer, (size_t)pitchSize / 2 + 1);
                transform (pitchFft, pitchWindow, samples, count, at, pitchBuffer);
                auto risen = magnitudesOf (pitchBuffer, (size_t)pitchSize / 2 + 1);
                for (size_t k = 0; k < risen.size(); ++k)
                    risen[k] = std::max (0.0f, risen[k] - old[k]);
                const double pitch = after.midiNote + after.centsOffset / 100.0;
                const double pitchBinHz = sampleRate / pitchSize;
                const double same = harmonicSalience (risen, pitchBinHz, hzOfMidi (pitch));
                double best = same;
                int step = 0;
                for (int s = -kReach; s <= kReach; ++s)
                    if (const double v = harmonicSalience (risen, pitchBinHz, hzOfMidi (pitch + s)); s != 0 && v > best)
                    {
                        best = v;
                        step = s;
                    }
                if (step != 0 && best > kOtherShare * same && after.midiNote + step >= 0 && after.midiNote + step <= 127)
                    after = shiftedByKeys (std::move (after), step);
                rest = std::move (after);
            }
            cutParts.push_back (out.size());
            out.push_back (std::move (rest));
        }
        // The risen partials name a key near the old note's; the whole-note rules then settle
        // every part as they did the segmenter's notes (a bar's fundamental, a bell's strike note,
        // a tone over a lone partial an octave under it), the first part too: its spectrum no
        // longer holds the strokes after it.
        chooseNotePitchesBySalienceAt (out, cutParts, samples, count, sampleRate, tempoBpm, startBeat);
        notes = std::move (out);
    }
} // namespace quillotone::extract
