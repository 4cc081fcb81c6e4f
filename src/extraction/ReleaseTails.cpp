#include "extraction/ReleaseTails.h"

#include "extraction/AttackBursts.h"
#include "extraction/BlockLevels.h"
#include "extraction/KeyPower.h"
#include "extraction/NoteClock.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillotone::extract
{
    namespace
    {
        // A release piece peaks at least this far (dB) under the loudest of the few notes before
        // it, and so does every note after it. A soft last note played after a loud one can lie as
        // far under; lower drops more of those, higher keeps more releases.
        constexpr double kUnderDb = 12.0;
        constexpr int kNotesBefore = 3;
        // A piece whose attack climbs this far (dB) over the quietest sound from a little before it
        // to just after its start (as the ring joins read them) was struck or blown again. A pad's
        // tremolo lifts its release by 9-12 dB; a soft note played again climbs more.
        constexpr double kAttackDb = 15.0;
        // A piece this long (s) after the note before ended is no longer heard as its release.
        constexpr double kMostGapSec = 1.0;
        // A piece whose high band climbs this far (dB) at its start (see AttackBursts.h) was
        // played, however little its level climbs: a soft last note's pick or chiff over the loud
        // note's release, which only dies away there. Chosen on the train melodies: the releases
        // this pass drops climb up to about 10 dB as the sound falls to the band's floor; lower takes
        // those for notes.
        constexpr double kLeastPlayedBandDb = 12.0;

        // A release read at a key that is none of its own (a pad's chorus or detune swinging the
        // read a semitone or more off) goes only where it lies this far (dB) under the loudest of
        // the notes before, its peak is no more than kCarriesOnDb under the level the note before
        // ended at (the sound runs straight on from that note, with no dip a new note would start
        // out of), and its own key's partials barely climb. Chosen on the train melodies: soft last
        // notes a step or two off a loud one, played without a climb, lie 12-18 dB under it about as
        // often as wandering releases do; lower drops those, higher keeps more of the releases.
        constexpr double kWanderingUnderDb = 18.0;
        constexpr double kCarriesOnDb = 3.0;
        // The level the note before ended at: the loudest of its last kEndSec.
        constexpr double kEndSec = 0.03;
        // The key's climb as the repeat pass reads it (see KeyPower.h): its loudest 2^12-sample
        // frame in the first 100 ms over its quietest from 60 ms before the start to 20 ms after.
        // A soft note played under the release climbs out of it by well over kLeastKeyRiseDb even
        // where the level barely moves; a release read at a neighbouring key only leaks into it.
        // Higher takes soft notes that swell in slowly for releases; lower keeps releases whose
        // tremolo lifts the leak.
        constexpr int kKeyOrder = 12;
        constexpr int kKeyPartials = 8;
        constexpr int kKeyBinsBeside = 1;
        constexpr double kKeyHopSec = 0.005;
        constexpr double kKeyBeforeSec = 0.06, kKeyBeforeEndSec = 0.02, kKeyRiseSec = 0.1;
        constexpr double kLeastKeyRiseDb = 12.0;

        // A release is read at its own key, or an octave, a twelfth or two octaves off it where
        // the tracker takes a partial for the fundamental (or the fundamental for a partial) as the
        // sound thins. A key a semitone or two off is a soft note's more often than a release's.
        bool keyOfTheRelease (long before, long piece)
        {
            const long d = std::labs (piece - before);
            return d == 0 || d == 12 || d == 19 || d == 24;
        }
    } // namespace

    void dropReleaseTailsAfterTheLastNote (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                           double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const BlockLevels level (samples, count, sampleRate);
        if (level.db.empty())
            return;
        const NoteClock clock (tempoBpm, startBeat);
        const size_t n = notes.size();
        std::vector<double> peak (n);
        for (size_t i = 0; i < n; ++i)
            peak[i] = level.highest (clock.startOf (notes[i]), clock.endOf (notes[i]));
        // loudestFrom[i]: the loudest peak of note i and every note after it.
        std::vector<double> loudestFrom (n + 1, -300.0);
        for (size_t i = n; i-- > 0;)
            loudestFrom[i] = std::max (peak[i], loudestFrom[i + 1]);
        std::vector<bool> drop (n, false);
        // Only built for a piece read off the release's keys: most takes have none.
        std::optional<KeyPowerFrames> keyPower;
        for (size_t i = 1; i < n; ++i)
        {
            const auto& before = notes[i - 1];
            const auto& note = notes[i];
            const bool releaseKey = keyOfTheRelease (soundingKeyOf (before), soundingKeyOf (note));
            double loudestBefore = -300.0;
            for (size_t k = i > (size_t)kNotesBefore ? i - kNotesBefore : 0; k < i; ++k)
                loudestBefore = std::max (loudestBefore, peak[k]);
            if (!(loudestBefore - loudestFrom[i] > (releaseKey ? kUnderDb : kWanderingUnderDb)))
                continue;
            const double a1 = clock.endOf (before), b0 = clock.startOf (note);
            if (b0 - a1 >= kMostGapSec)
                continue;
            if (!releaseKey && !(peak[i] > level.highest (a1 - kEndSec, a1) - kCarriesOnDb))
                continue;
            if (level.attackPeak (b0) - level.quietestBefore (a1, b0) >= kAttackDb
                || attackBurstClimbDb (samples, count, sampleRate, b0) >= kLeastPlayedBandDb)
                continue;
            if (!releaseKey)
            {
                if (!keyPower)
                    keyPower.emplace (samples, count, sampleRate, kKeyOrder, kKeyPartials, kKeyBinsBeside);
                if (keyPower->riseDb (pitchOf (note), b0, kKeyBeforeSec, kKeyBeforeEndSec, kKeyRiseSec, kKeyHopSec)
                    >= kLeastKeyRiseDb)
                    continue;
            }
            drop[i] = true;
        }
        std::vector<ExtractedNote> kept;
        kept.reserve (n);
        for (size_t i = 0; i < n; ++i)
            if (!drop[i])
                kept.push_back (std::move (notes[i]));
        notes = std::move (kept);
    }
} // namespace quillotone::extract
