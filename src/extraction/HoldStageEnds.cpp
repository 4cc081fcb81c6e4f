#include "extraction/HoldStageEnds.h"

#include "extraction/NoteReleases.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // The level track's smoothing (LevelTrack), which a turn in the level is blurred over.
        constexpr double kSmoothSec = 0.012;
        // Only a note ending at least this before the next one has a gap to ring on into.
        constexpr double kLeastGapSec = 0.03;
        // A note ended within kHoldCutSec of its start, at least kHoldGapSec before the next note,
        // was cut in its sound's hold: too short for a key-up to show against a ring that goes on
        // for that long. A longer cut reaches held voices' short notes let go; a shorter gap takes
        // in the quick notes of runs, whose ends the next strike places.
        constexpr double kHoldCutSec = 0.2;
        constexpr double kHoldGapSec = 0.1;
        // A later cut is its voice's hold stage when at least kLeastAlike other such notes end
        // within kAlikeSec of the same time after their starts, while the time from their starts
        // to the next note differs from its own by at least kUnlikeSpanSec. A wider alike window,
        // fewer alike notes or a smaller span difference take a held voice's chance coincidences
        // for an envelope; stricter ones miss the hold of voices whose end reads jitter by a frame.
        constexpr double kAlikeSec = 0.015;
        constexpr double kUnlikeSpanSec = 0.05;
        constexpr int kLeastAlike = 2;
        // Just after its end its level still lies within kStillHeardDb of the attack's peak, and
        // from the peak to the next note it falls at least kLeastDecayDbPerSec: a ring still heard
        // and dying away, where a held voice let go falls silent or holds on.
        constexpr double kStillHeardDb = 12.0;
        constexpr double kLeastDecayDbPerSec = 10.0;
        // A fall over kFallSec of at least kDamperFallDbPerSec, kFallSteeperByDbPerSec faster than
        // over the kBeforeFallSec before, is a damper (or a key-up): the note ends there.
        constexpr double kFallSec = 0.045;
        constexpr double kBeforeFallSec = 0.1;
        constexpr double kDamperFallDbPerSec = 100.0;
        constexpr double kFallSteeperByDbPerSec = 30.0;
        // Otherwise it ends just before the next note, as the ring passes end a ring.

        struct Candidate
        {
            size_t k = 0;
            int peak = 0, last = 0, stop = 0;
            double t0 = 0.0, end = 0.0, next = 0.0;
        };
    } // namespace

    void ringNotesEndedAtTheirSoundsHoldStage (std::vector<ExtractedNote>& notes, const PitchEvidence& ev,
                                               double tempo, double startBeat)
    {
        if (notes.size() < 2 || ev.frames.size() < 8 || !(ev.sampleRate > 0.0) || ev.hop < 1 || !(tempo > 0.0))
            return;
        const LevelTrack track (ev);
        const int n = track.n;
        const double h = track.h;
        const NoteClock clock (tempo, startBeat);
        const std::vector<double>& level = track.level;
        const int span = std::max (1, (int)std::lround (kSmoothSec / h));
        std::vector<Candidate> candidates;
        for (size_t k = 0; k + 1 < notes.size(); ++k)
        {
            Candidate c;
            c.k = k;
            const auto seconds = secondsOfNote (notes, k, ev, clock);
            c.t0 = seconds.start;
            c.end = seconds.end;
            c.next = seconds.next;
            if (c.next - c.end < kLeastGapSec)
                continue;
            const int from = track.blockAt (c.t0);
            c.last = std::min (track.blockAt (c.end), n - 1);
            c.stop = std::min (track.blockAt (c.next), n);
            c.peak = track.attackPeak (from, c.last);
            if (c.stop - c.peak < 8 || c.last + span >= c.stop)
                continue;
            candidates.push_back (c);
        }
        for (const auto& c : candidates)
        {
            if (c.end - c.t0 > kHoldCutSec || c.next - c.end < kHoldGapSec)
            {
                int alike = 0;
                for (const auto& o : candidates)
                    if (o.k != c.k && std::abs ((o.end - o.t0) - (c.end - c.t0)) <= kAlikeSec
                        && std::abs ((o.next - o.t0) - (c.next - c.t0)) >= kUnlikeSpanSec)
                        ++alike;
                if (alike < kLeastAlike)
                    continue;
            }
            if (level[(size_t)(c.last + span)] < level[(size_t)c.peak] - kStillHeardDb
                || levelSlopeDbPerSec (level, c.peak, c.stop, h) > -kLeastDecayDbPerSec)
                continue;
            double found = ringEndBeforeTheNext (c.t0, c.next);
            const int fall = (int)std::lround (kFallSec / h), before = (int)std::lround (kBeforeFallSec / h);
            for (int j = c.last; j + 4 <= c.stop; ++j)
            {
                const int fallEnd = std::min (c.stop, j + fall), from = std::max (c.peak, j - before);
                if (fallEnd - j < 4 || j - from < 4)
                    continue;
                const double after = levelSlopeDbPerSec (level, j, fallEnd, h), earlier = levelSlopeDbPerSec (level, from, j, h);
                if (after <= -kDamperFallDbPerSec && after <= earlier - kFallSteeperByDbPerSec)
                {
                    found = frameStartTime (ev, j);
                    break;
                }
            }
            ringNoteOnTo (notes[c.k], c.end, found, clock);
        }
    }
} // namespace quillotone::extract
