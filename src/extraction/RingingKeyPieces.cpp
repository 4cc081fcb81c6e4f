#include "extraction/RingingKeyPieces.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Only a piece shorter than this: a played note of a run lasts longer, and the pieces a
        // ring leaves are a few frames. Longer drops more of a run's real short notes.
        constexpr double kLongestPieceSec = 0.06;
        // ... keyed as one of the kRingingNotesBack - 1 notes before the note just before it (a
        // slow voice's release outlasts a few notes of a run; further back it has died away) ...
        constexpr size_t kRingingNotesBack = 3;
        // ... starting at most this long after the note before ends: the ring it is read from is
        // still sounding there.
        constexpr double kMostGapSec = 0.04;
        // What a key sounded before the piece: its mean over the frames centred from
        // kBeforeFromSec to kBeforeToSec about the start, clear of the piece's own attack.
        constexpr double kBeforeFromSec = -0.09;
        constexpr double kBeforeToSec = -0.05;
        // The piece's body: the frames centred from its start over its length, kLeastBodyFrames
        // at least.
        constexpr int kLeastBodyFrames = 2;
        // The read key did not climb: under kReadMostClimb. Higher drops soft restrikes of the
        // key two notes back, whose attack shows little over its ring.
        constexpr double kReadMostClimb = 1.7;
        // Another key came in: it climbed kNewLeastClimb at least, stands at kNewLeastBodyShare of
        // the read key's body at least, and sounded no more than kNewMostBeforeShare of its own
        // body before. Looser finds a neighbour's swell or a shared partial's beat under real
        // repeats.
        constexpr double kNewLeastClimb = 1.4;
        constexpr double kNewLeastBodyShare = 0.3;
        constexpr double kNewMostBeforeShare = 0.7;
        // ... and so did its fundamental, alike, standing at kNewLeastFundamentalShare of the read
        // key's fundamental at least: a key under a sounding one reads that one's partials as its
        // even harmonics, and a chorused voice's beating lifts them for a frame or two.
        constexpr double kNewLeastFundamentalShare = 0.1;
        // The keys looked at: within kKeyReach semitones of the read, its octaves left out (they
        // share its partials), none under kLowestKeyHz (too few bins a semitone), and neither the key
        // of the note just before nor a semitone beside it: that key still sounds, its partials
        // fall in those spans, and a chorused voice's beating lifts them for a frame or two.
        constexpr int kKeyReach = 11;
        constexpr double kLowestKeyHz = 80.0;

        constexpr int kKeys = 2 * kKeyReach + 1;
        constexpr int kMostSpans = 16;
    } // namespace

    void dropShortPiecesReadAtAnEarlierKeyStillRinging (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat)
    {
        if (notes.size() < 3 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto isCandidate = [&] (size_t n)
        {
            const int key = soundingKeyOf (notes[n]);
            bool earlierKey = false;
            for (size_t back = 2; back <= std::min (n, kRingingNotesBack); ++back)
                earlierKey = earlierKey || key == soundingKeyOf (notes[n - back]);
            return clock.lengthOf (notes[n]) < kLongestPieceSec && earlierKey && key != soundingKeyOf (notes[n - 1])
                   && clock.startOf (notes[n]) - clock.endOf (notes[n - 1]) < kMostGapSec
                   && hzOfMidi (pitchOf (notes[n])) >= kLowestKeyHz;
        };
        std::vector<size_t> candidates;
        for (size_t n = 2; n < notes.size(); ++n)
            if (isCandidate (n))
                candidates.push_back (n);
        if (candidates.empty())
            return;

        auto frames = hannFrames (kKeyClimbOrder, sampleRate);
        const auto hop = frameHopOf (kKeyClimbHopSec, sampleRate);
        const auto framesIn = [&] (double sec) { return (int)std::lround (sec / hop.seconds); };
        const PieceStartClimb climb (hop.seconds);
        const int beforeFrom = framesIn (kBeforeFromSec), beforeTo = framesIn (kBeforeToSec);
        const int first = std::min (beforeFrom, climb.from - climb.lag);

        struct KeySpans
        {
            std::array<int, kMostSpans> lo {}, hi {};
            int spans = 0;
        };
        std::array<KeySpans, kKeys> keySpans;
        // course[k][f]: key k's sum in frame f (f from `first`), for one piece at a time;
        // fundamental[k][f] its first harmonic's alone.
        std::vector<std::vector<float>> course ((size_t)kKeys), fundamental ((size_t)kKeys);

        std::vector<char> drop (notes.size(), 0);
        for (const size_t n : candidates)
        {
            const auto& note = notes[n];
            const double t0 = clock.startOf (note), read = pitchOf (note);
            const int bodyFrames = std::max (kLeastBodyFrames, (int)std::floor (clock.lengthOf (note) / hop.seconds));
            const int last = std::max (climb.to, bodyFrames - 1);
            const int span = last - first + 1;
            for (int k = 0; k < kKeys; ++k)
            {
                const int step = k - kKeyReach;
                const double hz = hzOfMidi (read + step);
                keySpans[(size_t)k].spans =
                    hz < kLowestKeyHz ? 0
                                      : harmonicBinSpans (hz, frames.binHz, frames.size, kKeyClimbShape,
                                                          keySpans[(size_t)k].lo.data(), keySpans[(size_t)k].hi.data());
                course[(size_t)k].assign ((size_t)span, 0.0f);
                fundamental[(size_t)k].assign ((size_t)span, 0.0f);
            }
            const auto at = (int64_t)std::llround (t0 * sampleRate);
            for (int f = first; f <= last; ++f)
            {
                frames.spectrum.transform (frames.window, samples, count,
                                           at + (int64_t)f * hop.samples - frames.size / 2);
                for (int k = 0; k < kKeys; ++k)
                    if (const auto& s = keySpans[(size_t)k]; s.spans > 0)
                    {
                        const auto magnitudeOf = [&] (int b) { return frames.spectrum.magnitude (b); };
                        const auto slot = (size_t)(f - first);
                        course[(size_t)k][slot] = spanSum (s.lo.data(), s.hi.data(), s.spans, magnitudeOf);
                        fundamental[(size_t)k][slot] = spanSum (s.lo.data(), s.hi.data(), 1, magnitudeOf);
                    }
            }
            constexpr double tiny = 1e-9;
            auto climbOf = [&] (const std::vector<float>& c) { return climb.of (c, first); };
            auto meanOf = [&] (const std::vector<float>& c, int from, int to)
            {
                double sum = 0.0;
                for (int f = from; f <= to; ++f)
                    sum += (double)c[(size_t)(f - first)] + tiny;
                return sum / (double)(to - from + 1);
            };
            // Whether the course c climbed clearly, stands at least share of the read's over the
            // body and sounded little before.
            auto cameIn = [&] (const std::vector<float>& c, double readBody, double share)
            {
                const double body = meanOf (c, 0, bodyFrames - 1);
                return climbOf (c) >= kNewLeastClimb && body >= share * readBody
                       && meanOf (c, beforeFrom, beforeTo) <= kNewMostBeforeShare * body;
            };
            const int own = kKeyReach;
            if (keySpans[(size_t)own].spans == 0 || !(climbOf (course[(size_t)own]) < kReadMostClimb))
                continue;
            const double ownBody = meanOf (course[(size_t)own], 0, bodyFrames - 1);
            const double ownFundamental = meanOf (fundamental[(size_t)own], 0, bodyFrames - 1);
            const int stepBefore = soundingKeyOf (notes[n - 1]) - soundingKeyOf (note);
            for (int k = 0; k < kKeys; ++k)
                if (k != own && keySpans[(size_t)k].spans > 0 && std::abs (k - own - stepBefore) > 1
                    && cameIn (course[(size_t)k], ownBody, kNewLeastBodyShare)
                    && cameIn (fundamental[(size_t)k], ownFundamental, kNewLeastFundamentalShare))
                {
                    drop[n] = 1;
                    break;
                }
        }
        size_t kept = 0;
        for (size_t n = 0; n < notes.size(); ++n)
            if (!drop[n])
                notes[kept++] = std::move (notes[n]);
        notes.resize (kept);
    }
} // namespace quillotone::extract
