#include "extraction/OctaveLeapStarts.h"

#include "extraction/FrameFft.h"
#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"
#include "extraction/WindowedFrames.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // A leap within this (semitones) of an octave up is one; a note further than kNearSec
        // after the old note's end follows a rest the old key no longer sounds through.
        constexpr double kLeapSlack = 0.5;
        constexpr double kNearSec = 0.4;
        // The measurement: frames of about this length (a power of two of samples), a hop of
        // kHopSec, from kBackSec before the placed start (never within kAfterOldStartSec of the
        // old note's start, whose own attack climbs there) to kAheadSec after it.
        constexpr double kFrameSec = 0.0427;
        constexpr double kHopSec = 0.004;
        constexpr double kBackSec = 0.4;
        constexpr double kAfterOldStartSec = 0.03;
        constexpr double kAheadSec = 0.15;
        // The old key's harmonics read, up to this number: its even ones are the new key's
        // partials, its odd ones the old key's alone.
        constexpr int kTopHarmonic = 16;
        // The start is late only where the even harmonics there already stand within kNearTopDb
        // of their loudest over the next kTopSec: a start placed low in its swell is at its foot.
        constexpr double kNearTopDb = 3.0;
        constexpr double kTopSec = 0.048;
        // Walking back from the placed start, the climb goes on while no three-frame mean stands
        // more than kWiggleDb over the lowest yet (a looser wiggle walks through the old note's
        // own swings); the climb must reach kLeastClimbDb over that lowest, or the old key's
        // even harmonics merely swing. Chosen on the train, softtrain and tune melodies: a
        // smaller climb, or a looser kNearTopDb, also moves starts that were right.
        constexpr double kWiggleDb = 1.5;
        constexpr double kLeastClimbDb = 6.0;
        // Over that climb the even harmonics must gain this much (dB) on the odd ones: the old
        // key's own attack, or a swell of its whole sound, lifts both alike.
        constexpr double kLeastGainOnTheOddDb = 4.0;
        // The note began at the last frame within kFloorNearDb of the lowest, plus kFrameLeadSec
        // (a frame centred there already takes in the climb's first milliseconds).
        constexpr double kFloorNearDb = 1.0;
        constexpr double kFrameLeadSec = 0.01;
        // A start moved by less than this stays (the start passes' own spread).
        constexpr double kLeastMoveSec = 0.04;
        // Needs at least this many frames of look back.
        constexpr size_t kLeastBackFrames = 8;
        // Added to each frame's energy: a rendered rest's digital silence reads as a deep floor.
        constexpr double kSilentEnergy = 1e-12;
    } // namespace

    void startOctaveLeapsWhereTheOldKeysEvenHarmonicsRose (std::vector<ExtractedNote>& notes, const float* samples,
                                                           int64_t count, double sampleRate, double tempoBpm,
                                                           double startBeat)
    {
        if (!canReadTake (samples, count, sampleRate, tempoBpm) || notes.size() < 2)
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const int order = std::clamp ((int)std::lround (std::log2 (kFrameSec * sampleRate)), 6, 16);
        const int size = 1 << order;
        const double binHz = sampleRate / size;
        FrameFft fft (order);
        const auto window = windowedframes::hannWindow (size);
        std::vector<float> buffer ((size_t)size * 2);
        std::vector<int> evenBins, oddBins;
        std::vector<double> even, odd, evenSmooth, oddSmooth;

        for (size_t k = 1; k < notes.size(); ++k)
        {
            auto& note = notes[k];
            const auto& old = notes[k - 1];
            if (std::abs (pitchOf (note) - pitchOf (old) - 12.0) > kLeapSlack)
                continue;
            const double oldStart = clock.startOf (old), oldEnd = clock.endOf (old);
            const double t0 = clock.startOf (note), t1 = clock.endOf (note);
            if (t0 - oldEnd > kNearSec)
                continue;
            const double fOld = noteHz (old);
            evenBins.clear();
            oddBins.clear();
            for (int h = 1; h <= kTopHarmonic; ++h)
            {
                if (h * fOld >= 0.45 * sampleRate)
                    break;
                (h % 2 == 0 ? evenBins : oddBins).push_back ((int)std::lround (h * fOld / binHz));
            }
            if (evenBins.empty())
                continue;
            const double lo = std::max (t0 - kBackSec, oldStart + kAfterOldStartSec);
            const double hi = std::min (t0 + kAheadSec, t1);
            if (!(hi > t0) || !(t0 > lo))
                continue;
            // Frames from lo, the first at or after t0 being the placed start's.
            const size_t placed = (size_t)std::ceil ((t0 - lo) / kHopSec - 1e-9);
            const size_t frames = (size_t)std::ceil ((hi - lo) / kHopSec - 1e-9);
            if (placed < kLeastBackFrames || placed + 2 >= frames)
                continue;
            even.assign (frames, 0.0);
            odd.assign (frames, 0.0);
            auto levelDb = [&] (const std::vector<int>& bins) {
                double e = 0.0;
                for (int b : bins)
                    for (int j = std::max (0, b - 1); j <= std::min (size / 2, b + 1); ++j)
                        e += (double)buffer[(size_t)(2 * j)] * buffer[(size_t)(2 * j)]
                             + (double)buffer[(size_t)(2 * j + 1)] * buffer[(size_t)(2 * j + 1)];
                return 10.0 * std::log10 (e + kSilentEnergy);
            };
            for (size_t i = 0; i < frames; ++i)
            {
                const int64_t from = (int64_t)((lo + (double)i * kHopSec) * sampleRate) - size / 2;
                windowedframes::fillWindowed (window, samples, count, from, buffer);
                fft.performRealOnlyForwardTransform (buffer.data());
                even[i] = levelDb (evenBins);
                odd[i] = levelDb (oddBins);
            }
            // Three frames' mean (in dB), so one frame's dip does not stand for the floor.
            auto smoothOf = [&] (const std::vector<double>& level, std::vector<double>& smooth) {
                smooth.assign (frames, 0.0);
                for (size_t i = 0; i < frames; ++i)
                {
                    const size_t a = i > 0 ? i - 1 : 0, b = std::min (frames - 1, i + 1);
                    double sum = 0.0;
                    for (size_t j = a; j <= b; ++j)
                        sum += level[j];
                    smooth[i] = sum / (double)(b - a + 1);
                }
            };
            smoothOf (even, evenSmooth);
            smoothOf (odd, oddSmooth);
            const auto& smooth = evenSmooth;
            const double atStart = smooth[placed];
            const size_t topEnd = std::min (frames, placed + (size_t)std::lround (kTopSec / kHopSec));
            const double top = *std::max_element (smooth.begin() + (std::ptrdiff_t)placed,
                                                  smooth.begin() + (std::ptrdiff_t)topEnd);
            if (atStart < top - kNearTopDb)
                continue;
            double lowest = atStart;
            size_t foot = placed;
            for (size_t i = placed; i > 0 && smooth[i - 1] <= lowest + kWiggleDb; --i)
                if (smooth[i - 1] < lowest)
                {
                    lowest = smooth[i - 1];
                    foot = i - 1;
                }
            if (atStart - lowest < kLeastClimbDb
                || (atStart - oddSmooth[placed]) - (lowest - oddSmooth[foot]) < kLeastGainOnTheOddDb)
                continue;
            while (foot < placed && smooth[foot + 1] <= lowest + kFloorNearDb)
                ++foot;
            const double onset = lo + (double)foot * kHopSec + kFrameLeadSec;
            if (t0 - onset < kLeastMoveSec)
                continue;
            const double beat = clock.beatAt (onset);
            note = retimeExtractedNote (note, beat, note.startBeat + note.lengthBeats);
            auto& before = notes[k - 1];
            if (clock.endOf (before) > onset)
                before = retimeExtractedNote (before, before.startBeat, beat);
        }
    }
} // namespace quillotone::extract
