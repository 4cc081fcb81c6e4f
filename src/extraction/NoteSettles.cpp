#include "extraction/NoteSettles.h"

#include "extraction/NoteReleases.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Only a note ending at least this before the next one has a gap to read a tail in.
        constexpr double kLeastGapSec = 0.04;
        // The tail is read over this long, ending kTailStopsBeforeNextSec before the next note
        // (so that the next attack's smoothed rise stays out of it). A longer tail reads its slope
        // better but leaves fewer gaps long enough.
        constexpr double kTailSec = 0.035;
        constexpr double kTailStopsBeforeNextSec = 0.015;
        // The note's level fell at least kLeastFallDb from its end to the tail: it decayed there. A
        // smaller fall takes a held voice's release into a softer layer of its sound for a decay.
        constexpr double kLeastFallDb = 15.0;
        // The tail falls no faster than kSettledDbPerSec (dB a second), rises no faster than
        // kTailRiseDbPerSec, and lies between kTailLeastBelowPeakDb and kTailBelowPeakDb under the
        // attack's peak: a decay's last stage, holding on, audible. The tail may fall a little
        // faster than a settled level, as a key let go just before the next note takes it down. A
        // faster tail takes a slow release for a settled sound; a rising one is the next note
        // swelling in under a release; a lower floor takes a release's last murmur for one. A tail
        // nearer the peak is a held voice's softer layer ringing on after its key-up.
        constexpr double kSettledDbPerSec = 70.0;
        constexpr double kTailRiseDbPerSec = 10.0;
        constexpr double kTailLeastBelowPeakDb = 20.0;
        constexpr double kTailBelowPeakDb = 40.0;
        // The fall into the tail, over its steepest kFallSec, is at least this many times as
        // steep as the tail: the decay stopped, where a release falls on as it began.
        constexpr double kFallSec = 0.03;
        constexpr double kFallSteeperThanTail = 3.0;
        // The note then ends just before the next one, as a ring that runs on does.
    } // namespace

    void ringSettledDecaysOnToTheNextNote (std::vector<ExtractedNote>& notes, const PitchEvidence& ev, double tempo,
                                           double startBeat)
    {
        if (notes.size() < 2 || ev.frames.size() < 8 || !(ev.sampleRate > 0.0) || ev.hop < 1 || !(tempo > 0.0))
            return;
        const LevelTrack track (ev);
        const int n = track.n;
        const double h = track.h;
        const NoteClock clock (tempo, startBeat);
        const std::vector<double>& level = track.level;
        const int tailBlocks = std::max (4, (int)std::lround (kTailSec / h));
        const int fallBlocks = std::max (2, (int)std::lround (kFallSec / h));
        for (size_t k = 0; k + 1 < notes.size(); ++k)
        {
            const auto [t0, end, next] = secondsOfNote (notes, k, ev, clock);
            if (next - end < kLeastGapSec || end <= t0)
                continue;
            const int from = track.blockAt (t0), last = std::min (track.blockAt (end), n - 1);
            const int tailEnd = std::min (track.blockAt (next - kTailStopsBeforeNextSec), n);
            const int tailStart = tailEnd - tailBlocks;
            if (tailStart <= last)
                continue;
            const int peak = track.attackPeak (from, last);
            double tailMean = 0.0;
            for (int j = tailStart; j < tailEnd; ++j)
                tailMean += level[(size_t)j];
            tailMean /= tailBlocks;
            const double tailSlope = levelSlopeDbPerSec (level, tailStart, tailEnd, h);
            const double fall = level[(size_t)last] - tailMean;
            if (tailMean < level[(size_t)peak] - kTailBelowPeakDb || tailMean > level[(size_t)peak] - kTailLeastBelowPeakDb || tailSlope < -kSettledDbPerSec || tailSlope > kTailRiseDbPerSec
                || fall < kLeastFallDb)
                continue;
            // The fall's steepest stretch between the note's end and the tail.
            double steepest = 0.0;
            for (int j = last; j + fallBlocks <= tailStart; ++j)
                steepest = std::max (steepest, (level[(size_t)j] - level[(size_t)(j + fallBlocks)]) / (fallBlocks * h));
            if (steepest < kFallSteeperThanTail * std::max (-tailSlope, 1.0))
                continue;
            ringNoteOnTo (notes[k], end, ringEndBeforeTheNext (t0, next), clock);
        }
    }
} // namespace quillotone::extract
