#include "extraction/VoiceOctaveShapes.h"

#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/NoteSpanSpectrum.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // The spectrum is taken from kSkipSec in (past the opening's transient and the last key's
        // release) over at most kLongestSec, zero-padded to bins at most kBinHz apart; spans under
        // kFewestSamples hold too few periods to part one harmonic from the next.
        constexpr double kSkipSec = 0.03;
        constexpr double kLongestSec = 0.47;
        constexpr double kBinHz = 48000.0 / 16384.0;
        constexpr int kFewestSamples = 256;
        // A partial's level is the strongest bin within kTolerance of its frequency, in dB under
        // the strongest bin from kLowestHz to kHighestHz, and no lower than kFloorDb: under that a
        // partial is simply absent, and how far under tells nothing.
        constexpr double kTolerance = 0.015;
        constexpr double kLowestHz = 40.0;
        constexpr double kHighestHz = 5000.0;
        constexpr double kFloorDb = -60.0;
        // The shape is the first kHarmonics harmonics' levels: enough to tell odd from even
        // harmonics and partials between them, few enough to stay under the band's top.
        constexpr int kHarmonics = 6;
        // The levels read at the read key's half-harmonics, up to the fourth harmonic an octave up.
        constexpr int kHalfHarmonics = 4 * kHarmonics;
        // The voice's shape at a key is the median, harmonic by harmonic, of the take's other
        // notes within kRegisterSemitones of it, at least kFewestShapes of them: a sampled voice
        // changes its shape from one sample to the next, and a few notes read wrong must not set it.
        constexpr double kRegisterSemitones = 5.0;
        constexpr size_t kFewestShapes = 3;
        // The note moves where its shape taken an octave off lies within kAlikeDb (mean over the
        // harmonics) of the voice's there, and at least kNearerDb nearer than its shape at the read
        // lies to the voice's at the read. Either lower let right reads of a voice whose samples
        // change shape move; higher, too few octave reads moved to be worth the spectra.
        constexpr double kAlikeDb = 5.0;
        constexpr double kNearerDb = 12.0;

        // A held note whose later part sounds the voice's shape an octave off is a key an octave
        // over (or under) played legato, swallowed by the read of the key before it. Its
        // stretches are read over kStretchSec windows kStretchHopSec apart, from kStretchLeadSec
        // in (past the note's own opening) on notes of at least kShortestSplitSec: long enough to
        // part a low key's harmonics, short enough that the turn falls near the later key's start.
        constexpr double kStretchSec = 0.1;
        constexpr double kStretchHopSec = 0.02;
        constexpr double kStretchLeadSec = 0.1;
        constexpr double kShortestSplitSec = 0.25;
        // The note splits at the first stretch from which on its shape lies nearer the voice's
        // an octave off than at the read, where, over that stretch and every later one, the
        // shape an octave off lies within kTailAlikeDb of the voice's there and kTailNearerDb
        // nearer than the read's, over at least kFewestTailStretches of them, and over the
        // stretches before, the read lies kHeadNearerDb nearer than the octave: a sound whose
        // shape wanders (a pad's chorus, a swell) comes and goes across the note and fails the
        // tail's mean; lower thresholds split such right reads.
        constexpr double kTailAlikeDb = 6.0;
        constexpr double kTailNearerDb = 8.0;
        constexpr size_t kFewestTailStretches = 3;
        constexpr double kHeadNearerDb = 4.0;

        using HalfHarmonicLevels = std::array<double, kHalfHarmonics>;
        using Shape = std::array<double, kHarmonics>;

        // The note's shape taken at the key octaves (-1, 0 or 1) from its read: harmonic h of that
        // key is half-harmonic 2h of the read, h of the octave under, 4h of the octave over.
        Shape shapeAt (const HalfHarmonicLevels& levels, int octaves)
        {
            Shape shape {};
            for (int h = 1; h <= kHarmonics; ++h)
            {
                const int halves = octaves < 0 ? h : (octaves == 0 ? 2 * h : 4 * h);
                shape[(size_t)(h - 1)] = levels[(size_t)(halves - 1)];
            }
            return shape;
        }

        double distanceDb (const Shape& a, const Shape& b)
        {
            double sum = 0.0;
            for (size_t h = 0; h < a.size(); ++h)
                sum += std::abs (a[h] - b[h]);
            return sum / (double)a.size();
        }
    } // namespace

    void moveNotesToTheOctaveTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        NoteSpanSpectrum spectrum (kLongestSec, sampleRate, kBinHz);
        std::vector<std::optional<HalfHarmonicLevels>> levels (notes.size());
        std::vector<Shape> readShapes (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const double t0 = clock.startOf (notes[n]);
            const double t1 = t0 + clock.lengthOf (notes[n]);
            const auto a = (int64_t)std::llround ((t0 + kSkipSec) * sampleRate);
            const auto b = std::min (count, (int64_t)std::llround (std::min (t1, t0 + kSkipSec + kLongestSec)
                                                                   * sampleRate));
            if (a < 0 || b - a < kFewestSamples)
                continue;
            if (!spectrum.take (samples, a, (int)(b - a), kLowestHz, kHighestHz))
                continue;
            const double readHz = hzOfMidi (pitchOf (notes[n]));
            HalfHarmonicLevels l {};
            for (int k = 1; k <= kHalfHarmonics; ++k)
                l[(size_t)(k - 1)] = std::max (kFloorDb, spectrum.levelDb (readHz * 0.5 * k, kTolerance));
            levels[n] = l;
            readShapes[n] = shapeAt (l, 0);
        }

        // The notes with a shape, by their reads, so that a register's notes are found without
        // going through the whole take for each one.
        std::vector<std::pair<double, size_t>> byRead;
        for (size_t n = 0; n < notes.size(); ++n)
            if (levels[n])
                byRead.push_back ({pitchOf (notes[n]), n});
        std::sort (byRead.begin(), byRead.end());

        // The voice's shape about a key, from every note but one; none where too few notes lie there.
        const auto voiceShapeNear = [&] (double key, size_t except) -> std::optional<Shape>
        {
            std::array<std::vector<double>, kHarmonics> byHarmonic;
            auto it = std::lower_bound (byRead.begin(), byRead.end(), std::pair {key - kRegisterSemitones, size_t {0}});
            for (; it != byRead.end() && it->first <= key + kRegisterSemitones; ++it)
                if (it->second != except)
                    for (size_t h = 0; h < (size_t)kHarmonics; ++h)
                        byHarmonic[h].push_back (readShapes[it->second][h]);
            if (byHarmonic[0].size() < kFewestShapes)
                return std::nullopt;
            Shape shape {};
            for (size_t h = 0; h < (size_t)kHarmonics; ++h)
                shape[h] = medianOf (byHarmonic[h]);
            return shape;
        };

        std::vector<std::pair<size_t, int>> moves;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            if (!levels[n])
                continue;
            const double read = pitchOf (notes[n]);
            const auto atRead = voiceShapeNear (read, n);
            if (!atRead)
                continue;
            const double readDistance = distanceDb (readShapes[n], *atRead);
            int best = 0;
            double bestDistance = kAlikeDb;
            for (const int octaves : {-1, 1})
            {
                const auto there = voiceShapeNear (read + 12.0 * octaves, n);
                if (!there)
                    continue;
                const double d = distanceDb (shapeAt (*levels[n], octaves), *there);
                if (d <= bestDistance && d <= readDistance - kNearerDb)
                {
                    best = octaves;
                    bestDistance = d;
                }
            }
            if (best != 0)
                moves.push_back ({n, best});
        }
        // Decided on the reads as they stood, so one move does not change another's voice shapes.
        for (const auto& [n, octaves] : moves)
        {
            if (moveNoteToPitch (notes[n], pitchOf (notes[n]) + 12.0 * octaves, pitchOf (notes[n])))
                readShapes[n] = shapeAt (*levels[n], octaves);
        }
        if (!moves.empty())
        {
            byRead.clear();
            for (size_t n = 0; n < notes.size(); ++n)
                if (levels[n])
                    byRead.push_back ({pitchOf (notes[n]), n});
            std::sort (byRead.begin(), byRead.end());
        }

        // Legato keys an octave off swallowed by the note before them: each held note's stretches
        // against the voice's shapes at its read and an octave off, learnt from the other notes.
        NoteSpanSpectrum stretchSpectrum (kStretchSec, sampleRate, kBinHz);
        const auto stretchSamples = (int)std::llround (kStretchSec * sampleRate);
        struct Stretch
        {
            double at, readDistance, octaveDistance;
        };
        std::vector<Stretch> stretches;
        std::vector<std::pair<size_t, std::pair<double, int>>> splits; // note, (split second, octaves)
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const double t0 = clock.startOf (notes[n]);
            const double t1 = clock.endOf (notes[n]);
            if (t1 - t0 < kShortestSplitSec || stretchSamples < kFewestSamples)
                continue;
            const double read = pitchOf (notes[n]);
            const auto atRead = voiceShapeNear (read, n);
            if (!atRead)
                continue;
            const double readHz = hzOfMidi (read);
            std::vector<HalfHarmonicLevels> stretchLevels;
            std::vector<double> stretchStarts;
            for (int k = 0;; ++k)
            {
                const double at = t0 + kStretchLeadSec + k * kStretchHopSec;
                if (at + kStretchSec > t1 + 1e-9)
                    break;
                const auto a = (int64_t)std::llround (at * sampleRate);
                if (a < 0 || a + stretchSamples > count
                    || !stretchSpectrum.take (samples, a, stretchSamples, kLowestHz, kHighestHz))
                    continue;
                HalfHarmonicLevels l {};
                for (int h = 1; h <= kHalfHarmonics; ++h)
                    l[(size_t)(h - 1)] = std::max (kFloorDb, stretchSpectrum.levelDb (readHz * 0.5 * h, kTolerance));
                stretchLevels.push_back (l);
                stretchStarts.push_back (at);
            }
            for (const int octaves : {-1, 1})
            {
                const auto there = voiceShapeNear (read + 12.0 * octaves, n);
                if (!there)
                    continue;
                stretches.clear();
                for (size_t k = 0; k < stretchLevels.size(); ++k)
                    stretches.push_back ({stretchStarts[k], distanceDb (shapeAt (stretchLevels[k], 0), *atRead),
                                          distanceDb (shapeAt (stretchLevels[k], octaves), *there)});
                std::optional<double> splitAt;
                for (size_t c = 1; c + kFewestTailStretches <= stretches.size() && !splitAt; ++c)
                {
                    const bool turns = stretches[c].octaveDistance < stretches[c].readDistance
                                       && stretches[c - 1].octaveDistance >= stretches[c - 1].readDistance;
                    if (!turns)
                        continue;
                    double headRead = 0.0, headOctave = 0.0, tailRead = 0.0, tailOctave = 0.0;
                    for (size_t k = 0; k < c; ++k)
                    {
                        headRead += stretches[k].readDistance / (double)c;
                        headOctave += stretches[k].octaveDistance / (double)c;
                    }
                    const auto tail = (double)(stretches.size() - c);
                    for (size_t k = c; k < stretches.size(); ++k)
                    {
                        tailRead += stretches[k].readDistance / tail;
                        tailOctave += stretches[k].octaveDistance / tail;
                    }
                    if (tailOctave <= kTailAlikeDb && tailRead - tailOctave >= kTailNearerDb
                        && headOctave - headRead >= kHeadNearerDb)
                        splitAt = stretches[c].at;
                }
                if (splitAt)
                {
                    splits.push_back ({n, {*splitAt, octaves}});
                    break;
                }
            }
        }
        if (splits.empty())
            return;
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size() + splits.size());
        size_t next = 0;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            if (next >= splits.size() || splits[next].first != n)
            {
                kept.push_back (std::move (notes[n]));
                continue;
            }
            const auto [at, octaves] = splits[next++].second;
            const double endBeat = notes[n].startBeat + notes[n].lengthBeats;
            const double splitBeat = clock.beatAt (at);
            auto later = retimeExtractedNote (notes[n], splitBeat, endBeat);
            if (!moveNoteToPitch (later, pitchOf (later) + 12.0 * octaves, pitchOf (later)))
            {
                kept.push_back (std::move (notes[n]));
                continue;
            }
            kept.push_back (retimeExtractedNote (notes[n], notes[n].startBeat, splitBeat));
            kept.push_back (std::move (later));
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract
