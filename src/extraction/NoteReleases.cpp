#include "extraction/NoteReleases.h"
#include "extraction/StruckVoice.h"

#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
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
        // What a cut would drop holds the key played again, softly, while the first note's release
        // still sounded (the segmenter saw no onset between them), when the level climbs at least
        // kAgainClimbDb out of its trough after the cut, at least kAgainLeastSec before the note's
        // end, with an onset of kAgainLeastOnset within kAgainOnsetNearFrames of that trough, and
        // the frames from it on read at the note's key (their median pitch within
        // kAgainPitchSemitones) with kAgainLeastClarity on average. A smaller climb or a weaker
        // onset takes a pad's swelling or beating ring for a note (which the later passes then
        // split off in a rest); a larger one loses more of the soft repeats.
        constexpr double kAgainClimbDb = 8.0;
        constexpr double kAgainLeastSec = 0.08;
        constexpr int kAgainOnsetNearFrames = 4;
        constexpr float kAgainLeastOnset = 0.3f;
        constexpr double kAgainPitchSemitones = 0.5;
        constexpr double kAgainLeastClarity = 0.85;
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
        // A ring piece that starts within kRingGapSec of a note's end, where the level has not
        // climbed kRingClimbDb above the note's last level by kRingPieceOnsetNearSec into the
        // piece, is the note's ring heard on across a gap the segmenter left (a bell's or a bar's
        // partials beating). Allowing a longer gap or a larger climb takes in a soft note struck
        // again at the pitch; less leaves a ringing note in pieces.
        constexpr double kRingGapSec = 0.15;
        constexpr double kRingClimbDb = 1.5;
        // Where a note's level leaves its course by kReleaseDropDb lies a release's fall of that
        // much after the key let go; the release itself began where the fall turned off the body's
        // course. That turn is found by fitting two lines to the level from the attack's peak to
        // the next note: the body, then a tail that falls at least kLeastReleaseDbPerSec and
        // kSteeperThanBodyDbPerSec faster than the body, by kLeastReleaseDropDb over its length,
        // and from kLeastKneeTailSec on never climbs back to within kTailBelowBodyDb of the
        // body's line. Looser values take a swell's dip or a tremolo's trough for a release;
        // stricter ones miss the slow releases of bowed and sung notes.
        constexpr double kLeastReleaseDbPerSec = 20.0;
        constexpr double kSteeperThanBodyDbPerSec = 20.0;
        constexpr double kLeastReleaseDropDb = 3.0;
        constexpr double kTailBelowBodyDb = 1.5;
        // The body and the tail are at least this long: a shorter body is the attack's top, whose
        // first fall a struck note's decay continues.
        constexpr double kLeastKneeBodySec = 0.06;
        constexpr double kLeastKneeTailSec = 0.02;
        // The fit stops where the level has fallen this far below the attack's peak: the silence
        // after a release would otherwise weigh as much as the release.
        constexpr double kKneeFloorBelowPeakDb = 40.0;
        // A note whose level leaves its course by kReleaseDropDb, then falls no faster than this
        // (dB a second) to a turn into a release's fall before the next note, was decaying, not
        // released: it ends at that turn. It must have sounded kLeastDecayBodySec before leaving
        // its course (a short note's course is read from too little). A faster fall here takes a
        // release's first part for a decay; a slower one leaves synth basses and plucked notes,
        // whose level falls away from a short held top, ending where that decay began.
        constexpr double kSteepestDecayDbPerSec = 60.0;
        constexpr double kLeastDecayBodySec = 0.15;

        // A note ended before the next one by at least kLeastGapSec, and at least kLeastHeldSec
        // long, is followed on past its end while its level stays within kHeldBelowBodyDb of its
        // body's course: a line through its level from kAttackSkipSec after its start to its end,
        // never rising and falling no faster than kSteepestHeldCourseDbPerSec (a decaying note
        // sounds on down its decay, a held one at its level). Where, on the way, the level
        // over the next kFallSec falls at least kReleaseFallDbPerSec, and kFallSteeperByDbPerSec
        // faster than over the kBeforeFallSec before, it was released: the note ends there. A
        // smaller kHeldBelowBodyDb leaves notes whose level sagged before their release ending where
        // their pitch faded; a larger one follows a release's ring down to where its sound stops.
        // A gentler fall takes a tremolo's dip or a decay for a release.
        constexpr double kLeastGapSec = 0.03;
        constexpr double kLeastHeldSec = 0.1;
        constexpr double kAttackSkipSec = 0.03;
        constexpr double kHeldBelowBodyDb = 10.0;
        constexpr double kSteepestHeldCourseDbPerSec = 60.0;
        constexpr double kFallSec = 0.045;
        constexpr double kBeforeFallSec = 0.1;
        constexpr double kReleaseFallDbPerSec = 60.0;
        constexpr double kFallSteeperByDbPerSec = 30.0;
        // An end moved by less than this is left as it was.
        constexpr double kLeastLengtheningSec = 0.02;

        // A held note that, from at least kInnerReleaseSkipSec after its start, turns from a level
        // course (over the kBeforeFallSec before, no faster than kInnerHeldFallDbPerSec falling nor
        // kInnerHeldRiseDbPerSec rising: past its attack) into a fall of at least
        // kInnerReleaseDbPerSec over the next kFallSec, kInnerSteeperByDbPerSec faster than before,
        // and never climbs back to within kInnerNoReturnDb of where the fall began (from
        // kInnerNoReturnFromSec on) while ending at least kInnerReleaseDropDb under it, was let go
        // there: what follows to its end is its release ringing. A gentler fall or a smaller drop
        // takes a held voice's swells and a chiff's settling for key-ups; a looser course takes a
        // struck note's decay stages for them.
        constexpr double kInnerReleaseSkipSec = 0.1;
        constexpr double kInnerHeldFallDbPerSec = 5.0;
        constexpr double kInnerHeldRiseDbPerSec = 20.0;
        constexpr double kInnerReleaseDbPerSec = 120.0;
        constexpr double kInnerSteeperByDbPerSec = 60.0;
        constexpr double kInnerNoReturnFromSec = 0.03;
        constexpr double kInnerNoReturnDb = 3.0;
        constexpr double kInnerReleaseDropDb = 8.0;
        // A fall is its sound's envelope stage when at least kInnerLeastAlike other notes' falls
        // come within kInnerAlikeSec of the same time after their starts, while their times to the
        // next note differ from its own by at least kInnerUnlikeSpanSec: a key-up follows the
        // playing. A wider window takes a held line's steady playing for an envelope.
        constexpr double kInnerAlikeSec = 0.015;
        constexpr double kInnerUnlikeSpanSec = 0.05;
        constexpr int kInnerLeastAlike = 2;
        // A voice whose notes fall at least this fast (dB a second, the median over their first
        // stretch from the attack's peak) has no steady hold for a key-up to end: its falls inside
        // a note are its decay's. A gentler gate keeps decaying leads and pads on their long ends;
        // a steeper one cuts pizzicato and bar notes at their decay's knee.
        constexpr double kInnerVoiceFallDbPerSec = 35.0;

        // A note ending at least kRingLeastGapSec before the next one, whose level from its
        // attack's peak to its end (at least kRingLeastBodySec) falls at least kRingDecayDbPerSec,
        // is a struck or plucked sound. Where its level then falls, over kFallSec, at least
        // kDamperFallDbPerSec and kFallSteeperByDbPerSec faster than over the kBeforeFallSec
        // before, a damper stopped it there; where it does not before the next note, it ends
        // kRingEndsBeforeNextSec before that note (a player lets a key up a little before the next
        // strike), and in fast playing kRingEndsBeforeNextShare of the time from the note's start
        // to the next, when that is sooner. A gentler decay gate lengthens held notes whose
        // release rings on; a gentler damper's fall takes a bar's natural decay for a damper and
        // leaves it ending early. A ring ended right at the next note runs late wherever the
        // player left a gap; one ended further before it cuts a run's notes short.
        constexpr double kRingLeastGapSec = 0.03;
        constexpr double kRingLeastBodySec = 0.03;
        constexpr double kRingDecayDbPerSec = 10.0;
        constexpr double kDamperFallDbPerSec = 100.0;
        constexpr double kRingEndsBeforeNextSec = 0.08;
        constexpr double kRingEndsBeforeNextShare = 0.15;
        // A note whose level a smoothing span after its end lies more than this under its attack's
        // peak was cut off there (it sounds no more): nothing of it rings on.
        constexpr double kRingAudibleDb = 50.0;
        // A bar or bell that decays fast from its strike on (at least kFastDecayDbPerSec over its
        // body and just before the fall) and falls faster still, but less than kOwnDecaySteepening
        // times as fast, is following its own decay (its sound's decay stage after a short hold),
        // not a damper: where there is kOwnDecayRoomSec before the next note it rings on through
        // that fall. Closer to the next note a fast fall is the release of a key let go to strike
        // again. A larger share takes dampers of fast-decaying notes for their decay; a smaller one
        // leaves bars ending at their decay's knee.
        constexpr double kFastDecayDbPerSec = 60.0;
        constexpr double kOwnDecaySteepening = 2.5;
        constexpr double kOwnDecayRoomSec = 0.15;
        // A damper stops the string and its pitch at once, so its fall mostly begins where the
        // pitch read faded, within kDamperAtFadeSec of the note's end. In a note with kRingRoomSec or
        // more from its start to the next note, a fall found later in the ring, its pitch long gone,
        // is taken for a damper only when it falls at least kTailDamperSteepening times as fast as
        // the level did before it: a fall less steep than that is the ring's own later decay stage
        // (a bar's, a bell's or a timpani's tail), and the note rings on to the next. A longer reach
        // or a smaller steepening takes those tails for dampers again; a shorter room lets short notes,
        // whose key-up comes soon after their pitch fades, ring on past it.
        constexpr double kDamperAtFadeSec = 0.015;
        constexpr double kRingRoomSec = 0.36;
        constexpr double kTailDamperSteepening = 3.5;
        // A damper takes what is left of a ring away for good. A fall that begins where the ring has
        // already decayed kWobbleBelowPeakDb under its attack's peak, yet over the kDamperDropSec
        // after it brings the level down by less than kDamperDropDb, is a beat in the ring's own
        // decay (a plucked or struck string's partials drifting in and out of phase), not a damper:
        // the ring goes on past it. Closer before the next note's attack there is too little to
        // tell the two apart, and the fall stays a damper. A shallower floor or a larger drop takes
        // real dampers of soft rings for beats; a deeper floor or a smaller drop leaves beating
        // rings ending at a beat.
        constexpr double kWobbleBelowPeakDb = 15.0;
        constexpr double kDamperDropSec = 0.1;
        constexpr double kDamperDropDb = 12.0;

        // A note counts as running up to the next one when it ends within kTouchingSec of that
        // note's start (or past it). It then ends kTouchLeadShare of the time from its start to the
        // next before the next note, and at most kTouchLeadSec before it. A longer lead cuts legato
        // notes short; a shorter one leaves notes followed by a short rest ending late.
        constexpr double kTouchingSec = 0.001;
        constexpr double kTouchLeadSec = 0.08;
        constexpr double kTouchLeadShare = 0.12;
        // A voice whose level, where a note of at least kRestReadLeastSec is followed by a rest of
        // at least kRestReadGapSec, falls no faster than kSlowReleaseDbPerSec over the
        // kRestReadSec after the note's end (the median over its rests, read from kRestReadSkipSec
        // on) rings through a short rest into the next note as if still held: a note run up to the
        // next tells less of its key-up, and ends kSlowTouchLeadShare of its time to the next
        // before it, at most kSlowTouchLeadSec. A gap whose level falls slower than
        // kLeastRestFallDbPerSec is no rest (the sound goes on) and tells nothing. A slower gate
        // leaves pads and choirs on the short lead; a longer lead cuts their legato notes short.
        constexpr double kRestReadLeastSec = 0.15;
        constexpr double kRestReadGapSec = 0.25;
        constexpr double kRestReadSkipSec = 0.01;
        constexpr double kRestReadSec = 0.15;
        constexpr double kSlowReleaseDbPerSec = 60.0;
        constexpr double kLeastRestFallDbPerSec = 5.0;
        constexpr double kSlowTouchLeadSec = 0.1;
        constexpr double kSlowTouchLeadShare = 0.15;
        // A pitch read that moves from the note's key to the next one's through an unbroken
        // kLeastGlideSec of frames between the two (off both by kGlideOffKeySemitones), within
        // kGlideLookBeforeSec before the next note's start to kGlideLookAfterSec after it, is a slide
        // within one held sound: the note keeps its end at the next one. A step between keys passes
        // through a frame or two; a longer least glide takes slow slides for steps.
        constexpr double kLeastGlideSec = 0.035;
        constexpr double kGlideOffKeySemitones = 0.3;
        constexpr double kGlideLookBeforeSec = 0.06;
        constexpr double kGlideLookAfterSec = 0.02;

        // A least-squares line through running sums of (x, y) points.
        struct LineSums
        {
            std::vector<double> x, y, xx, xy, yy;

            explicit LineSums (size_t n) : x (n + 1), y (n + 1), xx (n + 1), xy (n + 1), yy (n + 1) {}

            void set (size_t i, double px, double py)
            {
                x[i + 1] = x[i] + px;
                y[i + 1] = y[i] + py;
                xx[i + 1] = xx[i] + px * px;
                xy[i + 1] = xy[i] + px * py;
                yy[i + 1] = yy[i] + py * py;
            }

            // The line through points [a, b) and its squared error.
            double fit (size_t a, size_t b, double& slope, double& intercept) const
            {
                const double n = (double)(b - a), sx = x[b] - x[a], sy = y[b] - y[a];
                const double sxx = xx[b] - xx[a], sxy = xy[b] - xy[a], syy = yy[b] - yy[a];
                const double den = n * sxx - sx * sx;
                slope = den > 1e-12 ? (n * sxy - sx * sy) / den : 0.0;
                intercept = (sy - slope * sx) / n;
                return std::max (0.0, syy - 2.0 * slope * sxy - 2.0 * intercept * sy + slope * slope * sxx
                                          + 2.0 * slope * intercept * sx + intercept * intercept * n);
            }

            // The slope alone of the line through points [a, b).
            double slope (int a, int b) const
            {
                double slope = 0.0, intercept = 0.0;
                fit ((size_t)a, (size_t)b, slope, intercept);
                return slope;
            }
        };

        // The line sums of a whole track's level, each block at its time.
        LineSums lineSumsOf (const LevelTrack& track)
        {
            LineSums sums ((size_t)track.n);
            for (int j = 0; j < track.n; ++j)
                sums.set ((size_t)j, j * track.h, track.level[(size_t)j]);
            return sums;
        }

        // The block at which the level over [peak, limit) turns from its body into a release's
        // fall (see kLeastReleaseDbPerSec), or -1 when it shows none. h is a block's length.
        int releaseKnee (const std::vector<double>& level, int peak, int limit, double h)
        {
            const double floorLevel = level[(size_t)peak] - kKneeFloorBelowPeakDb;
            int stop = peak;
            while (stop < limit && level[(size_t)stop] >= floorLevel)
                ++stop;
            const int m = stop - peak;
            const int leastBody = std::max (3, (int)std::lround (kLeastKneeBodySec / h));
            const int leastTail = std::max (3, (int)std::lround (kLeastKneeTailSec / h));
            if (m < leastBody + leastTail)
                return -1;
            LineSums sums ((size_t)m);
            // tailMax[i]: the highest level from block peak + i to the stop.
            std::vector<double> tailMax ((size_t)m + 1, -1e30);
            for (int i = 0; i < m; ++i)
                sums.set ((size_t)i, i * h, level[(size_t)(peak + i)]);
            for (int i = m - 1; i >= 0; --i)
                tailMax[(size_t)i] = std::max (tailMax[(size_t)i + 1], level[(size_t)(peak + i)]);
            double slope = 0.0, intercept = 0.0;
            double bestError = sums.fit (0, (size_t)m, slope, intercept);
            int best = -1;
            for (int q = leastBody; q <= m - leastTail; ++q)
            {
                double bodySlope = 0.0, bodyAt0 = 0.0, tailSlope = 0.0, tailAt0 = 0.0;
                const double error = sums.fit (0, (size_t)q, bodySlope, bodyAt0) + sums.fit ((size_t)q, (size_t)m, tailSlope, tailAt0);
                if (error >= bestError || tailSlope > std::min (bodySlope - kSteeperThanBodyDbPerSec, -kLeastReleaseDbPerSec))
                    continue;
                const double drop = -tailSlope * (m - 1 - q) * h;
                const double bodyAtKnee = bodyAt0 + bodySlope * q * h;
                if (drop >= kLeastReleaseDropDb && tailMax[(size_t)(q + leastTail)] < bodyAtKnee - kTailBelowBodyDb)
                {
                    bestError = error;
                    best = q;
                }
            }
            return best >= 0 ? peak + best : -1;
        }

        // Where a note whose level last stood on its course at block last (its attack's peak at
        // peak, the next note at block stop) was let go, when the level falls on from last as a
        // decay (see kSteepestDecayDbPerSec) to a release's turn; -1 when it does not.
        int releaseAfterADecay (const std::vector<double>& level, int peak, int last, int stop, double h)
        {
            const int knee = last < stop ? releaseKnee (level, peak, stop, h) : -1;
            if (knee <= last + (int)std::lround (kLeastShorteningSec / h))
                return -1;
            LineSums fall ((size_t)(knee - last));
            for (int j = last; j < knee; ++j)
                fall.set ((size_t)(j - last), (j - last) * h, level[(size_t)j]);
            double slope = 0.0, at0 = 0.0;
            fall.fit (0, (size_t)(knee - last), slope, at0);
            return slope <= 0.0 && slope >= -kSteepestDecayDbPerSec ? knee : -1;
        }

        // Whether the level climbs again to the note's key after a cut at frame from, before frame
        // to (see kAgainClimbDb).
        bool playedAgainAfterTheCut (const PitchEvidence& ev, const std::vector<double>& level, double pitch, int from,
                                     int to)
        {
            const double h = ev.hop / ev.sampleRate;
            int trough = from, climbed = -1;
            for (int j = from; j < to && climbed < 0; ++j)
            {
                if (level[(size_t)j] < level[(size_t)trough])
                    trough = j;
                else if (level[(size_t)j] >= level[(size_t)trough] + kAgainClimbDb)
                    climbed = j;
            }
            if (climbed < 0 || (to - trough) * h < kAgainLeastSec)
                return false;
            float onset = 0.0f;
            for (int j = std::max (0, trough - kAgainOnsetNearFrames); j < std::min (to, trough + kAgainOnsetNearFrames); ++j)
                onset = std::max (onset, ev.frames[(size_t)j].onsetStrength);
            if (onset < kAgainLeastOnset)
                return false;
            double clarity = 0.0;
            std::vector<double> pitches;
            for (int j = trough; j < to; ++j)
            {
                const auto& frame = ev.frames[(size_t)j];
                clarity += frame.clarity;
                if (frame.candidateCount > 0 && frame.candidates[0].frequency > 0.0f)
                    pitches.push_back (midiOfHz (frame.candidates[0].frequency));
            }
            if (clarity / (to - trough) < kAgainLeastClarity || pitches.empty())
                return false;
            return std::abs (upperMedianOf (std::move (pitches)) - pitch) < kAgainPitchSemitones;
        }
    } // namespace

    NoteSeconds secondsOfNote (const std::vector<ExtractedNote>& notes, size_t k, const PitchEvidence& ev,
                               const NoteClock& clock)
    {
        return {clock.startOf (notes[k]), clock.endOf (notes[k]),
                k + 1 < notes.size() ? clock.startOf (notes[k + 1]) : (double)ev.sampleCount / ev.sampleRate};
    }

    double ringEndBeforeTheNext (double startSec, double nextSec)
    {
        return nextSec - std::min (kRingEndsBeforeNextSec, kRingEndsBeforeNextShare * (nextSec - startSec));
    }

    void ringNoteOnTo (ExtractedNote& note, double endSec, double foundSec, const NoteClock& clock)
    {
        if (foundSec > endSec + kLeastLengtheningSec)
            note = retimeExtractedNote (note, note.startBeat, clock.beatAt (foundSec));
    }

    double levelSlopeDbPerSec (const std::vector<double>& level, int a, int b, double h)
    {
        const double n = (double)(b - a);
        double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
        for (int j = a; j < b; ++j)
        {
            const double x = (j - a) * h, y = level[(size_t)j];
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double den = n * sxx - sx * sx;
        return den > 1e-12 ? (n * sxy - sx * sy) / den : 0.0;
    }

    std::vector<double> smoothedEvidenceLevel (const PitchEvidence& ev, double smoothSec)
    {
        const int n = (int)ev.frames.size();
        const int span = std::max (1, (int)std::lround (smoothSec / (ev.hop / ev.sampleRate)));
        std::vector<double> power ((size_t)n + 1, 0.0);
        for (int j = 0; j < n; ++j)
            power[(size_t)j + 1] = power[(size_t)j] + std::pow (10.0, ev.frames[(size_t)j].blockDb / 10.0);
        std::vector<double> level ((size_t)n);
        for (int j = 0; j < n; ++j)
        {
            const int e = std::min (n, j + span);
            level[(size_t)j] = 10.0 * std::log10 ((power[(size_t)e] - power[(size_t)j]) / (e - j) + 1e-30);
        }
        return level;
    }

    LevelTrack::LevelTrack (const PitchEvidence& ev)
        : n ((int)ev.frames.size()), h (ev.hop / ev.sampleRate), t00 (frameStartTime (ev, 0)),
          level (smoothedEvidenceLevel (ev, kSmoothSec))
    {
    }

    bool LevelTrack::readable (const PitchEvidence& ev, double tempo)
    {
        return ev.frames.size() >= 4 && ev.sampleRate > 0.0 && ev.hop >= 1 && tempo > 0.0;
    }

    int LevelTrack::blockAt (double t) const { return std::clamp ((int)std::lround ((t - t00) / h), 0, n); }

    int LevelTrack::attackPeak (int from, int stop) const
    {
        int peak = from;
        for (int j = from; j < std::min (stop, from + (int)std::lround (kPeakWithinSec / h)); ++j)
            if (level[(size_t)j] > level[(size_t)peak])
                peak = j;
        return peak;
    }

    void endNotesAtTheirDecay (std::vector<ExtractedNote>& notes, const PitchEvidence& ev, double tempo,
                               double startBeat, double minNoteSec)
    {
        if (notes.empty() || !LevelTrack::readable (ev, tempo))
            return;
        const LevelTrack track (ev);
        const int n = track.n;
        const double h = track.h;
        const NoteClock clock (tempo, startBeat);
        const std::vector<double>& level = track.level;
        auto blockAt = [&] (double t) { return track.blockAt (t); };

        auto startOf = [&] (size_t q) { return clock.startOf (notes[q]); };
        auto endOf = [&] (size_t q) { return clock.endOf (notes[q]); };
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
            // A ring piece just after the note, where the level has not climbed, is its sound
            // heard on across a gap the segmenter left: it joins the note.
            while (k + 1 < notes.size() && startOf (k + 1) - endOf (k) <= kRingGapSec && isRingPiece (k, k + 1))
            {
                const int a = blockAt (endOf (k));
                const int b = std::min (n, blockAt (startOf (k + 1)) + (int)std::lround (kRingPieceOnsetNearSec / h));
                const double before = level[(size_t)std::max (0, a - 1)];
                bool climbs = false;
                for (int j = a; j < b && !climbs; ++j)
                    climbs = level[(size_t)j] > before + kRingClimbDb;
                if (climbs)
                    break;
                joinExtractedNotes (notes[k], notes[k + 1]);
                notes.erase (notes.begin() + (std::ptrdiff_t)k + 1);
            }
            const double t0 = clock.startOf (notes[k]);
            double t1 = clock.endOf (notes[k]);
            if (k + 1 < notes.size())
            {
                const double next = clock.startOf (notes[k + 1]);
                if (next < t1)
                    t1 = std::max (next, t0 + 1e-3);
            }
            double end = t1;
            const int from = blockAt (t0), to = blockAt (t1);
            if ((to - from) * h >= kLeastBodySec)
            {
                const int peak = track.attackPeak (from, to);
                // The course: a line fitted over the body's first part, never rising, never falling
                // faster than a struck note decays.
                const int bodyEnd = std::min (to, peak + std::max ((int)std::lround (kBodyLeastSec / h),
                                                                     (int)std::lround (kBodyShare * (to - peak))));
                if (bodyEnd - peak >= 4)
                {
                    double slope = levelSlopeDbPerSec (level, peak, bodyEnd, h);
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
                        const double limit = k + 1 < notes.size() ? startOf (k + 1) : (double)ev.sampleCount / ev.sampleRate;
                        const int knee = frameStartTime (ev, last) - t0 >= kLeastDecayBodySec
                                             ? releaseAfterADecay (level, peak, last, blockAt (limit), h) : -1;
                        if (knee >= 0)
                            end = std::max (end, std::min (frameStartTime (ev, knee), limit));
                    }
                    if (last == to - 1 && slope <= kFollowedDecayDbPerSec
                        && level[(size_t)peak] - level[(size_t)(to - 1)] >= kFadedBelowPeakDb)
                        end = followDecay (k, to, course, end);
                }
            }
            const double was = clock.endOf (notes[k]);
            // A soft repeat of the key the cut would drop: the note keeps its end, and the restrike
            // splits after this pass place the repeat's start.
            if (end < t1 - kLeastShorteningSec && playedAgainAfterTheCut (ev, level, pitchOf (notes[k]), blockAt (end), blockAt (t1)))
                end = was;
            if (std::abs (end - was) > 1e-6)
                notes[k] = retimeExtractedNote (notes[k], notes[k].startBeat, clock.beatAt (end));
        }
    }

    std::vector<ReleaseBeginning> findWhereReleasesBegin (const std::vector<ExtractedNote>& notes,
                                                          const PitchEvidence& ev, double tempo, double startBeat,
                                                          double minNoteSec)
    {
        std::vector<ReleaseBeginning> found;
        if (notes.empty() || !LevelTrack::readable (ev, tempo))
            return found;
        const LevelTrack track (ev);
        const double h = track.h;
        const NoteClock clock (tempo, startBeat);
        const std::vector<double>& level = track.level;
        auto blockAt = [&] (double t) { return track.blockAt (t); };
        for (size_t k = 0; k < notes.size(); ++k)
        {
            const auto [t0, end, limit] = secondsOfNote (notes, k, ev, clock);
            const int from = blockAt (t0), stop = blockAt (limit);
            const int peak = track.attackPeak (from, stop);
            const int knee = peak < stop ? releaseKnee (level, peak, stop, h) : -1;
            const double begun = knee < 0 ? end : std::max (frameStartTime (ev, knee), t0 + minNoteSec);
            // Every note is kept, cut or not, so that a note a later pass joined to the next one
            // can be told from one the cut was read for.
            found.push_back ({notes[k].startBeat, notes[k].startBeat + notes[k].lengthBeats,
                              begun < end - 1e-6 ? clock.beatAt (begun) : -1.0});
        }
        return found;
    }

    // How far the start passes move a note's start ahead of where it stood when its release was
    // read (the key-change start passes move starts by up to about 80 ms); a note further ahead
    // is another one.
    constexpr double kMovedStartReachSec = 0.1;

    // The release read for the note `note` starts in (found is in the order of notes that never
    // overlapped), or for one that starts just after it: the start passes move a start ahead by
    // up to kMovedStartReachSec. found.end() when there is none.
    std::vector<ReleaseBeginning>::const_iterator releaseReadFor (const std::vector<ReleaseBeginning>& found,
                                                                  const ExtractedNote& note, double beatsPerSecond)
    {
        const double slackBeats = 1e-6 * beatsPerSecond;
        auto f = std::upper_bound (found.begin(), found.end(), note.startBeat + slackBeats,
                                   [] (double t, const ReleaseBeginning& r) { return t < r.startBeat; });
        const bool movedAhead = f != found.end()
                                && f->startBeat < note.startBeat + kMovedStartReachSec * beatsPerSecond
                                && (f == found.begin() || std::prev (f)->endBeat <= note.startBeat + slackBeats);
        if (movedAhead)
            return f;
        return f == found.begin() ? found.end() : std::prev (f);
    }

    void endNotesAtTheReleaseBeginningsFound (std::vector<ExtractedNote>& notes,
                                              const std::vector<ReleaseBeginning>& found, double tempo,
                                              double minNoteSec)
    {
        if (found.empty() || !(tempo > 0.0))
            return;
        const double beatsPerSecond = tempo / 60.0;
        const double leastBeats = minNoteSec * beatsPerSecond, slackBeats = 1e-6 * beatsPerSecond;
        for (auto& note : notes)
        {
            const double end = note.startBeat + note.lengthBeats;
            const auto f = releaseReadFor (found, note, beatsPerSecond);
            if (f == found.end())
                continue;
            if (f->begunBeat < 0.0 || f->endBeat <= note.startBeat || f->begunBeat >= end - slackBeats)
                continue;
            // A note that runs on past the next one's start took that one in: the join found it
            // one note, and the release read before the join was not its own.
            if (std::next (f) != found.end() && end > std::next (f)->startBeat + slackBeats)
                continue;
            // A note that starts too late to keep its least length before the release began
            // was not what the release was read for.
            if (f->begunBeat < note.startBeat + leastBeats - slackBeats)
                continue;
            note = retimeExtractedNote (note, note.startBeat, f->begunBeat);
        }
    }

    std::vector<ReleaseBeginning> runNotesOnPastTheReleaseBeginningsFound (std::vector<ExtractedNote>& notes,
                                                                           const std::vector<ReleaseBeginning>& found,
                                                                           double tempo, bool onlyToTheNext)
    {
        std::vector<ReleaseBeginning> runOn;
        if (found.empty() || !(tempo > 0.0))
            return runOn;
        const double beatsPerSecond = tempo / 60.0, slackBeats = 1e-6 * beatsPerSecond;
        for (size_t k = 0; k < notes.size(); ++k)
        {
            auto& note = notes[k];
            const double end = note.startBeat + note.lengthBeats;
            const auto f = releaseReadFor (found, note, beatsPerSecond);
            if (f == found.end() || f->begunBeat < 0.0 || std::abs (end - f->begunBeat) > slackBeats)
                continue;
            double until = f->endBeat;
            if (k + 1 < notes.size())
                until = std::min (until, notes[k + 1].startBeat);
            if (onlyToTheNext && (k + 1 >= notes.size() || until < notes[k + 1].startBeat - slackBeats))
                continue;
            if (until <= end + slackBeats)
                continue;
            note = retimeExtractedNote (note, note.startBeat, until);
            runOn.push_back ({note.startBeat, note.startBeat + note.lengthBeats, f->begunBeat});
        }
        return runOn;
    }

    void endRunOnNotesAtTheirReleasesAgain (std::vector<ExtractedNote>& notes,
                                            const std::vector<ReleaseBeginning>& runOn, double tempo,
                                            double minNoteSec)
    {
        if (runOn.empty() || !(tempo > 0.0))
            return;
        const double beatsPerSecond = tempo / 60.0;
        const double leastBeats = minNoteSec * beatsPerSecond, slackBeats = 1e-6 * beatsPerSecond;
        for (auto& note : notes)
        {
            const double end = note.startBeat + note.lengthBeats;
            // Only a note whose end the passes between left where it was run on to (runOn is in
            // the notes' order, its ends rise): a note a pass ended elsewhere keeps that end.
            const auto f = std::lower_bound (runOn.begin(), runOn.end(), end - slackBeats,
                                             [] (const ReleaseBeginning& r, double e) { return r.endBeat < e; });
            if (f == runOn.end() || std::abs (f->endBeat - end) > slackBeats
                || f->begunBeat < note.startBeat + leastBeats - slackBeats || f->begunBeat >= end - slackBeats)
                continue;
            note = retimeExtractedNote (note, note.startBeat, f->begunBeat);
        }
    }

    void keepStartsOutOfTheRunOnReleases (std::vector<ExtractedNote>& notes,
                                          const std::vector<ReleaseBeginning>& runOn, double tempo,
                                          double minNoteSec)
    {
        if (runOn.empty() || !(tempo > 0.0))
            return;
        const double beatsPerSecond = tempo / 60.0;
        const double leastBeats = minNoteSec * beatsPerSecond, slackBeats = 1e-6 * beatsPerSecond;
        for (size_t k = 1; k < notes.size(); ++k)
        {
            auto& note = notes[k];
            auto& before = notes[k - 1];
            const double start = note.startBeat, end = note.startBeat + note.lengthBeats;
            // The run-on of the note before this one (runOn is in the notes' order).
            const auto after = std::upper_bound (runOn.begin(), runOn.end(), start - slackBeats,
                                                 [] (double t, const ReleaseBeginning& r) { return t < r.startBeat; });
            if (after == runOn.begin())
                continue;
            const auto& r = *std::prev (after);
            if (std::abs (before.startBeat - r.startBeat) > slackBeats || start >= r.endBeat - slackBeats
                || end < r.endBeat + leastBeats)
                continue;
            if (k + 1 < notes.size() && notes[k + 1].startBeat < r.endBeat + leastBeats)
                continue;
            note = retimeExtractedNote (note, r.endBeat, end);
            before = retimeExtractedNote (before, before.startBeat, r.endBeat);
        }
    }

    void endNotesWhereTheirReleasesBegin (std::vector<ExtractedNote>& notes, const PitchEvidence& ev, double tempo,
                                          double startBeat, double minNoteSec)
    {
        endNotesAtTheReleaseBeginningsFound (notes, findWhereReleasesBegin (notes, ev, tempo, startBeat, minNoteSec),
                                             tempo, minNoteSec);
    }

    void extendNotesToTheReleaseAfterThem (std::vector<ExtractedNote>& notes, const PitchEvidence& ev, double tempo,
                                           double startBeat)
    {
        if (notes.empty() || !LevelTrack::readable (ev, tempo))
            return;
        const LevelTrack track (ev);
        const int n = track.n;
        const double h = track.h;
        const NoteClock clock (tempo, startBeat);
        const std::vector<double>& level = track.level;
        const LineSums sums = lineSumsOf (track);
        const int fall = (int)std::lround (kFallSec / h), before = (int)std::lround (kBeforeFallSec / h);
        for (size_t k = 0; k < notes.size(); ++k)
        {
            const auto [t0, end, next] = secondsOfNote (notes, k, ev, clock);
            if (next - end < kLeastGapSec || end - t0 < kLeastHeldSec)
                continue;
            const int a = track.blockAt (t0 + kAttackSkipSec), b = track.blockAt (end);
            if (b - a < 8)
                continue;
            double slope = 0.0, at0 = 0.0;
            sums.fit ((size_t)a, (size_t)b, slope, at0);
            const double middle = 0.5 * (a + b) * h, atMiddle = at0 + slope * middle;
            slope = std::clamp (slope, -kSteepestHeldCourseDbPerSec, 0.0);
            auto course = [&] (int j) { return atMiddle + slope * (j * h - middle); };
            const int stop = std::min (n - 10, track.blockAt (next));
            int released = -1;
            for (int j = b + 2; j < stop - 2 && released < 0; ++j)
            {
                if (level[(size_t)j] < course (j) - kHeldBelowBodyDb)
                    break;
                const int fallEnd = std::min (j + fall, stop);
                if (fallEnd - j < 4 || j - std::max (a, j - before) < 4)
                    continue;
                const double after = sums.slope (j, fallEnd), earlier = sums.slope (std::max (a, j - before), j);
                if (after <= -kReleaseFallDbPerSec && after <= earlier - kFallSteeperByDbPerSec)
                    released = j;
            }
            if (released < 0)
                continue;
            const double found = frameStartTime (ev, released);
            if (found >= end + kLeastLengtheningSec && found < next)
                notes[k] = retimeExtractedNote (notes[k], notes[k].startBeat, clock.beatAt (found));
        }
    }

    void endHeldNotesAtAReleaseInsideThem (std::vector<ExtractedNote>& notes, const PitchEvidence& ev,
                                           const float* samples, int64_t count, double sampleRate, double tempo,
                                           double startBeat)
    {
        if (notes.empty() || !LevelTrack::readable (ev, tempo))
            return;
        // A struck voice's level course ends in its own decay stage, which falls like a release; so
        // does that of a voice whose notes fall fast from their attacks with no steady hold, ringing
        // or not (a pizzicato, a bar, a lead's decaying stage).
        const RingShape voice = voiceRingShapeOf (notes, samples, count, sampleRate, tempo, startBeat);
        if (ringsLikeAStruckOne (voice) || (voice.measured && voice.fallDbPerSec >= kInnerVoiceFallDbPerSec))
            return;
        const LevelTrack track (ev);
        const double h = track.h;
        const NoteClock clock (tempo, startBeat);
        const std::vector<double>& level = track.level;
        const LineSums sums = lineSumsOf (track);
        const int fall = (int)std::lround (kFallSec / h), before = (int)std::lround (kBeforeFallSec / h);
        const int noReturn = (int)std::lround (kInnerNoReturnFromSec / h);
        struct Cut
        {
            size_t k = 0;
            double t0 = 0.0, at = 0.0, next = 0.0;
        };
        std::vector<Cut> cuts;
        std::vector<double> tailMax;
        for (size_t k = 0; k < notes.size(); ++k)
        {
            const auto [t0, end, next] = secondsOfNote (notes, k, ev, clock);
            const int first = track.blockAt (t0 + kInnerReleaseSkipSec), last = std::min (track.blockAt (end), track.n - 1);
            const int attackDone = track.blockAt (t0 + kAttackSkipSec);
            if (last - first < fall + 4)
                continue;
            // tailMax[i]: the highest level from block first + i to the note's end.
            tailMax.assign ((size_t)(last - first + 2), -1e30);
            for (int j = last; j >= first; --j)
                tailMax[(size_t)(j - first)] = std::max (tailMax[(size_t)(j - first + 1)], level[(size_t)j]);
            for (int j = first; j + fall <= last; ++j)
            {
                const int from = std::max (attackDone, j - before);
                if (j - from < 4 || j + noReturn > last)
                    continue;
                const double earlier = sums.slope (from, j);
                if (earlier < -kInnerHeldFallDbPerSec || earlier > kInnerHeldRiseDbPerSec)
                    continue;
                const double after = sums.slope (j, j + fall);
                if (after > -kInnerReleaseDbPerSec || after > earlier - kInnerSteeperByDbPerSec)
                    continue;
                const double at = level[(size_t)j];
                if (tailMax[(size_t)(j + noReturn - first)] > at - kInnerNoReturnDb
                    || level[(size_t)last] > at - kInnerReleaseDropDb)
                    continue;
                cuts.push_back ({k, t0, frameStartTime (ev, j), next});
                break;
            }
        }
        for (const auto& c : cuts)
        {
            // Falls that come the same time after their notes' starts however long the player left
            // to the next note are the sound's envelope stage, not key-ups (as in HoldStageEnds).
            int alike = 0;
            for (const auto& o : cuts)
                if (o.k != c.k && std::abs ((o.at - o.t0) - (c.at - c.t0)) <= kInnerAlikeSec
                    && std::abs ((o.next - o.t0) - (c.next - c.t0)) >= kInnerUnlikeSpanSec)
                    ++alike;
            if (alike < kInnerLeastAlike)
                notes[c.k] = retimeExtractedNote (notes[c.k], notes[c.k].startBeat, clock.beatAt (c.at));
        }
    }

    void ringDecayingNotesOnToTheNextNote (std::vector<ExtractedNote>& notes, const PitchEvidence& ev, double tempo,
                                           double startBeat)
    {
        if (notes.size() < 2 || !LevelTrack::readable (ev, tempo))
            return;
        const LevelTrack track (ev);
        const int n = track.n;
        const double h = track.h;
        const NoteClock clock (tempo, startBeat);
        const std::vector<double>& level = track.level;
        const LineSums sums = lineSumsOf (track);
        // The level's slope over blocks [a, b), or nothing when too few to read.
        auto slopeOver = [&] (int a, int b, double& slope)
        {
            if (b - a < 4)
                return false;
            double at0 = 0.0;
            sums.fit ((size_t)a, (size_t)b, slope, at0);
            return true;
        };
        const int fall = (int)std::lround (kFallSec / h), before = (int)std::lround (kBeforeFallSec / h);
        for (size_t k = 0; k + 1 < notes.size(); ++k)
        {
            const auto [t0, end, next] = secondsOfNote (notes, k, ev, clock);
            if (next - end < kRingLeastGapSec)
                continue;
            const int from = track.blockAt (t0), last = std::min (track.blockAt (end), n);
            const int stop = std::min (track.blockAt (next), n);
            const int peak = track.attackPeak (from, stop);
            double body = 0.0;
            if (last - peak < std::max (4, (int)std::lround (kRingLeastBodySec / h)) || !slopeOver (peak, last, body)
                || body > -kRingDecayDbPerSec)
                continue;
            const int span = std::max (1, (int)std::lround (kSmoothSec / h));
            if (last + span >= stop || level[(size_t)(last + span)] < level[(size_t)peak] - kRingAudibleDb)
                continue;
            // Whether a fall no steeper than its own decay's next stage is followed on (see
            // kOwnDecaySteepening).
            const bool fastRoom = body <= -kFastDecayDbPerSec && next - end >= kOwnDecayRoomSec;
            double found = ringEndBeforeTheNext (t0, next);
            const int fadeReach = next - t0 >= kRingRoomSec ? last + (int)std::lround (kDamperAtFadeSec / h) : stop;
            // Whether a fall from block j is a beat in the ring (see kWobbleBelowPeakDb), read
            // before the next note's smoothed attack.
            const int beforeNext = stop - span, dropBlocks = (int)std::lround (kDamperDropSec / h);
            auto beatInTheRing = [&] (int j)
            {
                return j + dropBlocks < beforeNext && level[(size_t)peak] - level[(size_t)j] >= kWobbleBelowPeakDb
                       && level[(size_t)j] - level[(size_t)(j + dropBlocks)] < kDamperDropDb;
            };
            for (int j = last; j < stop - 4; ++j)
            {
                double after = 0.0, earlier = 0.0;
                if (slopeOver (j, std::min (stop, j + fall), after) && slopeOver (std::max (peak, j - before), j, earlier)
                    && after <= -kDamperFallDbPerSec && after <= earlier - kFallSteeperByDbPerSec
                    && (j < fadeReach || after <= kTailDamperSteepening * std::min (earlier, -1.0))
                    && !(fastRoom && earlier <= -kFastDecayDbPerSec && after > kOwnDecaySteepening * earlier)
                    && !beatInTheRing (j))
                {
                    found = frameStartTime (ev, j);
                    break;
                }
            }
            ringNoteOnTo (notes[k], end, found, clock);
        }
    }

    void endTouchingNotesJustBeforeTheNext (std::vector<ExtractedNote>& notes, const PitchEvidence& ev, double tempo,
                                            double startBeat)
    {
        if (notes.size() < 2 || !LevelTrack::readable (ev, tempo))
            return;
        const NoteClock clock (tempo, startBeat);
        const int n = (int)ev.frames.size();
        const double h = ev.hop / ev.sampleRate;
        // How fast the voice's sound falls away in its rests (see kSlowReleaseDbPerSec).
        const LevelTrack track (ev);
        const LineSums sums = lineSumsOf (track);
        std::vector<double> restFalls;
        for (size_t k = 0; k < notes.size(); ++k)
        {
            const auto [t0, end, next] = secondsOfNote (notes, k, ev, clock);
            const int a = track.blockAt (end + kRestReadSkipSec), b = track.blockAt (end + kRestReadSec);
            if (end - t0 < kRestReadLeastSec || next - end < kRestReadGapSec || b - a < 4)
                continue;
            double slope = 0.0, at0 = 0.0;
            sums.fit ((size_t)a, (size_t)b, slope, at0);
            if (slope <= -kLeastRestFallDbPerSec)
                restFalls.push_back (slope);
        }
        bool slowRelease = false;
        if (!restFalls.empty())
        {
            std::nth_element (restFalls.begin(), restFalls.begin() + (std::ptrdiff_t)(restFalls.size() / 2), restFalls.end());
            slowRelease = restFalls[restFalls.size() / 2] >= -kSlowReleaseDbPerSec;
        }
        const double leadSec = slowRelease ? kSlowTouchLeadSec : kTouchLeadSec;
        const double leadShare = slowRelease ? kSlowTouchLeadShare : kTouchLeadShare;
        // The longest run of frames within [from, to) whose strongest pitch reads lie between
        // pitches a and b, off both by more than kGlideOffKeySemitones.
        auto framesBetween = [&] (int from, int to, double a, double b)
        {
            const double low = std::min (a, b) + kGlideOffKeySemitones, high = std::max (a, b) - kGlideOffKeySemitones;
            int count = 0, longest = 0;
            for (int j = std::max (0, from); j < std::min (n, to); ++j)
            {
                const auto& frame = ev.frames[(size_t)j];
                const PitchCandidate* best = nullptr;
                for (int c = 0; c < frame.candidateCount; ++c)
                    if (best == nullptr || frame.candidates[c].probability > best->probability)
                        best = &frame.candidates[c];
                const double midi = best != nullptr && best->frequency > 0.0f ? midiOfHz (best->frequency) : 0.0;
                count = midi > low && midi < high ? count + 1 : 0;
                longest = std::max (longest, count);
            }
            return longest;
        };
        for (size_t k = 0; k + 1 < notes.size(); ++k)
        {
            const auto [t0, end, next] = secondsOfNote (notes, k, ev, clock);
            if (end < next - kTouchingSec || next <= t0)
                continue;
            const int at = (int)std::lround ((next - frameStartTime (ev, 0)) / h);
            const double from = notes[k].midiNote + notes[k].centsOffset / 100.0;
            const double to = notes[k + 1].midiNote + notes[k + 1].centsOffset / 100.0;
            if (framesBetween (at - (int)std::lround (kGlideLookBeforeSec / h), at + (int)std::lround (kGlideLookAfterSec / h), from, to) * h
                >= kLeastGlideSec)
                continue;
            const double found = next - std::min (leadSec, leadShare * (next - t0));
            notes[k] = retimeExtractedNote (notes[k], notes[k].startBeat, clock.beatAt (found));
        }
    }
} // namespace quillotone::extract
