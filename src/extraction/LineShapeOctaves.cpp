#include "extraction/LineShapeOctaves.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
#include "extraction/NotePitchSalience.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // A note's sound: the mean magnitude of at most kWindows windows of 2^kOrder samples (about
        // 85 ms at 48 kHz) spread over it, a partial the strongest bin within kTolerance of its
        // frequency, weighed against the strongest partial.
        constexpr int kOrder = 12;
        constexpr int kWindows = 8;
        constexpr double kTolerance = 0.025;
        // The line's notes near a key: those read within kNearSemitones of it. The note is weighed
        // only where at least kLeastUnder of the others lie near its octave under and at most
        // kMostNearShare as many near itself: a line that keeps to the note's own register is its
        // own proof of the read.
        constexpr double kNearSemitones = 3.0;
        constexpr size_t kLeastUnder = 3;
        constexpr double kMostNearShare = 0.5;
        // The octave under must sound as a series: its own partial at kLeastUnderShare of the
        // strongest and its third harmonic at kLeastThirdShare. Lower weighs notes over a ring's
        // faint hum.
        constexpr double kLeastUnderShare = 0.05;
        constexpr double kLeastThirdShare = 0.02;
        // Shapes: a key's harmonics 1, 2, 3, 4, 6 and 8 over the strongest of them, compared by the
        // mean distance of their logs, each raised by kShapeFloor (a partial gone and one at 3 %
        // count as near alike). The note moves where its shape an octave down lies within
        // kMostDistance of the median shape of the line's notes near that octave, and at least
        // kLeastGain closer than its shape at the read. A looser bound moves leaps over a line whose
        // timbre merely resembles the note's; a tighter one leaves the reeds whose shape changes a
        // little from note to note.
        constexpr double kShapeFloor = 0.03;
        constexpr double kMostDistance = 0.4;
        constexpr double kLeastGain = 0.3;
        constexpr std::array<double, 6> kShapeHarmonics {1.0, 2.0, 3.0, 4.0, 6.0, 8.0};

        using Shape = std::array<double, 6>;

        double distance (const Shape& a, const Shape& b)
        {
            double sum = 0.0;
            for (size_t k = 0; k < a.size(); ++k)
                sum += std::abs (std::log ((a[k] + kShapeFloor) / (b[k] + kShapeFloor)));
            return sum / (double)a.size();
        }
    } // namespace

    void lowerNotesShapedLikeTheLineAnOctaveUnder (std::vector<ExtractedNote>& notes, const float* samples,
                                                   int64_t count, double sampleRate, double tempoBpm,
                                                   double startBeat)
    {
        if (notes.size() < kLeastUnder + 1 || samples == nullptr || count < 1 || !(sampleRate > 0.0)
            || !(tempoBpm > 0.0))
            return;
        const double secondsPerBeat = 60.0 / tempoBpm;
        auto frames = hannFrames (kOrder, sampleRate);
        const int bins = frames.size / 2;
        std::vector<float> mean ((size_t)bins + 1);
        float strongest = 0.0f;
        // Reads a note's sound into mean; false where no partial sounds.
        auto readNote = [&] (const ExtractedNote& note)
        {
            const auto a = (int64_t)std::llround ((note.startBeat - startBeat) * secondsPerBeat * sampleRate);
            const auto b = a + (int64_t)std::llround (note.lengthBeats * secondsPerBeat * sampleRate);
            if (a < 0 || a >= count || b <= a)
                return false;
            sumMagnitudesOverSpan (frames, samples, count, a, b, kWindows, mean);
            strongest = strongestPartial (frames.binHz, bins, [&] (int k) { return mean[(size_t)k]; });
            return strongest > 0.0f;
        };
        auto level = [&] (double hz)
        {
            if (hz >= frames.binHz * bins)
                return 0.0;
            return (double)strongestBinNear (hz, kTolerance, frames.binHz, bins,
                                             [&] (int k) { return mean[(size_t)k]; })
                   / (double)strongest;
        };
        auto shapeOf = [&] (double hz)
        {
            Shape s {};
            double top = 0.0;
            for (size_t k = 0; k < s.size(); ++k)
                top = std::max (top, s[k] = level (kShapeHarmonics[k] * hz));
            for (auto& v : s)
                v = top > 0.0 ? v / top : 0.0;
            return s;
        };
        // Each note's shape at its read, taken only where a candidate asks for it.
        std::vector<double> read (notes.size());
        for (size_t n = 0; n < notes.size(); ++n)
            read[n] = pitchOf (notes[n]);
        std::vector<Shape> shapes (notes.size());
        std::vector<char> shaped (notes.size(), 0), silent (notes.size(), 0);
        std::vector<size_t> under;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            const double pitch = read[n];
            under.clear();
            size_t near = 0;
            for (size_t m = 0; m < notes.size(); ++m)
            {
                if (m == n)
                    continue;
                if (std::abs (read[m] - (pitch - 12.0)) <= kNearSemitones)
                    under.push_back (m);
                if (std::abs (read[m] - pitch) <= kNearSemitones)
                    ++near;
            }
            if (under.size() < kLeastUnder || (double)near > kMostNearShare * (double)under.size())
                continue;
            if (!readNote (notes[n]))
                continue;
            const double hz = hzOfMidi (pitch);
            if (level (0.5 * hz) < kLeastUnderShare || level (1.5 * hz) < kLeastThirdShare)
                continue;
            const Shape down = shapeOf (0.5 * hz), here = shapeOf (hz);
            // The line's shape near the octave under: the median of each harmonic over its notes.
            std::vector<Shape> line;
            for (const size_t m : under)
            {
                if (!shaped[m])
                {
                    shaped[m] = 1;
                    silent[m] = readNote (notes[m]) ? 0 : 1;
                    if (!silent[m])
                        shapes[m] = shapeOf (hzOfMidi (read[m]));
                }
                if (!silent[m])
                    line.push_back (shapes[m]);
            }
            if (line.size() < kLeastUnder)
                continue;
            Shape median {};
            std::vector<double> values (line.size());
            for (size_t k = 0; k < median.size(); ++k)
            {
                for (size_t i = 0; i < line.size(); ++i)
                    values[i] = line[i][k];
                median[k] = medianOf (values);
            }
            const double downDistance = distance (down, median);
            if (downDistance < kMostDistance && downDistance < distance (here, median) - kLeastGain)
                moveNoteToPitch (notes[n], pitch - 12.0, pitch);
        }
    }
} // namespace quillotone::extract
