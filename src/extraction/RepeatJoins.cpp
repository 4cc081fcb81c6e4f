#include "extraction/RepeatJoins.h"

#include "extraction/KeyPower.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"
#include "extraction/ReplayClimb.h"
#include "extraction/StruckVoice.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace quillotone::extract
{
    namespace
    {
        // Pieces closer than this (seconds from one's end to the next's start) touch: a note
        // played again after a rest keeps its rest.
        constexpr double kTouchSec = 0.005;
        // A join whose level climbs by at least this much (dB) is an attack, and the pieces stay
        // apart. Lower keeps more joins of swelling voices split; higher joins more soft
        // re-attacks of one pitch into the note before. Chosen on the train melodies of both fonts
        // and both dynamics with every later pass in place (which cuts some soft re-attacks
        // again): 12 scored above 10 on both.
        constexpr double kAttackClimbDb = 12.0;
        // ... nor where the key and the high band climb this far into the second note
        // (replayClimbDb): a soft re-attack whose level climbs little still brings its partials
        // and a fresh attack's noise. Chosen on the train melodies' joins (46 of the 77 it keeps
        // apart there are repeats, 12 of 22 on the tune ones); lower keeps more swells apart.
        constexpr double kRepeatReplayClimbDb = 24.0;
        // ... and only where one of the pieces is shorter than this: two pieces that are each as
        // long as a note held may be the note played again softly under its release (a sung
        // vowel, a piano's repeat under its ring), whose level climbs little. Longer joins more
        // swells of held notes; shorter keeps more repeats of sustained voices apart.
        constexpr double kShortPieceSec = 0.25;
        // A piece shorter than this that touches a neighbour is a part of it (the ring or glide at
        // a note's end, the scoop before the next note settles), not a note of its own: no run is
        // this fast. Longer takes the shortest notes of runs; shorter leaves more slivers.
        constexpr double kSliverSec = 0.05;
        // The level's window and its step, and the span looked at on each side of the join: the
        // trough before an attack and the attack's peak both lie within it.
        constexpr double kWindowSec = 0.02;
        constexpr double kStepSec = 0.01;
        constexpr double kSpanSec = 0.06;

        double meanPower (const float* x, int64_t count, int64_t from, int64_t length)
        {
            from = std::max<int64_t> (0, from);
            const int64_t to = std::min (count, from + length);
            if (to <= from)
                return 0.0;
            double sum = 0.0;
            for (int64_t i = from; i < to; ++i)
                sum += (double)x[i] * x[i];
            return sum / (double)(to - from);
        }

        // The mean power over the window in dB (-120 where the window holds no samples).
        double windowDb (const float* x, int64_t count, int64_t from, int64_t length)
        {
            return 10.0 * std::log10 (meanPower (x, count, from, length) + 1e-12);
        }
    } // namespace

    double levelClimbDb (const float* samples, int64_t count, double sampleRate, double atSec)
    {
        const auto at = (int64_t)std::llround (atSec * sampleRate);
        const auto window = std::max<int64_t> (1, (int64_t)std::llround (kWindowSec * sampleRate));
        const auto step = std::max<int64_t> (1, (int64_t)std::llround (kStepSec * sampleRate));
        const auto span = (int64_t)std::llround (kSpanSec * sampleRate);
        double trough = 1e9, peak = -1e9;
        for (int64_t k = 0; k < span; k += step)
            trough = std::min (trough, windowDb (samples, count, at - k - window, window));
        for (int64_t k = -step; k < span; k += step)
            peak = std::max (peak, windowDb (samples, count, at + k, window));
        return peak - trough;
    }

    void joinRepeatsWithoutAnAttack (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                     double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        // A struck voice's strike under its own ring brings its partials and its noise back too;
        // the struck-voice passes tell its strokes from the fragments of its ring.
        const bool heldVoice = !voiceRingsLikeAStruckOne (notes, samples, count, sampleRate, tempoBpm, startBeat);
        joinPiecesIntoTheNoteBefore (
            notes,
            [&] (const ExtractedNote& before, const ExtractedNote& note)
            {
                const double start = clock.startOf (note);
                const bool touches = start - clock.endOf (before) < kTouchSec;
                const double shorter = std::min (note.lengthBeats, before.lengthBeats) * clock.secondsPerBeat;
                return touches && note.midiNote == before.midiNote && shorter < kShortPieceSec &&
                       levelClimbDb (samples, count, sampleRate, start) < kAttackClimbDb &&
                       (!heldVoice ||
                        replayClimbDb (samples, count, sampleRate, note.midiNote, start) < kRepeatReplayClimbDb);
            });
    }

    namespace
    {
        // A sliver after a note stays only this many semitones from it (rounded): a run's step.
        // A wider leap is as often the note's partial or a glide read for a moment.
        constexpr double kLeastStepSemitones = 0.5;
        constexpr double kMostStepSemitones = 3.5;
        // Its key's sound (the power at and beside each of its first kRisePartials partials, in
        // 2^12-sample Hann frames every 5 ms) climbs at least kLeastKeyRiseDb: its loudest frame
        // from its start to kRiseAfterSec after, over its quietest from kRiseBeforeSec before the
        // start to kRiseBeforeEndSec after. Chosen on the train melodies: a soft run key climbs
        // 4-40 dB out of the note before's release (a slow voice's short key, swallowed by the
        // note before once joined, only 4-6); a lower floor keeps more of that note's ring read at
        // a neighbour (an extra note each), a higher one loses soft keys.
        constexpr int kRiseOrder = 12;
        constexpr double kRiseHopSec = 0.005;
        constexpr int kRisePartials = 8;
        constexpr int kRiseBinsBeside = 1;
        constexpr double kRiseBeforeSec = 0.06, kRiseBeforeEndSec = 0.02, kRiseAfterSec = 0.05;
        constexpr double kLeastKeyRiseDb = 4.0;
        // The sliver's pitch lies within this many semitones of its key: one read between two keys
        // is the glide from the note before into the next, and keeping it unsettles the passes
        // that place the run's next note.
        constexpr double kMostOffKeySemitones = 0.25;

        void joinSlivers (std::vector<ExtractedNote>& notes, double tempoBpm, double startBeat,
                          const std::function<bool (const ExtractedNote&, const ExtractedNote&)>& keepAfter)
        {
            if (notes.size() < 2 || !(tempoBpm > 0.0))
                return;
            const NoteClock clock (tempoBpm, startBeat);
            auto touches = [&] (const ExtractedNote& a, const ExtractedNote& b)
            { return clock.startOf (b) - clock.endOf (a) < kTouchSec; };
            std::vector<ExtractedNote> kept;
            kept.reserve (notes.size());
            for (size_t k = 0; k < notes.size(); ++k)
            {
                auto& note = notes[k];
                if (clock.lengthOf (note) >= kSliverSec)
                {
                    kept.push_back (std::move (note));
                    continue;
                }
                // The note before keeps its own end: the sliver after it is its ring.
                if (!kept.empty() && touches (kept.back(), note))
                {
                    // A sliver at the key of the note it runs into is that note's head: that note keeps it.
                    const bool headOfNext = k + 1 < notes.size() && touches (note, notes[k + 1]) &&
                                            soundingKeyOf (notes[k + 1]) == soundingKeyOf (note);
                    if (keepAfter && !headOfNext && keepAfter (kept.back(), note))
                        kept.push_back (std::move (note));
                    continue;
                }
                if (k + 1 < notes.size() && touches (note, notes[k + 1]))
                {
                    // The note after starts where the sliver did, at its own pitch.
                    auto& next = notes[k + 1];
                    ExtractedNote head = note;
                    const double shift = (note.midiNote - next.midiNote) * 100.0;
                    for (auto& p : head.pitchCurve)
                        p.cents += shift;
                    head.midiNote = next.midiNote;
                    head.centsOffset = next.centsOffset;
                    joinExtractedNotes (head, next);
                    next = std::move (head);
                    continue;
                }
                kept.push_back (std::move (note));
            }
            notes = std::move (kept);
        }
    } // namespace

    void joinSliversToTheirNeighbours (std::vector<ExtractedNote>& notes, double tempoBpm, double startBeat)
    {
        joinSlivers (notes, tempoBpm, startBeat, {});
    }

    void joinSliversToTheirNeighbours (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                       double sampleRate, double tempoBpm, double startBeat)
    {
        if (!canReadTake (samples, count, sampleRate, tempoBpm))
        {
            joinSlivers (notes, tempoBpm, startBeat, {});
            return;
        }
        const NoteClock clock (tempoBpm, startBeat);
        KeyPowerFrames key (samples, count, sampleRate, kRiseOrder, kRisePartials, kRiseBinsBeside);
        auto keep = [&] (const ExtractedNote& before, const ExtractedNote& sliver)
        {
            const double pitch = sliver.midiNote + sliver.centsOffset / 100.0;
            const double step = std::abs (std::round (pitch - (before.midiNote + before.centsOffset / 100.0)));
            if (step < kLeastStepSemitones || step > kMostStepSemitones
                || std::abs (pitch - std::round (pitch)) > kMostOffKeySemitones)
                return false;
            const double t0 = clock.startOf (sliver);
            return key.riseDb (pitch, t0, kRiseBeforeSec, kRiseBeforeEndSec, kRiseAfterSec, kRiseHopSec) >= kLeastKeyRiseDb;
        };
        joinSlivers (notes, tempoBpm, startBeat, keep);
    }

} // namespace quillotone::extract

