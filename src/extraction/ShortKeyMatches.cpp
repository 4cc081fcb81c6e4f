#include "extraction/ShortKeyMatches.h"

#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/NoteSpanSpectrum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

namespace quillotone::extract
{
    namespace
    {
        // Only a note under kShortLongestSec is judged: longer spans part neighbouring keys, and
        // the shape passes judge those.
        constexpr double kShortLongestSec = 0.12;
        // Each span starts kShortSkipSec in, past the opening's transient and the last key's
        // release, and its length is cut down to a multiple of kShortSpanStepSec, so that the
        // notes it is matched against are transformed once for every short note of about that
        // length. Spans under kShortFewestSamples hold too few periods to tell anything.
        constexpr double kShortSkipSec = 0.03;
        constexpr double kShortSpanStepSec = 0.005;
        constexpr int kShortFewestSamples = 256;
        // Zero-padded to bins at most kShortBinHz apart; the band kShortLowestHz..kShortHighestHz
        // in dB under its strongest bin, no lower than kShortFloorDb (under that a bin is noise),
        // read at kShortStepsPerSemitone points a semitone so a spectrum moves by whole points.
        constexpr double kShortBinHz = 48000.0 / 16384.0;
        constexpr double kShortLowestHz = 40.0;
        constexpr double kShortHighestHz = 5000.0;
        constexpr double kShortFloorDb = -50.0;
        constexpr int kShortStepsPerSemitone = 10;
        // The keys a short note may sound, in semitones off its read: a semitone to a major third,
        // and the octaves.
        constexpr std::array<int, 10> kShortKeys{-12, -4, -3, -2, -1, 1, 2, 3, 4, 12};
        // The notes it is matched against: read within kShortFarthestSemitones of the key in
        // question (a sample's spectrum moved much further no longer stands for its neighbours'),
        // at least as long as it less kShortLengthSlackSec, not touching it within kShortTouchSec
        // (its own sound going on, read in pieces), the kShortMatchedNotes nearest it in time.
        constexpr int kShortFarthestSemitones = 16;
        constexpr double kShortLengthSlackSec = 0.01;
        constexpr double kShortTouchSec = 0.03;
        constexpr size_t kShortMatchedNotes = 16;
        // A key's match is the mean of the kShortBestMatches best correlations with the notes
        // moved to it: one note read wrong, or one whose sample happens to fit, does not set it.
        constexpr size_t kShortBestMatches = 3;
        // The note moves where the best other key's match reaches kShortMatchFloor and stands at
        // least kShortMatchMargin over the read's. Lower moved right reads of voices whose samples
        // a few semitones apart look alike over a short span; higher left misreads.
        constexpr double kShortMatchFloor = 0.7;
        constexpr double kShortMatchMargin = 0.25;
        // Or where it reaches kShortAgreedFloor and stands kShortAgreedMargin over the read's, and
        // at least kShortAgreedShare of the notes matched at both fit the key better than the
        // read: a low voice's partials, a semitone apart over a short span, overlap so far that a
        // misread matches its read well too, yet nearly every note of the take still fits the key
        // better. Weighing each note at both keys leaves out how well that note's sample suits the
        // short note at all, which sets the means apart. A lower share moved right reads whose
        // best few matches happened to fit the key better; a higher left misreads.
        constexpr double kShortAgreedFloor = 0.8;
        constexpr double kShortAgreedMargin = 0.1;
        constexpr double kShortAgreedShare = 0.9;
        // A note before it sounding to within kShortRingingGapSec of its start may still ring in
        // its span, which then matches that key's notes: the note does not move to that key.
        // Wider kept some misreads a held note before had the key of, where it rested a little.
        constexpr double kShortRingingGapSec = 0.02;
        // The spectra kept for reuse at one span length are let go past kShortKeptSpectra, so a
        // long take of short notes holds no more than that: more only spares a few transforms.
        constexpr size_t kShortKeptSpectra = 256;

        // Spans' spectra on the log-frequency grid.
        class ShortSpanSpectra
        {
        public:
            ShortSpanSpectra (const float* s, int64_t n, double rate)
                : samples (s), count (n), spectrum (0.0, rate, kShortBinHz), sampleRate (rate)
            {
                const double semitones = 12.0 * std::log2 (kShortHighestHz / kShortLowestHz);
                gridSize = (int)(semitones * kShortStepsPerSemitone);
            }

