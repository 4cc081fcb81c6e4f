#include "extraction/OpeningPieces.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Only pieces this short: an opening that settles within a run note's time. Longer pieces
        // hold a key of their own often enough that their read is worth keeping.
        constexpr double kLongestPieceSec = 0.15;
        // The piece follows a rest this long at least (or nothing): an opening, not a run's note
        // that a legato line hands on to the next.
        constexpr double kRestBeforeSec = 0.04;
        // It touches the note after it: at most this much between its end and that note's start.
        constexpr double kTouchSec = 0.03;
        // The note after it lasts this many times the piece at least: the tone it settles on.
        constexpr double kSettledTimes = 1.5;
        // Notes read this close are one key already.
        constexpr double kLeastApartSemitones = 0.5;
        // The piece's middle sounds the next note's key at least this many times as strongly as
        // the key it was read at. Higher (1.2-1.5) kept more real short notes apart that a swell
        // reads over, and mended fewer openings; lower (0.8) joined real grace notes whose next
        // key already rang under them.
        constexpr double kNextKeyAtLeast = 1.0;
        // A piece shorter than the quickest run's notes needs the next key only this strongly: too
        // short for a grace note, its window takes in the scoop or breath the tone opens with.
        // Lower (0.7) joined real short notes again.
        constexpr double kShortestPieceSec = 0.065;
        constexpr double kShortNextKeyAtLeast = 0.8;
        // A piece this much quieter (dB, mean power) than the next note's first kOpeningSec is a
        // stray sound before the note's own onset (a breath, a bow's touch, a string's buzz), not
        // its opening: joined, the note would start too early.
        constexpr double kQuieterDb = 9.0;
        constexpr double kOpeningSec = 0.15;
        // One window of 2^kOrder samples (about 43 ms at 48 kHz) about the piece's middle: short
        // enough to stay inside a piece of 50 ms, long enough that a semitone's harmonics part
        // from the fourth or so up. The harmonic sum: kHarmonics harmonics below kHighestHz,
        // weighted 1/h.
        constexpr int kOrder = 11;
        constexpr int kHarmonics = 8;
        constexpr double kHighestHz = 6000.0;

    } // namespace

    double meanPowerDb (const float* samples, int64_t count, double sampleRate, double fromSec, double toSec)
    {
        const auto a = std::clamp ((int64_t)std::llround (fromSec * sampleRate), (int64_t)0, count);
        const auto b = std::clamp ((int64_t)std::llround (toSec * sampleRate), a, count);
        if (b <= a)
            return -200.0;
        double sum = 0.0;
        for (int64_t i = a; i < b; ++i)
            sum += (double)samples[i] * samples[i];
        return 10.0 * std::log10 (sum / (double)(b - a) + 1e-20);
    }

    void joinOpeningPiecesToTheNoteTheyRunInto (std::vector<ExtractedNote>& notes, const float* samples,
                                                int64_t count, double sampleRate, double tempoBpm,
                                                double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        std::vector<float> mag ((size_t)size / 2 + 1);
        startNotesAtTheirOpeningPieces (
            notes,
            [&] (size_t k, const std::vector<ExtractedNote>& kept)
            {
                const auto& piece = notes[k];
                const auto& next = notes[k + 1];
                const double t0 = clock.startOf (piece), t1 = clock.endOf (piece);
                const double n0 = clock.startOf (next), n1 = clock.endOf (next);
                const bool afterARest = kept.empty() || t0 - clock.endOf (kept.back()) > kRestBeforeSec;
                if (!(afterARest && t1 - t0 <= kLongestPieceSec && n0 - t1 <= kTouchSec
                      && n1 - n0 >= kSettledTimes * (t1 - t0)
                      && std::abs (pitchOf (piece) - pitchOf (next)) >= kLeastApartSemitones))
                    return false;
                const auto centre = (int64_t)std::llround (0.5 * (t0 + t1) * sampleRate);
                spectrum.magnitudesOf (window, samples, count, centre - size / 2, mag);
                const double own = interpolatedHarmonicSum (mag, binHz, hzOfMidi (pitchOf (piece)), kHarmonics, kHighestHz);
                const double nextKey = interpolatedHarmonicSum (mag, binHz, hzOfMidi (pitchOf (next)), kHarmonics, kHighestHz);
                const double quieter = meanPowerDb (samples, count, sampleRate, n0, std::min (n1, n0 + kOpeningSec))
                                       - meanPowerDb (samples, count, sampleRate, t0, t1);
                const double atLeast = t1 - t0 < kShortestPieceSec ? kShortNextKeyAtLeast : kNextKeyAtLeast;
                return nextKey >= atLeast * own && own > 0.0 && quieter < kQuieterDb;
            });
    }
} // namespace quillotone::extract