namespace quillotone::extract
{
    namespace
    {
        // Pieces this close (seconds from one's end to the next's start) are looked at: the cuts
        // inside a held note touch, or leave the few ms a release edge takes.
        constexpr double kRunOnGapSec = 0.03;
        // The join is looked at from this long before its start to this long after (the start can
        // be off by a few ms either way), in steps of kRunOnStepSec.
        constexpr double kRunOnBeforeSec = 0.02;
        constexpr double kRunOnAfterSec = 0.03;
        constexpr double kRunOnStepSec = 0.0025;
        // Periods shorter than this many samples are doubled: a window of two tiny periods says
        // little about the wave.
        constexpr int kLeastPeriodSamples = 96;
        // Lags this many samples either side of the period are tried (the period is rarely whole).
        constexpr int kLagReach = 3;
        // The wave repeating at least this alike all through the join runs on. Lower joins more
        // notes played again (a harp's or a string's repeat whose old sound dominates the new);
        // higher leaves more swells of held pads and ensembles in pieces.
        constexpr double kRunsOnLikeness = 0.9;
        // The wave's shape before the join and after it (best over a period's shifts) at least this
        // alike: the partials keep their phases to one another. Lower joins more notes played again
        // whose partials start at other phases; higher leaves more swells whose layers drift.
        constexpr double kSameShapeLikeness = 0.8;
        // ... and the notes stay apart where the key and the high band climb this far into the
        // second (replayClimbDb): a repeat whose old sound dominates the wave still brings a fresh
        // attack. Chosen on the train melodies' joins (23 of the 28 it keeps apart are repeats).
        constexpr double kRunOnReplayClimbDb = 17.0;

