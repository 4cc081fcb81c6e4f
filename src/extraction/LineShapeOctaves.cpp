#include "extraction/LineShapeOctaves.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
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
        // strongest and its third harmonic at kLeastThirdShare (for a twelfth under, its second
        // harmonic). Lower weighs notes over a ring's faint hum.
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
        // A voice with no partial of its own (a struck membrane sounds its key's second and third
        // harmonics and hardly any first) is read at its second one now and then, or at its third,
        // the strongest. Where the key lacks its own partial and so do the line's notes near it,
        // the key is weighed all the same, a twelfth under the read as well as an octave, and even
        // where many notes lie near the read: a line spread over more than an octave. Among those
        // the read's shape is weighed against its neighbours' and must lie kCrowdedLeastGain
        // further from theirs than the key's lies from the line's: neighbours at one read scatter
        // more than a register does (the one right read this moved on the train melodies sat at
        // 0.35, the wrong reads at 0.57 and more).
        constexpr double kCrowdedLeastGain = 0.5;
        // Such reads come several in a row, and the ones near each other crowd one another: the
        // notes left are weighed again, for at most kRounds rounds in all, against the line as the
        // moves have made it. The voice that keeps its own partial is weighed once, as read.
        constexpr int kRounds = 3;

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
        const NoteClock clock (tempoBpm, startBeat);
        auto frames = hannFrames (kOrder, sampleRate);
        const int bins = frames.size / 2;
        std::vector<float> mean ((size_t)bins + 1);
        float strongest = 0.0f;
        // Reads a note's sound into mean; false where no partial sounds.
        auto readNote = [&] (const ExtractedNote& note)
        {
            const auto a = (int64_t)std::llround (clock.startOf (note) * sampleRate);
            const auto b = a + (int64_t)std::llround (clock.lengthOf (note) * sampleRate);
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
        // The median shape of the given notes at their reads; false where too few of them sound.
        auto medianShape = [&] (const std::vector<size_t>& of, Shape& median)
        {
            std::vector<Shape> line;
            for (const size_t m : of)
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
                return false;
            std::vector<double> values (line.size());
            for (size_t k = 0; k < median.size(); ++k)
            {
                for (size_t i = 0; i < line.size(); ++i)
                    values[i] = line[i][k];
                median[k] = medianOf (values);
            }
            return true;
        };
        std::vector<size_t> under, near;
        // 1 for a note moved this round, 2 for one moved in a round before (its read lowered since).
        std::vector<char> moved (notes.size(), 0);
        std::vector<double> lowered (notes.size(), 0.0);
        for (int round = 0; round < kRounds; ++round)
        {
            bool movedAny = false;
            for (size_t n = 0; n < notes.size(); ++n)
            {
                if (moved[n])
                    continue;
                const double pitch = read[n];
                for (const double interval : {12.0, 19.0})
                {
                    under.clear();
                    near.clear();
                    for (size_t m = 0; m < notes.size(); ++m)
                    {
                        if (m == n)
                            continue;
                        if (std::abs (read[m] - (pitch - interval)) <= kNearSemitones)
                            under.push_back (m);
                        if (std::abs (read[m] - pitch) <= kNearSemitones)
                            near.push_back (m);
                    }
                    if (under.size() < kLeastUnder)
                        continue;
                    const bool crowded = (double)near.size() > kMostNearShare * (double)under.size();
                    if (!readNote (notes[n]))
                        break;
                    const double hz = hzOfMidi (pitch), keyHz = hzOfMidi (pitch - interval);
                    // The key's next partial over the read: its third harmonic for an octave, its
                    // second (under the read) for a twelfth.
                    const double nextHz = interval == 12.0 ? 3.0 * keyHz : 2.0 * keyHz;
                    if (level (nextHz) < kLeastThirdShare)
                        continue;
                    const bool keySounds = level (keyHz) >= kLeastUnderShare;
                    // A key that sounds its own partial is weighed as before: an octave under, once,
                    // among few notes near the read.
                    if (keySounds && (interval != 12.0 || crowded || round > 0))
                        continue;
                    const Shape down = shapeOf (keyHz), here = shapeOf (hz);
                    Shape median {};
                    if (!medianShape (under, median))
                        continue;
                    // The key may lack its own partial only where the line's notes there lack it too.
                    if (!keySounds && median[0] >= kLeastUnderShare)
                        continue;
                    const double downDistance = distance (down, median);
                    double hereDistance = distance (here, median), gain = kLeastGain;
                    if (crowded)
                    {
                        Shape nearMedian {};
                        if (!medianShape (near, nearMedian))
                            continue;
                        hereDistance = distance (here, nearMedian);
                        gain = kCrowdedLeastGain;
                    }
                    if (downDistance < kMostDistance && downDistance < hereDistance - gain)
                    {
                        moveNoteToPitch (notes[n], pitch - interval, pitch);
                        moved[n] = 1;
                        lowered[n] = interval;
                        movedAny = true;
                        break;
                    }
                }
            }
            if (!movedAny)
                break;
            // The next round weighs the notes left against the line as the moves have made it.
            for (size_t n = 0; n < notes.size(); ++n)
                if (moved[n] == 1)
                {
                    read[n] -= lowered[n];
                    shaped[n] = 0;
                    moved[n] = 2;
                }
        }
    }
} // namespace quillotone::extract
