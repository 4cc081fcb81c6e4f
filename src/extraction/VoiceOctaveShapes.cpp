#include "extraction/VoiceOctaveShapes.h"

#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/NoteSpanSpectrum.h"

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
            moveNoteToPitch (notes[n], pitchOf (notes[n]) + 12.0 * octaves, pitchOf (notes[n]));
    }
} // namespace quillotone::extract
