#include "extraction/KeyCourseEnds.h"

#include "extraction/Medians.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteReleases.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Notes within this of each other's pitch are the same key, played from the same sound.
        constexpr double kSameKeySemitones = 0.5;
        // The course is compared from kCourseFromSec after each start, past the attack that the last
        // note's release still sounds under, to kCourseEndsBeforeSec before the note's end.
        constexpr double kCourseFromSec = 0.08;
        constexpr double kCourseEndsBeforeSec = 0.01;
        // A long note's course is compared over its first kMostCourseSec only: enough to show a
        // loop's dips, and it keeps the cost of a song of long notes small.
        constexpr double kMostCourseSec = 1.0;
        // A note shorter than this gives too little course to match.
        constexpr double kLeastNoteSec = 0.19;
        // Only a note ending at least this before the next one has a gap to run on into, and it
        // runs on no closer than kStopsBeforeNextSec to the next note.
        constexpr double kLeastGapSec = 0.03;
        constexpr double kStopsBeforeNextSec = 0.02;
        // The longer note must be held at least this past the note's end to show more of the course;
        // its end counts as running to the next note's start when that comes within kLegatoSec.
        constexpr double kLongerBySec = 0.04;
        constexpr double kLegatoSec = 0.03;
        // Starts read this far apart are aligned before the courses are compared.
        constexpr double kMostLagSec = 0.03;
        // The two courses keep the same shape when their difference spreads (standard deviation) by
        // at most kCourseSpreadDb over the note. Chosen on the train melodies: a wider spread takes
        // in held voices whose chorus or beating differs note to note, and their releases; a
        // narrower one misses a sample's notes played at different velocities.
        constexpr double kCourseSpreadDb = 1.2;
        // The note leaves the course where it falls more than kLeaveDb under it. Chosen on the train
        // melodies: a larger margin runs a slow release on past its key-up; a smaller one stops at
        // a frame's jitter.
        constexpr double kLeaveDb = 1.5;
        // A note run on by less than this is left as it was: the end passes placed it to a few tens
        // of ms already, and a short run-on mostly reaches into a slow release.
        constexpr double kLeastLengtheningSec = 0.06;
        // A course that never climbs back by kLeastSwellDb over a dip, from kCourseFromSec to where
        // the note is run on to, is a ring dying away, whose key-up the ring passes read: a struck
        // note's ring keeps its course past a soft damper's touch too. A held sample swells as its
        // attack settles or its loop comes round.
        constexpr double kLeastSwellDb = 3.0;
    } // namespace

    void runNotesOnWhileTheyKeepTheCourseOfTheirKeysLongerNotes (std::vector<ExtractedNote>& notes,
                                                                 const PitchEvidence& ev, double tempo,
                                                                 double startBeat)
    {
        if (notes.size() < 3 || !LevelTrack::readable (ev, tempo))
            return;
        const LevelTrack track (ev);
        const double h = track.h;
        const NoteClock clock (tempo, startBeat);
        const std::vector<double>& level = track.level;
        auto startOf = [&] (size_t k) { return clock.startOf (notes[k]); };
        auto endOf = [&] (size_t k) { return clock.endOf (notes[k]); };
        // The level at t seconds, held at the track's ends.
        auto at = [&] (double t) { return level[(size_t)std::clamp (track.blockAt (t), 0, track.n - 1)]; };
        const int mostLag = (int)std::lround (kMostLagSec / h);
        std::vector<double> newEnds (notes.size(), -1.0);
        std::vector<double> d;
        for (size_t k = 0; k + 1 < notes.size(); ++k)
        {
            const double s = startOf (k), e = endOf (k), next = startOf (k + 1);
            const double held = e - s;
            if (held < kLeastNoteSec || next - e < kLeastGapSec)
                continue;
            const double limitHere = next - kStopsBeforeNextSec - s;
            const int frames =
                (int)std::floor (std::min (kMostCourseSec, held - kCourseEndsBeforeSec - kCourseFromSec) / h);
            if (frames < 8 || limitHere <= held)
                continue;
            double reach = held;
            for (size_t j = 0; j < notes.size(); ++j)
            {
                if (j == k || std::abs (pitchOf (notes[j]) - pitchOf (notes[k])) > kSameKeySemitones)
                    continue;
                const double sj = startOf (j);
                double longer = endOf (j) - sj;
                if (j + 1 < notes.size() && startOf (j + 1) - endOf (j) < kLegatoSec)
                    longer = startOf (j + 1) - sj;
                if (longer < held + kLongerBySec)
                    continue;
                // Align the two starts where the courses' difference spreads least.
                double bestSpread = 1e30;
                int bestLag = 0;
                for (int lag = -mostLag; lag <= mostLag; ++lag)
                {
                    double sum = 0.0, sumSq = 0.0;
                    for (int i = 0; i < frames; ++i)
                    {
                        const double tau = kCourseFromSec + i * h;
                        const double diff = at (s + tau) - at (sj + lag * h + tau);
                        sum += diff;
                        sumSq += diff * diff;
                    }
                    const double mean = sum / frames;
                    const double spread = std::sqrt (std::max (0.0, sumSq / frames - mean * mean));
                    if (spread < bestSpread)
                    {
                        bestSpread = spread;
                        bestLag = lag;
                    }
                }
                if (bestSpread > kCourseSpreadDb)
                    continue;
                const double shift = sj + bestLag * h;
                d.clear();
                for (int i = 0; i < frames; ++i)
                {
                    const double tau = kCourseFromSec + i * h;
                    d.push_back (at (s + tau) - at (shift + tau));
                }
                const double offset = upperMedianOf (d);
                // Follow the note along the longer one's course until it falls away under it.
                const double limit = std::min (longer, limitHere);
                double kept = kCourseFromSec;
                for (double tau = kCourseFromSec; tau < limit; tau += h)
                {
                    if (at (s + tau) - at (shift + tau) < offset - kLeaveDb)
                        break;
                    kept = tau;
                }
                reach = std::max (reach, kept);
            }
            if (reach < held + kLeastLengtheningSec)
                continue;
            const int from = track.blockAt (s + kCourseFromSec), to = std::min (track.blockAt (s + reach), track.n);
            double lowest = 1e30, swell = 0.0;
            for (int i = from; i < to; ++i)
            {
                lowest = std::min (lowest, level[(size_t)i]);
                swell = std::max (swell, level[(size_t)i] - lowest);
            }
            if (swell >= kLeastSwellDb)
                newEnds[k] = s + reach;
        }
        for (size_t k = 0; k < notes.size(); ++k)
            if (newEnds[k] > 0.0)
                notes[k] = retimeExtractedNote (notes[k], notes[k].startBeat, clock.beatAt (newEnds[k]));
    }
} // namespace quillotone::extract