        double likenessAt (const float* x, int64_t count, int64_t from, int lag, int length)
        {
            if (from < 0 || from + lag + length > count)
                return -1.0;
            double ab = 0.0, aa = 0.0, bb = 0.0;
            for (int i = 0; i < length; ++i)
            {
                const double a = x[from + i], b = x[from + lag + i];
                ab += a * b;
                aa += a * a;
                bb += b * b;
            }
            return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : -1.0;
        }
    } // namespace

    double leastPeriodLikeness (const float* samples, int64_t count, double sampleRate, double atSec,
                                double periodHz)
    {
        if (samples == nullptr || count < 1 || !(sampleRate > 0.0) || !(periodHz > 0.0))
            return -1.0;
        int period = (int)std::lround (sampleRate / periodHz);
        if (period < 1)
            return -1.0;
        while (period < kLeastPeriodSamples)
            period *= 2;
        const int length = 2 * period;
        const auto at = (int64_t)(atSec * sampleRate);
        double least = 2.0;
        const int steps = (int)std::lround ((kRunOnBeforeSec + kRunOnAfterSec) / kRunOnStepSec);
        for (int s = 0; s < steps; ++s)
        {
            const double d = -kRunOnBeforeSec + s * kRunOnStepSec;
            const int64_t from = at + (int64_t)(d * sampleRate) - period - length / 2;
            double best = -1.0;
            for (int k = -kLagReach; k <= kLagReach; ++k)
                best = std::max (best, likenessAt (samples, count, from, period + k, length));
            least = std::min (least, best);
        }
        return least > 1.5 ? -1.0 : least;
    }

