#include "extraction/VoiceIntervalShapes.h"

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
        // The spectrum is taken from kSpanSkipSec in (past the opening's transient and the last
        // key's release) over at most kSpanLongestSec, zero-padded to bins at most kSpanBinHz
        // apart; spans under kSpanFewestSamples hold too few periods to part one partial from the
        // next.
        constexpr double kSpanSkipSec = 0.03;
        constexpr double kSpanLongestSec = 0.47;
        constexpr double kSpanBinHz = 48000.0 / 16384.0;
        constexpr int kSpanFewestSamples = 256;
        // A partial's level is the strongest bin within kPartialTolerance of its frequency, in dB
        // under the strongest bin from kBandLowestHz to kBandHighestHz, and no lower than
        // kLevelFloorDb: under that a partial is simply absent, and how far under tells nothing.
        constexpr double kPartialTolerance = 0.015;
        constexpr double kBandLowestHz = 40.0;
        constexpr double kBandHighestHz = 5000.0;
        constexpr double kLevelFloorDb = -60.0;
        // The shape is the first kShapeHarmonics harmonics' levels: enough to tell odd from even
        // harmonics and partials between them, few enough to stay under the band's top.
        constexpr int kShapeHarmonics = 6;
        // The keys a read may stand off its key by, in semitones from the key to the read: a fifth
        // or a fourth over or under, a twelfth over or under. Octaves are the octave pass's.
        constexpr std::array<int, 6> kReadOffsets {-19, -7, -5, 5, 7, 19};
        // The voice's shape at a key is the median, harmonic by harmonic, of the take's other
        // notes within kVoiceRegisterSemitones of it, at least kVoiceFewestShapes of them: a sampled
        // voice changes its shape from one sample to the next, and a few notes read wrong must not
        // set it.
        constexpr double kVoiceRegisterSemitones = 5.0;
        constexpr size_t kVoiceFewestShapes = 3;
        // Only a read whose first partial stands at least kMissingFirstDb under the voice's there
        // is in doubt: a fourth or a fifth off, the read's first partial is not the key's, and a
        // voice that sounds its first partial at the read keeps its reads. Lower let right reads
        // of voices whose samples change shape move; higher left true misreads of voices whose
        // first partial is already soft.
        constexpr double kMissingFirstDb = 20.0;
        // The note moves where its shape taken at the key lies within kKeyAlikeDb (mean over the
        // harmonics) of the voice's there, and at least kKeyNearerDb nearer than its shape at the
        // read lies to the voice's at the read. Higher let a shape that fits several keys loosely
        // move right reads; lower, too few misreads moved to be worth the spectra.
        constexpr double kKeyAlikeDb = 8.0;
        constexpr double kKeyNearerDb = 8.0;

        using KeyShape = std::array<double, kShapeHarmonics>;
        // The note's shape at its read, then at the key each of kReadOffsets stands for.
        using ShapesAtKeys = std::array<KeyShape, kReadOffsets.size() + 1>;

        double shapeDistanceDb (const KeyShape& a, const KeyShape& b)
        {
            double sum = 0.0;
            for (size_t h = 0; h < a.size(); ++h)
                sum += std::abs (a[h] - b[h]);
            return sum / (double)a.size();
        }
    } // namespace

    void moveNotesToTheKeyTheirVoicesShapeSounds (std::vector<ExtractedNote>& notes, const float* samples,
                                                  int64_t count, double sampleRate, double tempoBpm,
                                                  double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        NoteSpanSpectrum spectrum (kSpanLongestSec, sampleRate, kSpanBinHz);
        std::vector<std::optional<ShapesAtKeys>> shapes (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const double t0 = clock.startOf (notes[n]);
            const double t1 = t0 + clock.lengthOf (notes[n]);
            const auto a = (int64_t)std::llround ((t0 + kSpanSkipSec) * sampleRate);
            const auto b = std::min (count, (int64_t)std::llround (std::min (t1, t0 + kSpanSkipSec + kSpanLongestSec)
                                                                   * sampleRate));
            if (a < 0 || b - a < kSpanFewestSamples)
                continue;
            if (!spectrum.take (samples, a, (int)(b - a), kBandLowestHz, kBandHighestHz))
                continue;
            const double read = pitchOf (notes[n]);
            ShapesAtKeys s {};
            for (size_t k = 0; k < s.size(); ++k)
            {
                const double keyHz = hzOfMidi (k == 0 ? read : read - kReadOffsets[k - 1]);
                for (int h = 1; h <= kShapeHarmonics; ++h)
                    s[k][(size_t)(h - 1)] = std::max (kLevelFloorDb, spectrum.levelDb (keyHz * h, kPartialTolerance));
            }
            shapes[n] = s;
        }

        // The notes with a shape, by their reads, so that a register's notes are found without
        // going through the whole take for each one.
        std::vector<std::pair<double, size_t>> byRead;
        for (size_t n = 0; n < notes.size(); ++n)
            if (shapes[n])
                byRead.push_back ({pitchOf (notes[n]), n});
        std::sort (byRead.begin(), byRead.end());

        // The voice's shape about a key, from every note but one; none where too few notes lie there.
        const auto voiceShapeNear = [&] (double key, size_t except) -> std::optional<KeyShape>
        {
            std::array<std::vector<double>, kShapeHarmonics> byHarmonic;
            auto it = std::lower_bound (byRead.begin(), byRead.end(),
                                        std::pair {key - kVoiceRegisterSemitones, size_t {0}});
            for (; it != byRead.end() && it->first <= key + kVoiceRegisterSemitones; ++it)
                if (it->second != except)
                    for (size_t h = 0; h < (size_t)kShapeHarmonics; ++h)
                        byHarmonic[h].push_back ((*shapes[it->second])[0][h]);
            if (byHarmonic[0].size() < kVoiceFewestShapes)
                return std::nullopt;
            KeyShape shape {};
            for (size_t h = 0; h < (size_t)kShapeHarmonics; ++h)
                shape[h] = medianOf (byHarmonic[h]);
            return shape;
        };

        std::vector<std::pair<size_t, int>> moves;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            if (!shapes[n])
                continue;
            const double read = pitchOf (notes[n]);
            const auto atRead = voiceShapeNear (read, n);
            if (!atRead || (*atRead)[0] - (*shapes[n])[0][0] < kMissingFirstDb)
                continue;
            const double readDistance = shapeDistanceDb ((*shapes[n])[0], *atRead);
            int best = 0;
            double bestDistance = kKeyAlikeDb;
            for (size_t k = 0; k < kReadOffsets.size(); ++k)
            {
                const auto there = voiceShapeNear (read - kReadOffsets[k], n);
                if (!there)
                    continue;
                const double d = shapeDistanceDb ((*shapes[n])[k + 1], *there);
                if (d <= bestDistance && d <= readDistance - kKeyNearerDb)
                {
                    best = kReadOffsets[k];
                    bestDistance = d;
                }
            }
            if (best != 0)
                moves.push_back ({n, best});
        }
        // Decided on the reads as they stood, so one move does not change another's voice shapes.
        for (const auto& [n, offset] : moves)
            moveNoteToPitch (notes[n], pitchOf (notes[n]) - offset, pitchOf (notes[n]));
    }
} // namespace quillotone::extract
