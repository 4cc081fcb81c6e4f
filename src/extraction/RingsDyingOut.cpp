#include "extraction/RingsDyingOut.h"

#include "extraction/NoteReleases.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Only a note ending at least this before the next one has a silence to read.
        constexpr double kLeastGapSec = 0.03;
        // The note sounded at least this long: a ring this long outlasts a short note and a short
        // rest after it, so its key-up most likely came late; a short ring dying early may as well
        // have been a short note's.
        constexpr double kLeastRingSec = 0.6;
        // Its level, from the attack's peak to its end, falls at least this fast (dB a second): a
        // decaying ring, where a held voice that fades out was let go (its release is the fade).
        constexpr double kLeastDecayDbPerSec = 10.0;
        // Just after its end (kAfterEndSec on) the level lies kDiedBelowPeakDb under the attack's
        // peak, and nowhere up to kSilenceStopsBeforeNextSec before the next note does it come
        // back above kSilenceBelowPeakDb under it: the ring died out and nothing sounds until the
        // next note. A shallower floor takes a ring still heard (which the ring passes follow) or
        // a softer layer of the sound for a silence.
        constexpr double kAfterEndSec = 0.01;
        constexpr double kDiedBelowPeakDb = 50.0;
        constexpr double kSilenceBelowPeakDb = 45.0;
        constexpr double kSilenceStopsBeforeNextSec = 0.01;
        // kDyingBeforeEndSec before its end the level already lay kDiedBelowPeakDb under the peak:
        // the ring had died down by itself before its sound stopped. A sound cut off while still
        // well heard was damped, and its key-up shows there.
        constexpr double kDyingBeforeEndSec = 0.03;
        // The note then ends just before the next one, as the ring passes end a ring that runs on.
    } // namespace

    void holdRingsThatDieOutToTheNextNote (std::vector<ExtractedNote>& notes, const PitchEvidence& ev, double tempo,
                                           double startBeat)
    {
        if (notes.size() < 2 || ev.frames.size() < 8 || !(ev.sampleRate > 0.0) || ev.hop < 1 || !(tempo > 0.0))
            return;
        const LevelTrack track (ev);
        const int n = track.n;
        const double h = track.h;
        const NoteClock clock (tempo, startBeat);
        const std::vector<double>& level = track.level;
        for (size_t k = 0; k + 1 < notes.size(); ++k)
        {
            const auto [t0, end, next] = secondsOfNote (notes, k, ev, clock);
            if (next - end < kLeastGapSec || end - t0 < kLeastRingSec)
                continue;
            const int from = track.blockAt (t0), last = std::min (track.blockAt (end), n);
            const int peak = track.attackPeak (from, last);
            if (last - peak < 4 || levelSlopeDbPerSec (level, peak, last, h) > -kLeastDecayDbPerSec)
                continue;
            const int after = track.blockAt (end + kAfterEndSec), stop = track.blockAt (next - kSilenceStopsBeforeNextSec);
            const int dying = track.blockAt (end - kDyingBeforeEndSec);
            if (after >= n || level[(size_t)after] > level[(size_t)peak] - kDiedBelowPeakDb
                || level[(size_t)dying] > level[(size_t)peak] - kDiedBelowPeakDb)
                continue;
            bool silent = true;
            for (int j = after; j < stop && silent; ++j)
                silent = level[(size_t)j] <= level[(size_t)peak] - kSilenceBelowPeakDb;
            if (!silent)
                continue;
            ringNoteOnTo (notes[k], end, ringEndBeforeTheNext (t0, next), clock);
        }
    }
} // namespace quillotone::extract
