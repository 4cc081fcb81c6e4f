#include "extraction/NoteReleases.h"

#include "extraction/NoteFragments.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // The level is smoothed over this long: a low voice's period, or voices beating in a
        // choir, make single blocks jump by several dB.
        constexpr double kSmoothSec = 0.012;
        // The attack's peak is looked for this long after the note's start.
        constexpr double kPeakWithinSec = 0.1;
        // Notes shorter than this keep their end: too little body to read a course from.
        constexpr double kLeastBodySec = 0.08;
        // A note's course is read from this share of it after the attack's peak, and at least the
        // next constant's time: more reads a tremolo's swing better, less keeps a short note's
        // release out of it.
        constexpr double kBodyShare = 0.3;
        constexpr double kBodyLeastSec = 0.05;
        // The steepest decay (dB a second) the course follows: a struck note's early fall is
        // steeper, and following it on would reach a release's level before the release.
        constexpr double kSteepestCourseDbPerSec = 30.0;
        // The note ends where its level last stood within this of its course. Smaller ends a
        // held note sooner in its release; larger keeps a tremolo's last trough inside the note.
        constexpr double kReleaseDropDb = 3.0;
        // An end found less than this before the one the segmenter gave is left alone.
        constexpr double kLeastShorteningSec = 0.02;
        // A note whose course falls at least this fast (dB a second: a struck or plucked string)
        // and whose level has come at least the next constant below its peak fades under the level
        // at which a pitch is still heard well before it is damped: its end is followed on along
        // its course, to where the level leaves the course by the third constant. A held sound's
        // level stays up until its release and keeps the end it has. A slower decay here lengthens
        // held notes into their release ring; a faster one leaves struck notes ending early.
        constexpr double kFollowedDecayDbPerSec = -3.0;
        constexpr double kFadedBelowPeakDb = 6.0;
        constexpr double kFollowedDropDb = 2.0;
        // A note of its pitch that the followed decay runs into, no longer than this and without a
        // level onset of this strength around its start, is the faded note heard again where the
        // next note's attack lifts the analysis window's level: it joins the note it belongs to.
        constexpr double kRingPieceSec = 0.25;
        constexpr double kRingPieceOnset = 0.75;
        constexpr double kRingPieceOnsetNearSec = 0.02;
    } // namespace

    void endNotesAtTheirDecay (std::vector<ExtractedNote>& notes, const PitchEvidence& ev, double tempo,
                               double startBeat, double minNoteSec)
    {
        const int n = (int)ev.frames.size();
        if (n < 4 || notes.empty() || !(ev.sampleRate > 0.0) || ev.hop < 1 || !(tempo > 0.0))
            return;
        const double h = ev.hop / ev.sampleRate;
        const double secondsPerBeat = 60.0 / tempo;
        const double t00 = frameStartTime (ev, 0);
        auto blockAt = [&] (double t) { return std::clamp ((int)std::lround ((t - t00) / h), 0, n); };
        const int span = std::max (1, (int)std::lround (kSmoothSec / h));
        std::vector<double> level ((size_t)n);
        for (int j = 0; j < n; ++j)
        {
            // The mean power over span blocks from block j.
            const int e = std::min (n, j + span);
            double power = 0.0;
            for (int i = j; i < e; ++i)
                power += std::pow (10.0, ev.frames[(size_t)i].blockDb / 10.0);
            level[(size_t)j] = 10.0 * std::log10 (power / (e - j) + 1e-30);
        }

        auto startOf = [&] (size_t q) { return (notes[q].startBeat - startBeat) * secondsPerBeat; };
        auto endOf = [&] (size_t q) { return (notes[q].startBeat + notes[q].lengthBeats - startBeat) * secondsPerBeat; };
        // Whether note q is the ring of note k heard again (see kRingPieceSec).
        auto isRingPiece = [&] (size_t k, size_t q)
        {
            if (q >= notes.size() || endOf (q) - startOf (q) > kRingPieceSec
                || std::abs (notes[q].midiNote + notes[q].centsOffset / 100.0 - notes[k].midiNote - notes[k].centsOffset / 100.0) > 0.5)
                return false;
            const int b0 = blockAt (startOf (q)), near = std::max (1, (int)std::lround (kRingPieceOnsetNearSec / h));
            for (int b = std::max (0, b0 - near); b < std::min (n, b0 + near); ++b)
                if (ev.frames[(size_t)b].onsetStrength >= kRingPieceOnset)
                    return false;
            return true;
        };
        // Follows note k's course on from block from, through the ring pieces it runs into, to where
        // its level leaves the course; the end it then has, or end unchanged when the level never
        // leaves the course before the next note and no ring piece was met (nothing tells where it
        // was released: a harp's string rings on into the next note).
        auto followDecay = [&] (size_t k, int from, const auto& course, double end)
        {
            size_t absorbed = k;
            int j = from;
            for (;;)
            {
                const double limit = absorbed + 1 < notes.size() ? startOf (absorbed + 1) : (double)ev.sampleCount / ev.sampleRate;
                const int stop = blockAt (limit);
                while (j < stop && level[(size_t)j] >= course (j) - kFollowedDropDb)
                    ++j;
                if (j < stop)
                    break;
                if (!isRingPiece (k, absorbed + 1))
                {
                    // Where the level never leaves the course before the next note, only a ring
                    // piece it reached tells the note still sounded: it ends with that piece.
                    if (absorbed == k)
                        return end;
                    j = blockAt (endOf (absorbed));
                    break;
                }
                ++absorbed;
            }
            const double found = frameStartTime (ev, j);
            if (found <= end + kLeastShorteningSec)
                return end;
            for (size_t q = k + 1; q <= absorbed; ++q)
                joinExtractedNotes (notes[k], notes[q]);
            notes.erase (notes.begin() + (std::ptrdiff_t)k + 1, notes.begin() + (std::ptrdiff_t)absorbed + 1);
            return k + 1 < notes.size() ? std::min (found, startOf (k + 1)) : found;
        };

        for (size_t k = 0; k < notes.size(); ++k)
        {
            const double t0 = (notes[k].startBeat - startBeat) * secondsPerBeat;
            double t1 = (notes[k].startBeat + notes[k].lengthBeats - startBeat) * secondsPerBeat;
            if (k + 1 < notes.size())
            {
                const double next = (notes[k + 1].startBeat - startBeat) * secondsPerBeat;
                if (next < t1)
                    t1 = std::max (next, t0 + 1e-3);
            }
            double end = t1;
            const int from = blockAt (t0), to = blockAt (t1);
            if ((to - from) * h >= kLeastBodySec)
            {
                int peak = from;
                for (int j = from; j < std::min (to, from + (int)std::lround (kPeakWithinSec / h)); ++j)
                    if (level[(size_t)j] > level[(size_t)peak])
                        peak = j;
                // The course: a line fitted over the body's first part, never rising, never falling
                // faster than a struck note decays.
                const int bodyEnd = std::min (to, peak + std::max ((int)std::lround (kBodyLeastSec / h),
                                                                     (int)std::lround (kBodyShare * (to - peak))));
                if (bodyEnd - peak >= 4)
                {
                    double sx = 0, sy = 0, sxx = 0, sxy = 0;
                    const int m = bodyEnd - peak;
                    for (int j = peak; j < bodyEnd; ++j)
                    {
                        const double x = (j - peak) * h, y = level[(size_t)j];
                        sx += x;
                        sy += y;
                        sxx += x * x;
                        sxy += x * y;
                    }
                    const double den = m * sxx - sx * sx;
                    double slope = den > 1e-12 ? (m * sxy - sx * sy) / den : 0.0;
                    slope = std::clamp (slope, -kSteepestCourseDbPerSec, 0.0);
                    // The line passes through the body's median level at its middle (a tremolo's
                    // swing moves a mean more than a median).
                    std::vector<double> body;
                    for (int j = peak; j < bodyEnd; ++j)
                        body.push_back (level[(size_t)j] - slope * (j - peak) * h);
                    std::nth_element (body.begin(), body.begin() + (std::ptrdiff_t)(body.size() / 2), body.end());
                    const double held = body[body.size() / 2];
                    auto course = [&] (int j) { return held + slope * (j - peak) * h; };
                    int last = -1;
                    for (int j = to - 1; j >= peak && last < 0; --j)
                        if (level[(size_t)j] >= course (j) - kReleaseDropDb)
                            last = j;
                    if (last >= 0)
                    {
                        const double found = frameStartTime (ev, last) + h;
                        if (found < t1 - kLeastShorteningSec && found > t0 + minNoteSec)
                            end = found;
                    }
                    if (last == to - 1 && slope <= kFollowedDecayDbPerSec
                        && level[(size_t)peak] - level[(size_t)(to - 1)] >= kFadedBelowPeakDb)
                        end = followDecay (k, to, course, end);
                }
            }
            const double was = (notes[k].startBeat + notes[k].lengthBeats - startBeat) * secondsPerBeat;
            if (std::abs (end - was) > 1e-6)
                notes[k] = retimeExtractedNote (notes[k], notes[k].startBeat, end / secondsPerBeat + startBeat);
        }
    }
} // namespace quillotone::extract
