#include "extraction/UnrisenRepeatPieces.h"

#include "extraction/AttackBursts.h"
#include "extraction/KeyPower.h"
#include "extraction/NoteClock.h"
#include "extraction/StrikeTransients.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // 2^12-sample Hann frames every 5 ms (at 48 kHz): fine enough in frequency to keep a low
        // key's partials apart from its neighbours'.
        constexpr int kOrder = 12;
        constexpr double kHopSec = 0.005;
        // The key's sound: the power of the bins at and beside each of its first kPartials partials.
        constexpr int kPartials = 8;
        constexpr int kBinsBeside = 1;
        // Only a note starting within kMostGapSec of the end of a note of its own key (within
        // kSameKeySemitones) is looked at: a note after a longer rest is no tail of the one before.
        constexpr double kMostGapSec = 0.4;
        constexpr double kSameKeySemitones = 0.5;
        // The rise: the key's loudest frame from the start to kRiseSec after it, over its quietest
        // from kBeforeSec before the start to kBeforeEndSec after (an attack's first 100 ms against
        // the sound it grew out of).
        constexpr double kRiseSec = 0.1, kBeforeSec = 0.06, kBeforeEndSec = 0.02;
        // A note shorter than kShortSec must rise kLeastShortRiseDb. Chosen on the train melodies:
        // a short real repeat climbs well over it even when soft; a higher floor drops fast repeated
        // notes of a run, a lower one keeps most pad and choir swells.
        constexpr double kShortSec = 0.15;
        constexpr double kLeastShortRiseDb = 10.0;
        // A longer note is looked at only after a rest of kLeastRestSec, and must rise
        // kLeastRiseAfterARestDb: a key played again after a rest climbs out of that rest, while a
        // pad's release still sounding through it can be read again as a long note. Sooner after
        // the note before, a long piece is as often a repeat played legato as a swell.
        constexpr double kLeastRestSec = 0.2;
        constexpr double kLeastRiseAfterARestDb = 8.0;
        // A short note (under kShortLeapSec, within kLeapGapSec of the note before) a leap of
        // kLeastLeapSemitones or more from the note before is a key far enough off to sound partials
        // of its own (or, an octave or a twelfth off, more of them than the note before), and a real
        // attack there lifts them. Where they rise less than kLeastLeapRiseDb it is the note
        // before's tail read at another of its partials, or a slip of the pitch read. Chosen on the
        // train melodies: a real leap climbs well over it; a higher floor drops leaps played legato,
        // and steps nearer than a major third are as often a legato change that barely rises.
        constexpr double kShortLeapSec = 0.2;
        constexpr double kLeapGapSec = 0.2;
        constexpr double kLeastLeapRiseDb = 4.0;
        constexpr double kLeastLeapSemitones = 3.5;
        // A later run reads notes whose ends the passes since have trimmed back (a note parted from
        // the next, or ended at its release), and keys the gap passes added where they found them
        // rising: a leap of kShortSec to kShortLeapSec there is mostly a note of its own, first read
        // longer, whose start lies past the foot of its climb, so its rise reads low. There a leap is
        // looked at only under kShortSec, as a repeat is. Chosen on the train melodies: a shorter
        // reach keeps the note before's tail read at another of its partials; a longer one drops
        // those trimmed leaps.
        constexpr double kTrimmedShortLeapSec = kShortSec;
        // A short repeat struck softly under the ring of the key's last stroke (a bar's, a plucked
        // or hammered string's) lifts the key's partials only a few dB over the ring they already
        // sound, but it is struck: its stroke clicks across the upper band (StrikeTransients.h,
        // within kStrokeReachSec of the start) and bursts over the high band (AttackBursts.h), where
        // a swell of the ring or the pitch found again in a tail only dies away. Such a repeat is
        // kept where its key rises kLeastStruckRepeatRiseDb, clicks kLeastStruckRepeatClickDb and
        // bursts kLeastStruckRepeatBurstDb. Chosen on the train melodies: of the short repeats this
        // pass dropped, the real ones mostly clicked and burst over these, while the tails that click
        // too (a pipe's chuff, a string's bow noise) mostly lift their key's partials less; lower
        // floors keep more of those tails, higher ones drop the softest repeats again.
        constexpr double kStrokeReachSec = 0.015;
        constexpr double kLeastStruckRepeatRiseDb = 4.0;
        constexpr double kLeastStruckRepeatClickDb = 8.0;
        constexpr double kLeastStruckRepeatBurstDb = 15.0;
    } // namespace

    void dropShortRepeatsWhoseKeyDoesNotRise (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                              double sampleRate, double tempoBpm, double startBeat,
                                              UnrisenRepeatRun run)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const double hopSec = kHopSec;
        const double shortLeapSec = run == UnrisenRepeatRun::afterTrimmedEnds ? kTrimmedShortLeapSec : kShortLeapSec;
        KeyPowerFrames key (samples, count, sampleRate, kOrder, kPartials, kBinsBeside);
        const StrikeTransients clicks (samples, count, sampleRate);

        std::vector<ExtractedNote> out;
        out.reserve (notes.size());
        out.push_back (notes.front());
        for (size_t k = 1; k < notes.size(); ++k)
        {
            const auto& note = notes[k];
            const auto& before = out.back();
            const double t0 = clock.startOf (note);
            const double length = clock.lengthOf (note);
            const double beforeEnd = clock.endOf (before);
            const double gap = t0 - beforeEnd;
            const bool isShort = length < kShortSec;
            const bool sameKey = std::abs (pitchOf (note) - pitchOf (before)) < kSameKeySemitones;
            const bool leap = length < shortLeapSec && gap < kLeapGapSec
                              && std::abs (pitchOf (note) - pitchOf (before)) >= kLeastLeapSemitones;
            if (t0 - kBeforeSec < 0.0 || !(leap || (sameKey && gap < kMostGapSec && (isShort || gap >= kLeastRestSec))))
            {
                out.push_back (note);
                continue;
            }
            const double pitch = pitchOf (note);
            const double least = leap ? kLeastLeapRiseDb : isShort ? kLeastShortRiseDb : kLeastRiseAfterARestDb;
            const double rise = key.riseDb (pitch, t0, kBeforeSec, kBeforeEndSec, kRiseSec, hopSec);
            const bool struckRepeat = !leap && isShort && rise >= kLeastStruckRepeatRiseDb
                                      && clicks.mostRiseIn (t0 - kStrokeReachSec, t0 + kStrokeReachSec)
                                             >= kLeastStruckRepeatClickDb
                                      && attackBurstClimbDb (samples, count, sampleRate, t0)
                                             >= kLeastStruckRepeatBurstDb;
            if (rise >= least || struckRepeat)
                out.push_back (note);
        }
        notes = std::move (out);
    }
} // namespace quillotone::extract
