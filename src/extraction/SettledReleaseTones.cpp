#include "extraction/SettledReleaseTones.h"

#include "extraction/AddedNotes.h"
#include "extraction/Medians.h"
#include "extraction/NoteClock.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Only a gap at least this long can hold a note of its own after a release.
        constexpr double kLeastGapSec = 0.12;
        // A tone is steady over kSteadySec when every frame is voiced, its pitch within
        // kSteadySemitones of their median and its level within kSteadyRangeDb from low to high.
        // A wider range takes the slow end of a pad's release for a held tone.
        constexpr double kSteadySec = 0.1;
        constexpr double kSteadySemitones = 0.5;
        constexpr double kSteadyRangeDb = 3.0;
        // The level settles on the tone at most this long after the note before ended: a soft
        // note played again comes soon after the key-up, where a release's own shelf (a second,
        // slower stage of a pad's or an ensemble's release) comes later and more often before a
        // rest. Longer finds more soft notes after a slow release and takes more of those shelves.
        constexpr double kSettlesWithinSec = 0.16;
        // The tone then holds (same pitch, within kSteadyRangeDb of its level) at least this long.
        constexpr double kLeastHeldSec = 0.15;
        // The level at the end of the note before lies at least this far over the tone: the fall
        // of a release into a much softer note. Smaller takes a held note's drop from its attack
        // to its sustain for a new note.
        constexpr double kLeastFallDb = 10.0;
        // The tone's level (within kHoldDb, voiced at any pitch) lasts until at most this long
        // before the next note: a soft note runs on into the next, where a release's shelf gives
        // way to a rest.
        constexpr double kHoldDb = 4.0;
        constexpr double kHeldToTheNextSec = 0.1;
        // The soft note's own attack lies under the release, before the level settles; a repeat
        // is played about this long after the key-up before it (where the fall is still steep),
        // which lies closer to where it began than the place the level settles.
        constexpr double kStartAfterReleaseSec = 0.05;
        // The new note lasts at least this long.
        constexpr double kLeastNoteSec = 0.08;
    } // namespace

    void addNotesWhereAReleaseSettlesOnATone (std::vector<ExtractedNote>& notes, const PitchEvidence& ev, double tempo,
                                              double startBeat)
    {
        if (notes.size() < 2 || ev.frames.size() < 8 || !(ev.sampleRate > 0.0) || ev.hop < 1 || !(tempo > 0.0))
            return;
        const int n = (int)ev.frames.size();
        const double h = ev.hop / ev.sampleRate;
        const double c0 = frameCentreTime (ev, 0);
        const NoteClock clock (tempo, startBeat);
        const int w = std::max (2, (int)std::lround (kSteadySec / h));
        auto centre = [&] (int i) { return frameCentreTime (ev, i); };
        // The first frame centred at or after t.
        auto firstFrom = [&] (double t) { return std::clamp ((int)std::ceil ((t - c0) / h - 1e-9), 0, n); };
        auto db = [&] (int i) { return (double)ev.frames[(size_t)i].frameDb; };

        std::vector<double> pitch;
        std::vector<ExtractedNote> added;
        std::vector<double> scratch;
        for (size_t k = 0; k + 1 < notes.size(); ++k)
        {
            const double a = clock.endOf (notes[k]);
            const double b = clock.startOf (notes[k + 1]);
            if (b - a < kLeastGapSec)
                continue;
            if (pitch.empty())
                pitch = decodePitchTrack (ev, nullptr);
            auto voiced = [&] (int i) { return pitch[(size_t)i] >= 0.0; };
            const int i0 = firstFrom (a), i1 = firstFrom (b);
            // The first steady stretch of tone in the gap.
            int found = -1;
            double tone = 0.0, held = 0.0;
            for (int i = i0; i + w <= i1 && found < 0; ++i)
            {
                if (centre (i) - a > kSettlesWithinSec)
                    break;
                bool steady = true;
                scratch.clear();
                for (int j = i; j < i + w && steady; ++j)
                {
                    steady = voiced (j);
                    scratch.push_back (pitch[(size_t)j]);
                }
                if (!steady)
                    continue;
                const double med = upperMedianOf (scratch);
                double lo = 1e9, hi = -1e9;
                for (int j = i; j < i + w && steady; ++j)
                {
                    steady = std::abs (pitch[(size_t)j] - med) <= kSteadySemitones;
                    lo = std::min (lo, db (j));
                    hi = std::max (hi, db (j));
                }
                if (!steady || hi - lo > kSteadyRangeDb)
                    continue;
                found = i;
                tone = med;
                scratch.clear();
                for (int j = i; j < i + w; ++j)
                    scratch.push_back (db (j));
                held = upperMedianOf (scratch);
            }
            if (found < 0)
                continue;
            const double settled = centre (found);
            int j = found + w;
            while (j < i1 && voiced (j) && std::abs (pitch[(size_t)j] - tone) <= kSteadySemitones
                   && std::abs (db (j) - held) <= kSteadyRangeDb)
                ++j;
            if (centre (j - 1) - settled < kLeastHeldSec)
                continue;
            if (db (std::max (0, i0 - 1)) - held < kLeastFallDb)
                continue;
            int q = found;
            while (q < n && voiced (q) && std::abs (db (q) - held) <= kHoldDb)
                ++q;
            const double holdEnd = centre (q - 1);
            if (b - holdEnd > kHeldToTheNextSec)
                continue;
            const double t0 = std::min (a + kStartAfterReleaseSec, settled);
            const double t1 = std::min (b, std::max (holdEnd, t0 + kLeastNoteSec));
            if (t1 - t0 < kLeastNoteSec)
                continue;
            added.push_back (steadyNoteAtPitch (tone, t0, t1, startBeat, clock.secondsPerBeat, velocityForPeakDb (held)));
        }
        if (added.empty())
            return;
        notes.insert (notes.end(), added.begin(), added.end());
        std::stable_sort (notes.begin(), notes.end(),
                          [] (const ExtractedNote& x, const ExtractedNote& y) { return x.startBeat < y.startBeat; });
    }
} // namespace quillotone::extract