            int gridSize = 0;

            // The span of `span` samples from kShortSkipSec past startSec; none where it falls off
            // the take or its band holds no power.
            std::optional<std::vector<float>> take (double startSec, int span)
            {
                const auto from = (int64_t)std::llround ((startSec + kShortSkipSec) * sampleRate);
                const int size = spectrum.size();
                if (from < 0 || from + span > count || span > size)
                    return std::nullopt;
                // Its own band's top, taken below, sets the levels.
                spectrum.take (samples, from, span, kShortLowestHz, kShortHighestHz);
                const double binHz = spectrum.binHz();
                float top = 0.0f;
                for (int k = (int)std::ceil (kShortLowestHz / binHz);
                     k <= std::min (size / 2, (int)(kShortHighestHz / binHz)); ++k)
                    top = std::max (top, spectrum.magnitudeAt (k));
                if (top <= 0.0f)
                    return std::nullopt;
                std::vector<float> grid ((size_t)gridSize);
                for (int g = 0; g < gridSize; ++g)
                {
                    const double at = kShortLowestHz * std::exp2 ((double)g / (12.0 * kShortStepsPerSemitone)) / binHz;
                    const int k = std::min ((int)at, size / 2 - 1);
                    const double frac = at - k;
                    grid[(size_t)g] = (float)(levelDb (spectrum.magnitudeAt (k), top) * (1.0 - frac) +
                                              levelDb (spectrum.magnitudeAt (k + 1), top) * frac);
                }
                return grid;
            }

        private:
            static double levelDb (float magnitude, float top)
            {
                return std::max (kShortFloorDb, 20.0 * std::log10 (magnitude / top + 1e-12));
            }

            const float* samples;
            int64_t count;
            NoteSpanSpectrum spectrum;
            double sampleRate;
        };

        // The correlation of a with b moved up by `semitones`, over the band both cover.
        double movedCorrelation (const std::vector<float>& a, const std::vector<float>& b, int semitones)
        {
            const int shift = semitones * kShortStepsPerSemitone;
            const int n = (int)a.size() - std::abs (shift);
            if (n < 2)
                return 0.0;
            const float* x = a.data() + std::max (0, shift);
            const float* y = b.data() + std::max (0, -shift);
            double mx = 0.0, my = 0.0;
            for (int i = 0; i < n; ++i)
            {
                mx += x[i];
                my += y[i];
            }
            mx /= n;
            my /= n;
            double sxy = 0.0, sxx = 0.0, syy = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const double dx = x[i] - mx, dy = y[i] - my;
                sxy += dx * dy;
                sxx += dx * dx;
                syy += dy * dy;
            }
            return sxx > 0.0 && syy > 0.0 ? sxy / std::sqrt (sxx * syy) : 0.0;
        }