    double waveShapeLikeness (const float* samples, int64_t count, double sampleRate, double atSec, double periodHz)
    {
        if (samples == nullptr || count < 1 || !(sampleRate > 0.0) || !(periodHz > 0.0))
            return -1.0;
        int period = (int)std::lround (sampleRate / periodHz);
        if (period < 1)
            return -1.0;
        while (period < kLeastPeriodSamples)
            period *= 2;
        const int length = 2 * period;
        const auto at = (int64_t)(atSec * sampleRate);
        const int64_t before = at - (int64_t)(kRunOnBeforeSec * sampleRate) - length;
        const int64_t after = at + (int64_t)(kRunOnAfterSec * sampleRate);
        if (before < 0 || after - period / 2 < 0 || after + period / 2 + length > count)
            return -1.0;
        double best = -1.0;
        for (int k = -period / 2; k <= period / 2; ++k)
            best = std::max (best, likenessAt (samples, count, before, (int)(after + k - before), length));
        return best;
    }

    void joinPiecesWhoseWaveRunsOn (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                    double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        joinSameKeyPiecesIntoTheNoteBefore (
            notes, clock,
            [&] (const ExtractedNote&, const ExtractedNote& note, double a1, double b0)
            {
                const double hz = hzOfMidi (note.midiNote + note.centsOffset / 100.0);
                return b0 - a1 <= kRunOnGapSec
                       && leastPeriodLikeness (samples, count, sampleRate, b0, hz) >= kRunsOnLikeness
                       && waveShapeLikeness (samples, count, sampleRate, b0, hz) >= kSameShapeLikeness
                       && replayClimbDb (samples, count, sampleRate, note.midiNote, b0) < kRunOnReplayClimbDb;
            });
    }
} // namespace quillotone::extract

namespace quillotone::extract
{
    namespace
    {
        // Pieces this far apart (seconds from one's end to the next's start) or closer are looked
        // at: a beat's dip loses the pitch for up to about a tenth of a second.
        constexpr double kBeatGapSec = 0.1;
        // The dip is looked for from this long before the first piece ends to this long after the
        // second starts (the ends are placed where the pitch was lost, a little off the dip).
        constexpr double kDipReachSec = 0.02;
        // The level's blocks, the span each one's power is the mean over, and how far each side of
        // the dip's bottom its fall and climb are read.
        constexpr double kDipBlockSec = 0.005;
        constexpr int kDipSmoothBlocks = 3;
        constexpr int kDipSideBlocks = 4;
        constexpr int kDipDepthBlocks = 8;
        // The level 40 ms either side of the dip's bottom at least this far (dB) above it: layers
        // cancelling make a deep notch. A shallow one is as likely a slow voice's release and soft
        // attack as its swell. Lower joins more pieces of swelling pads (and more sung notes
        // played again under their vibrato); higher leaves more beats of layers unequal in level
        // in pieces.
        constexpr double kBeatDepthDb = 5.0;
        // ... and at most this far: layers cancelling leave a notch in the sound, not a silence: a
        // voice that falls silent between the pieces has stopped.
        constexpr double kBeatDeepestDb = 30.0;
        // A climb out of the dip at most this much (dB) more than the fall into it is no attack.
        // Higher joins more soft re-attacks of a slow voice; lower leaves more beats whose layers
        // differ in level (a lopsided dip) in pieces.
        constexpr double kBeatClimbOverFallDb = 3.0;
        // The wave before the dip is read this long before its bottom (clear of the dip itself),
        // and compared with itself about kSteadyLagSec earlier.
        constexpr double kSteadyLeadSec = 0.03;
        constexpr double kSteadyLagSec = 0.06;
        // A wave at least this alike to itself that far back is one voice fading steadily: a
        // release, the pieces stay apart. Higher joins more notes played again after a wavering
        // release; lower leaves more beats of layers that drift slowly in pieces.
        constexpr double kSteadyLikeness = 0.9;
        // Where the key and the high band climb this far (replayClimbDb) into the second note,
        // it is the key played again. Chosen on the train melodies' beat joins (38 of the 55 it
        // kept apart were a repeat); lower keeps more real repeats apart but leaves more beats of
        // bright pads cut apart.
        constexpr double kBeatReplayClimbDb = 17.0;
    } // namespace

