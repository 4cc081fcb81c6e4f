#include "extraction/SameKeyHeads.h"

#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"
#include "extraction/PitchChangeRefine.h"

#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Only heads this short: no longer than a note of a fast run (eight to twelve a second).
        // Longer takes real repeats played fast; shorter leaves more heads cut off.
        constexpr double kLongestHeadSec = 0.12;
        // A head up to this long where the rest of the note lasts kHeldTimes as long at least:
        // a note held on after it, not the next of a run of repeats. Longer joins more fast
        // repeats before a held note; shorter leaves the heads of slow swells cut off.
        constexpr double kLongestHeldHeadSec = 0.16;
        constexpr double kHeldTimes = 3.0;
        // The head touches the note after it: at most this much between its end and that note's
        // start. A repeat played again leaves a rest at least this long before it.
        constexpr double kTouchSec = 0.03;
        // The two reads lie this close (semitones): one key. A note's key and its cents can name
        // a neighbour's pitch, and a run's semitone steps read between keys lie farther apart.
        constexpr double kSameKeySemitones = 0.3;
    } // namespace

    void joinShortHeadsToTheSameKeyAfterThem (std::vector<ExtractedNote>& notes, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !(tempoBpm > 0.0))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        startNotesAtTheirOpeningPieces (
            notes,
            [&] (size_t k, const std::vector<ExtractedNote>&)
            {
                const auto& head = notes[k];
                const auto& next = notes[k + 1];
                const double t0 = clock.startOf (head), t1 = clock.endOf (head), n0 = clock.startOf (next);
                const double headSec = t1 - t0, restSec = clock.endOf (next) - n0;
                const bool aHead = (headSec < kLongestHeadSec && restSec > headSec)
                                   || (headSec < kLongestHeldHeadSec && restSec >= kHeldTimes * headSec);
                return aHead && std::abs (pitchOf (head) - pitchOf (next)) < kSameKeySemitones && n0 - t1 <= kTouchSec
                       && n0 >= t0;
            });
    }
} // namespace quillotone::extract