        int spanOf (double lengthSec, double sampleRate)
        {
            const double span = std::floor ((lengthSec - kShortSkipSec) / kShortSpanStepSec) * kShortSpanStepSec;
            return (int)std::llround (span * sampleRate);
        }
    } // namespace

    void moveShortNotesToTheKeyTheTakesNotesMatch (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        std::vector<double> starts, ends;
        std::vector<long> keys;
        for (const auto& note : notes)
        {
            starts.push_back (clock.startOf (note));
            ends.push_back (clock.startOf (note) + clock.lengthOf (note));
            keys.push_back (std::lround (pitchOf (note)));
        }
        // The short notes by span length, so that the other notes' spectra at one length are
        // taken once and let go before the next.
        std::vector<std::pair<int, size_t>> judged;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const double length = ends[n] - starts[n];
            const int span = spanOf (length, sampleRate);
            if (length < kShortLongestSec && span >= kShortFewestSamples)
                judged.push_back ({span, n});
        }
        std::sort (judged.begin(), judged.end());

        ShortSpanSpectra spectra (samples, count, sampleRate);
        std::unordered_map<size_t, std::optional<std::vector<float>>> atSpan;
        int cachedSpan = -1;
        std::vector<std::pair<size_t, int>> moves;
        for (const auto& [span, n] : judged)
        {
            if (span != cachedSpan || atSpan.size() > kShortKeptSpectra)
            {
                atSpan.clear();
                cachedSpan = span;
            }
            auto spectrumOf = [&, span = span] (size_t m) -> const std::optional<std::vector<float>>&
            {
                auto it = atSpan.find (m);
                if (it == atSpan.end())
                    it = atSpan.emplace (m, spectra.take (starts[m], span)).first;
                return it->second;
            };
            const auto& own = spectrumOf (n);
            if (!own)
                continue;
            const double length = ends[n] - starts[n];
            std::vector<size_t> others;
            for (size_t m = 0; m < notes.size(); ++m)
                if (m != n && std::abs (keys[m] - keys[n]) <= kShortFarthestSemitones &&
                    ends[m] - starts[m] >= length - kShortLengthSlackSec &&
                    std::abs (starts[m] - ends[n]) >= kShortTouchSec &&
                    std::abs (ends[m] - starts[n]) >= kShortTouchSec)
                    others.push_back (m);
            std::sort (others.begin(), others.end(),
                       [&] (size_t a, size_t b)
                       { return std::abs (starts[a] - starts[n]) < std::abs (starts[b] - starts[n]); });
            // Each key's correlations with the other notes moved to it: the read first.
            std::array<std::vector<double>, kShortKeys.size() + 1> matches;
            // The same correlations note by note, none where a key lies too far from the note's.
            std::vector<std::array<std::optional<double>, kShortKeys.size() + 1>> byNote;
            size_t taken = 0;
            for (const size_t m : others)
            {
                if (taken == kShortMatchedNotes)
                    break;
                const auto& theirs = spectrumOf (m);
                if (!theirs)
                    continue;
                ++taken;
                auto& row = byNote.emplace_back();
                for (size_t k = 0; k <= kShortKeys.size(); ++k)
                {
                    const long key = keys[n] + (k == 0 ? 0 : kShortKeys[k - 1]);
                    if (std::abs (key - keys[m]) <= kShortFarthestSemitones)
                    {
                        row[k] = movedCorrelation (*own, *theirs, (int)(key - keys[m]));
                        matches[k].push_back (*row[k]);
                    }
                }
            }
            auto matchOf = [&] (size_t k) -> std::optional<double>
            {
                auto& c = matches[k];
                if (c.empty())
                    return std::nullopt;
                const size_t best = std::min (kShortBestMatches, c.size());
                std::partial_sort (c.begin(), c.begin() + (long)best, c.end(), std::greater<double>());
                double sum = 0.0;
                for (size_t i = 0; i < best; ++i)
                    sum += c[i];
                return sum / (double)best;
            };
            const auto atRead = matchOf (0);
            if (!atRead)
                continue;
            auto stillRinging = [&] (long key)
            {
                for (size_t m = 0; m < notes.size(); ++m)
                    if (m != n && keys[m] == key && starts[m] < starts[n] && ends[m] > starts[n] - kShortRingingGapSec)
                        return true;
                return false;
            };
            size_t best = 0;
            double bestMatch = -1.0;
            for (size_t k = 1; k <= kShortKeys.size(); ++k)
                if (const auto match = matchOf (k);
                    match && *match > bestMatch && !stillRinging (keys[n] + kShortKeys[k - 1]))
                {
                    bestMatch = *match;
                    best = k;
                }
            if (best == 0)
                continue;
            // The share of the notes matched at both the key and the read that fit the key better.
            auto agreedShare = [&]
            {
                size_t both = 0, better = 0;
                for (const auto& row : byNote)
                    if (row[0] && row[best])
                    {
                        ++both;
                        better += *row[best] > *row[0] ? 1 : 0;
                    }
                return both == 0 ? 0.0 : (double)better / (double)both;
            };
            const double margin = bestMatch - *atRead;
            if ((bestMatch > kShortMatchFloor && margin > kShortMatchMargin) ||
                (bestMatch > kShortAgreedFloor && margin > kShortAgreedMargin && agreedShare() >= kShortAgreedShare))
                moves.push_back ({n, kShortKeys[best - 1]});
        }
        // Decided on the reads as they stood, so one move does not change what another is matched
        // against.
        for (const auto& [n, step] : moves)
            moveNoteToPitch (notes[n], pitchOf (notes[n]) + step, pitchOf (notes[n]));
    }
} // namespace quillotone::extract