    LevelDip levelDipBetween (const float* samples, int64_t count, double sampleRate, double fromSec, double toSec)
    {
        LevelDip dip;
        if (samples == nullptr || count < 1 || !(sampleRate > 0.0))
            return dip;
        const auto block = std::max<int64_t> (1, std::llround (kDipBlockSec * sampleRate));
        const int64_t blocks = count / block;
        auto db = [&] (int64_t b)
        {
            b = std::clamp<int64_t> (b, 0, blocks - 1);
            const int64_t span = std::min<int64_t> (kDipSmoothBlocks, blocks - b) * block;
            return windowDb (samples, count, b * block, span);
        };
        if (blocks < 1)
            return dip;
        const int64_t b0 = std::max<int64_t> (0, (int64_t)(fromSec * sampleRate) / block);
        const int64_t b1 = std::min<int64_t> (blocks, (int64_t)(toSec * sampleRate) / block + 1);
        if (b1 <= b0)
            return dip;
        int64_t lowest = b0;
        double lowestDb = db (b0);
        for (int64_t b = b0 + 1; b < b1; ++b)
            if (const double d = db (b); d < lowestDb)
            {
                lowest = b;
                lowestDb = d;
            }
        dip.atSec = (double)(lowest * block) / sampleRate;
        dip.climbOverFallDb = std::max (db (lowest + kDipSideBlocks) - db (lowest - kDipSideBlocks),
                                        db (lowest + kDipSideBlocks / 2) - db (lowest - kDipSideBlocks / 2));
        dip.depthDb = std::min (db (lowest - kDipDepthBlocks), db (lowest + kDipDepthBlocks)) - lowestDb;
        dip.valid = true;
        return dip;
    }

    double waveSteadinessBefore (const float* samples, int64_t count, double sampleRate, double atSec,
                                 double periodHz)
    {
        if (samples == nullptr || count < 1 || !(sampleRate > 0.0) || !(periodHz > 0.0))
            return -1.0;
        const double period = sampleRate / periodHz;
        double windowPeriod = period;
        while (windowPeriod < kLeastPeriodSamples)
            windowPeriod *= 2.0;
        const int length = (int)std::lround (2.0 * windowPeriod);
        const int periods = std::max (1, (int)(kSteadyLagSec * sampleRate / period));
        const auto lag = (int64_t)(periods * period);
        const auto end = (int64_t)((atSec - kSteadyLeadSec) * sampleRate);
        const int64_t from = end - length;
        if (from - lag - kLagReach < 0 || end > count)
            return -1.0;
        double best = -1.0;
        for (int k = -kLagReach; k <= kLagReach; ++k)
            best = std::max (best, likenessAt (samples, count, from - lag - k, (int)(lag + k), length));
        return best;
    }

    void joinPiecesSplitAtABeat (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                 double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        joinSameKeyPiecesIntoTheNoteBefore (
            notes, clock,
            [&] (const ExtractedNote&, const ExtractedNote& note, double a1, double b0)
            {
                if (!(b0 - a1 <= kBeatGapSec && b0 - a1 >= -kTouchSec))
                    return false;
                const auto dip = levelDipBetween (samples, count, sampleRate, a1 - kDipReachSec, b0 + kDipReachSec);
                const double hz = hzOfMidi (note.midiNote + note.centsOffset / 100.0);
                if (!(dip.valid && dip.climbOverFallDb < kBeatClimbOverFallDb && dip.depthDb >= kBeatDepthDb
                      && dip.depthDb <= kBeatDeepestDb))
                    return false;
                const double steady = waveSteadinessBefore (samples, count, sampleRate, dip.atSec, hz);
                return steady > -1.0 && steady < kSteadyLikeness
                       && replayClimbDb (samples, count, sampleRate, note.midiNote, b0) < kBeatReplayClimbDb;
            });
    }
} // namespace quillotone::extract
